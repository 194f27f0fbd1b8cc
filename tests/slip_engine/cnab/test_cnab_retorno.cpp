// Round trips: slips with every remittance occurrence of a layout, their remittance, the return a
// bank makes of it with every return occurrence of the layout (laid out here by hand from the
// return tables, taking each value from the remittance positions), and the slips read back.

#include "cnab_teste.h"

using namespace teste;

namespace {

// Pads with zeros on the left and never cuts: digitos(250, 13) gives 0000000000250, but a value
// with more than n digits comes back longer than its field, and a minus sign would end up behind
// the zeros. Callers pass small non-negative amounts.
QString digitos(qint64 valor, int n)
{
    return QString::number(valor).rightJustified(n, u'0');
}

using enum TTipoOcorrencia;

// Pairs the occurrence set on a slip with the two characters its record must show. The code is a
// bare pointer, so entries have to point at string literals, which outlive the tables.
struct Remetida
{
    TTipoOcorrencia tipo;
    const char16_t* codigo;
};

// The opposite direction of Remetida: the code goes into the return file and the type is what
// reading it must yield. Several codes may lead to one type, so a table can't be searched by type
// for its code.
struct Retornada
{
    const char16_t* codigo;
    TTipoOcorrencia tipo;
};

// What a bank reports of slip k besides the remittance's own values.
qint64 pago(int k)
{
    // The amount grows with k, 123456 for slip 0 and 125456 for slip 2, so a payment read into a
    // neighbouring slip shows up. The same integer is written as digits and handed to reais() for
    // the comparison.
    return 123456 + 1000 * k;
}

// Within one slip the three dates differ by a day each: slip k falls due on 10 March plus k, has
// its occurrence on the 11th plus k and its credit on the 12th plus k. A reader that mixes up the
// date fields therefore fails.
QDateTime diaDaOcorrencia(int k)
{
    return dia(2025, 3, 11).addDays(k);
}

// The layouts put this date in different places: columns 146 to 153 of segment U in CNAB 240, 294
// to 299 for Banco 104 in CNAB 400, and 296 to 301 for 341 and 653.
QDateTime diaDoCredito(int k)
{
    return dia(2025, 3, 12).addDays(k);
}

// One slip per return occurrence, the remittance occurrences taken in turn, numbers and amounts of
// their own; the first with the widest nosso número the layout carries.
class IdaEVolta : public ::testing::Test
{
protected:
    // Fills cobranca with the slips, keeps the originals for the later comparison and returns the
    // lines of the remittance, from which the tests build the bank's answer. It has to run before
    // lerDeVolta, which reads into the same cobranca.
    QStringList remeter(const QString& banco, TLayoutArquivo layout, int quantos,
                        const std::vector<Remetida>& remessas, int larguraNossoNumero)
    {
        for (int k = 0; k < quantos; ++k) {
            auto t = std::make_unique<TBolTitulo>();
            preencherTitulo(*t, banco);
            // Slip 0 fills the field to its last digit, while the others are short (1037 for slip
            // 1), so both a full field and one needing padding are covered.
            t->NossoNumero = k == 0 ? QString(larguraNossoNumero, u'9') : QString::number(1000 + 37 * k);
            t->SeuNumero = u"NF-%1"_s.arg(k);
            t->DataVencimento = dia(2025, 3, 10).addDays(k);
            // Each amount has its own starting point, so a value landing in the wrong field or
            // slip is noticed: slip 3 has 37135 for the document, 48 for interest and 1003 for the
            // discount.
            t->ValorDocumento = reais(100 + 12345 * k);
            t->ValorMoraJuros = reais(45 + k);
            t->ValorDesconto = reais(1000 + k);
            // The list wraps round: with 11 remittance occurrences and 23 slips, slips 11 and 22
            // use the first entry again. Every entry is used only if quantos is at least the size
            // of the list, and the list must not be empty or the remainder divides by zero.
            t->TipoOcorrencia = remessas[std::size_t(k) % remessas.size()].tipo;
            t->Sacado.Nome = u"Pagador número %1"_s.arg(k);
            cobranca.Titulos().Add(*t);
            originais.push_back(std::move(t));
        }
        cobranca.LayoutArquivo = layout;
        // The remittance is number 42 of 7 March, and the returns are written as number 43 of 8
        // March. Values left over from here can't pass the checks in lerDeVolta.
        cobranca.NumeroArquivo = 42;
        cobranca.DataArquivo = QDateTime(QDate(2025, 3, 7), QTime(9, 0));
        return pasta.gerar(cobranca);
    }

