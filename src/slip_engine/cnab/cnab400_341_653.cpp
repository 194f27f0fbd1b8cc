#include "cnab400_341_653.h"

#include "BolRemessaRetorno.h"
#include "cnab400.h"
#include "cnab_campos.h"

namespace slip::cnab {

namespace {

const CodigoDoLayout<TTipoOcorrencia> ocorrencias341e653[] = {
    {TTipoOcorrencia::toRemessaRegistrar, u"01"},
    {TTipoOcorrencia::toRemessaBaixar, u"02"},
    {TTipoOcorrencia::toRemessaConcederAbatimento, u"04"},
    {TTipoOcorrencia::toRemessaCancelarAbatimento, u"05"},
    {TTipoOcorrencia::toRemessaAlterarVencimento, u"06"},
    {TTipoOcorrencia::toRemessaAlterarNumeroControle, u"08"},
    {TTipoOcorrencia::toRemessaProtestar, u"09"},
    {TTipoOcorrencia::toRemessaCancelarInstrucaoProtesto, u"18"},
    {TTipoOcorrencia::toRemessaDispensarJuros, u"47"},
};

const CodigoDoLayout<TEspecieDocumento> especies341e653[] = {
    {TEspecieDocumento::edDuplicataMercantil, u"01"},
    {TEspecieDocumento::edDuplicataMercantialIndicacao, u"01"},
    {TEspecieDocumento::edNotaPromissoria, u"02"},
    {TEspecieDocumento::edNotaPromissoriaRural, u"02"},
    {TEspecieDocumento::edNotaSeguro, u"03"},
    {TEspecieDocumento::edMensalidadeEscolar, u"04"},
    {TEspecieDocumento::edRecibo, u"05"},
    {TEspecieDocumento::edContrato, u"06"},
    {TEspecieDocumento::edCosseguros, u"07"},
    {TEspecieDocumento::edDuplicataServico, u"08"},
    {TEspecieDocumento::edDuplicataServicoIndicacao, u"08"},
    {TEspecieDocumento::edLetraCambio, u"09"},
    {TEspecieDocumento::edNotaDebito, u"13"},
};

TEspecieDocumento especieRetorno(qint64 codigo)
{
    using enum TEspecieDocumento;
    switch (codigo) {
    case 1:
        return edDuplicataMercantil;
    case 2:
        return edNotaPromissoria;
    case 3:
        return edNotaSeguro;
    case 4:
        return edMensalidadeEscolar;
    case 5:
        return edRecibo;
    case 6:
        return edContrato;
    case 7:
        return edCosseguros;
    case 8:
        return edDuplicataServico;
    case 9:
        return edLetraCambio;
    case 13:
        return edNotaDebito;
    default:
        return edOutros;
    }
}

TTipoOcorrencia ocorrencia341e653(int codigo)
{
    using enum TTipoOcorrencia;
    switch (codigo) {
    case 2:
        return toRetornoRegistroConfirmado;
    case 3:
        return toRetornoRegistroRecusado;
    case 6:
    case 8:
        return toRetornoLiquidado;
    case 9:
        return toRetornoBaixado;
    case 11:
        return toRetornoTituloEmSer;
    case 12:
        return toRetornoAbatimentoConcedido;
    case 13:
        return toRetornoAbatimentoCancelado;
    case 14:
        return toRetornoVencimentoAlterado;
    case 16:
    case 17:
        return toRetornoComandoRecusado;
    case 19:
        return toRetornoRecebimentoInstrucaoProtestar;
    case 20:
        return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23:
        return toRetornoEncaminhadoACartorio;
    case 32:
        return toRetornoProtestado;
    case 34:
    case 45:
        return toRetornoDespesasProtesto;
    case 35:
    case 46:
        return toRetornoDespesasSustacaoProtesto;
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 33:
    case 48:
        return toRetornoDebitoTarifas;
    default:
        if ((codigo >= 36 && codigo <= 44) || (codigo >= 51 && codigo <= 56))
            return toRetornoDebitoTarifas;
        return toRetornoOutrasOcorrencias;
    }
}

QString cabecalho(const TBolCobranca& cobranca, const TBolTitulo& primeiro)
{
    const TBolContaBancaria& c = primeiro.Cedente.ContaBancaria;
    Registro r(400);
    r.em(1, u"01REMESSA01").em(12, L(u"COBRANCA", 15)).em(27, Z(c.CodigoAgencia, 4)).em(31, u"00");
    r.em(33, Z(c.NumeroConta, 5)).em(38, L(c.DigitoConta, 1)).em(39, brancos(8));
    r.em(47, L(primeiro.Cedente.Nome, 30)).em(77, codigoBanco(primeiro)).em(80, L(c.Banco.Nome(), 15));
    r.em(95, dataDDMMAA(cobranca.DataArquivo)).em(101, brancos(294)).em(395, u"000001");
    return r.texto();
}

// The fields the layout keeps numeric are zero-filled: the instruction to cancel (34-37), the date
// and days of late charges (386-393).
QString detalhe(const TBolTitulo& t, int indice)
{
    const TBolContaBancaria& c = t.Cedente.ContaBancaria;
    const TBolPessoa& s = t.Sacado;
    Registro r(400);
    inicioDetalhe400(r, t);
    r.em(22, u"00").em(24, numeroDoTitulo(campos::Cta(c), 5, t)).em(29, L(c.DigitoConta, 1));
    r.em(30, brancos(4)).em(34, zeros(4)).em(38, L(t.SeuNumero, 25));
    r.em(63, numeroDoTitulo(campos::NN(t), 8, t)).em(71, zeros(13));
    r.em(84, Z(t.Carteira, 3))
        .em(87, brancos(21))
        .em(108, u"I")
        .em(109, codigoDaOcorrencia(t, ocorrencias341e653));
    r.em(111, L(t.NumeroDocumento, 10)).em(121, dataDDMMAA(t.DataVencimento));
    r.em(127, centavos(t.ValorDocumento, 13, t)).em(140, codigoBanco(t)).em(143, u"00000");
    r.em(148, codigoDaEspecie(t.EspecieDocumento, especies341e653, u"99")).em(150, aceite(t));
    r.em(151, dataDDMMAA(t.DataDocumento)).em(157, brancos(4)).em(161, centavos(t.ValorMoraJuros, 13, t));
    r.em(174, t.DataDesconto.isNull() ? zeros(6) : dataDDMMAA(t.DataDesconto));
    r.em(180, centavos(t.ValorDesconto, 13, t)).em(193, centavos(t.ValorIOF, 13, t));
    r.em(206, centavos(t.ValorAbatimento, 13, t));
    r.em(219, codigoInscricao400(s.TipoInscricao)).em(221, inscricaoSacado(t, 14)).em(235, L(s.Nome, 30));
    r.em(265, brancos(10));
    enderecoDetalhe400(r, t);
    r.em(352, brancos(34)).em(386, zeros(8)).em(394, u" ").em(395, Z(QString::number(indice + 2), 6));
    return r.texto();
}

const CampoRetorno Conta341{24, 28, Conteudo::Texto, u"Conta"};
const CampoRetorno DigitoConta341{29, 29, Conteudo::Texto, u"Dígito da conta"};
const CampoRetorno NossoNumero341{63, 70, Conteudo::Numero, u"Nosso número"};
const CampoRetorno Carteira341{83, 85, Conteudo::Texto, u"Carteira"};
const CampoRetorno Especie341{174, 175, Conteudo::NumeroOuBrancos, u"Espécie"};
const CampoRetorno Credito341{296, 301, Conteudo::Data6, u"Data do crédito"};
const CampoRetorno MotivosRejeicao341{378, 385, Conteudo::Texto, u"Motivos da rejeição"};

const CampoRetorno detalheRetorno341[] = {
    retorno400::InscricaoCedente,
    retorno400::CpfCnpjCedente,
    retorno400::Agencia,
    Conta341,
    DigitoConta341,
    retorno400::SeuNumero,
    NossoNumero341,
    Carteira341,
    retorno400::Ocorrencia,
    retorno400::DataOcorrencia,
    retorno400::Vencimento,
    retorno400::ValorTitulo,
    Especie341,
    retorno400::Tarifa,
    retorno400::Iof,
    retorno400::Abatimento,
    retorno400::Desconto,
    retorno400::ValorPago,
    retorno400::Juros,
    retorno400::OutrosCreditos,
    Credito341,
    retorno400::NomeSacado,
    MotivosRejeicao341,
    retorno400::Sequencial,
};

void lerDetalhe(const QString& linha, TBolTitulo& t)
{
    lerComumDetalhe400(linha, t);
    TBolCedente& ced = t.Cedente;
    ced.ContaBancaria.NumeroConta = textoDoCampo(linha, Conta341);
    ced.ContaBancaria.DigitoConta = textoDoCampo(linha, DigitoConta341);
    ced.CodigoCedente = ced.ContaBancaria.NumeroConta;
    ced.DigitoCodigoCedente = ced.ContaBancaria.DigitoConta;
    t.NossoNumero = textoDoCampo(linha, NossoNumero341);
    t.Carteira = textoDoCampo(linha, Carteira341);
    t.TipoOcorrencia = ocorrencia341e653(int(numeroDoCampo(linha, retorno400::Ocorrencia)));
    // A blank species reads as "other", as any code the layout does not list.
    t.EspecieDocumento = especieRetorno(numeroDoCampo(linha, Especie341));
    t.MotivoRejeicaoComando = textoDoCampo(linha, MotivosRejeicao341);
    t.DataCredito = dataDoCampo(linha, Credito341);
    t.Sacado.TipoInscricao = TTipoInscricao::tiOutro;
}

} // namespace

bool gerarRemessa341e653(TBolCobranca& cobranca, QStringList& remessa, const QString& codigo,
                         const QString& nome)
{
    gerarRemessa400(cobranca, remessa, &cabecalho, &detalhe, codigo, nome);
    return true;
}

// A CNAB 240 return of these banks fails the header tests before its length is looked at.
bool lerRetorno341e653(TBolCobranca& cobranca, const QStringList& retorno, const QString& codigo,
                       const QString& nome)
{
    const Retorno400 banco{codigo,
                           nome,
                           QStringLiteral(" não é um arquivo de retorno de cobrança"),
                           {109, 113, Conteudo::NumeroAparado, u"Número do arquivo"},
                           detalheRetorno341};
    lerRetorno400(cobranca, retorno, banco, &lerDetalhe);
    return true;
}

} // namespace slip::cnab
