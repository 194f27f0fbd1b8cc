// Round trips: slips, their remittance, the return a bank makes of it (laid out here by hand from the
// return tables, taking each value from the remittance positions), and the slips read back.

#include "cnab_teste.h"

using namespace teste;

namespace {

// The three slips of every round trip: a complete one, one with no optional value and one whose
// payer is neither person nor company.
std::vector<std::unique_ptr<TBolTitulo>> titulos(const QString& banco)
{
    std::vector<std::unique_ptr<TBolTitulo>> lista;
    auto completo = std::make_unique<TBolTitulo>();
    preencherTitulo(*completo, banco);
    lista.push_back(std::move(completo));

    auto simples = std::make_unique<TBolTitulo>();
    preencherCedente(*simples, banco);
    simples->NossoNumero = u"7"_s;
    simples->SeuNumero = u"A"_s;
    simples->Carteira = u"1"_s;
    simples->EspecieDocumento = TEspecieDocumento::edNotaDebito;
    simples->DataDocumento = dia(2024, 12, 31);
    simples->DataVencimento = dia(2025, 1, 2);
    simples->ValorDocumento = reais(1);
    simples->Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    simples->Sacado.NumeroCPFCGC = u"98765432000110"_s;
    simples->Sacado.Nome = u"COMERCIAL BETA SA"_s;
    lista.push_back(std::move(simples));

    auto outro = std::make_unique<TBolTitulo>();
    preencherTitulo(*outro, banco);
    outro->NossoNumero = u"99999999"_s;
    outro->SeuNumero = u"ZZ-9"_s;
    outro->EspecieDocumento = TEspecieDocumento::edWarrant;
    outro->ValorDocumento = reais(99999999999);
    outro->ValorMoraJuros = Currency();
    outro->ValorDesconto = Currency();
    outro->Sacado.TipoInscricao = TTipoInscricao::tiOutro;
    outro->Sacado.NumeroCPFCGC = u"555"_s;
    outro->Sacado.Nome = u"Associação Ômega de Moradores do Bairro Jardim"_s;
    lista.push_back(std::move(outro));
    return lista;
}

QString nomeEsperado(const TBolTitulo& t, int largura)
{
    return PreencherCampo(t.Sacado.Nome, largura, true, u' ');
}

QString z(const QString& v, int n)
{
    return PreencherCampo(v, n, false, u'0');
}

// Remittance of the three slips through the collection.
class IdaEVolta : public ::testing::Test
{
protected:
    QStringList remeter(const QString& banco, TLayoutArquivo layout)
    {
        originais = titulos(banco);
        for (const auto& t : originais)
            cobranca.Titulos().Add(*t);
        cobranca.LayoutArquivo = layout;
        cobranca.NumeroArquivo = 42;
        cobranca.DataArquivo = QDateTime(QDate(2025, 3, 7), QTime(9, 0));
        return pasta.gerar(cobranca);
    }

    void lerDeVolta(const QStringList& retorno, const QByteArray& prefixo = {})
    {
        const QString caminho = pasta.caminho(u"retorno.ret"_s);
        gravarArquivo(caminho, retorno, prefixo);
        cobranca.NomeArquivo = caminho;
        cobranca.LayoutArquivo = TLayoutArquivo::laOutro;
        cobranca.TipoMovimento = TTipoMovimento::tmOutro;
        ASSERT_TRUE(cobranca.LerRetorno());
        EXPECT_EQ(cobranca.TipoMovimento, TTipoMovimento::tmRetorno);
    }

    // What every round trip's return says of itself, and its three slips.
    void conferirArquivo(TLayoutArquivo layout)
    {
        EXPECT_EQ(cobranca.LayoutArquivo, layout);
        EXPECT_EQ(cobranca.NumeroArquivo, 43);
        EXPECT_EQ(cobranca.DataArquivo, dia(2025, 3, 8));
        ASSERT_EQ(cobranca.Titulos().Count(), 3);
    }