    // Writes the lines to a file and reads them into the cobranca that produced the remittance. It
    // returns void because the fatal ASSERT_ macros leave the function with a plain return.
    void lerDeVolta(const QStringList& retorno)
    {
        const QString caminho = pasta.caminho(u"retorno.ret"_s);
        gravarArquivo(caminho, retorno);
        cobranca.NomeArquivo = caminho;
        // Layout and movement are set to values the return doesn't have, so the checks after the
        // read hold only if the reader worked both out itself.
        cobranca.LayoutArquivo = TLayoutArquivo::laOutro;
        cobranca.TipoMovimento = TTipoMovimento::tmOutro;
        ASSERT_TRUE(cobranca.LerRetorno());
        EXPECT_EQ(cobranca.TipoMovimento, TTipoMovimento::tmRetorno);
        EXPECT_EQ(cobranca.NumeroArquivo, 43);
        EXPECT_EQ(cobranca.DataArquivo, dia(2025, 3, 8));
        // The remitted slips are still in cobranca when the read starts. A count equal to the
        // originals shows that the read replaces the list instead of adding to it.
        ASSERT_EQ(cobranca.Titulos().Count(), int(originais.size()));
    }

    // What every layout reads back alike: the number, the amounts and dates of the title, and what
    // the bank says happened to it.
    void conferirTitulo(int k, TTipoOcorrencia tipo, int larguraNossoNumero)
    {
        // Adds k to each failure message below, since one test runs these checks for dozens of
        // slips.
        SCOPED_TRACE(k);
        // The same k picks the original and the slip read back, so the details of the return must
        // stand in the order of the remittance.
        const TBolTitulo& o = *originais[std::size_t(k)];
        const TBolTitulo& t = cobranca.Titulos().Items(k);
        EXPECT_EQ(t.TipoOcorrencia, tipo);
        EXPECT_EQ(t.NossoNumero, z(o.NossoNumero, larguraNossoNumero));
        EXPECT_EQ(t.DataVencimento, o.DataVencimento);
        EXPECT_EQ(t.ValorDocumento, o.ValorDocumento);
        // From here on the expected values are the bank's own, not the original's: payment, dates,
        // the charge of 250 + k and the constant 200 of other credits. The code that builds the
        // return must write exactly these numbers.
        EXPECT_EQ(t.ValorCobrado, reais(pago(k)));
        EXPECT_EQ(t.DataOcorrencia, diaDaOcorrencia(k));
        EXPECT_EQ(t.DataCredito, diaDoCredito(k));
        EXPECT_EQ(t.ValorDespesaCobranca, reais(250 + k));
        EXPECT_EQ(t.ValorOutrosCreditos, reais(200));
    }

