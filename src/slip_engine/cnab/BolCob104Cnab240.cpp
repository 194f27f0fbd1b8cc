// CNAB 240 remittance and return of bank 104: one batch of P and Q segments per slip going out, T
// and U segments coming back.

#include "BolCob104.h"
#include "BolRemessaRetorno.h"
#include "cnab_campos.h"

namespace slip {

using namespace cnab;

namespace {

// Two record numbers per slip in a five-digit field.
constexpr int maximoTitulos240 = 49999;

QString inscricaoCedente(TTipoInscricao tipo)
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

QString inscricaoSacado(TTipoInscricao tipo)
{
    return tipo == TTipoInscricao::tiOutro ? QStringLiteral("9") : inscricaoCedente(tipo);
}

QString codigoMovimento(const TBolTitulo& t)
{
    using enum TTipoOcorrencia;
    switch (t.TipoOcorrencia) {
    case toRemessaRegistrar:
        return QStringLiteral("01");
    case toRemessaBaixar:
        return QStringLiteral("02");
    case toRemessaConcederAbatimento:
        return QStringLiteral("04");
    case toRemessaCancelarAbatimento:
        return QStringLiteral("05");
    case toRemessaAlterarVencimento:
        return QStringLiteral("06");
    case toRemessaConcederDesconto:
        return QStringLiteral("07");
    case toRemessaCancelarDesconto:
        return QStringLiteral("08");
    case toRemessaProtestar:
        return QStringLiteral("09");
    case toRemessaCancelarInstrucaoProtesto:
        return QStringLiteral("10");
    case toRemessaDispensarJuros:
    case toRemessaAlterarNomeEnderecoSacado:
        return QStringLiteral("31");
    default:
        throw SlipError(comTitulo(QStringLiteral("Ocorrência inválida em remessa"), t));
    }
}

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

QString especie(TEspecieDocumento e)
{
    using enum TEspecieDocumento;
    switch (e) {
    case edCheque:
        return QStringLiteral("01");
    case edDuplicataMercantil:
        return QStringLiteral("02");
    case edDuplicataMercantialIndicacao:
        return QStringLiteral("03");
    case edDuplicataServico:
        return QStringLiteral("04");
    case edDuplicataServicoIndicacao:
        return QStringLiteral("05");
    case edDuplicataRural:
        return QStringLiteral("06");
    case edLetraCambio:
        return QStringLiteral("07");
    case edNotaCreditoComercial:
        return QStringLiteral("08");
    case edNotaCreditoExportacao:
        return QStringLiteral("09");
    case edNotaCreditoIndustrial:
        return QStringLiteral("10");
    case edNotaCreditoRural:
        return QStringLiteral("11");
    case edNotaPromissoria:
        return QStringLiteral("12");
    case edNotaPromissoriaRural:
        return QStringLiteral("13");
    case edTriplicataMercantil:
        return QStringLiteral("14");
    case edTriplicataServico:
        return QStringLiteral("15");
    case edNotaSeguro:
        return QStringLiteral("16");
    case edRecibo:
        return QStringLiteral("17");
    case edFatura:
        return QStringLiteral("18");
    case edNotaDebito:
        return QStringLiteral("19");
    case edApoliceSeguro:
        return QStringLiteral("20");
    case edMensalidadeEscolar:
        return QStringLiteral("21");
    case edParcelaConsorcio:
        return QStringLiteral("22");
    default:
        return QStringLiteral("99");
    }
}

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
    r.em(18, inscricaoCedente(ced.TipoInscricao)).em(19, Z(ced.NumeroCPFCGC, 14));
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
    r.em(17, u" ").em(18, inscricaoCedente(ced.TipoInscricao)).em(19, Z(ced.NumeroCPFCGC, 15));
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
    r.em(18, Z(c.CodigoAgencia, 5)).em(23, Z(c.DigitoAgencia, 1));
    r.em(24, Z(c.NumeroConta, 12)).em(36, Z(c.DigitoConta, 1)).em(37, digitoAgenciaConta(c));
    r.em(38, brancos(9)).em(47, Z(t.NossoNumero, 11)).em(58, u"1").em(59, u"1").em(60, u"1");
    r.em(61, emissaoDistribuicao(t)).em(63, Z(t.SeuNumero, 11)).em(74, brancos(4));
    r.em(78, dataDDMMAAAA(t.DataVencimento)).em(86, centavos(t.ValorDocumento, 15, t));
    r.em(101, u"00000").em(106, u" ").em(107, especie(t.EspecieDocumento));
    r.em(109, t.AceiteDocumento == TAceiteDocumento::adSim ? u"A" : u"N");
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
    r.em(228, u"09").em(230, brancos(11));
    return r.texto();
}

QString segmentoQ(const TBolTitulo& t, int indice, const QString& movimento)
{
    const TBolPessoa& s = t.Sacado;
    Registro r(240);
    inicioSegmento(r, 2 * indice + 2, u'Q', movimento);
    r.em(18, inscricaoSacado(s.TipoInscricao)).em(19, Z(s.NumeroCPFCGC, 15)).em(34, L(s.Nome, 40));
    r.em(74, L(enderecoSacado(t), 40)).em(114, L(s.Endereco.Bairro, 15)).em(129, L0(s.Endereco.CEP(), 8));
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

void lerSegmentoT(const QString& linha, TBolTitulo& t)
{
    t.TipoOcorrencia = ocorrencia104Cnab240(inteiro(campo(linha, 16, 17)));
    t.NossoNumero = campo(linha, 47, 56).toString();
    t.SeuNumero = campo(linha, 59, 69).toString();
    t.DataVencimento = data(campo(linha, 74, 75), campo(linha, 76, 77), campo(linha, 78, 81));
    t.ValorDocumento = valorCentavos(campo(linha, 82, 96));
    t.Sacado.TipoInscricao = inscricaoDoCodigo(campo(linha, 133, 133));
    t.Sacado.NumeroCPFCGC = campo(linha, 134, 148).toString();
    t.Sacado.Nome = campo(linha, 149, 188).trimmed().toString();
    t.ValorDespesaCobranca = valorCentavos(campo(linha, 199, 213));
    t.MotivoRejeicaoComando = campo(linha, 214, 223).toString();
}

// A slip whose U segment is missing has none of its values, never those of the slip before it.
void limparSegmentoU(TBolTitulo& t)
{
    t.ValorMoraJuros = t.ValorDesconto = t.ValorAbatimento = t.ValorIOF = Currency();
    t.ValorOutrasDespesas = t.ValorOutrosCreditos = Currency();
    t.DataCredito = QDateTime();
}

void lerSegmentoU(const QString& linha, TBolTitulo& t)
{
    t.ValorMoraJuros = valorCentavos(campo(linha, 18, 32));
    t.ValorDesconto = valorCentavos(campo(linha, 33, 47));
    t.ValorAbatimento = valorCentavos(campo(linha, 48, 62));
    t.ValorIOF = valorCentavos(campo(linha, 63, 77));
    t.ValorOutrasDespesas = valorCentavos(campo(linha, 108, 122).trimmed());
    t.ValorOutrosCreditos = valorCentavos(campo(linha, 123, 137).trimmed());
    t.DataCredito = data(campo(linha, 146, 147), campo(linha, 148, 149), campo(linha, 150, 153));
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
        const QString movimento = codigoMovimento(t);
        Remessa.append(segmentoP(t, i, movimento));
        Remessa.append(segmentoQ(t, i, movimento));
    }
    Remessa.append(trailerLote(titulos.Count()));
    Remessa.append(trailerArquivo(titulos.Count()));
    return true;
}

bool TBolBanco104::LerRetornoCNAB240(TBolCobranca& ACobranca, const QStringList& Retorno)
{
    ACobranca.Titulos().Clear();
    if (Retorno.isEmpty())
        throw retornoVazio();
    const QString& cabecalho = Retorno.first();
    if (cabecalho.size() != 240) {
        ACobranca.LayoutArquivo = TLayoutArquivo::laOutro;
        throw SlipError(QStringLiteral("Tamanho de registro diferente de 240 bytes. Tamanho = %1 bytes")
                            .arg(cabecalho.size()));
    }
    ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB240;

    if (caractere(cabecalho, 143) != u'2')
        throw SlipError(ACobranca.NomeArquivo +
                        QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240"));
    if (campo(cabecalho, 1, 3) != u"104")
        throw SlipError(QStringLiteral("Este não é um retorno de cobrança do banco %1 - %2")
                            .arg(QStringLiteral("104"), GetNomeBanco()));
    if (caractere(cabecalho, 8) != u'0')
        throw SlipError(QStringLiteral(
            "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"));

    TBolTitulo titulo;
    TBolCedente& cedente = titulo.Cedente;
    cedente.TipoInscricao = inscricaoDoCodigo(campo(cabecalho, 18, 18));
    cedente.NumeroCPFCGC = campo(cabecalho, 19, 32).toString();
    cedente.CodigoCedente = campo(cabecalho, 33, 48).toString();
    cedente.ContaBancaria.CodigoAgencia = campo(cabecalho, 53, 57).toString();
    cedente.ContaBancaria.DigitoAgencia = campo(cabecalho, 58, 58).toString();
    cedente.ContaBancaria.NumeroConta = campo(cabecalho, 59, 70).toString();
    cedente.ContaBancaria.DigitoConta = campo(cabecalho, 71, 71).toString();
    cedente.Nome = campo(cabecalho, 73, 102).trimmed().toString();
    cedente.ContaBancaria.Banco.setCodigo(campo(cabecalho, 1, 3).toString());

    const QString lote = Retorno.value(1);
    if (campo(lote, 9, 11) != u"T01")
        throw SlipError(QStringLiteral("Este não é um lote de retorno de cobrança"));
    ACobranca.DataArquivo = data(campo(lote, 192, 193), campo(lote, 194, 195), campo(lote, 196, 199));
    ACobranca.NumeroArquivo = inteiro(campo(lote, 184, 191).trimmed());

    // The last two lines are the batch and file trailers. A line that is neither a T segment nor the U
    // segment of one is stepped over.
    const qsizetype ultimoDetalhe = Retorno.size() - 3;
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
