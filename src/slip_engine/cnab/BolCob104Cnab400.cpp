// CNAB 400 remittance and return of bank 104.

#include "BolCob104.h"
#include "BolRemessaRetorno.h"
#include "cnab400.h"
#include "cnab_campos.h"

namespace slip {

using namespace cnab;

namespace {

TTipoOcorrencia ocorrencia104Cnab400(int codigo)
{
    using enum TTipoOcorrencia;
    switch (codigo) {
    case 1:
        return toRetornoRegistroConfirmado;
    case 2:
    case 23:
    case 24:
        return toRetornoBaixado;
    case 3:
        return toRetornoAbatimentoConcedido;
    case 4:
        return toRetornoAbatimentoCancelado;
    case 5:
        return toRetornoVencimentoAlterado;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 30:
        return toRetornoDadosAlterados;
    case 20:
        return toRetornoTituloEmSer;
    case 21:
    case 22:
        return toRetornoLiquidado;
    case 25:
        return toRetornoProtestado;
    case 26:
        return toRetornoEncaminhadoACartorio;
    case 27:
        return toRetornoProtestoSustado;
    case 28:
    case 29:
        return toRetornoProtestoOuSustacaoEstornado;
    case 31:
    case 32:
        return toRetornoDebitoTarifas;
    case 33:
        return toRetornoBaixaOuLiquidacaoEstornada;
    case 99:
        return toRetornoRegistroRecusado;
    default:
        return toRetornoOutrasOcorrencias;
    }
}

QString cabecalho(const TBolCobranca& cobranca, const TBolTitulo& primeiro)
{
    const TBolContaBancaria& c = primeiro.Cedente.ContaBancaria;
    Registro r(400);
    r.em(1, u"01REMESSA01").em(12, L(u"COBRANCA", 15)).em(27, Z(c.CodigoAgencia, 4));
    r.em(31, Z(c.NumeroConta, 11)).em(42, L(c.DigitoConta, 1)).em(43, brancos(4));
    r.em(47, L(primeiro.Cedente.Nome, 30)).em(77, codigoBanco(primeiro)).em(80, L(u"C ECON FEDERAL", 15));
    r.em(95, dataDDMMAA(cobranca.DataArquivo)).em(101, brancos(289));
    r.em(390, Z(QString::number(cobranca.NumeroArquivo), 5)).em(395, u"000001");
    return r.texto();
}

// Whatever the slip's occurrence, species and acceptance, the layout registers a receipt ("09") not
// accepted, and sends no interest, discount, IOF or rebate.
QString detalhe(const TBolTitulo& t, int indice)
{
    const TBolContaBancaria& c = t.Cedente.ContaBancaria;
    const TBolPessoa& s = t.Sacado;
    Registro r(400);
    inicioDetalhe400(r, t);
    r.em(22, Z(c.NumeroConta, 11)).em(33, L(c.DigitoConta, 1));
    r.em(34, brancos(2)).em(36, u"00").em(38, L(t.SeuNumero, 25)).em(63, Z(t.NossoNumero, 10));
    r.em(73, Z(t.CalcularDigitoNossoNumero(), 1)).em(74, brancos(3));
    // The instruction lines run together; their line breaks become blanks in the field.
    r.em(77, L(t.Instrucoes.join(u"\r\n"), 30)).em(107, Z(t.Carteira, 2)).em(109, u"01");
    r.em(111, L(t.SeuNumero, 10)).em(121, dataDDMMAA(t.DataVencimento));
    r.em(127, centavos(t.ValorDocumento, 13, t)).em(140, codigoBanco(t)).em(143, u"00000");
    r.em(148, u"09").em(150, u"N").em(151, dataDDMMAA(t.DataDocumento)).em(157, brancos(4));
    r.em(161, zeros(58)).em(219, codigoInscricao400(s.TipoInscricao)).em(221, Z(s.NumeroCPFCGC, 14));
    r.em(235, L(s.Nome, 40));
    enderecoDetalhe400(r, t);
    r.em(352, zeros(16)).em(368, brancos(22)).em(390, u"0000").em(394, u"1");
    r.em(395, Z(QString::number(indice + 2), 6));
    return r.texto();
}

void lerDetalhe(const QString& linha, TBolTitulo& t)
{
    lerComumDetalhe400(linha, t);
    t.Cedente.ContaBancaria.NumeroConta = campo(linha, 22, 32).toString();
    t.Cedente.ContaBancaria.DigitoConta = campo(linha, 33, 33).toString();
    t.SeuNumero = campo(linha, 38, 62).toString();
    t.NossoNumero = campo(linha, 63, 72).toString();
    t.Carteira = campo(linha, 107, 108).toString();
    t.TipoOcorrencia = ocorrencia104Cnab400(inteiro(campo(linha, 80, 82)));
    t.MotivoRejeicaoComando = campo(linha, 80, 82).toString();
    t.DataCredito = data(campo(linha, 294, 295), campo(linha, 296, 297), campo(linha, 298, 299));
}

} // namespace

bool TBolBanco104::GerarRemessaCNAB400(TBolCobranca& ACobranca, QStringList& Remessa)
{
    gerarRemessa400(ACobranca, Remessa, &cabecalho, &detalhe, QStringLiteral("104"), GetNomeBanco());
    return true;
}

bool TBolBanco104::LerRetornoCNAB400(TBolCobranca& ACobranca, const QStringList& Retorno)
{
    ACobranca.Titulos().Clear();
    if (Retorno.isEmpty())
        throw retornoVazio();
    if (Retorno.first().size() != 400) {
        ACobranca.LayoutArquivo = TLayoutArquivo::laOutro;
        throw SlipError(QStringLiteral("Tamanho de registro diferente de 400 bytes. Tamanho = %1 bytes")
                            .arg(Retorno.first().size()));
    }
    ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB400;

    const Retorno400 banco{QStringLiteral("104"), GetNomeBanco(),
                           QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB400"), 390,
                           394};
    lerRetorno400(ACobranca, Retorno, banco, &lerDetalhe);
    return true;
}

} // namespace slip