    TBolCobranca cobranca;
    Remessa pasta;
    // The originals live apart from the list in cobranca, which the read overwrites, so the values
    // as remitted stay available for comparison.
    std::vector<std::unique_ptr<TBolTitulo>> originais;
};

// The remittance occurrences of a layout, one slip each in turn, as the record at `posicao` gives them.
void conferirOcorrenciasRemetidas(const std::vector<QString>& registros, int posicao,
                                  const std::vector<Remetida>& remessas)
{
    // Positions are counted from 1 as in the bank's tables, while mid() counts from 0: position
    // 109 is read with mid(108, 2). The records must come without headers and trailers, since
    // record k is taken to be slip k.
    for (std::size_t k = 0; k < registros.size(); ++k)
        EXPECT_EQ(registros[k].mid(posicao - 1, 2), QString::fromUtf16(remessas[k % remessas.size()].codigo))
            << k;
}

// Code 31 stands for two occurrences here, waiving interest and changing the payer's name or
// address, so the code alone doesn't tell which one was remitted.
const std::vector<Remetida> remessas240 = {
    {toRemessaRegistrar, u"01"},
    {toRemessaBaixar, u"02"},
    {toRemessaConcederAbatimento, u"04"},
    {toRemessaCancelarAbatimento, u"05"},
    {toRemessaAlterarVencimento, u"06"},
    {toRemessaConcederDesconto, u"07"},
    {toRemessaCancelarDesconto, u"08"},
    {toRemessaProtestar, u"09"},
    {toRemessaCancelarInstrucaoProtesto, u"10"},
    {toRemessaDispensarJuros, u"31"},
    {toRemessaAlterarNomeEnderecoSacado, u"31"},
};

// The index in this table is also the slip number, and the table's size sets how many slips are
// remitted. Adding a code adds a slip. Codes 03 and 30 are both a refusal, 06 and 17 both a
// payment.
const std::vector<Retornada> retornos240 = {
    {u"02", toRetornoRegistroConfirmado},
    {u"03", toRetornoRegistroRecusado},
    {u"30", toRetornoRegistroRecusado},
    {u"06", toRetornoLiquidado},
    {u"17", toRetornoLiquidado},
    {u"09", toRetornoBaixado},
    {u"12", toRetornoRecebimentoInstrucaoConcederAbatimento},
    {u"13", toRetornoRecebimentoInstrucaoCancelarAbatimento},
    {u"14", toRetornoRecebimentoInstrucaoAlterarVencimento},
    {u"19", toRetornoRecebimentoInstrucaoProtestar},
    {u"20", toRetornoRecebimentoInstrucaoSustarProtesto},
    {u"23", toRetornoEncaminhadoACartorio},
    {u"24", toRetornoRetiradoDeCartorio},
    {u"25", toRetornoProtestado},
    {u"26", toRetornoComandoRecusado},
    {u"27", toRetornoRecebimentoInstrucaoAlterarDados},
    {u"28", toRetornoDebitoTarifas},
    {u"36", toRetornoRecebimentoInstrucaoConcederDesconto},
    {u"37", toRetornoRecebimentoInstrucaoCancelarDesconto},
    {u"43", toRetornoProtestoOuSustacaoEstornado},
    {u"44", toRetornoBaixaOuLiquidacaoEstornada},
    {u"45", toRetornoDadosAlterados},
    {u"99", toRetornoOutrasOcorrencias},
};

// The bank's CNAB 240 answer: segment T with the occurrence and the title as remitted, segment U
// with the amounts, the payment and its dates.
QStringList retornoDe240(const QStringList& remessa)
{
    const QString& h = remessa[0];
    const QString cabecalho = Linha(240)
                                  .em(1, 8, u"10400000")
                                  .em(18, 32, h.mid(17, 15))
                                  .em(33, 48, h.mid(32, 16))
                                  .em(53, 71, h.mid(52, 19))
                                  .em(73, 102, h.mid(72, 30))
                                  .em(143, 143, u"2");
    // Holds the number and date that lerDeVolta expects: 00000043 followed by 08032025.
    const QString lote = Linha(240).em(1, 8, u"10400011").em(9, 11, u"T01").em(184, 199, u"0000004308032025");
    QStringList segmentos;
    for (int k = 0; 2 * k + 3 < remessa.size() - 2; ++k) {
        const QString& p = remessa[2 + 2 * k];
        const QString& q = remessa[3 + 2 * k];
        // The title's fields don't keep their columns. The slip's own number, due date and amount
        // stand four columns further right in segment P than in T: the due date moves from 78 to
        // 85 into 74 to 81. The payer's data comes from segment Q. The reason text is exactly ten
        // characters, such as MOTIVO 007.
        segmentos << Linha(240)
                         .em(1, 8, u"10400013")
                         .em(14, 14, u"T")
                         .em(16, 17, QString::fromUtf16(retornos240[std::size_t(k)].codigo))
                         .em(47, 57, p.mid(46, 11))
                         .em(59, 69, p.mid(62, 11))
                         .em(74, 81, p.mid(77, 8))
                         .em(82, 96, p.mid(85, 15))
                         .em(133, 148, q.mid(17, 16))
                         .em(149, 188, q.mid(33, 40))
                         .em(199, 213, digitos(250 + k, 15))
                         .em(214, 223, u"MOTIVO %1"_s.arg(k, 3, 10, QChar(u'0')));
        // The abatement and the IOF change order on the way: P has the IOF at 166 to 180 and the
        // abatement at 181 to 195, while U wants the abatement first. The literal of 30 digits is
        // two amounts of 15, other expenses of 100 and other credits of 200.
        segmentos << Linha(240)
                         .em(1, 8, u"10400013")
                         .em(14, 14, u"U")
                         .em(18, 32, p.mid(126, 15))
                         .em(33, 47, p.mid(150, 15))
                         .em(48, 62, p.mid(180, 15))
                         .em(63, 77, p.mid(165, 15))
                         .em(78, 92, digitos(pago(k), 15))
                         .zeros(93, 107)
                         .em(108, 137, u"000000000000100000000000000200")
                         .em(138, 145, diaDaOcorrencia(k).toString(u"ddMMyyyy"))
                         .em(146, 153, diaDoCredito(k).toString(u"ddMMyyyy"));
    }
    return retorno240(cabecalho, lote, segmentos);
}

TEST_F(IdaEVolta, Cnab240Banco104)
{
    const int quantos = int(retornos240.size());
    const QStringList remessa = remeter(u"104"_s, TLayoutArquivo::laCNAB240, quantos, remessas240, 11);
    std::vector<QString> segmentosP;
    for (int k = 0; k < quantos; ++k)
        segmentosP.push_back(remessa[2 + 2 * k]);
    conferirOcorrenciasRemetidas(segmentosP, 16, remessas240);

    lerDeVolta(retornoDe240(remessa));
    EXPECT_EQ(cobranca.LayoutArquivo, TLayoutArquivo::laCNAB240);
    for (int k = 0; k < quantos; ++k) {
        conferirTitulo(k, retornos240[std::size_t(k)].tipo, 11);
        const TBolTitulo& o = *originais[std::size_t(k)];
        const TBolTitulo& t = cobranca.Titulos().Items(k);
        EXPECT_EQ(t.Cedente.Nome, u"TRANSPORTES ACAO LTDA");
        EXPECT_EQ(t.Cedente.CodigoCedente, u"0000000000123456");
        EXPECT_EQ(t.SeuNumero, z(o.SeuNumero, 11));
        // The payer's name is compared as PreencherCampo renders it for the 40 columns copied from
        // segment Q, not as it was typed into the slip.
        EXPECT_EQ(t.Sacado.Nome, PreencherCampo(o.Sacado.Nome, 40, true, u' ').trimmed());
        EXPECT_EQ(t.MotivoRejeicaoComando, u"MOTIVO %1"_s.arg(k, 3, 10, QChar(u'0')));
        // These four amounts travelled from segment P through segment U, so they are compared with
        // the original slip, whereas the other expenses are a constant written into the return.
        EXPECT_EQ(t.ValorMoraJuros, o.ValorMoraJuros);
        EXPECT_EQ(t.ValorDesconto, o.ValorDesconto);
        EXPECT_EQ(t.ValorAbatimento, o.ValorAbatimento);
        EXPECT_EQ(t.ValorIOF, o.ValorIOF);
        EXPECT_EQ(t.ValorOutrasDespesas, reais(100));
    }
}

// The codes differ from the CNAB 240 ones for the same occurrence: granting an abatement is 03
// here and 04 there, a protest 12 instead of 09. The tables can't be merged.
const std::vector<Remetida> remessas400Banco104 = {
    {toRemessaRegistrar, u"01"},
    {toRemessaBaixar, u"02"},
    {toRemessaConcederAbatimento, u"03"},
    {toRemessaCancelarAbatimento, u"04"},
    {toRemessaAlterarVencimento, u"05"},
    {toRemessaAlterarNumeroControle, u"06"},
    {toRemessaAlterarNomeEnderecoSacado, u"09"},
    {toRemessaCancelarInstrucaoProtesto, u"11"},
    {toRemessaProtestar, u"12"},
};

// A code that also occurs in CNAB 240 may mean something else: 02 is a write-off here and a
// confirmed registration there, and 99 is a refusal here but any other occurrence there.
const std::vector<Retornada> retornos400Banco104 = {
    {u"01", toRetornoRegistroConfirmado},
    {u"02", toRetornoBaixado},
    {u"23", toRetornoBaixado},
    {u"24", toRetornoBaixado},
    {u"03", toRetornoAbatimentoConcedido},
    {u"04", toRetornoAbatimentoCancelado},
    {u"05", toRetornoVencimentoAlterado},
    {u"06", toRetornoDadosAlterados},
    {u"09", toRetornoDadosAlterados},
    {u"12", toRetornoDadosAlterados},
    {u"30", toRetornoDadosAlterados},
    {u"20", toRetornoTituloEmSer},
    {u"21", toRetornoLiquidado},
    {u"22", toRetornoLiquidado},
    {u"25", toRetornoProtestado},
    {u"26", toRetornoEncaminhadoACartorio},
    {u"27", toRetornoProtestoSustado},
    {u"28", toRetornoProtestoOuSustacaoEstornado},
    {u"29", toRetornoProtestoOuSustacaoEstornado},
    {u"31", toRetornoDebitoTarifas},
    {u"32", toRetornoDebitoTarifas},
    {u"33", toRetornoBaixaOuLiquidacaoEstornada},
    {u"99", toRetornoRegistroRecusado},
    {u"40", toRetornoOutrasOcorrencias},
};

// What a bank writes in every CNAB 400 detail of a slip: the occurrence and its date, the title as
// remitted, the payment and its credit. The layouts' own fields are added by the caller.
Linha detalhe400(const QString& d, int k, const QString& ocorrencia)
{
    Linha r(400);
    // Due date, amount and payer's name move to other columns, the due date from 121 to 126 into
    // 147 to 152. The other credits are written with two blanks before eleven digits, thirteen
    // characters in all, so the reader must accept a number padded with blanks and still get 200.
    r.em(1, 1, u"1")
        .em(2, 21, d.mid(1, 20))
        .em(38, 62, d.mid(37, 25))
        .em(109, 110, ocorrencia)
        .em(111, 116, diaDaOcorrencia(k).toString(u"ddMMyy"))
        .em(147, 152, d.mid(120, 6))
        .em(153, 165, d.mid(126, 13))
        .em(176, 188, digitos(250 + k, 13))
        .zeros(215, 253)
        .em(254, 266, digitos(pago(k), 13))
        .zeros(267, 279)
        .em(280, 292, u"  00000000200")
        .em(325, 354, d.mid(234, 30));
    return r;
}

TEST_F(IdaEVolta, Cnab400Banco104)
{
    const int quantos = int(retornos400Banco104.size());
    const QStringList remessa =
        remeter(u"104"_s, TLayoutArquivo::laCNAB400, quantos, remessas400Banco104, 10);
    // A CNAB 400 remittance has one record for each slip between a header and a trailer, so
    // cutting the first and last line leaves record k for slip k.
    conferirOcorrenciasRemetidas(std::vector<QString>(remessa.begin() + 1, remessa.end() - 1), 109,
                                 remessas400Banco104);

    QStringList detalhes;
    for (int k = 0; k < quantos; ++k) {
        const QString& d = remessa[1 + k];
        // The reason is just k in three digits, 007 for slip 7, which ties each reason to its
        // slip. The wallet is copied from the remittance at 107 and 108 and must come back as 12.
        detalhes << detalhe400(d, k, QString::fromUtf16(retornos400Banco104[std::size_t(k)].codigo))
                        .em(22, 33, d.mid(21, 12))
                        .em(63, 72, d.mid(62, 10))
                        .em(80, 82, u"%1"_s.arg(k, 3, 10, QChar(u'0')))
                        .em(107, 108, d.mid(106, 2))
                        .em(294, 299, diaDoCredito(k).toString(u"ddMMyy"));
    }
    // The file number stands at 390 to 394 and has blanks on both sides, yet must be read as 43.
    lerDeVolta(retorno400(cabecalho400(u"104"_s, remessa[0].mid(46, 30), 390, 394, u"  43 "_s), detalhes));
    EXPECT_EQ(cobranca.LayoutArquivo, TLayoutArquivo::laCNAB400);
    for (int k = 0; k < quantos; ++k) {
        conferirTitulo(k, retornos400Banco104[std::size_t(k)].tipo, 10);
        const TBolTitulo& t = cobranca.Titulos().Items(k);
        EXPECT_EQ(t.MotivoRejeicaoComando, u"%1"_s.arg(k, 3, 10, QChar(u'0')));
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, u"00000098761");
        EXPECT_EQ(t.Carteira, u"12");
    }
}