    TBolCobranca cobranca;
    Remessa pasta;
    std::vector<std::unique_ptr<TBolTitulo>> originais;
};

// The bank's CNAB 240 answer: each slip liquidated ("06"), its expenses and credit added.
QStringList retorno240(const QStringList& remessa)
{
    const QString& h = remessa[0];
    QStringList r;
    r << Linha(240)
             .em(1, 3, u"104")
             .zeros(4, 7)
             .zeros(8, 8)
             .em(18, 18, h.mid(17, 1))
             .em(19, 32, h.mid(18, 14))
             .em(33, 48, h.mid(32, 16))
             .em(53, 57, h.mid(52, 5))
             .em(58, 58, h.mid(57, 1))
             .em(59, 70, h.mid(58, 12))
             .em(71, 71, h.mid(70, 1))
             .em(73, 102, h.mid(72, 30))
             .em(143, 143, u"2");
    r << Linha(240)
             .em(1, 8, u"10400011")
             .em(9, 11, u"T01")
             .em(184, 191, u"00000043")
             .em(192, 199, u"08032025");
    for (int i = 2; i + 2 < remessa.size(); i += 2) {
        const QString& p = remessa[i];
        const QString& q = remessa[i + 1];
        r << Linha(240)
                 .em(1, 8, u"10400013")
                 .em(14, 14, u"T")
                 .em(16, 17, u"06")
                 .em(47, 56, p.mid(47, 10))
                 .em(59, 69, p.mid(62, 11))
                 .em(74, 81, p.mid(77, 8))
                 .em(82, 96, p.mid(85, 15))
                 .em(133, 133, q.mid(17, 1))
                 .em(134, 148, q.mid(18, 15))
                 .em(149, 188, q.mid(33, 40))
                 .em(199, 213, u"000000000000250")
                 .em(214, 223, u"MOTIVO  01");
        r << Linha(240)
                 .em(1, 8, u"10400013")
                 .em(14, 14, u"U")
                 .em(18, 32, p.mid(126, 15))
                 .em(33, 47, p.mid(150, 15))
                 .em(48, 62, p.mid(180, 15))
                 .em(63, 77, p.mid(165, 15))
                 .em(108, 122, u"000000000000100")
                 .em(123, 137, u"000000000000200")
                 .em(146, 153, u"11032025");
    }
    r << Linha(240).em(1, 8, u"10400015") << Linha(240).em(1, 8, u"10499999");
    return r;
}

// The beneficiary as every return gives it back: agency and account as wide as the layout keeps them.
void conferirCedente(const TBolTitulo& t, const QString& banco, const QString& agencia, const QString& conta)
{
    EXPECT_EQ(t.Cedente.Nome, u"TRANSPORTES ACAO LTDA");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), banco);
    EXPECT_EQ(t.Cedente.TipoInscricao, TTipoInscricao::tiPessoaJuridica);
    EXPECT_EQ(t.Cedente.NumeroCPFCGC, u"12345678000190");
    EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, agencia);
    EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, conta);
    EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, u"4");
}

TEST_F(IdaEVolta, Cnab240Banco104)
{
    const QStringList remessa = remeter(u"104"_s, TLayoutArquivo::laCNAB240);
    lerDeVolta(retorno240(remessa));

    ASSERT_NO_FATAL_FAILURE(conferirArquivo(TLayoutArquivo::laCNAB240));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TBolTitulo& o = *originais[std::size_t(i)];
        const TBolTitulo& t = cobranca.Titulos().Items(i);
        conferirCedente(t, u"104"_s, u"01234"_s, u"000000098761"_s);
        EXPECT_EQ(t.Cedente.CodigoCedente, u"0000000000123456");
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoAgencia, u"5");

        EXPECT_EQ(t.TipoOcorrencia, TTipoOcorrencia::toRetornoLiquidado);
        EXPECT_EQ(t.NossoNumero, z(o.NossoNumero, 10));
        EXPECT_EQ(t.SeuNumero, z(o.SeuNumero, 11));
        EXPECT_EQ(t.DataVencimento, o.DataVencimento);
        EXPECT_EQ(t.ValorDocumento, o.ValorDocumento);
        EXPECT_EQ(t.Sacado.TipoInscricao, o.Sacado.TipoInscricao);
        EXPECT_EQ(t.Sacado.NumeroCPFCGC, z(o.Sacado.NumeroCPFCGC, 15));
        EXPECT_EQ(t.Sacado.Nome, nomeEsperado(o, 40).trimmed());
        EXPECT_EQ(t.ValorDespesaCobranca, reais(250));
        EXPECT_EQ(t.MotivoRejeicaoComando, u"MOTIVO  01");
        EXPECT_EQ(t.ValorMoraJuros, o.ValorMoraJuros);
        EXPECT_EQ(t.ValorDesconto, o.ValorDesconto);
        EXPECT_EQ(t.ValorAbatimento, o.ValorAbatimento);
        EXPECT_EQ(t.ValorIOF, o.ValorIOF);
        EXPECT_EQ(t.ValorOutrasDespesas, reais(100));
        EXPECT_EQ(t.ValorOutrosCreditos, reais(200));
        EXPECT_EQ(t.DataCredito, dia(2025, 3, 11));
    }
}

