#include "cnab400.h"

#include "BolRemessaRetorno.h"
#include "cnab_campos.h"
#include "slip_error.h"

namespace slip::cnab {

namespace {

// One record number per slip in a six-digit field, after the header.
constexpr int maximoTitulos400 = 999998;

const CampoRetorno DataArquivo400{95, 100, Conteudo::Data6, u"Data do arquivo"};
// Counts a bank may leave blank: the readers take their titles from the details alone, and a
// remittance's own trailer carries no count.
const CampoRetorno QuantidadeTitulos{18, 25, Conteudo::NumeroOuBrancos, u"Quantidade de títulos"};
const CampoRetorno ValorTotal{26, 39, Conteudo::NumeroOuBrancos, u"Valor total dos títulos"};

bool contagemEmBranco(const QString& linha, const CampoRetorno& campo)
{
    return textoDoCampo(linha, campo).trimmed().isEmpty();
}

} // namespace

void inicioDetalhe400(Registro& r, const TBolTitulo& t)
{
    const TBolCedente& ced = t.Cedente;
    r.em(1, u"1").em(2, codigoInscricao400(ced.TipoInscricao)).em(4, inscricaoCedente(t, 14));
    r.em(18, numeroDoTitulo(campos::Ag(ced.ContaBancaria), 4, t));
}

void enderecoDetalhe400(Registro& r, const TBolTitulo& t)
{
    const TBolEndereco& e = t.Sacado.Endereco;
    r.em(275, L(enderecoSacado(t), 40)).em(315, L(e.Bairro, 12)).em(327, cepSacado(t));
    r.em(335, L(e.Cidade, 15)).em(350, B(e.Estado(), 2));
}

void lerComumDetalhe400(const QString& linha, TBolTitulo& t)
{
    using namespace retorno400;
    t.Cedente.TipoInscricao = inscricaoDoCodigo(QStringView(textoDoCampo(linha, InscricaoCedente)));
    t.Cedente.NumeroCPFCGC = textoDoCampo(linha, CpfCnpjCedente);
    t.Cedente.ContaBancaria.CodigoAgencia = textoDoCampo(linha, Agencia);
    t.SeuNumero = textoDoCampo(linha, SeuNumero);
    t.DataOcorrencia = dataDoCampo(linha, DataOcorrencia);
    t.DataVencimento = dataDoCampo(linha, Vencimento);
    t.ValorDocumento = valorDoCampo(linha, ValorTitulo);
    t.ValorDespesaCobranca = valorDoCampo(linha, Tarifa);
    t.ValorIOF = valorDoCampo(linha, Iof);
    t.ValorAbatimento = valorDoCampo(linha, Abatimento);
    t.ValorDesconto = valorDoCampo(linha, Desconto);
    t.ValorCobrado = valorDoCampo(linha, ValorPago);
    t.ValorMoraJuros = valorDoCampo(linha, Juros);
    t.ValorOutrosCreditos = valorDoCampo(linha, OutrosCreditos);
    t.Sacado.Nome = textoDoCampo(linha, NomeSacado);
}

void gerarRemessa400(const TBolCobranca& cobranca, QStringList& remessa, Cabecalho400Fn cabecalho,
                     Detalhe400Fn detalhe, const QString& codigo, const QString& nome)
{
    remessa.clear();
    const TBolTituloList& titulos = cobranca.Titulos();
    if (titulos.isEmpty())
        throw semTitulos();
    conferirQuantidade(titulos.Count(), maximoTitulos400);

    remessa.reserve(titulos.Count() + 2);
    remessa.append(cabecalho(cobranca, titulos.Items(0)));
    for (int i = 0; i < titulos.Count(); ++i) {
        const TBolTitulo& t = titulos.Items(i);
        if (codigoBanco(t) != codigo)
            throw SlipError(QStringLiteral("Titulo não pertence ao banco %1 - %2").arg(codigo, nome));
        remessa.append(detalhe(t, i));
    }
    remessa.append(trailer400(titulos.Count()));
}

void lerRetorno400(TBolCobranca& cobranca, const QStringList& retorno, const Retorno400& banco,
                   LerDetalhe400Fn lerDetalhe)
{
    cobranca.Titulos().Clear();
    if (linhasUteis(retorno) == 0)
        throw retornoVazio();
    const QString& cabecalho = retorno.first();
    if (campo(cabecalho, 1, 19) != u"02RETORNO01COBRANCA")
        throw RetornoInvalido(1, QStringLiteral("registro header"), cobranca.NomeArquivo + banco.naoERetorno);
    if (campo(cabecalho, 77, 79) != banco.codigo)
        throw RetornoInvalido(1, QStringLiteral("registro header"),
                              QStringLiteral("Este não é um retorno de cobrança do banco %1 - %2")
                                  .arg(banco.codigo, banco.nome));
    conferirRetorno400(retorno, banco);

    TBolTitulo titulo;
    titulo.Cedente.Nome = campo(cabecalho, 47, 76).trimmed().toString();
    titulo.Cedente.ContaBancaria.Banco.setCodigo(banco.codigo);
    cobranca.DataArquivo = dataDoCampo(cabecalho, DataArquivo400);
    cobranca.NumeroArquivo = int(numeroDoCampo(cabecalho, banco.numeroArquivo));

    const qsizetype ultima = linhasUteis(retorno) - 1;
    for (qsizetype i = 1; i < ultima; ++i) {
        const QString& linha = retorno[i];
        if (caractere(linha, 1) != u'1')
            continue;
        lerDetalhe(linha, titulo);
        cobranca.Titulos().Add(titulo);
    }
}

void conferirRetorno400(const QStringList& retorno, const Retorno400& banco)
{
    using namespace retorno400;
    const qsizetype linhas = linhasUteis(retorno);
    const CampoRetorno cabecalho[] = {DataArquivo400, banco.numeroArquivo, Sequencial};
    conferirRegistro(retorno[0], 1, 400, cabecalho);
    conferirNumero(retorno[0], 1, Sequencial, 1);
    if (linhas < 2)
        recusarRegistro(2, QStringLiteral("registro trailer"),
                        QStringLiteral("ausente; o arquivo termina na linha 1"));

    qint64 titulos = 0;
    __int128 total = 0;
    for (qsizetype i = 1; i < linhas; ++i) {
        const QString& linha = retorno[i];
        const int numero = int(i + 1);
        const QChar tipo = caractere(linha, 1);
        const bool ultima = i == linhas - 1;
        if (tipo == u'0')
            recusarRegistro(numero, QStringLiteral("registro header"),
                            QStringLiteral("um segundo header no arquivo"));
        if (tipo == u'9' && !ultima)
            recusarRegistro(
                numero, QStringLiteral("registro trailer"),
                QStringLiteral("antes do fim do arquivo, na linha %1 de %2").arg(numero).arg(linhas));
        if (ultima && tipo != u'9')
            recusarRegistro(
                numero + 1, QStringLiteral("registro trailer"),
                QStringLiteral("ausente; o arquivo termina na linha %1 com um registro do tipo '%2'")
                    .arg(numero)
                    .arg(tipo));
        if (tipo == u'1') {
            conferirRegistro(linha, numero, 400, banco.detalhe);
            ++titulos;
            total += numeroDoCampo(linha, ValorTitulo);
        } else if (ultima) {
            const CampoRetorno trailer[] = {QuantidadeTitulos, ValorTotal, Sequencial};
            conferirRegistro(linha, numero, 400, trailer);
        } else {
            const CampoRetorno outro[] = {Sequencial};
            conferirRegistro(linha, numero, 400, outro);
        }
        conferirNumero(linha, numero, Sequencial, numero);
    }

    const QString& trailer = retorno[linhas - 1];
    const int numeroTrailer = int(linhas);
    if (!contagemEmBranco(trailer, QuantidadeTitulos) && numeroDoCampo(trailer, QuantidadeTitulos) != titulos)
        recusarCampo(numeroTrailer, QuantidadeTitulos,
                     QStringLiteral("%1 títulos, mas o arquivo traz %2")
                         .arg(numeroDoCampo(trailer, QuantidadeTitulos))
                         .arg(titulos));
    if (!contagemEmBranco(trailer, ValorTotal) && numeroDoCampo(trailer, ValorTotal) != total)
        recusarCampo(
            numeroTrailer, ValorTotal,
            QStringLiteral("%1, mas os títulos somam %2")
                .arg(centavosBrasileiros(numeroDoCampo(trailer, ValorTotal)), centavosBrasileiros(total)));
}

} // namespace slip::cnab