const std::vector<Remetida> remessas341e653 = {
    {toRemessaRegistrar, u"01"},          {toRemessaBaixar, u"02"},
    {toRemessaConcederAbatimento, u"04"}, {toRemessaCancelarAbatimento, u"05"},
    {toRemessaAlterarVencimento, u"06"},  {toRemessaAlterarNumeroControle, u"08"},
    {toRemessaProtestar, u"09"},          {toRemessaCancelarInstrucaoProtesto, u"18"},
    {toRemessaDispensarJuros, u"47"},
};

// Yields 42 entries: 20 listed with their own type, then 22 codes that all mean a debited fee. As
// elsewhere, the size decides how many slips are remitted, and the order which slip gets which
// code.
std::vector<Retornada> retornos341e653()
{
    std::vector<Retornada> r = {
        {u"02", toRetornoRegistroConfirmado},
        {u"03", toRetornoRegistroRecusado},
        {u"06", toRetornoLiquidado},
        {u"08", toRetornoLiquidado},
        {u"09", toRetornoBaixado},
        {u"11", toRetornoTituloEmSer},
        {u"12", toRetornoAbatimentoConcedido},
        {u"13", toRetornoAbatimentoCancelado},
        {u"14", toRetornoVencimentoAlterado},
        {u"16", toRetornoComandoRecusado},
        {u"17", toRetornoComandoRecusado},
        {u"19", toRetornoRecebimentoInstrucaoProtestar},
        {u"20", toRetornoRecebimentoInstrucaoSustarProtesto},
        {u"23", toRetornoEncaminhadoACartorio},
        {u"32", toRetornoProtestado},
        {u"34", toRetornoDespesasProtesto},
        {u"45", toRetornoDespesasProtesto},
        {u"35", toRetornoDespesasSustacaoProtesto},
        {u"46", toRetornoDespesasSustacaoProtesto},
        {u"49", toRetornoOutrasOcorrencias},
    };
    for (const char16_t* tarifa :
         {u"26", u"27", u"28", u"29", u"30", u"33", u"36", u"37", u"38", u"39", u"40",
          u"41", u"42", u"43", u"44", u"48", u"51", u"52", u"53", u"54", u"55", u"56"})
        r.push_back({tarifa, toRetornoDebitoTarifas});
    return r;
}