// The bank's CNAB 400 answer for bank 104.
QStringList retorno400Banco104(const QStringList& remessa)
{
    QStringList r;
    r << Linha(400)
             .em(1, 19, u"02RETORNO01COBRANCA")
             .em(47, 76, remessa[0].mid(46, 30))
             .em(77, 79, u"104")
             .em(95, 100, u"080325")
             .em(390, 394, u"  43 ");
    for (int i = 1; i + 1 < remessa.size(); ++i) {
        const QString& d = remessa[i];
        r << Linha(400)
                 .em(1, 1, u"1")
                 .em(2, 33, d.mid(1, 32))
                 .em(38, 62, d.mid(37, 25))
                 .em(63, 72, d.mid(62, 10))
                 .em(80, 82, u"021")
                 .em(107, 108, d.mid(106, 2))
                 .em(153, 165, d.mid(126, 13))
                 .em(176, 188, u"0000000000250")
                 .em(215, 227, u"0000000000012")
                 .em(228, 240, u"0000000000550")
                 .em(241, 253, u"0000000001000")
                 .em(267, 279, u"0000000000045")
                 .em(280, 292, u"  00000000200")
                 .em(294, 299, u"110325")
                 .em(325, 354, d.mid(234, 30));
    }
    r << Linha(400).em(1, 1, u"9");
    return r;
}

TEST_F(IdaEVolta, Cnab400Banco104)
{
    const QStringList remessa = remeter(u"104"_s, TLayoutArquivo::laCNAB400);
    lerDeVolta(retorno400Banco104(remessa));

    ASSERT_NO_FATAL_FAILURE(conferirArquivo(TLayoutArquivo::laCNAB400));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TBolTitulo& o = *originais[std::size_t(i)];
        const TBolTitulo& t = cobranca.Titulos().Items(i);
        conferirCedente(t, u"104"_s, u"1234"_s, u"00000098761"_s);

        EXPECT_EQ(t.SeuNumero, PreencherCampo(o.SeuNumero, 25, true, u' '));
        EXPECT_EQ(t.NossoNumero, z(o.NossoNumero, 10));
        EXPECT_EQ(t.Carteira, z(o.Carteira, 2));
        EXPECT_EQ(t.TipoOcorrencia, TTipoOcorrencia::toRetornoLiquidado);
        EXPECT_EQ(t.MotivoRejeicaoComando, u"021");
        EXPECT_EQ(t.ValorDocumento, o.ValorDocumento);
        EXPECT_EQ(t.ValorDespesaCobranca, reais(250));
        EXPECT_EQ(t.ValorIOF, reais(12));
        EXPECT_EQ(t.ValorAbatimento, reais(550));
        EXPECT_EQ(t.ValorDesconto, reais(1000));
        EXPECT_EQ(t.ValorMoraJuros, reais(45));
        EXPECT_EQ(t.ValorOutrosCreditos, reais(200));
        EXPECT_EQ(t.DataCredito, dia(2025, 3, 11));
        EXPECT_EQ(t.Sacado.Nome, nomeEsperado(o, 30));
    }
}

