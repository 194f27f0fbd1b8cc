#include "BolRemessaRetorno.h"

#include "bol_arquivo_texto.h"
#include "bol_registro_bancos.h"
#include "campos_retorno.h"
#include "cnab_campos.h"
#include "slip_error.h"

#include <QFileInfo>

namespace slip {

namespace {

const BankClass& classeDoBanco(const QString& codigo)
{
    const BankClass* classe = BankRegistry::findByCode(codigo);
    if (classe == nullptr)
        throw SlipError(
            QStringLiteral("Processamento de arquivos remessa / retorno para o banco %1 não está disponível")
                .arg(codigo));
    return *classe;
}

} // namespace

TBolTituloList::~TBolTituloList() = default;

std::size_t TBolTituloList::indiceValido(int Index, int limite) const
{
    if (Index < 0 || Index >= limite)
        throw SlipError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(Index));
    return std::size_t(Index);
}

std::unique_ptr<TBolTitulo> TBolTituloList::semDono(std::unique_ptr<TBolTitulo> ATitulo)
{
    if (!ATitulo)
        throw SlipError(QStringLiteral("Nenhum título informado para a lista de títulos"));
    // A parent would free the slip a second time.
    ATitulo->setParent(nullptr);
    return ATitulo;
}

TBolTitulo& TBolTituloList::Items(int Index)
{
    return *m_titulos[indiceValido(Index, Count())];
}

const TBolTitulo& TBolTituloList::Items(int Index) const
{
    return *m_titulos[indiceValido(Index, Count())];
}

void TBolTituloList::setItems(int Index, std::unique_ptr<TBolTitulo> ATitulo)
{
    const std::size_t i = indiceValido(Index, Count());
    m_titulos[i] = semDono(std::move(ATitulo));
}

int TBolTituloList::Add(const TBolTitulo& ATitulo)
{
    auto copia = std::make_unique<TBolTitulo>();
    copia->Assign(ATitulo);
    m_titulos.push_back(std::move(copia));
    return Count() - 1;
}

void TBolTituloList::Insert(int Index, std::unique_ptr<TBolTitulo> ATitulo)
{
    const std::size_t i = indiceValido(Index, Count() + 1);
    m_titulos.insert(m_titulos.begin() + std::ptrdiff_t(i), semDono(std::move(ATitulo)));
}

int TBolTituloList::Remove(const TBolTitulo* ATitulo)
{
    const int i = IndexOf(ATitulo);
    if (i >= 0)
        m_titulos.erase(m_titulos.begin() + i);
    return i;
}

int TBolTituloList::IndexOf(const TBolTitulo* ATitulo) const
{
    for (std::size_t i = 0; i < m_titulos.size(); ++i)
        if (m_titulos[i].get() == ATitulo)
            return int(i);
    return -1;
}

void TBolTituloList::Clear()
{
    m_titulos.clear();
}

TBolCobranca::TBolCobranca(QObject* AOwner) : QObject(AOwner) {}

bool TBolCobranca::GerarRemessa()
{
    if (m_titulos.isEmpty())
        throw SlipError(
            QStringLiteral("Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia"));
    if (TipoMovimento != TTipoMovimento::tmRemessa && TipoMovimento != TTipoMovimento::tmRemessaTeste)
        TipoMovimento = TTipoMovimento::tmRemessa;

    const QString codigo = cnab::codigoBanco(m_titulos.Items(0));
    const BankClass& classe = classeDoBanco(codigo);
    if (classe.GerarRemessa == nullptr)
        throw SlipError(
            QStringLiteral("A geração de arquivo remessa para o banco %1 não está disponível").arg(codigo));

    QStringList remessa;
    if (!classe.GerarRemessa(*this, remessa))
        return false;
    cnab::gravarLinhas(NomeArquivo, remessa);
    return true;
}

bool TBolCobranca::LerRetorno()
{
    m_titulos.Clear();
    if (!QFileInfo(NomeArquivo).isFile())
        throw SlipError(QStringLiteral("O arquivo %1 não foi localizado").arg(NomeArquivo));

    const QStringList retorno = cnab::lerLinhas(NomeArquivo);
    if (cnab::linhasUteis(retorno) == 0)
        throw cnab::retornoVazio();

    const QString& primeira = retorno.first();
    const QString header = QStringLiteral("registro header");
    QString codigo;
    switch (primeira.size()) {
    case 240:
        LayoutArquivo = TLayoutArquivo::laCNAB240;
        if (cnab::caractere(primeira, 143) != u'2')
            throw RetornoInvalido(
                1, header,
                NomeArquivo + QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240"));
        codigo = cnab::campo(primeira, 1, 3).toString();
        break;
    case 400:
        LayoutArquivo = TLayoutArquivo::laCNAB400;
        if (cnab::campo(primeira, 1, 19) != u"02RETORNO01COBRANCA")
            throw RetornoInvalido(
                1, header,
                NomeArquivo + QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB400"));
        codigo = cnab::campo(primeira, 77, 79).toString();
        break;
    default:
        LayoutArquivo = TLayoutArquivo::laOutro;
        throw RetornoInvalido(
            1, header,
            NomeArquivo +
                QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"));
    }
    TipoMovimento = TTipoMovimento::tmRetorno;

    const BankClass& classe = classeDoBanco(codigo);
    if (classe.LerRetorno == nullptr)
        throw SlipError(
            QStringLiteral("O processamento de arquivo retorno do banco %1 não está disponível").arg(codigo));
    return classe.LerRetorno(*this, retorno);
}

} // namespace slip