// Combines the round-trip fixture with a bank number as the test's parameter, so both banks run
// the same checks on the same tables.
class IdaEVolta341e653 : public IdaEVolta, public ::testing::WithParamInterface<const char16_t*>
{
};

TEST_P(IdaEVolta341e653, TodasAsOcorrencias)
{
    const QString banco = QString::fromUtf16(GetParam());
    const std::vector<Retornada> retornos = retornos341e653();
    const int quantos = int(retornos.size());
    // Although laCNAB240 is asked for, the records for these banks are handled below in the CNAB
    // 400 form, one for each slip with the occurrence at position 109.
    const QStringList remessa = remeter(banco, TLayoutArquivo::laCNAB240, quantos, remessas341e653, 8);
    conferirOcorrenciasRemetidas(std::vector<QString>(remessa.begin() + 1, remessa.end() - 1), 109,
                                 remessas341e653);

    QStringList detalhes;
    for (int k = 0; k < quantos; ++k) {
        const QString& d = remessa[1 + k];
        // Some fields shift: columns 84 to 86 of the remittance go to 83 to 85, and the document
        // kind moves from 148 and 149 to 174 and 175. The reason fills eight columns, AA000007 for
        // slip 7.
        detalhes << detalhe400(d, k, QString::fromUtf16(retornos[std::size_t(k)].codigo))
                        .em(22, 29, d.mid(21, 8))
                        .em(63, 70, d.mid(62, 8))
                        .em(83, 85, d.mid(83, 3))
                        .em(174, 175, d.mid(147, 2))
                        .em(296, 301, diaDoCredito(k).toString(u"ddMMyy"))
                        .em(378, 385, u"AA%1"_s.arg(k, 6, 10, QChar(u'0')));
    }
    lerDeVolta(retorno400(cabecalho400(banco, remessa[0].mid(46, 30), 109, 113, u"00043"_s), detalhes));
    for (int k = 0; k < quantos; ++k) {
        conferirTitulo(k, retornos[std::size_t(k)].tipo, 8);
        const TBolTitulo& t = cobranca.Titulos().Items(k);
        EXPECT_EQ(t.MotivoRejeicaoComando, u"AA%1"_s.arg(k, 6, 10, QChar(u'0')));
        EXPECT_EQ(t.EspecieDocumento, TEspecieDocumento::edDuplicataMercantil);
        EXPECT_EQ(t.Cedente.CodigoCedente, u"98761");
        // This reader sets the payer's inscription type to tiOutro, unlike the CNAB 400 reader for
        // Banco 104, which leaves it as a new slip has it.
        EXPECT_EQ(t.Sacado.TipoInscricao, TTipoInscricao::tiOutro);
    }
}