// The bank's answer in the layout of banks 341 and 653.
QStringList retorno341e653(const QStringList& remessa, const QString& banco)
{
    QStringList r;
    r << Linha(400)
             .em(1, 19, u"02RETORNO01COBRANCA")
             .em(47, 76, remessa[0].mid(46, 30))
             .em(77, 79, banco)
             .em(95, 100, u"080325")
             .em(109, 113, u"00043");
    for (int i = 1; i + 1 < remessa.size(); ++i) {
        const QString& d = remessa[i];
        r << Linha(400)
                 .em(1, 1, u"1")
                 .em(2, 29, d.mid(1, 28))
                 .em(38, 62, d.mid(37, 25))
                 .em(63, 70, d.mid(62, 8))
                 .em(83, 85, d.mid(83, 3))
                 .em(109, 110, u"06")
                 .em(153, 165, d.mid(126, 13))
                 .em(174, 175, d.mid(147, 2))
                 .em(176, 188, u"0000000000250")
                 .em(215, 227, d.mid(192, 13))
                 .em(228, 240, d.mid(205, 13))
                 .em(241, 253, d.mid(179, 13))
                 .em(267, 279, d.mid(160, 13))
                 .em(280, 292, u"0000000000200")
                 .em(296, 301, u"110325")
                 .em(325, 354, d.mid(234, 30));
    }
    r << Linha(400).em(1, 1, u"9");
    return r;
}

class IdaEVolta341e653 : public IdaEVolta, public ::testing::WithParamInterface<const char16_t*>
{
};

TEST_P(IdaEVolta341e653, TodosOsCampos)
{
    const QString banco = QString::fromUtf16(GetParam());
    const QStringList remessa = remeter(banco, TLayoutArquivo::laCNAB240);
    lerDeVolta(retorno341e653(remessa, banco));

    ASSERT_NO_FATAL_FAILURE(conferirArquivo(TLayoutArquivo::laCNAB400));
    const TEspecieDocumento especies[] = {TEspecieDocumento::edDuplicataMercantil,
                                          TEspecieDocumento::edNotaDebito, TEspecieDocumento::edOutros};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TBolTitulo& o = *originais[std::size_t(i)];
        const TBolTitulo& t = cobranca.Titulos().Items(i);
        conferirCedente(t, banco, u"1234"_s, u"98761"_s);
        EXPECT_EQ(t.Cedente.CodigoCedente, u"98761");
        EXPECT_EQ(t.Cedente.DigitoCodigoCedente, u"4");

        EXPECT_EQ(t.SeuNumero, PreencherCampo(o.SeuNumero, 25, true, u' '));
        EXPECT_EQ(t.NossoNumero, z(o.NossoNumero, 8));
        EXPECT_EQ(t.Carteira, z(o.Carteira, 3));
        EXPECT_EQ(t.TipoOcorrencia, TTipoOcorrencia::toRetornoLiquidado);
        EXPECT_EQ(t.ValorDocumento, o.ValorDocumento);
        EXPECT_EQ(t.EspecieDocumento, especies[i]);
        EXPECT_EQ(t.ValorDespesaCobranca, reais(250));
        EXPECT_EQ(t.ValorIOF, o.ValorIOF);
        EXPECT_EQ(t.ValorAbatimento, o.ValorAbatimento);
        EXPECT_EQ(t.ValorDesconto, o.ValorDesconto);
        EXPECT_EQ(t.ValorMoraJuros, o.ValorMoraJuros);
        EXPECT_EQ(t.ValorOutrosCreditos, reais(200));
        EXPECT_EQ(t.DataCredito, dia(2025, 3, 11));
        EXPECT_EQ(t.Sacado.TipoInscricao, TTipoInscricao::tiOutro);
        EXPECT_EQ(t.Sacado.Nome, nomeEsperado(o, 30));
    }
}

INSTANTIATE_TEST_SUITE_P(Bancos, IdaEVolta341e653, ::testing::Values(u"341", u"653"));

// A return of the layout of banks 341 and 653 with the given details between header and trailer.
QStringList retornoCom(const QStringList& detalhes, const QString& banco = u"341"_s)
{
    QStringList r;
    r << Linha(400)
             .em(1, 19, u"02RETORNO01COBRANCA")
             .em(47, 76, u"CEDENTE                       ")
             .em(77, 79, banco)
             .em(95, 100, u"010125")
             .em(109, 113, u"00001");
    r << detalhes;
    r << Linha(400).em(1, 1, u"9");
    return r;
}

