// CNAB 240 remittance and return of bank 104: one batch of P and Q segments per slip going out, T
// and U segments coming back.

#include "BolCob104.h"
#include "BolRemessaRetorno.h"
#include "bol_campos.h"
#include "campos_retorno.h"
#include "cnab_campos.h"

namespace slip {

using namespace cnab;

namespace {

// Two record numbers per slip in a five-digit field.
constexpr int maximoTitulos240 = 49999;

QString codigoInscricaoCedente(TTipoInscricao tipo)
{
    switch (tipo) {
    case TTipoInscricao::tiPessoaFisica:
        return QStringLiteral("1");
    case TTipoInscricao::tiPessoaJuridica:
        return QStringLiteral("2");
    default:
        return QStringLiteral("3");
    }
}

QString codigoInscricaoSacado(TTipoInscricao tipo)
{
    return tipo == TTipoInscricao::tiOutro ? QStringLiteral("9") : codigoInscricaoCedente(tipo);
}

const CodigoDoLayout<TTipoOcorrencia> movimentos104Cnab240[] = {
    {TTipoOcorrencia::toRemessaRegistrar, u"01"},
    {TTipoOcorrencia::toRemessaBaixar, u"02"},
    {TTipoOcorrencia::toRemessaConcederAbatimento, u"04"},
    {TTipoOcorrencia::toRemessaCancelarAbatimento, u"05"},
    {TTipoOcorrencia::toRemessaAlterarVencimento, u"06"},
    {TTipoOcorrencia::toRemessaConcederDesconto, u"07"},
    {TTipoOcorrencia::toRemessaCancelarDesconto, u"08"},
    {TTipoOcorrencia::toRemessaProtestar, u"09"},
    {TTipoOcorrencia::toRemessaCancelarInstrucaoProtesto, u"10"},
    {TTipoOcorrencia::toRemessaDispensarJuros, u"31"},
    {TTipoOcorrencia::toRemessaAlterarNomeEnderecoSacado, u"31"},
};

QString emissaoDistribuicao(const TBolTitulo& t)
{
    switch (t.EmissaoBoleto) {
    case TEmissaoBoleto::ebBancoEmite:
        return QStringLiteral("11");
    case TEmissaoBoleto::ebClienteEmite:
        return QStringLiteral("22");
    case TEmissaoBoleto::ebBancoReemite:
        return QStringLiteral("41");
    case TEmissaoBoleto::ebBancoNaoReemite:
        return QStringLiteral("52");
    }
    throw SlipError(comTitulo(QStringLiteral("Identificação inválida de emissão de boleto em remessa"), t));
}

const CodigoDoLayout<TEspecieDocumento> especies104Cnab240[] = {
    {TEspecieDocumento::edCheque, u"01"},
    {TEspecieDocumento::edDuplicataMercantil, u"02"},
    {TEspecieDocumento::edDuplicataMercantialIndicacao, u"03"},
    {TEspecieDocumento::edDuplicataServico, u"04"},
    {TEspecieDocumento::edDuplicataServicoIndicacao, u"05"},
    {TEspecieDocumento::edDuplicataRural, u"06"},
    {TEspecieDocumento::edLetraCambio, u"07"},
    {TEspecieDocumento::edNotaCreditoComercial, u"08"},
    {TEspecieDocumento::edNotaCreditoExportacao, u"09"},
    {TEspecieDocumento::edNotaCreditoIndustrial, u"10"},
    {TEspecieDocumento::edNotaCreditoRural, u"11"},
    {TEspecieDocumento::edNotaPromissoria, u"12"},
    {TEspecieDocumento::edNotaPromissoriaRural, u"13"},
    {TEspecieDocumento::edTriplicataMercantil, u"14"},
    {TEspecieDocumento::edTriplicataServico, u"15"},
    {TEspecieDocumento::edNotaSeguro, u"16"},
    {TEspecieDocumento::edRecibo, u"17"},
    {TEspecieDocumento::edFatura, u"18"},
    {TEspecieDocumento::edNotaDebito, u"19"},
    {TEspecieDocumento::edApoliceSeguro, u"20"},
    {TEspecieDocumento::edMensalidadeEscolar, u"21"},
    {TEspecieDocumento::edParcelaConsorcio, u"22"},
};

TTipoOcorrencia ocorrencia104Cnab240(int codigo)
{
    using enum TTipoOcorrencia;
    switch (codigo) {
    case 2:
        return toRetornoRegistroConfirmado;
    case 3:
    case 30:
        return toRetornoRegistroRecusado;
    case 6:
    case 17:
        return toRetornoLiquidado;
    case 9:
        return toRetornoBaixado;
    case 12:
        return toRetornoRecebimentoInstrucaoConcederAbatimento;
    case 13:
        return toRetornoRecebimentoInstrucaoCancelarAbatimento;
    case 14:
        return toRetornoRecebimentoInstrucaoAlterarVencimento;
    case 19:
        return toRetornoRecebimentoInstrucaoProtestar;
    case 20:
        return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23:
        return toRetornoEncaminhadoACartorio;
    case 24:
        return toRetornoRetiradoDeCartorio;
    case 25:
        return toRetornoProtestado;
    case 26:
        return toRetornoComandoRecusado;
    case 27:
        return toRetornoRecebimentoInstrucaoAlterarDados;
    case 28:
        return toRetornoDebitoTarifas;
    case 36:
        return toRetornoRecebimentoInstrucaoConcederDesconto;
    case 37:
        return toRetornoRecebimentoInstrucaoCancelarDesconto;
    case 43:
        return toRetornoProtestoOuSustacaoEstornado;
    case 44:
        return toRetornoBaixaOuLiquidacaoEstornada;
    case 45:
        return toRetornoDadosAlterados;
    default:
        return toRetornoOutrasOcorrencias;
    }
}

// The check digit the bank gives to agency and account together.
QString digitoAgenciaConta(const TBolContaBancaria& c)
{
    return Modulo11(Z(c.CodigoAgencia, 5) + Z(c.NumeroConta, 12), 9, false);
}

void conferirBanco(const TBolTitulo& t)
{
    if (codigoBanco(t) != u"104")
        throw SlipError(QStringLiteral("O título (Nosso Número: %1) não pertence ao banco %2 (%3)")
                            .arg(t.NossoNumero, QStringLiteral("104"), TBolBanco104::GetNomeBanco()));
}

// Whole days from the due date to a later date, counted on the wall clock; -1 when it is not later.
// A date not set counts as the zero date of the model.
qint64 diasAposVencimento(const QDateTime& vencimento, const QDateTime& data)
{
    const QDate dv = diaDe(vencimento);
    const QDate dd = diaDe(data);
    const QTime hv = vencimento.isNull() ? QTime(0, 0) : vencimento.time();
    const QTime hd = data.isNull() ? QTime(0, 0) : data.time();
    if (dd < dv || (dd == dv && hd <= hv))
        return -1;
    return dv.daysTo(dd) - (hd < hv ? 1 : 0);
}

// Code and number of days of the protest or write-off instruction; the days must fit their field,
// or the bank would act on another date.
std::pair<QString, QString> prazo(const TBolTitulo& t, const QDateTime& data, const QString& comPrazo,
                                  const QString& semPrazo, int largura, const QString& nome)
{
    const qint64 dias = diasAposVencimento(t.DataVencimento, data);
    if (dias < 0)
        return {semPrazo, zeros(largura)};
    const QString texto = QString::number(dias);
    if (texto.size() > largura)
        throw SlipError(comTitulo(
            QStringLiteral("Prazo de %1 de %2 dias não cabe no arquivo remessa").arg(nome, texto), t));
    return {comPrazo, Z(texto, largura)};
}

QString cabecalhoArquivo(const TBolCobranca& cobranca, const TBolTitulo& primeiro)
{
    const TBolCedente& ced = primeiro.Cedente;
    const TBolContaBancaria& c = ced.ContaBancaria;
    Registro r(240);
    r.em(1, u"104").em(4, u"0000").em(8, u"0").em(9, brancos(9));
    r.em(18, codigoInscricaoCedente(ced.TipoInscricao)).em(19, inscricaoCedente(primeiro, 14));
    r.em(33, Z(ced.CodigoCedente, 16)).em(49, brancos(4));
    r.em(53, Z(c.CodigoAgencia, 5)).em(58, Z(c.DigitoAgencia, 1));
    r.em(59, Z(c.NumeroConta, 12)).em(71, Z(c.DigitoConta, 1)).em(72, digitoAgenciaConta(c));
    r.em(73, L(ced.Nome, 30)).em(103, L(u"CAIXA ECONOMICA FEDERAL", 30)).em(133, brancos(10));
    r.em(143, u"1").em(144, dataDDMMAAAA(cobranca.DataArquivo)).em(152, horaHHMMSS(cobranca.DataArquivo));
    r.em(158, Z(QString::number(cobranca.NumeroArquivo), 6)).em(164, u"030").em(167, u"00000");
    r.em(172, brancos(20));
    r.em(192,
         cobranca.TipoMovimento == TTipoMovimento::tmRemessaTeste ? L(u"REMESSA-TESTE", 20) : brancos(20));
    r.em(212, brancos(29));
    return r.texto();
}

QString cabecalhoLote(const TBolCobranca& cobranca, const TBolTitulo& primeiro)
{
    const TBolCedente& ced = primeiro.Cedente;
    const TBolContaBancaria& c = ced.ContaBancaria;
    Registro r(240);
    r.em(1, u"104").em(4, u"0001").em(8, u"1").em(9, u"R").em(10, u"01").em(12, u"00").em(14, u"020");
    r.em(17, u" ").em(18, codigoInscricaoCedente(ced.TipoInscricao)).em(19, inscricaoCedente(primeiro, 15));
    r.em(34, Z(ced.CodigoCedente, 16)).em(50, brancos(4));
    r.em(54, Z(c.CodigoAgencia, 5)).em(59, Z(c.DigitoAgencia, 1));
    r.em(60, Z(c.NumeroConta, 12)).em(72, Z(c.DigitoConta, 1)).em(73, digitoAgenciaConta(c));
    r.em(74, L(ced.Nome, 30)).em(104, brancos(80));
    r.em(184, Z(QString::number(cobranca.NumeroArquivo), 8)).em(192, dataDDMMAAAA(cobranca.DataArquivo));
    r.em(200, brancos(41));
    return r.texto();
}

// The start of both segments: bank, batch, record type, record number, segment and movement.
void inicioSegmento(Registro& r, int numero, char16_t segmento, const QString& movimento)
{
    r.em(1, u"104").em(4, u"0001").em(8, u"3").em(9, Z(QString::number(numero), 5));
    r.em(14, QStringView(&segmento, 1)).em(15, u" ").em(16, movimento);
}

QString segmentoP(const TBolTitulo& t, int indice, const QString& movimento)
{
    const TBolContaBancaria& c = t.Cedente.ContaBancaria;
    const bool juros = t.ValorMoraJuros > Currency();
    const bool desconto = t.ValorDesconto > Currency();
    const auto [protesto, diasProtesto] =
        prazo(t, t.DataProtesto, QStringLiteral("1"), QStringLiteral("3"), 2, QStringLiteral("protesto"));
    const auto [baixa, diasBaixa] =
        prazo(t, t.DataBaixa, QStringLiteral("1"), QStringLiteral("2"), 3, QStringLiteral("baixa"));

    Registro r(240);
    inicioSegmento(r, 2 * indice + 1, u'P', movimento);
    r.em(18, numeroDoTitulo(campos::Ag(c), 5, t)).em(23, Z(c.DigitoAgencia, 1));
    r.em(24, numeroDoTitulo(campos::Cta(c), 12, t)).em(36, Z(c.DigitoConta, 1)).em(37, digitoAgenciaConta(c));
    r.em(38, brancos(9)).em(47, numeroDoTitulo(campos::NN(t), 11, t)).em(58, u"1").em(59, u"1").em(60, u"1");
    r.em(61, emissaoDistribuicao(t)).em(63, Z(t.SeuNumero, 11)).em(74, brancos(4));
    r.em(78, dataDDMMAAAA(t.DataVencimento)).em(86, centavos(t.ValorDocumento, 15, t));
    r.em(101, u"00000")
        .em(106, u"0")
        .em(107, codigoDaEspecie(t.EspecieDocumento, especies104Cnab240, u"99"))
        .em(109, aceite(t));
    r.em(110, dataDDMMAAAA(t.DataDocumento));
    r.em(118, juros ? u"1" : u"4");
    r.em(119, juros && !t.DataMoraJuros.isNull() ? dataDDMMAAAA(t.DataMoraJuros) : zeros(8));
    r.em(127, juros ? centavos(t.ValorMoraJuros, 15, t) : zeros(15));
    r.em(142, desconto ? u"1" : u"0");
    r.em(143, desconto && !t.DataDesconto.isNull() ? dataDDMMAAAA(t.DataDesconto) : zeros(8));
    r.em(151, desconto ? centavos(t.ValorDesconto, 15, t) : zeros(15));
    r.em(166, centavos(t.ValorIOF, 15, t)).em(181, centavos(t.ValorAbatimento, 15, t));
    r.em(196, L(t.SeuNumero, 25));
    r.em(221, protesto).em(222, diasProtesto).em(224, baixa).em(225, diasBaixa);
    r.em(228, u"09").em(230, zeros(10)).em(240, u" ");
    return r.texto();
}

QString segmentoQ(const TBolTitulo& t, int indice, const QString& movimento)
{
    const TBolPessoa& s = t.Sacado;
    Registro r(240);
    inicioSegmento(r, 2 * indice + 2, u'Q', movimento);
    r.em(18, codigoInscricaoSacado(s.TipoInscricao)).em(19, inscricaoSacado(t, 15)).em(34, L(s.Nome, 40));
    r.em(74, L(enderecoSacado(t), 40)).em(114, L(s.Endereco.Bairro, 15)).em(129, cepSacado(t));
    r.em(137, L(s.Endereco.Cidade, 15)).em(152, B(s.Endereco.Estado(), 2));
    r.em(154, u"0").em(155, zeros(15)).em(170, brancos(71));
    return r.texto();
}

QString trailerLote(int quantidade)
{
    Registro r(240);
    r.em(1, u"104").em(4, u"0001").em(8, u"5").em(9, brancos(9));
    r.em(18, Z(QString::number(2 * quantidade + 2), 6)).em(24, zeros(23)).em(47, brancos(23));
    r.em(70, zeros(23)).em(93, brancos(148));
    return r.texto();
}

QString trailerArquivo(int quantidade)
{
    Registro r(240);
    r.em(1, u"104").em(4, u"9999").em(8, u"9").em(9, brancos(9));
    r.em(18, u"000001").em(24, Z(QString::number(2 * quantidade + 4), 6)).em(30, brancos(211));
    return r.texto();
}

namespace retorno240 {
const CampoRetorno Banco{1, 3, Conteudo::Texto, u"Código do banco"};
const CampoRetorno Tipo{8, 8, Conteudo::Texto, u"Tipo de registro"};
const CampoRetorno InscricaoCedente{18, 18, Conteudo::Texto, u"Tipo de inscrição do beneficiário"};
const CampoRetorno CpfCnpjCedente{19, 32, Conteudo::Texto, u"CPF/CNPJ do beneficiário"};
const CampoRetorno CodigoCedente{33, 48, Conteudo::Texto, u"Código do beneficiário"};
const CampoRetorno Agencia{53, 57, Conteudo::Texto, u"Agência"};
const CampoRetorno DigitoAgencia{58, 58, Conteudo::Texto, u"Dígito da agência"};
const CampoRetorno Conta{59, 70, Conteudo::Texto, u"Conta"};
const CampoRetorno DigitoConta{71, 71, Conteudo::Texto, u"Dígito da conta"};
const CampoRetorno NomeCedente{73, 102, Conteudo::Texto, u"Nome do beneficiário"};
const CampoRetorno Servico{9, 11, Conteudo::Texto, u"Operação e serviço do lote"};
const CampoRetorno NumeroArquivo{184, 191, Conteudo::NumeroAparado, u"Número do arquivo"};
const CampoRetorno DataArquivo240{192, 199, Conteudo::Data8, u"Data do arquivo"};
const CampoRetorno Sequencial{9, 13, Conteudo::Numero, u"Número do registro no lote"};
const CampoRetorno Segmento{14, 14, Conteudo::Texto, u"Segmento"};
const CampoRetorno Movimento{16, 17, Conteudo::Numero, u"Código de movimento"};
const CampoRetorno NossoNumero{47, 57, Conteudo::Numero, u"Nosso número"};
const CampoRetorno SeuNumero{59, 69, Conteudo::Texto, u"Seu número"};
const CampoRetorno Vencimento{74, 81, Conteudo::Data8, u"Data de vencimento"};
const CampoRetorno ValorTitulo{82, 96, Conteudo::Numero, u"Valor do título"};
const CampoRetorno InscricaoSacado{133, 133, Conteudo::Texto, u"Tipo de inscrição do pagador"};
const CampoRetorno CpfCnpjSacado{134, 148, Conteudo::Texto, u"CPF/CNPJ do pagador"};
const CampoRetorno NomeSacado{149, 188, Conteudo::Texto, u"Nome do pagador"};
const CampoRetorno Tarifa{199, 213, Conteudo::Numero, u"Tarifa de cobrança"};
const CampoRetorno MotivoRejeicao{214, 223, Conteudo::Texto, u"Motivos da ocorrência"};
const CampoRetorno Juros{18, 32, Conteudo::Numero, u"Juros, multa e encargos"};
const CampoRetorno Desconto{33, 47, Conteudo::Numero, u"Valor do desconto"};
const CampoRetorno Abatimento{48, 62, Conteudo::Numero, u"Valor do abatimento"};
const CampoRetorno Iof{63, 77, Conteudo::Numero, u"Valor do IOF"};
const CampoRetorno ValorPago{78, 92, Conteudo::Numero, u"Valor pago"};
const CampoRetorno OutrasDespesas{108, 122, Conteudo::NumeroAparado, u"Outras despesas"};
const CampoRetorno OutrosCreditos{123, 137, Conteudo::NumeroAparado, u"Outros créditos"};
const CampoRetorno DataOcorrencia{138, 145, Conteudo::Data8, u"Data da ocorrência"};
const CampoRetorno Credito{146, 153, Conteudo::Data8, u"Data do crédito"};
const CampoRetorno RegistrosLote{18, 23, Conteudo::Numero, u"Quantidade de registros do lote"};
const CampoRetorno LotesArquivo{18, 23, Conteudo::Numero, u"Quantidade de lotes do arquivo"};
const CampoRetorno RegistrosArquivo{24, 29, Conteudo::Numero, u"Quantidade de registros do arquivo"};

// The batch trailer counts and sums the titles by kind of collection: simple, linked, pledged and
// discounted; a kind the bank does not use may be left blank.
const CampoRetorno QuantidadesPorCarteira[] = {
    {24, 29, Conteudo::NumeroOuBrancos, u"Quantidade de títulos em cobrança simples"},
    {47, 52, Conteudo::NumeroOuBrancos, u"Quantidade de títulos em cobrança vinculada"},
    {70, 75, Conteudo::NumeroOuBrancos, u"Quantidade de títulos em cobrança caucionada"},
    {93, 98, Conteudo::NumeroOuBrancos, u"Quantidade de títulos em cobrança descontada"},
};
const CampoRetorno ValoresPorCarteira[] = {
    {30, 46, Conteudo::NumeroOuBrancos, u"Valor dos títulos em cobrança simples"},
    {53, 69, Conteudo::NumeroOuBrancos, u"Valor dos títulos em cobrança vinculada"},
    {76, 92, Conteudo::NumeroOuBrancos, u"Valor dos títulos em cobrança caucionada"},
    {99, 115, Conteudo::NumeroOuBrancos, u"Valor dos títulos em cobrança descontada"},
};

const CampoRetorno camposCabecalhoArquivo[] = {Banco,         Tipo,       InscricaoCedente, CpfCnpjCedente,
                                               CodigoCedente, Agencia,    DigitoAgencia,    Conta,
                                               DigitoConta,   NomeCedente};
const CampoRetorno camposCabecalhoLote[] = {Banco, Tipo, Servico, NumeroArquivo, DataArquivo240};
const CampoRetorno camposSegmentoT[] = {Banco,         Tipo,       Sequencial, Segmento,      Movimento,
                                        NossoNumero,   SeuNumero,  Vencimento, ValorTitulo,   InscricaoSacado,
                                        CpfCnpjSacado, NomeSacado, Tarifa,     MotivoRejeicao};
const CampoRetorno camposSegmentoU[] = {Banco,          Tipo,           Sequencial, Segmento,  Juros,
                                        Desconto,       Abatimento,     Iof,        ValorPago, OutrasDespesas,
                                        OutrosCreditos, DataOcorrencia, Credito};
const CampoRetorno camposOutroSegmento[] = {Banco, Tipo, Sequencial, Segmento};
const CampoRetorno camposTrailerLote[] = {Banco,
                                          Tipo,
                                          RegistrosLote,
                                          QuantidadesPorCarteira[0],
                                          ValoresPorCarteira[0],
                                          QuantidadesPorCarteira[1],
                                          ValoresPorCarteira[1],
                                          QuantidadesPorCarteira[2],
                                          ValoresPorCarteira[2],
                                          QuantidadesPorCarteira[3],
                                          ValoresPorCarteira[3]};
const CampoRetorno camposTrailerArquivo[] = {Banco, Tipo, LotesArquivo, RegistrosArquivo};
} // namespace retorno240

void lerSegmentoT(const QString& linha, TBolTitulo& t)
{
    using namespace retorno240;
    t.TipoOcorrencia = ocorrencia104Cnab240(int(numeroDoCampo(linha, Movimento)));
    t.NossoNumero = textoDoCampo(linha, NossoNumero);
    t.SeuNumero = textoDoCampo(linha, SeuNumero);
    t.DataVencimento = dataDoCampo(linha, Vencimento);
    t.ValorDocumento = valorDoCampo(linha, ValorTitulo);
    t.Sacado.TipoInscricao = inscricaoDoCodigo(QStringView(textoDoCampo(linha, InscricaoSacado)));
    t.Sacado.NumeroCPFCGC = textoDoCampo(linha, CpfCnpjSacado);
    t.Sacado.Nome = textoDoCampo(linha, NomeSacado).trimmed();
    t.ValorDespesaCobranca = valorDoCampo(linha, Tarifa);
    t.MotivoRejeicaoComando = textoDoCampo(linha, MotivoRejeicao);
}

// A slip whose U segment is missing has none of its values, never those of the slip before it.
void limparSegmentoU(TBolTitulo& t)
{
    t.ValorMoraJuros = t.ValorDesconto = t.ValorAbatimento = t.ValorIOF = Currency();
    t.ValorCobrado = t.ValorOutrasDespesas = t.ValorOutrosCreditos = Currency();
    t.DataOcorrencia = t.DataCredito = QDateTime();
}

void lerSegmentoU(const QString& linha, TBolTitulo& t)
{
    using namespace retorno240;
    t.ValorMoraJuros = valorDoCampo(linha, Juros);
    t.ValorDesconto = valorDoCampo(linha, Desconto);
    t.ValorAbatimento = valorDoCampo(linha, Abatimento);
    t.ValorIOF = valorDoCampo(linha, Iof);
    t.ValorCobrado = valorDoCampo(linha, ValorPago);
    t.ValorOutrasDespesas = valorDoCampo(linha, OutrasDespesas);
    t.ValorOutrosCreditos = valorDoCampo(linha, OutrosCreditos);
    t.DataOcorrencia = dataDoCampo(linha, DataOcorrencia);
    t.DataCredito = dataDoCampo(linha, Credito);
}

void conferirTipo(const QString& linha, int numero, QChar esperado, const QString& registro,
                  const QString& motivo)
{
    if (caractere(linha, 8) != esperado)
        recusarRegistro(numero, registro, motivo.arg(caractere(linha, 8)));
}

// The file as a whole: its header and the batch's, a batch trailer and a file trailer last, every
// line of 240 characters of this bank with the fields of its record, the details numbered in the
// batch, and the trailers' counts and sums equal to what the file holds. Throws RetornoInvalido.
void conferirRetorno240(const QStringList& retorno, qsizetype linhas)
{
    using namespace retorno240;
    const QString doBanco = QStringLiteral("104");
    conferirRegistro(retorno[0], 1, 240, camposCabecalhoArquivo);
    conferirRegistro(retorno[1], 2, 240, camposCabecalhoLote);
    conferirIgual(retorno[1], 2, Banco, doBanco);
    conferirTipo(retorno[1], 2, u'1', QStringLiteral("registro header do lote"),
                 QStringLiteral("o registro é do tipo '%1'"));
    const int ultima = int(linhas);
    if (ultima < 4)
        recusarRegistro(ultima + 1, QStringLiteral("registro trailer do arquivo"),
                        QStringLiteral("ausente; o arquivo termina na linha %1").arg(ultima));
    if (caractere(retorno[ultima - 1], 8) != u'9')
        recusarRegistro(ultima + 1, QStringLiteral("registro trailer do arquivo"),
                        QStringLiteral("ausente; o arquivo termina na linha %1 com um registro do tipo '%2'")
                            .arg(ultima)
                            .arg(caractere(retorno[ultima - 1], 8)));
    conferirTipo(retorno[ultima - 2], ultima - 1, u'5', QStringLiteral("registro trailer do lote"),
                 QStringLiteral("ausente; antes do trailer do arquivo vem um registro do tipo '%1'"));

    qint64 titulos = 0;
    __int128 total = 0;
    for (int numero = 3; numero <= ultima - 2; ++numero) {
        const QString& linha = retorno[numero - 1];
        if (caractere(linha, 8) != u'3')
            recusarRegistro(
                numero, QStringLiteral("registro detalhe"),
                QStringLiteral("um registro do tipo '%1' no meio do lote").arg(caractere(linha, 8)));
        const QChar segmento = caractere(linha, 14);
        conferirRegistro(linha, numero, 240,
                         segmento == u'T'   ? std::span<const CampoRetorno>(camposSegmentoT)
                         : segmento == u'U' ? std::span<const CampoRetorno>(camposSegmentoU)
                                            : std::span<const CampoRetorno>(camposOutroSegmento));
        conferirIgual(linha, numero, Banco, doBanco);
        conferirNumero(linha, numero, Sequencial, numero - 2);
        if (segmento == u'T') {
            ++titulos;
            total += numeroDoCampo(linha, ValorTitulo);
        }
    }

    const QString& lote = retorno[ultima - 2];
    conferirRegistro(lote, ultima - 1, 240, camposTrailerLote);
    conferirIgual(lote, ultima - 1, Banco, doBanco);
    conferirNumero(lote, ultima - 1, RegistrosLote, ultima - 2);
    qint64 quantidade = 0;
    __int128 valor = 0;
    for (const CampoRetorno& campo : QuantidadesPorCarteira)
        quantidade += numeroDoCampo(lote, campo);
    for (const CampoRetorno& campo : ValoresPorCarteira)
        valor += numeroDoCampo(lote, campo);
    if (quantidade != titulos)
        recusarCampo(ultima - 1, QuantidadesPorCarteira[0],
                     QStringLiteral("o lote conta %1 títulos, mas traz %2").arg(quantidade).arg(titulos));
    if (valor != total)
        recusarCampo(ultima - 1, ValoresPorCarteira[0],
                     QStringLiteral("o lote soma %1, mas os títulos somam %2")
                         .arg(centavosBrasileiros(valor), centavosBrasileiros(total)));

    const QString& arquivo = retorno[ultima - 1];
    conferirRegistro(arquivo, ultima, 240, camposTrailerArquivo);
    conferirIgual(arquivo, ultima, Banco, doBanco);
    conferirNumero(arquivo, ultima, LotesArquivo, 1);
    conferirNumero(arquivo, ultima, RegistrosArquivo, ultima);
}

} // namespace

bool TBolBanco104::GerarRemessaCNAB240(TBolCobranca& ACobranca, QStringList& Remessa)
{
    Remessa.clear();
    const TBolTituloList& titulos = ACobranca.Titulos();
    if (titulos.isEmpty())
        throw semTitulos();
    conferirQuantidade(titulos.Count(), maximoTitulos240);
    const TBolTitulo& primeiro = titulos.Items(0);
    conferirBanco(primeiro);

    Remessa.reserve(2 * titulos.Count() + 4);
    Remessa.append(cabecalhoArquivo(ACobranca, primeiro));
    Remessa.append(cabecalhoLote(ACobranca, primeiro));
    for (int i = 0; i < titulos.Count(); ++i) {
        const TBolTitulo& t = titulos.Items(i);
        conferirBanco(t);
        const QString movimento = codigoDaOcorrencia(t, movimentos104Cnab240);
        Remessa.append(segmentoP(t, i, movimento));
        Remessa.append(segmentoQ(t, i, movimento));
    }
    Remessa.append(trailerLote(titulos.Count()));
    Remessa.append(trailerArquivo(titulos.Count()));
    return true;
}

bool TBolBanco104::LerRetornoCNAB240(TBolCobranca& ACobranca, const QStringList& Retorno)
{
    using namespace retorno240;
    ACobranca.Titulos().Clear();
    const qsizetype linhas = linhasUteis(Retorno);
    if (linhas == 0)
        throw retornoVazio();
    const QString& cabecalho = Retorno.first();
    const QString header = QStringLiteral("registro header");
    if (cabecalho.size() != 240) {
        ACobranca.LayoutArquivo = TLayoutArquivo::laOutro;
        throw RetornoInvalido(1, header,
                              QStringLiteral("Tamanho de registro diferente de 240 bytes. Tamanho = %1 bytes")
                                  .arg(cabecalho.size()));
    }
    ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB240;

    if (caractere(cabecalho, 143) != u'2')
        throw RetornoInvalido(
            1, header,
            ACobranca.NomeArquivo +
                QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240"));
    if (campo(cabecalho, 1, 3) != u"104")
        throw RetornoInvalido(1, header,
                              QStringLiteral("Este não é um retorno de cobrança do banco %1 - %2")
                                  .arg(QStringLiteral("104"), GetNomeBanco()));
    if (caractere(cabecalho, 8) != u'0')
        throw RetornoInvalido(1, header,
                              QStringLiteral("Este não é um registro HEADER válido para arquivo de retorno "
                                             "de cobrança com layout CNAB240"));
    if (linhas < 2)
        recusarRegistro(2, QStringLiteral("registro header do lote"),
                        QStringLiteral("ausente; o arquivo termina na linha 1"));
    if (campo(Retorno[1], 9, 11) != u"T01")
        throw RetornoInvalido(2, QStringLiteral("registro header do lote"),
                              QStringLiteral("Este não é um lote de retorno de cobrança"));
    conferirRetorno240(Retorno, linhas);

    TBolTitulo titulo;
    TBolCedente& cedente = titulo.Cedente;
    cedente.TipoInscricao = inscricaoDoCodigo(QStringView(textoDoCampo(cabecalho, InscricaoCedente)));
    cedente.NumeroCPFCGC = textoDoCampo(cabecalho, CpfCnpjCedente);
    cedente.CodigoCedente = textoDoCampo(cabecalho, CodigoCedente);
    cedente.ContaBancaria.CodigoAgencia = textoDoCampo(cabecalho, Agencia);
    cedente.ContaBancaria.DigitoAgencia = textoDoCampo(cabecalho, DigitoAgencia);
    cedente.ContaBancaria.NumeroConta = textoDoCampo(cabecalho, Conta);
    cedente.ContaBancaria.DigitoConta = textoDoCampo(cabecalho, DigitoConta);
    cedente.Nome = textoDoCampo(cabecalho, NomeCedente).trimmed();
    cedente.ContaBancaria.Banco.setCodigo(QStringLiteral("104"));
    ACobranca.DataArquivo = dataDoCampo(Retorno[1], DataArquivo240);
    ACobranca.NumeroArquivo = int(numeroDoCampo(Retorno[1], NumeroArquivo));

    // The last two lines are the batch and file trailers. A line that is neither a T segment nor the U
    // segment of one is stepped over.
    const qsizetype ultimoDetalhe = linhas - 3;
    for (qsizetype i = 2; i <= ultimoDetalhe; ++i) {
        if (caractere(Retorno[i], 14) != u'T')
            continue;
        lerSegmentoT(Retorno[i], titulo);
        limparSegmentoU(titulo);
        if (i + 1 <= ultimoDetalhe && caractere(Retorno[i + 1], 14) == u'U')
            lerSegmentoU(Retorno[++i], titulo);
        ACobranca.Titulos().Add(titulo);
    }
    return true;
}

} // namespace slip