// The lambda names the cases Banco341 and Banco653 instead of numbering them. GoogleTest accepts
// only letters, digits and underscores in such names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(Bancos, IdaEVolta341e653, ::testing::Values(u"341", u"653"),
                         [](const ::testing::TestParamInfo<const char16_t*>& info) {
                             return "Banco" + QString::fromUtf16(info.param).toStdString();
                         });

TEST_F(IdaEVolta, DezMilRegistros)
{
    QStringList detalhes;
    // Counts from 1 while the list read back counts from 0, so record 10000 is Items(9999).
    for (int i = 1; i <= 10000; ++i)
        detalhes << detalhe341(i);
    const QString caminho = pasta.caminho(u"grande.ret"_s);
    gravarArquivo(caminho, retornoCom(detalhes));
    cobranca.NomeArquivo = caminho;
    ASSERT_TRUE(cobranca.LerRetorno());

    const TBolTituloList& lidos = cobranca.Titulos();
    ASSERT_EQ(lidos.Count(), 10000);
    qint64 soma = 0;
    for (int i = 0; i < lidos.Count(); ++i)
        soma += lidos.Items(i).ValorDocumento.roundedCents();
    // The amounts must add up to 1 + 2 + ... + 10000 = 50005000 cents. Summing whole cents keeps
    // the check exact, and a lost or repeated record would change the total.
    EXPECT_EQ(soma, qint64(10000) * 10001 / 2);
    EXPECT_EQ(lidos.Items(9999).NossoNumero, u"00010000");
    EXPECT_EQ(lidos.Items(9999).DataCredito, dia(2025, 1, 15));
    EXPECT_TRUE(lidos.Items(9999).DataVencimento.isNull()) << "an all-zero date is a date not set";
}