// A detail of that layout with the fields the reader cannot do without.
Linha detalhe341(int sequencia, const QString& ocorrencia = u"06"_s, const QString& especie = u"01"_s)
{
    Linha l(400);
    l.em(1, 1, u"1")
        .em(2, 3, u"02")
        .em(63, 70, z(QString::number(sequencia), 8))
        .em(109, 110, ocorrencia)
        .em(153, 165, z(QString::number(sequencia), 13))
        .em(174, 175, especie)
        .zeros(176, 188)
        .zeros(215, 227)
        .zeros(228, 240)
        .zeros(241, 253)
        .zeros(267, 279)
        .zeros(280, 292)
        .em(296, 301, u"150125");
    return l;
}

TEST_F(IdaEVolta, DezMilRegistros)
{
    QStringList detalhes;
    for (int i = 1; i <= 10000; ++i)
        detalhes << detalhe341(i);
    lerDeVolta(retornoCom(detalhes));

    const TBolTituloList& lidos = cobranca.Titulos();
    ASSERT_EQ(lidos.Count(), 10000);
    qint64 soma = 0;
    for (int i = 0; i < lidos.Count(); ++i)
        soma += lidos.Items(i).ValorDocumento.roundedCents();
    EXPECT_EQ(soma, qint64(10000) * 10001 / 2);
    EXPECT_EQ(lidos.Items(0).NossoNumero, u"00000001");
    EXPECT_EQ(lidos.Items(9999).NossoNumero, u"00010000");
    EXPECT_EQ(lidos.Items(9999).DataCredito, dia(2025, 1, 15));
}

TEST_F(IdaEVolta, CodigosDeRetorno341e653)
{
    struct Caso
    {
        const char16_t* ocorrencia;
        TTipoOcorrencia tipo;
        const char16_t* especie;
        TEspecieDocumento especieLida;
    };
    using enum TTipoOcorrencia;
    using enum TEspecieDocumento;
    const Caso casos[] = {
        {u"02", toRetornoRegistroConfirmado, u"  ", edOutros},
        {u"03", toRetornoRegistroRecusado, u"13", edNotaDebito},
        {u"08", toRetornoLiquidado, u"02", edNotaPromissoria},
        {u"16", toRetornoComandoRecusado, u"07", edCosseguros},
        {u"35", toRetornoDespesasSustacaoProtesto, u"06", edContrato},
        {u"46", toRetornoDespesasSustacaoProtesto, u"10", edOutros},
        {u"45", toRetornoDespesasProtesto, u"09", edLetraCambio},
        {u"33", toRetornoDebitoTarifas, u"08", edDuplicataServico},
        {u"41", toRetornoDebitoTarifas, u"05", edRecibo},
        {u"53", toRetornoDebitoTarifas, u"04", edMensalidadeEscolar},
        {u"49", toRetornoOutrasOcorrencias, u"03", edNotaSeguro},
        {u"32", toRetornoProtestado, u"01", edDuplicataMercantil},
    };
    QStringList detalhes;
    for (const Caso& c : casos)
        detalhes << detalhe341(1, QString::fromUtf16(c.ocorrencia), QString::fromUtf16(c.especie));
    lerDeVolta(retornoCom(detalhes, u"653"_s));
    ASSERT_EQ(cobranca.Titulos().Count(), int(std::size(casos)));
    for (int i = 0; i < cobranca.Titulos().Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cobranca.Titulos().Items(i).TipoOcorrencia, casos[i].tipo);
        EXPECT_EQ(cobranca.Titulos().Items(i).EspecieDocumento, casos[i].especieLida);
    }
}

// A T segment with its movement code and credit date, and a U segment.
Linha segmentoT(const QString& movimento, const QString& nosso)
{
    Linha l(240);
    l.em(1, 8, u"10400013")
        .em(14, 14, u"T")
        .em(16, 17, movimento)
        .em(47, 56, nosso)
        .em(74, 81, u"10032025")
        .zeros(82, 96)
        .zeros(199, 213);
    return l;
}

