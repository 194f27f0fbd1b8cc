// CNAB 400 remittance and return of bank 104.

#include "BolCob104.h"
#include "BolRemessaRetorno.h"
#include "bol_campos.h"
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

// The bank's codes of this layout for what the slip asks: registration, write-off, rebate,
// due date, the company's control number, the other data, and the choice between protest and
// return. An instruction the layout has no code for is refused.
const CodigoDoLayout<TTipoOcorrencia> ocorrencias104Cnab400[] = {
    {TTipoOcorrencia::toRemessaRegistrar, u"01"},
    {TTipoOcorrencia::toRemessaBaixar, u"02"},
    {TTipoOcorrencia::toRemessaConcederAbatimento, u"03"},
    {TTipoOcorrencia::toRemessaCancelarAbatimento, u"04"},
    {TTipoOcorrencia::toRemessaAlterarVencimento, u"05"},
    {TTipoOcorrencia::toRemessaAlterarNumeroControle, u"06"},
    {TTipoOcorrencia::toRemessaAlterarNomeEnderecoSacado, u"09"},
    {TTipoOcorrencia::toRemessaCancelarInstrucaoProtesto, u"11"},
    {TTipoOcorrencia::toRemessaProtestar, u"12"},
};

const CodigoDoLayout<TEspecieDocumento> especies104Cnab400[] = {
    {TEspecieDocumento::edDuplicataMercantil, u"01"},
    {TEspecieDocumento::edDuplicataMercantialIndicacao, u"01"},
    {TEspecieDocumento::edNotaPromissoria, u"02"},
    {TEspecieDocumento::edNotaPromissoriaRural, u"02"},
    {TEspecieDocumento::edDuplicataServico, u"03"},
    {TEspecieDocumento::edDuplicataServicoIndicacao, u"03"},
    {TEspecieDocumento::edNotaSeguro, u"05"},
    {TEspecieDocumento::edLetraCambio, u"06"},
};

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

// The interest, discount, IOF and rebate fields are always zero in this layout.
QString detalhe(const TBolTitulo& t, int indice)
{
    const TBolContaBancaria& c = t.Cedente.ContaBancaria;
    const TBolPessoa& s = t.Sacado;
    Registro r(400);
    inicioDetalhe400(r, t);
    r.em(22, numeroDoTitulo(campos::Cta(c), 11, t)).em(33, L(c.DigitoConta, 1));
    r.em(34, brancos(2)).em(36, u"00").em(38, L(t.SeuNumero, 25));
    r.em(63, numeroDoTitulo(campos::NN(t), 10, t));
    r.em(73, Z(t.CalcularDigitoNossoNumero(), 1)).em(74, brancos(3));
    // The instruction lines run together; their line breaks become blanks in the field.
    r.em(77, L(t.Instrucoes.join(u"\r\n"), 30))
        .em(107, Z(t.Carteira, 2))
        .em(109, codigoDaOcorrencia(t, ocorrencias104Cnab400));
    r.em(111, L(t.SeuNumero, 10)).em(121, dataDDMMAA(t.DataVencimento));
    r.em(127, centavos(t.ValorDocumento, 13, t)).em(140, codigoBanco(t)).em(143, u"00000");
    r.em(148, codigoDaEspecie(t.EspecieDocumento, especies104Cnab400, u"09")).em(150, aceite(t));
    r.em(151, dataDDMMAA(t.DataDocumento)).em(157, brancos(4));
    r.em(161, zeros(58)).em(219, codigoInscricao400(s.TipoInscricao)).em(221, inscricaoSacado(t, 14));
    r.em(235, L(s.Nome, 40));
    enderecoDetalhe400(r, t);
    r.em(352, zeros(16)).em(368, brancos(22)).em(390, u"0000").em(394, u"1");
    r.em(395, Z(QString::number(indice + 2), 6));
    return r.texto();
}

const CampoRetorno ContaRetorno104{22, 32, Conteudo::Texto, u"Conta"};
const CampoRetorno DigitoContaRetorno104{33, 33, Conteudo::Texto, u"Dígito da conta"};
const CampoRetorno NossoNumero104{63, 72, Conteudo::Numero, u"Nosso número"};
const CampoRetorno MotivoRejeicao104{80, 82, Conteudo::Texto, u"Motivo da rejeição"};
const CampoRetorno Carteira104{107, 108, Conteudo::Texto, u"Carteira"};
const CampoRetorno Credito104{294, 299, Conteudo::Data6, u"Data do crédito"};

const CampoRetorno detalheRetorno104[] = {
    retorno400::InscricaoCedente,
    retorno400::CpfCnpjCedente,
    retorno400::Agencia,
    ContaRetorno104,
    DigitoContaRetorno104,
    retorno400::SeuNumero,
    NossoNumero104,
    MotivoRejeicao104,
    Carteira104,
    retorno400::Ocorrencia,
    retorno400::DataOcorrencia,
    retorno400::Vencimento,
    retorno400::ValorTitulo,
    retorno400::Tarifa,
    retorno400::Iof,
    retorno400::Abatimento,
    retorno400::Desconto,
    retorno400::ValorPago,
    retorno400::Juros,
    retorno400::OutrosCreditos,
    Credito104,
    retorno400::NomeSacado,
    retorno400::Sequencial,
};

void lerDetalhe104Cnab400(const QString& linha, TBolTitulo& t)
{
    lerComumDetalhe400(linha, t);
    t.Cedente.ContaBancaria.NumeroConta = textoDoCampo(linha, ContaRetorno104);
    t.Cedente.ContaBancaria.DigitoConta = textoDoCampo(linha, DigitoContaRetorno104);
    t.NossoNumero = textoDoCampo(linha, NossoNumero104);
    t.Carteira = textoDoCampo(linha, Carteira104);
    // The occurrence at 109-110; 80-82 hold the reason a command was refused.
    t.TipoOcorrencia = ocorrencia104Cnab400(int(numeroDoCampo(linha, retorno400::Ocorrencia)));
    t.MotivoRejeicaoComando = textoDoCampo(linha, MotivoRejeicao104);
    t.DataCredito = dataDoCampo(linha, Credito104);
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
    if (linhasUteis(Retorno) == 0)
        throw retornoVazio();
    if (Retorno.first().size() != 400) {
        ACobranca.LayoutArquivo = TLayoutArquivo::laOutro;
        throw RetornoInvalido(1, QStringLiteral("registro header"),
                              QStringLiteral("Tamanho de registro diferente de 400 bytes. Tamanho = %1 bytes")
                                  .arg(Retorno.first().size()));
    }
    ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB400;

    const Retorno400 banco{QStringLiteral("104"),
                           GetNomeBanco(),
                           QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB400"),
                           {390, 394, Conteudo::NumeroAparado, u"Número do arquivo"},
                           detalheRetorno104};
    lerRetorno400(ACobranca, Retorno, banco, &lerDetalhe104Cnab400);
    return true;
}

} // namespace slip