TEST_F(IdaEVolta, EspeciesDoRetorno341e653)
{
    // Two ways lead to edOutros: a blank field and the code 10. The position in this array is also
    // the position of the slip in the file.
    const std::pair<const char16_t*, TEspecieDocumento> casos[] = {
        {u"  ", TEspecieDocumento::edOutros},          {u"13", TEspecieDocumento::edNotaDebito},
        {u"02", TEspecieDocumento::edNotaPromissoria}, {u"07", TEspecieDocumento::edCosseguros},
        {u"10", TEspecieDocumento::edOutros},          {u"09", TEspecieDocumento::edLetraCambio},
    };
    QStringList detalhes;
    for (const auto& [especie, _] : casos)
        detalhes << detalhe341(1, QString::fromUtf16(especie));
    const QString caminho = pasta.caminho(u"especies.ret"_s);
    gravarArquivo(caminho, retornoCom(detalhes, u"653"_s));
    cobranca.NomeArquivo = caminho;
    ASSERT_TRUE(cobranca.LerRetorno());
    ASSERT_EQ(cobranca.Titulos().Count(), int(std::size(casos)));
    for (int i = 0; i < cobranca.Titulos().Count(); ++i)
        EXPECT_EQ(cobranca.Titulos().Items(i).EspecieDocumento, casos[i].second) << i;
}