Linha segmentoU(const QString& juros, const QString& credito)
{
    Linha l(240);
    l.em(1, 8, u"10400013")
        .em(14, 14, u"U")
        .em(18, 32, juros)
        .zeros(33, 77)
        .zeros(108, 137)
        .em(146, 153, credito);
    return l;
}

QStringList retorno240Com(const QStringList& detalhes)
{
    QStringList r;
    r << Linha(240).em(1, 8, u"10400000").em(143, 143, u"2");
    r << Linha(240).em(9, 11, u"T01").em(184, 191, u"00000001").em(192, 199, u"01012025");
    r << detalhes;
    r << Linha(240).em(8, 8, u"5") << Linha(240).em(8, 8, u"9");
    return r;
}

TEST_F(IdaEVolta, Cnab240SegmentosIncompletosOuEstranhos)
{
    lerDeVolta(retorno240Com({
        segmentoT(u"02"_s, u"0000000001"_s), segmentoU(u"000000000000500"_s, u"00000000"_s), // unpaid
        segmentoT(u"30"_s, u"0000000002"_s),                                                 // no U
        Linha(240).em(1, 8, u"10400013").em(14, 14, u"Y"),                                   // other segment
        segmentoU(u"000000000000900"_s, u"12032025"_s),                                      // U without T
        segmentoT(u"44"_s, u"0000000003"_s), segmentoU(u"000000000000700"_s, u"12032025"_s),
        segmentoT(u"99"_s, u"0000000004"_s), // its U would be the batch trailer
    }));

    const TBolTituloList& lidos = cobranca.Titulos();
    ASSERT_EQ(lidos.Count(), 4);
    EXPECT_EQ(lidos.Items(0).TipoOcorrencia, TTipoOcorrencia::toRetornoRegistroConfirmado);
    EXPECT_EQ(lidos.Items(0).ValorMoraJuros, reais(500));
    EXPECT_TRUE(lidos.Items(0).DataCredito.isNull());

    EXPECT_EQ(lidos.Items(1).NossoNumero, u"0000000002");
    EXPECT_EQ(lidos.Items(1).TipoOcorrencia, TTipoOcorrencia::toRetornoRegistroRecusado);
    EXPECT_EQ(lidos.Items(1).ValorMoraJuros, Currency());
    EXPECT_TRUE(lidos.Items(1).DataCredito.isNull());

    EXPECT_EQ(lidos.Items(2).TipoOcorrencia, TTipoOcorrencia::toRetornoBaixaOuLiquidacaoEstornada);
    EXPECT_EQ(lidos.Items(2).ValorMoraJuros, reais(700));
    EXPECT_EQ(lidos.Items(2).DataCredito, dia(2025, 3, 12));

    EXPECT_EQ(lidos.Items(3).TipoOcorrencia, TTipoOcorrencia::toRetornoOutrasOcorrencias);
    EXPECT_EQ(lidos.Items(3).ValorMoraJuros, Currency());
}

TEST_F(IdaEVolta, Cnab400Banco104AnosEMotivo)
{
    const auto retorno = [](const QString& ano, const QString& ocorrencia, const QString& credito) {
        Linha d(400);
        d.em(1, 1, u"1").em(80, 82, ocorrencia).zeros(153, 188).zeros(215, 253).zeros(267, 292);
        d.em(294, 299, credito);
        return QStringList{Linha(400)
                               .em(1, 19, u"02RETORNO01COBRANCA")
                               .em(77, 79, u"104")
                               .em(95, 100, u"3112"_s + ano)
                               .em(390, 394, u"00007"),
                           d, Linha(400).em(1, 1, u"9")};
    };

    lerDeVolta(retorno(u"70"_s, u"099"_s, u"000000"_s));
    EXPECT_EQ(cobranca.DataArquivo, dia(1970, 12, 31));
    ASSERT_EQ(cobranca.Titulos().Count(), 1);
    EXPECT_EQ(cobranca.Titulos().Items(0).TipoOcorrencia, TTipoOcorrencia::toRetornoRegistroRecusado);
    EXPECT_EQ(cobranca.Titulos().Items(0).MotivoRejeicaoComando, u"099");
    EXPECT_TRUE(cobranca.Titulos().Items(0).DataCredito.isNull());
    // The reader leaves the payer's inscription type as a new slip has it.
    EXPECT_EQ(cobranca.Titulos().Items(0).Sacado.TipoInscricao, TTipoInscricao::tiPessoaFisica);

    lerDeVolta(retorno(u"69"_s, u"007"_s, u"010169"_s));
    EXPECT_EQ(cobranca.DataArquivo, dia(2069, 12, 31));
    EXPECT_EQ(cobranca.Titulos().Items(0).TipoOcorrencia, TTipoOcorrencia::toRetornoDadosAlterados);
    EXPECT_EQ(cobranca.Titulos().Items(0).DataCredito, dia(2069, 1, 1));
}

