#include "cnab_campos.h"

#include "slip_error.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace slip::cnab {

namespace {

// Each number with two digits, or four where asked.
QString digitos(std::initializer_list<std::pair<int, int>> numeros)
{
    QString texto;
    for (const auto& [valor, largura] : numeros)
        for (int divisor = largura == 4 ? 1000 : 10; divisor > 0; divisor /= 10)
            texto.append(QChar(u'0' + (valor / divisor) % 10));
    return texto;
}

} // namespace

Registro::Registro(int tamanho) : m_tamanho(tamanho)
{
    m_texto.reserve(tamanho);
}

Registro& Registro::em(int posicao, QStringView valor)
{
    if (posicao != m_texto.size() + 1)
        throw std::logic_error("campo fora de posição no registro: " + std::to_string(posicao) +
                               " onde o registro está em " + std::to_string(m_texto.size() + 1));
    m_texto.append(valor);
    return *this;
}

QString Registro::texto() const
{
    if (m_texto.size() != m_tamanho)
        throw std::logic_error("registro de " + std::to_string(m_texto.size()) +
                               " posições onde se esperam " + std::to_string(m_tamanho));
    return m_texto;
}

QString brancos(int n)
{
    return QString(n, u' ');
}

QString zeros(int n)
{
    return QString(n, u'0');
}

QString dataDDMMAAAA(const QDateTime& data)
{
    const QDate d = diaDe(data);
    return digitos({{d.day(), 2}, {d.month(), 2}, {d.year(), 4}});
}

QString dataDDMMAA(const QDateTime& data)
{
    const QDate d = diaDe(data);
    return digitos({{d.day(), 2}, {d.month(), 2}, {d.year() % 100, 2}});
}

QString horaHHMMSS(const QDateTime& data)
{
    const QTime t = data.isNull() ? QTime(0, 0) : data.time();
    return digitos({{t.hour(), 2}, {t.minute(), 2}, {t.second(), 2}});
}

QString centavos(const Currency& valor, int n, const TBolTitulo& titulo)
{
    const qint64 c = valor.roundedCents();
    QString texto = c >= 0 ? QString::number(c) : QString();
    if (texto.isEmpty() || texto.size() > n)
        throw SlipError(comTitulo(
            QStringLiteral("O valor %1 não cabe no arquivo remessa").arg(valorBrasileiro(valor)), titulo));
    return texto.rightJustified(n, u'0');
}

QString valorBrasileiro(const Currency& valor)
{
    return centavosBrasileiros(valor.roundedCents());
}

QString centavosBrasileiros(__int128 centavos)
{
    unsigned __int128 absoluto = centavos < 0 ? -static_cast<unsigned __int128>(centavos) : centavos;
    const int fracao = int(absoluto % 100);
    absoluto /= 100;
    QString inteira;
    do {
        inteira.prepend(QChar(u'0' + int(absoluto % 10)));
        absoluto /= 10;
    } while (absoluto != 0);
    for (qsizetype i = inteira.size() - 3; i > 0; i -= 3)
        inteira.insert(i, u'.');
    return (centavos < 0 ? QStringLiteral("-") : QString()) + inteira + u',' +
           QString::number(fracao).rightJustified(2, u'0');
}

QString codigoBanco(const TBolTitulo& titulo)
{
    return Z(titulo.Cedente.ContaBancaria.Banco.Codigo(), 3);
}

QStringView campo(const QString& linha, int de, int ate)
{
    const qsizetype inicio = de - 1;
    if (inicio >= linha.size())
        return {};
    const qsizetype fim = ate < linha.size() ? ate : linha.size();
    return QStringView(linha).sliced(inicio, fim - inicio);
}

QChar caractere(const QString& linha, int posicao)
{
    return posicao <= linha.size() ? linha.at(posicao - 1) : QChar(u' ');
}

TTipoInscricao inscricaoDoCodigo(QStringView codigo)
{
    if (codigo == u"1" || codigo == u"01")
        return TTipoInscricao::tiPessoaFisica;
    if (codigo == u"2" || codigo == u"02")
        return TTipoInscricao::tiPessoaJuridica;
    return TTipoInscricao::tiOutro;
}