// Each T segment starts its slip with none of the U values; a U without its T, or any other
// segment, is stepped over.
TEST_F(IdaEVolta, Cnab240SegmentosIncompletosOuEstranhos)
{
    // A T segment with only what this test looks at: occurrence, number and a fixed due date. The
    // amount and the charge are zero.
    const auto t = [](const QString& movimento, const QString& nosso) {
        return QString(Linha(240)
                           .em(1, 8, u"10400013")
                           .em(14, 14, u"T")
                           .em(16, 17, movimento)
                           .em(47, 57, nosso)
                           .em(74, 81, u"10032025")
                           .zeros(82, 96)
                           .zeros(199, 213));
    };
    // A U segment with chosen interest and credit date. Its other amounts and the occurrence date
    // are zero, so whatever a slip gets from it is easy to trace.
    const auto u = [](const QString& juros, const QString& credito) {
        return QString(Linha(240)
                           .em(1, 8, u"10400013")
                           .em(14, 14, u"U")
                           .em(18, 32, juros)
                           .zeros(33, 92)
                           .zeros(108, 145)
                           .em(146, 153, credito));
    };
    // Seven segments must give three slips. The first T and U belong together. The second T is
    // followed by a Y, so the later U with 900 no longer belongs to it and is dropped. The last
    // pair shows that reading recovers afterwards.
    const QStringList retorno =
        retorno240(Linha(240).em(1, 8, u"10400000").em(143, 143, u"2"),
                   Linha(240).em(1, 11, u"10400011T01").em(184, 199, u"0000000101012025"),
                   {
                       t(u"02"_s, u"00000000001"_s),
                       u(u"000000000000500"_s, u"00000000"_s),            // unpaid
                       t(u"30"_s, u"00000000002"_s),                      // no U
                       Linha(240).em(1, 8, u"10400013").em(14, 14, u"Y"), // other segment
                       u(u"000000000000900"_s, u"12032025"_s),            // U without T
                       t(u"44"_s, u"00000000003"_s),
                       u(u"000000000000700"_s, u"12032025"_s),
                   });
    const QString caminho = pasta.caminho(u"segmentos.ret"_s);
    gravarArquivo(caminho, retorno);
    cobranca.NomeArquivo = caminho;
    ASSERT_TRUE(cobranca.LerRetorno());

    const TBolTituloList& lidos = cobranca.Titulos();
    ASSERT_EQ(lidos.Count(), 3);
    EXPECT_EQ(lidos.Items(0).TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(lidos.Items(0).ValorMoraJuros, reais(500));
    EXPECT_TRUE(lidos.Items(0).DataCredito.isNull());

    EXPECT_EQ(lidos.Items(1).NossoNumero, u"00000000002");
    EXPECT_EQ(lidos.Items(1).TipoOcorrencia, toRetornoRegistroRecusado);
    // Neither the 500 of the slip before nor the 900 of the stray U may show up here.
    EXPECT_EQ(lidos.Items(1).ValorMoraJuros, Currency());
    EXPECT_TRUE(lidos.Items(1).DataCredito.isNull());

    EXPECT_EQ(lidos.Items(2).TipoOcorrencia, toRetornoBaixaOuLiquidacaoEstornada);
    EXPECT_EQ(lidos.Items(2).ValorMoraJuros, reais(700));
    EXPECT_EQ(lidos.Items(2).DataCredito, dia(2025, 3, 12));
}

TEST_F(IdaEVolta, Cnab400Banco104AnosDoCabecalho)
{
    // Writes and reads a one-slip file whose header is dated 31 December of the given two-digit
    // year. Both calls use the same path and the same cobranca, so the second read must replace
    // the results of the first.
    const auto ler = [&](const QString& ano) {
        Linha d(400);
        d.em(1, 1, u"1").em(63, 72, u"0000000001").em(109, 110, u"21").zeros(111, 116).zeros(147, 188);
        d.zeros(215, 292).zeros(294, 299);
        const QString caminho = pasta.caminho(u"anos.ret"_s);
        gravarArquivo(caminho, retorno400(Linha(400)
                                              .em(1, 19, u"02RETORNO01COBRANCA")
                                              .em(77, 79, u"104")
                                              .em(95, 100, u"3112"_s + ano)
                                              .em(390, 394, u"00007"),
                                          {d}));
        cobranca.NomeArquivo = caminho;
        EXPECT_TRUE(cobranca.LerRetorno());
    };
    // The two calls mark the turn of the century in two-digit years: 70 is read as 1970 and 69 as
    // 2069.
    ler(u"70"_s);
    EXPECT_EQ(cobranca.DataArquivo, dia(1970, 12, 31));
    ASSERT_EQ(cobranca.Titulos().Count(), 1);
    EXPECT_TRUE(cobranca.Titulos().Items(0).DataCredito.isNull());
    // The reader leaves the payer's inscription type as a new slip has it.
    EXPECT_EQ(cobranca.Titulos().Items(0).Sacado.TipoInscricao, TTipoInscricao::tiPessoaFisica);
    ler(u"69"_s);
    EXPECT_EQ(cobranca.DataArquivo, dia(2069, 12, 31));
}

TEST_F(IdaEVolta, CodificacaoDoArquivo)
{
    // Windows-1252 without a byte-order mark: the letters "Ç" and "Ã" are one byte each.
    Linha d = detalhe341(1);
    d.em(325, 354, u"ACAO ENERGIA                  ");
    const QStringList retorno = retornoCom({d});
    const QString caminho = pasta.caminho(u"cp1252.ret"_s);
    {
        // The inner block ends the QFile's life, which flushes and closes it before LerRetorno
        // opens the same path.
        QFile arquivo(caminho);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        for (const QString& linha : retorno) {
            // toLatin1() gives one byte for each character, so byte 325 is column 326. In the name
            // that starts at column 325 the C and the second A are replaced, turning ACAO into
            // AÇÃO. Only detail records, which begin with 1, are touched.
            QByteArray bytes = linha.toLatin1();
            if (bytes[0] == '1') {
                bytes[325] = char(0xC7);
                bytes[326] = char(0xC3);
            }
            arquivo.write(bytes + "\r\n");
        }
    }
    cobranca.NomeArquivo = caminho;
    ASSERT_TRUE(cobranca.LerRetorno());
    EXPECT_EQ(cobranca.Titulos().Items(0).Sacado.Nome.trimmed(), u"AÇÃO ENERGIA");

    // UTF-8 with its mark: lengths count characters, not bytes.
    const QString utf8 = pasta.caminho(u"utf8.ret"_s);
    {
        QFile arquivo(utf8);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("\xEF\xBB\xBF");
        // Taken by value because the detail line is changed. Four characters replace four, so the
        // columns stay in place, though Ç and Ã take two bytes each and the line grows by two
        // bytes.
        for (QString linha : retorno) {
            if (linha.startsWith(u'1'))
                linha.replace(324, 4, u"AÇÃO"_s);
            arquivo.write(linha.toUtf8() + "\n");
        }
    }
    cobranca.NomeArquivo = utf8;
    ASSERT_TRUE(cobranca.LerRetorno());
    EXPECT_EQ(cobranca.Titulos().Items(0).Sacado.Nome.trimmed(), u"AÇÃO ENERGIA");

    // UTF-16 with its mark, lines ended by CR alone.
    const QString utf16 = pasta.caminho(u"utf16.ret"_s);
    {
        QFile arquivo(utf16);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("\xFF\xFE");
        // Two details are needed here to show that CR alone separates lines; otherwise they would
        // run together and the count of 2 would fail.
        for (QString linha : retornoCom({d, d})) {
            if (linha.startsWith(u'1'))
                linha.replace(324, 4, u"AÇÃO"_s);
            linha += u'\r';
            // utf16() gives code units in the machine's own byte order, which has to agree with
            // the little-endian mark FF FE written above. Each unit takes two bytes, hence size()
            // * 2.
            arquivo.write(reinterpret_cast<const char*>(linha.utf16()), linha.size() * 2);
        }
    }
    cobranca.NomeArquivo = utf16;
    ASSERT_TRUE(cobranca.LerRetorno());
    ASSERT_EQ(cobranca.Titulos().Count(), 2);
    EXPECT_EQ(cobranca.Titulos().Items(1).Sacado.Nome.trimmed(), u"AÇÃO ENERGIA");
}

} // namespace