TEST_F(IdaEVolta, DatasENumerosInvalidosInterrompemALeitura)
{
    Linha semValor = detalhe341(2);
    semValor.em(153, 165, u"     12345   ");
    lerDeVolta(retornoCom({detalhe341(1)}));
    ASSERT_EQ(cobranca.Titulos().Count(), 1);

    const QString caminho = pasta.caminho(u"invalido.ret"_s);
    cobranca.NomeArquivo = caminho;
    gravarArquivo(caminho, retornoCom({detalhe341(1), semValor}));
    EXPECT_EQ(mensagemDe([&] { cobranca.LerRetorno(); }),
              u"'     12345   ' não é um valor de ponto flutuante válido");
    EXPECT_EQ(cobranca.Titulos().Count(), 1) << "the slips read before the failure stay";

    gravarArquivo(caminho, retornoCom({detalhe341(1).em(296, 301, u"310225")}));
    EXPECT_EQ(mensagemDe([&] { cobranca.LerRetorno(); }), u"Data inválida: 31/02/25");
    EXPECT_EQ(cobranca.Titulos().Count(), 0);
}

TEST_F(IdaEVolta, CodificacaoDoArquivo)
{
    // Windows-1252 without a byte-order mark: "Ç" and the euro sign are one byte each.
    Linha d = detalhe341(1);
    d.em(325, 354, u"ACAO ENERGIA                  ");
    QStringList retorno = retornoCom({d});
    QString detalhe = retorno[1];
    detalhe[325] = QChar(0xC7);
    detalhe[326] = QChar(0xC3);
    retorno[1] = detalhe;

    const QString caminho = pasta.caminho(u"cp1252.ret"_s);
    {
        QFile arquivo(caminho);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        for (const QString& linha : retorno) {
            QByteArray bytes = linha.toLatin1();
            if (bytes.size() == 400 && bytes[0] == '1')
                bytes[350] = char(0x80);
            arquivo.write(bytes + "\r\n");
        }
    }
    cobranca.NomeArquivo = caminho;
    ASSERT_TRUE(cobranca.LerRetorno());
    EXPECT_EQ(cobranca.Titulos().Items(0).Sacado.Nome, u"AÇÃO ENERGIA"_s + QString(14, u' ') + u"€   "_s);

    // UTF-8 with its mark: lengths count characters, not bytes.
    const QString utf8 = pasta.caminho(u"utf8.ret"_s);
    {
        QFile arquivo(utf8);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("\xEF\xBB\xBF");
        for (QString linha : retornoCom({d})) {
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
        for (QString linha : retornoCom({d, d})) {
            if (linha.startsWith(u'1'))
                linha.replace(324, 4, u"AÇÃO"_s);
            linha += u'\r';
            arquivo.write(reinterpret_cast<const char*>(linha.utf16()), linha.size() * 2);
        }
    }
    cobranca.NomeArquivo = utf16;
    ASSERT_TRUE(cobranca.LerRetorno());
    ASSERT_EQ(cobranca.Titulos().Count(), 2);
    EXPECT_EQ(cobranca.Titulos().Items(1).Sacado.Nome.trimmed(), u"AÇÃO ENERGIA");
}

} // namespace