QString codigoInscricao400(TTipoInscricao tipo)
{
    switch (tipo) {
    case TTipoInscricao::tiPessoaFisica:
        return QStringLiteral("01");
    case TTipoInscricao::tiPessoaJuridica:
        return QStringLiteral("02");
    default:
        return QStringLiteral("03");
    }
}

QString comTitulo(const QString& mensagem, const TBolTitulo& titulo)
{
    return QStringLiteral("%1 - Nosso número: %2 / Seu número: %3")
        .arg(mensagem, titulo.NossoNumero, titulo.SeuNumero);
}

RetornoInvalido retornoVazio()
{
    return RetornoInvalido(1, QStringLiteral("registro header"),
                           QStringLiteral("O retorno está vazio. Não há dados para processar"));
}

QString numeroDoTitulo(const Campo& campo, int largura, const TBolTitulo& titulo)
{
    try {
        return Z(campo, largura);
    } catch (const SlipError& erro) {
        throw SlipError(comTitulo(erro.message(), titulo));
    }
}

namespace {

bool marca(QChar c)
{
    return c == u'.' || c == u'-' || c == u'/' || c == u' ';
}

QString semMarcas(const QString& valor)
{
    if (std::none_of(valor.cbegin(), valor.cend(), marca))
        return valor;
    QString digitos = valor;
    digitos.removeIf(marca);
    return digitos;
}

} // namespace

QString inscricaoCedente(const TBolTitulo& titulo, int largura)
{
    return numeroDoTitulo(
        {QStringLiteral("CPF/CNPJ do beneficiário"), semMarcas(titulo.Cedente.NumeroCPFCGC)}, largura,
        titulo);
}

QString inscricaoSacado(const TBolTitulo& titulo, int largura)
{
    return numeroDoTitulo({QStringLiteral("CPF/CNPJ do pagador"), semMarcas(titulo.Sacado.NumeroCPFCGC)},
                          largura, titulo);
}

QString cepSacado(const TBolTitulo& titulo)
{
    try {
        // Padding a short CEP would send the title to another street: it is eight digits or nothing.
        const Campo cep{QStringLiteral("CEP do pagador"), titulo.Sacado.Endereco.CEP(), true};
        campos::conferirPreenchido(cep);
        if (cep.valor.size() < 8)
            throw SlipError(QStringLiteral("%1: '%2' tem menos de 8 dígitos").arg(cep.nome, cep.valor));
        return Z(cep, 8);
    } catch (const SlipError& erro) {
        throw SlipError(comTitulo(erro.message(), titulo));
    }
}

QString codigoDaOcorrencia(const TBolTitulo& titulo, std::span<const CodigoDoLayout<TTipoOcorrencia>> tabela)
{
    for (const auto& [valor, codigo] : tabela)
        if (valor == titulo.TipoOcorrencia)
            return QString::fromUtf16(codigo);
    throw SlipError(comTitulo(QStringLiteral("Ocorrência inválida em remessa"), titulo));
}

QString codigoDaEspecie(TEspecieDocumento especie, std::span<const CodigoDoLayout<TEspecieDocumento>> tabela,
                        QStringView outras)
{
    for (const auto& [valor, codigo] : tabela)
        if (valor == especie)
            return QString::fromUtf16(codigo);
    return outras.toString();
}

QString aceite(const TBolTitulo& titulo)
{
    return titulo.AceiteDocumento == TAceiteDocumento::adSim ? QStringLiteral("A") : QStringLiteral("N");
}

SlipError semTitulos()
{
    return SlipError(QStringLiteral("Não há títulos para gerar remessa"));
}

void conferirQuantidade(int quantidade, int maximo)
{
    if (quantidade > maximo)
        throw SlipError(QStringLiteral("O arquivo remessa comporta no máximo %1 títulos; há %2")
                            .arg(maximo)
                            .arg(quantidade));
}

QString trailer400(int quantidadeTitulos)
{
    Registro r(400);
    r.em(1, u"9").em(2, brancos(393)).em(395, Z(QString::number(quantidadeTitulos + 2), 6));
    return r.texto();
}

QString enderecoSacado(const TBolTitulo& titulo)
{
    const TBolEndereco& e = titulo.Sacado.Endereco;
    return e.Rua + u' ' + e.Numero + u' ' + e.Complemento;
}

} // namespace slip::cnab
