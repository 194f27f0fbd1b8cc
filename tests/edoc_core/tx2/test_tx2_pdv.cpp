#include "edoc_core/tx2/tx2_pdv.h"
#include "manager_fixture.h"
#include "painel_gravado.h"

namespace {

class Tx2PDVTest : public ManagerTest
{
protected:
    QStringList gerar(int cupom, TTipoEnvioNFCe tipo = TTipoEnvioNFCe::TeNFCE, const QString& versaoNFe = "4.00")
    {
        TNFCe nfce;
        nfce.id_NFCe = cupom;
        OpcoesTx2PDV o;
        o.tipoEnvio = tipo;
        o.ambiente = QStringLiteral("H");
        o.versaoNFCe = QStringLiteral("4.00");
        o.versaoNFe = versaoNFe;
        o.formaImpressao = QStringLiteral("E");
        o.impressora = QStringLiteral("Bematech Caixa 1");
        gerarNFCe(nfce, o);
        return nfce.NFCe;
    }
};

TEST_F(Tx2PDVTest, ACashSaleToAnUnidentifiedConsumer)
{
    const QStringList l = gerar(3);
    SCOPED_TRACE(l.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(l.first(), QStringLiteral("INCLUIR"));
    EXPECT_EQ(l.last(), QStringLiteral("SALVAR"));
    for (const char* linha : {"ID_A03=NFCE41261247382915000172650010000003011528173640", "MOD_B06=65", "NNF_B08=301",
                              "TPIMP_B21=4", "CDV_B23=0", "TPAMB_B24=2", "CNPJ_C02=47382915000172",
                              "CMUN_C10=4106902", "VPROD_W07=20.00", "VNF_W16=20.00", "QCOM_I10=0.5000",
                              "CST_N12=00", "VICMS_N17=2.40", "PPIS_Q08=1.65", "INCLUIRPARTE=YA", "TPAG_YA02=01",
                              "VPAG_YA03=25.00", "VTROCO_YA09=5.00", "Impressora=Bematech Caixa 1",
                              "XPROD_I04=NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"})
        EXPECT_TRUE(l.contains(QString::fromUtf8(linha))) << linha;
    // No recipient at all, no e-mail.
    EXPECT_TRUE(l.filter(QRegularExpression(QStringLiteral("_E\\d\\d"))).isEmpty());
    EXPECT_TRUE(l.filter(QStringLiteral("EmailDestinatario")).isEmpty());
}

TEST_F(Tx2PDVTest, ACardSaleToAClientAndTheNFeLayouts)
{
    const QStringList l = gerar(4);
    SCOPED_TRACE(l.join(QLatin1Char('\n')).toStdString());
    for (const char* linha : {"CNPJ_E02=12345678000195", "XNOME_E04=NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
                              "XMUN_E11=Curitiba", "INDIEDEST_E16A=9", "CSOSN_N12A=102", "TPAG_YA02=03",
                              "TPINTEGRA_YA04A=1", "TBAND_YA06=01", "CNPJ_YA05=01425787000104", "CAUT_YA07=123456",
                              "EmailDestinatario=compras@acougue.com.br", "Assunto= Você recebeu uma NFC-e!", "AnexaPDF=1"})
        EXPECT_TRUE(l.contains(QString::fromUtf8(linha))) << linha;
    EXPECT_TRUE(l.filter(QStringLiteral("VTROCO_YA09")).isEmpty());

    // A point-of-sale NF-e of layout 3.10: no payments, no printer, the change after "SALVAR".
    const QStringList nfe = gerar(3, TTipoEnvioNFCe::TeNFE, QStringLiteral("3.10"));
    EXPECT_TRUE(nfe.contains(QStringLiteral("MOD_B06=55")));
    EXPECT_TRUE(nfe.contains(QStringLiteral("TPIMP_B21=1")));
    EXPECT_TRUE(nfe.filter(QStringLiteral("INCLUIRPARTE")).isEmpty());
    EXPECT_TRUE(nfe.filter(QStringLiteral("Impressora=")).isEmpty());
    EXPECT_EQ(nfe.mid(nfe.size() - 2), (QStringList{"SALVAR", "ValorTroco=5.00"}));
}

TEST_F(Tx2PDVTest, ASaleThroughAnIntermediaryNamesItOnceTheNoteIsInForce)
{
    EXPECT_TRUE(gerar(3).contains(QStringLiteral("INDINTERMED_B25C=0")));
    exec(QStringLiteral("INSERT INTO MERVA_PDV.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                        "CNPJ_INTERMEDIADOR, IDENTIFICACAO_PERFIL, UTILIZA_INTERMEDIADOR) "
                        "VALUES (9, 'Marketplace', '33444555000166', 'LOJA-123', 1)"));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SEQUENCIAL_CATEGORIA_PEDIDO = 9 WHERE ID_CUPOM = 4"));
    const QStringList l = gerar(4);
    SCOPED_TRACE(l.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(l.contains(QStringLiteral("INDINTERMED_B25C=1")));
    EXPECT_TRUE(l.contains(QStringLiteral("CNPJ_YA05=33444555000166")));
    EXPECT_EQ(l.mid(l.indexOf(QStringLiteral("INCLUIRPARTE=YB")), 4),
              (QStringList{"INCLUIRPARTE=YB", "CNPJ_YB02=33444555000166", "idCadIntTran_YB03=LOJA-123", "SALVARPARTE=YB"}));

    // Before the note is in force: no indicator, no intermediary, the operator's CNPJ; and the
    // payment codes the note brings stop the build.
    exec(QStringLiteral("UPDATE MERVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = SYSDATE + 30 "
                        "WHERE CODIGO_TECNICO = '2020.006'"));
    const QStringList antes = gerar(4);
    EXPECT_TRUE(antes.filter(QStringLiteral("INDINTERMED")).isEmpty());
    EXPECT_TRUE(antes.filter(QStringLiteral("PARTE=YB")).isEmpty());
    EXPECT_TRUE(antes.filter(QStringLiteral("CNPJ_YA05")).isEmpty());
    exec(QStringLiteral("UPDATE MERVA_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PGTO_SEFAZ = '17' WHERE CODIGO_FORMA_PGTO = 2"));
    PainelGravado fita;
    TNFCe nfce;
    nfce.id_NFCe = 4;
    OpcoesTx2PDV o;
    o.ambiente = QStringLiteral("H");
    o.versaoNFCe = QStringLiteral("4.00");
    EXPECT_THROW(gerarNFCe(nfce, o, &fita), platform::Abort);
    ASSERT_EQ(fita.log.size(), 1);
    EXPECT_TRUE(fita.log.first().startsWith(QStringLiteral("#ff0000: Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19)")));
}

TEST_F(Tx2PDVTest, TheCardBrandIsTheFirstBrandNamedALongerNameFirst)
{
    const struct
    {
        const char* descricao;
        const char* codigo;
    } casos[] = {
        // Every brand by its own name.
        {"VISA", "01"}, {"MASTERCARD", "02"}, {"AMERICAN EXPRESS", "03"}, {"AMEREICAN EXPRESS", "03"},
        {"SOROCRED", "04"}, {"DINERS CLUB", "05"}, {"ELO", "06"}, {"HIPERCARD", "07"}, {"AURA", "08"},
        {"CABAL", "09"}, {"ALELO", "10"}, {"BANES CARD", "11"}, {"CALCARD", "12"}, {"CREDZ", "13"},
        {"DISCOVER", "14"}, {"GOODCARD", "15"}, {"GREENCARD", "16"}, {"HIPER", "17"}, {"JCB", "18"},
        {"MAIS", "19"}, {"MAXVAN", "20"}, {"POLICARD", "21"}, {"REDECOMPRAS", "22"}, {"SODEXO", "23"},
        {"VALECARD", "24"}, {"VEROCHEQUE", "25"}, {"VR", "26"}, {"TICKET", "27"},
        // As operators describe them: any case, words around, a name inside a longer one.
        {"Rede Visa Crédito", "01"}, {"CIELO MASTERCARD", "02"}, {"American Express Platinum", "03"},
        {"DINERS INTERNATIONAL CLUB", "05"}, {"Alelo Refeição", "10"}, {"ELO DEBITO", "06"},
        {"HIPERCARD DEBITO", "07"}, {"ELO MAIS", "06"}, {"Cartão da Loja", "99"}, {"", "99"}};
    for (const auto& c : casos)
        EXPECT_EQ(valor(QStringLiteral("SELECT %1 FROM DUAL").arg(sqlBandeiraCartao(QStringLiteral(":d"))),
                        {{"d", QString::fromUtf8(c.descricao)}})
                      .toString(),
                  QString::fromLatin1(c.codigo))
            << c.descricao;
}

TEST_F(Tx2PDVTest, ATerminalPaymentCountsOnlyWithItsSaleAndNeverOnceCancelled)
{
    // The till named no operator: the network's operator whose description holds the card's
    // administrator gives the CNPJ, and the administrator the brand.
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_RECEBIMENTO SET ID_CARTAO_OPERADORA = NULL, NOME_ADM_CARTAO = 'ALELO' "
                        "WHERE ID_CUPOM_RECEBIMENTO = 4"));
    exec(QStringLiteral("UPDATE MERVA_PDV.CARTAO_OPERADORA SET DESCRICAO = 'REDE ALELO REFEICAO' WHERE ID_CARTAO_OPERADORA = 1"));
    QStringList l = gerar(4);
    SCOPED_TRACE(l.join(QLatin1Char('\n')).toStdString());
    for (const char* linha : {"TPINTEGRA_YA04A=1", "CNPJ_YA05=01425787000104", "TBAND_YA06=10", "CAUT_YA07=123456"})
        EXPECT_TRUE(l.contains(QString::fromLatin1(linha))) << linha;

    // Cancelled at the terminal: the payment is not the coupon's.
    exec(QStringLiteral("INSERT INTO MERVA_PDV.TEF_OPERACAO (ID_TEF_OPERACAO, ID_CUPOM_RECEBIMENTO, TEF_TIPO, VALOR) "
                        "VALUES (90, 4, 'CNC', 120.00)"));
    l = gerar(4);
    EXPECT_TRUE(l.filter(QStringLiteral("PARTE=YA")).isEmpty()) << l.join(QLatin1Char('\n')).toStdString();
    // Nor is a terminal receipt without the terminal's sale.
    exec(QStringLiteral("DELETE FROM MERVA_PDV.TEF_OPERACAO WHERE ID_CUPOM_RECEBIMENTO = 4"));
    EXPECT_TRUE(gerar(4).filter(QStringLiteral("PARTE=YA")).isEmpty());
    // A payment typed at the till needs no terminal operation.
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_RECEBIMENTO SET ORIGEM = 'M' WHERE ID_CUPOM_RECEBIMENTO = 4"));
    EXPECT_EQ(gerar(4).filter(QStringLiteral("INCLUIRPARTE=YA")).size(), 1);
}

// The tax groups, the regime and the older layouts, from rows in to lines out.
TEST_F(Tx2PDVTest, TaxGroupsRegimeAndLayoutsFollowTheData)
{
    // Coupon 3's item (0.5 x 40.00): reduced base 20%, substitution, IPI taxed at 10%.
    const QString tributado = QStringLiteral(
        "UPDATE MERVA_PDV.CUPOM_ITEM SET ICMS_CST = '070', ICMS_REDUCAO_BC = 20, ICMS_ST_MVA = 40, ICMS_ST_BASE = 30, "
        "ICMS_ST_ALIQUOTA = 18, ICMS_ST_VALOR = 1.8, IPI_CST = '50', IPI_ALIQUOTA = 10 WHERE ID_CUPOM = 3");
    const struct
    {
        const char* nome;
        QStringList preparo;
        TTipoEnvioNFCe tipo;
        const char* versao;
        QStringList presentes;
        QStringList ausentes; // keys
    } casos[] = {
        {"NF-e 4.00 with every group", {tributado}, TTipoEnvioNFCe::TeNFE, "4.00",
         {"CST_N12=70", "VBC_N15=16.00", "VICMS_N17=1.92", "PREDBC_N14=20.00", "MODBCST_N18=4", "PMVAST_N19=40.00",
          "VBCST_N21=30.00", "PICMSST_N22=18.00", "VICMSST_N23=1.80", "CENQ_O06=999", "CST_O09=50", "VBC_O10=20.00",
          "PIPI_O13=10.00", "VIPI_O14=2.00", "VBC_W03=16.00", "VICMS_W04=1.92", "VBCST_W05=30.00", "VST_W06=1.80",
          "VIPI_W12=2.00", "VNF_W16=23.80", "CRT_C21=3", "CEAN_I03=SEM GTIN", "IDDEST_B11A=1"},
         {"INDPAG_B05", "DEMI_B09"}},
        {"NFC-e carries no IPI", {tributado}, TTipoEnvioNFCe::TeNFCE, "4.00",
         {"VICMSST_N23=1.80", "VIPI_W12=0.00", "VNF_W16=21.80"}, {"CENQ_O06", "CST_O09", "VIPI_O14"}},
        {"no reduction, no substitution for CST 00", {}, TTipoEnvioNFCe::TeNFE, "4.00",
         {"VBC_N15=20.00", "VBC_W03=20.00", "VBCST_W05=0.00", "VNF_W16=20.00"},
         {"PREDBC_N14", "MODBCST_N18", "VBCST_N21", "CENQ_O06"}},
        {"simplified regime without CST 900 declares no base",
         {"UPDATE MERVA_PDV.PARAMETRO_EMPRESA SET REGIME_TRIBUTARIO = 1 WHERE CODIGO_EMPRESA = 1"},
         TTipoEnvioNFCe::TeNFCE, "4.00", {"CRT_C21=1", "VBC_W03=0.00"}, {}},
        {"layout 3.10 paid at once", {}, TTipoEnvioNFCe::TeNFE, "3.10",
         {"INDPAG_B05=0", "IDDEST_B11A=1"}, {"CEAN_I03", "CEANTRIB_I12", "DEMI_B09"}},
        {"layout 3.10 with a bank slip",
         {"UPDATE MERVA_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PGTO_SEFAZ = '15' WHERE CODIGO_FORMA_PGTO IN "
          "(SELECT CODIGO_FORMA_PGTO FROM MERVA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM = 3)"},
         TTipoEnvioNFCe::TeNFE, "3.10", {"INDPAG_B05=1"}, {}},
        {"layout 3.00 NF-e", {}, TTipoEnvioNFCe::TeNFE, "3.00", {}, {"DHEMI_B09", "IDDEST_B11A", "INDPAG_B05", "CEAN_I03"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const QString& sql : c.preparo)
            exec(sql);
        TNFCe nfce;
        nfce.id_NFCe = 3;
        OpcoesTx2PDV o;
        o.tipoEnvio = c.tipo;
        o.ambiente = QStringLiteral("H");
        o.versaoNFCe = QString::fromLatin1(c.versao);
        o.versaoNFe = QString::fromLatin1(c.versao);
        gerarNFCe(nfce, o);
        const QStringList& l = nfce.NFCe;
        SCOPED_TRACE(l.join(QLatin1Char('\n')).toStdString());
        for (const QString& linha : c.presentes)
            EXPECT_TRUE(l.contains(linha)) << linha.toStdString();
        for (const QString& chave : c.ausentes)
            EXPECT_TRUE(l.filter(QRegularExpression(QStringLiteral("^%1=").arg(chave))).isEmpty()) << chave.toStdString();
        exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_ITEM SET ICMS_CST = '000', ICMS_REDUCAO_BC = NULL, ICMS_ST_MVA = NULL, "
                            "ICMS_ST_BASE = NULL, ICMS_ST_ALIQUOTA = NULL, ICMS_ST_VALOR = NULL, IPI_CST = NULL, "
                            "IPI_ALIQUOTA = NULL WHERE ID_CUPOM = 3"));
        exec(QStringLiteral("UPDATE MERVA_PDV.PARAMETRO_EMPRESA SET REGIME_TRIBUTARIO = NULL"));
        exec(QStringLiteral("UPDATE MERVA_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PGTO_SEFAZ = '01' WHERE CODIGO_FORMA_PGTO = 1"));
    }
    // The 3.00 issue date is the plain date and time.
    TNFCe nfce;
    nfce.id_NFCe = 4;
    OpcoesTx2PDV o;
    o.tipoEnvio = TTipoEnvioNFCe::TeNFE;
    o.versaoNFe = QStringLiteral("3.00");
    gerarNFCe(nfce, o);
    const QStringList demi = nfce.NFCe.filter(QStringLiteral("DEMI_B09="));
    ASSERT_EQ(demi.size(), 1);
    EXPECT_TRUE(QDateTime::fromString(demi.first().mid(9), Qt::ISODate).isValid()) << demi.first().toStdString();
    EXPECT_TRUE(nfce.NFCe.filter(QStringLiteral("INDIEDEST_E16A")).isEmpty());
    EXPECT_TRUE(nfce.NFCe.contains(QStringLiteral("CNPJ_E02=12345678000195")));
}

TEST_F(Tx2PDVTest, TheErpFormatsValuesAndDatesAsTheLayoutWrites)
{
    const struct
    {
        QVariant numero;
        int casas;
        QVariant esperado;
    } valores[] = {{2.675, 2, "2.68"}, {-1.005, 2, "-1.01"}, {0.5, 4, "0.5000"}, {1234567.1, 2, "1234567.10"},
                   {-0.001, 2, "0.00"}, {QVariant(), 2, QVariant()}};
    for (const auto& c : valores)
        EXPECT_EQ(valor(QStringLiteral("SELECT MERVA_PDV.FORMAT_VALOR_NFCE(:v, :d) FROM DUAL"),
                        {{"v", c.numero}, {"d", c.casas}}),
                  c.esperado)
            << c.numero.toString().toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT MERVA_PDV.FORMAT_DATE_NFCE(TO_DATE('05/03/2026 07:08:09', "
                                   "'DD/MM/YYYY HH24:MI:SS')) FROM DUAL")),
              QVariant(QStringLiteral("2026-03-05T07:08:09-03:00")));
    EXPECT_TRUE(valor(QStringLiteral("SELECT MERVA_PDV.FORMAT_DATE_NFCE(NULL) FROM DUAL")).isNull());
}

TEST_F(Tx2PDVTest, ARuralPropertyIsTheRecipientsAddress)
{
    exec(QStringLiteral("INSERT INTO MERVA_PDV.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, CNPJ, ENDERECO, NUMERO, "
                        "BAIRRO, CIDADE, UF) VALUES (7, 'Fazenda Boa Vista', '98.765.432/0001-10', 'Estrada do Cerne', "
                        "NULL, 'Zona Rural', 'CAMPO LARGO', 'PR')"));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET ID_PROPRIEDADE_RURAL = 7 WHERE ID_CUPOM = 4"));
    const struct
    {
        const char* cnpjPropriedade;
        const char* cnpjDestinatario;
    } casos[] = {{"98.765.432/0001-10", "CNPJ_E02=98765432000110"}, {nullptr, "CNPJ_E02=12345678000195"}};
    for (const auto& c : casos) {
        exec(QStringLiteral("UPDATE MERVA_PDV.PROPRIEDADE_RURAL SET CNPJ = :c WHERE ID_PROPRIEDADE_RURAL = 7"),
             {{"c", c.cnpjPropriedade ? QVariant(QString::fromLatin1(c.cnpjPropriedade)) : QVariant()}});
        const QStringList l = gerar(4);
        SCOPED_TRACE(l.join(QLatin1Char('\n')).toStdString());
        for (const char* linha : {c.cnpjDestinatario, "XLGR_E06=Estrada do Cerne", "NRO_E07=S/N", "XBAIRRO_E09=Zona Rural",
                                  "XMUN_E11=Campo Largo", "UF_E12=PR"})
            EXPECT_TRUE(l.contains(QString::fromLatin1(linha))) << linha;
        EXPECT_EQ(l.filter(QRegularExpression(QStringLiteral("^(CNPJ_E02|CPF_E03)="))).size(), 1);
    }
}

} // namespace

namespace {

TEST_F(Tx2PDVTest, BarCodesReliefFundsRecipientCityAndTheTechnicalResponsible)
{
    exec(QStringLiteral("UPDATE MERVA_PDV.CLIENTE SET CEP = '80010-000' WHERE CODIGO_CLIENTE = "
                        "(SELECT CODIGO_CLIENTE FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 4)"));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_ITEM SET CODIGO_BARRA = '7891234567895', CODIGO_CEST = '01.003.00', "
                        "ICMS_CST = '040', VALOR_DESONERACAO_BENEFICIO = 1.5, CODIGO_BENEFICIO_ICMS = 'PR800001', "
                        "ICMS_MODALIDADE = 9 WHERE ID_CUPOM = 4"));
    exec(QStringLiteral("UPDATE MERVA_PDV.PARAMETROS SET CNPJ_RESP_TECNICO = '11.222.333/0001-81', "
                        "NOME_RESP_TECNICO = 'Suporte Fiscal', EMAIL_RESP_TECNICO = 'fiscal@software.com.br', "
                        "FONE_RESP_TECNICO = '(41) 3333-4444'"));
    const QStringList l = gerar(4);
    SCOPED_TRACE(l.join(QLatin1Char('\n')).toStdString());
    for (const char* linha : {"CMUN_E10=4106902", "CEP_E13=80010000", "CEAN_I03=7891234567895",
                              "CEANTRIB_I12=7891234567895", "CEST_I05C=0100300", "CBENEF_I05F=PR800001", "CST_N12=40",
                              "VICMSDESON_N28A=1.50", "MOTDESICMS_N28=9", "VFCPST_W06A=0.00", "VFCPSTRET_W06B=0.00",
                              "VIPIDEVOL_W12A=0.00", "CNPJ_ZD02=11222333000181", "XCONTATO_ZD04=Suporte Fiscal",
                              "EMAIL_ZD05=fiscal@software.com.br", "FONE_ZD06=4133334444"})
        EXPECT_TRUE(l.contains(QString::fromUtf8(linha))) << linha;
    // The header and the totals both carry the relieved ICMS and the fund, header first.
    EXPECT_EQ(l.filter(QStringLiteral("VICMSDESON_W04A=1.50")).size(), 2);
    EXPECT_EQ(l.filter(QStringLiteral("VFCP_W04H=0.00")).size(), 2);
    // The header's city code, CEP and responsible's group sit in their groups' order.
    EXPECT_LT(l.indexOf(QStringLiteral("CMUN_E10=4106902")), l.indexOf(QStringLiteral("XMUN_E11=Curitiba")));
    EXPECT_LT(l.indexOf(QStringLiteral("INFCPL_Z03")) , l.indexOf(QStringLiteral("CNPJ_ZD02=11222333000181")));

    // Layout 3.10: no bar codes, benefit, relief or funds; the recipient's city stays.
    const QStringList nfe = gerar(4, TTipoEnvioNFCe::TeNFE, QStringLiteral("3.10"));
    SCOPED_TRACE(nfe.join(QLatin1Char('\n')).toStdString());
    for (const char* chave : {"CEAN_I03", "CBENEF_I05F", "VICMSDESON_N28A", "MOTDESICMS_N28", "VFCP_W04H", "VFCPST_W06A"})
        EXPECT_TRUE(nfe.filter(QString::fromLatin1(chave) + QLatin1Char('=')).isEmpty()) << chave;
    EXPECT_TRUE(nfe.contains(QStringLiteral("CEST_I05C=0100300")));
    EXPECT_TRUE(nfe.contains(QStringLiteral("CMUN_E10=4106902")));
}

} // namespace

namespace {

TEST_F(Tx2PDVTest, PhonesComplementSuframaSimplesCreditAndTaxesByQuantity)
{
    exec(QStringLiteral("UPDATE MERVA_FIS.EMPRESA SET FONE = '(41) 3333-4444' WHERE CODIGO_EMPRESA = 1"));
    exec(QStringLiteral("UPDATE MERVA_PDV.CLIENTE SET COMPLEMENTO = ' Sala 2 ', FONE = '41 99876-5432', "
                        "SUFRAMA = '123456789' WHERE CODIGO_CLIENTE = 1"));
    // 2 x 60.00 under CSOSN 101 at 2.5%; PIS and COFINS of 0.10 and 0.48 a unit.
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_ITEM SET ICMS_CST = '101', ICMS_ALIQUOTA = 2.5, PIS_CST = '03', "
                        "PIS_ALIQUOTA = 0.1, COFINS_CST = '03', COFINS_ALIQUOTA = 0.48 WHERE ID_CUPOM = 4"));
    const QStringList l = gerar(4);
    SCOPED_TRACE(l.join(QLatin1Char('\n')).toStdString());
    for (const char* linha : {"FONE_C16=04133334444", "XCPL_E08=Sala 2", "CPAIS_E14=1058", "XPAIS_E15=BRASIL",
                              "FONE_E16=41998765432", "ISUF_E18=123456789", "CSOSN_N12A=101", "PCREDSN_N29=2.50",
                              "VCREDICMSSN_N30=3.00", "QBCPROD_Q10=2.0000", "VALIQPROD_Q11=0.1000", "VPIS_Q09=0.20",
                              "QBCPROD_S09=2.0000", "VALIQPROD_S10=0.4800", "VCOFINS_S11=0.96", "VPIS_W13=0.20",
                              "VCOFINS_W14=0.96"})
        EXPECT_TRUE(l.contains(QString::fromLatin1(linha))) << linha;
    // Keys in the layout's order: the phone after the country, the complement after the number.
    EXPECT_EQ(l.indexOf(QStringLiteral("FONE_C16=04133334444")), l.indexOf(QStringLiteral("XPAIS_C15=BRASIL")) + 1);
    EXPECT_EQ(l.indexOf(QStringLiteral("XCPL_E08=Sala 2")), l.indexOf(QStringLiteral("NRO_E07=143")) + 1);
    EXPECT_TRUE(l.filter(QRegularExpression(QStringLiteral("^(XCPL_C08|PST_N26A|VFCP_N17C|EXTIPI_I06)="))).isEmpty());

    // An unidentified consumer carries none of the recipient's keys.
    const QStringList consumidor = gerar(3);
    EXPECT_TRUE(consumidor.filter(QRegularExpression(QStringLiteral("^(XCPL_E08|CPAIS_E14|FONE_E16|ISUF_E18)="))).isEmpty());
}

} // namespace

namespace {

// Each PIS and COFINS code gets the group the layout has for it: base, rate and value for 01, 02
// and the other operations (49, 99), quantity for 03, the code alone for the untaxed 04 to 09;
// the totals add what the items carry.
TEST_F(Tx2PDVTest, PisAndCofinsFollowTheirCodes)
{
    const struct
    {
        const char* cst;
        QStringList chaves;
    } casos[] = {
        {"01", {"VBC_Q07=120.00", "PPIS_Q08=1.65", "VPIS_Q09=1.98", "VBC_S07=120.00", "PCOFINS_S08=1.65",
                "VCOFINS_S11=1.98", "VPIS_W13=1.98", "VCOFINS_W14=1.98"}},
        {"49", {"VBC_Q07=120.00", "PPIS_Q08=1.65", "VPIS_Q09=1.98", "VCOFINS_S11=1.98", "VPIS_W13=1.98"}},
        {"99", {"VBC_Q07=120.00", "VPIS_Q09=1.98", "VBC_S07=120.00", "VCOFINS_W14=1.98"}},
        {"04", {"VPIS_W13=0.00", "VCOFINS_W14=0.00"}},
        {"05", {"VPIS_W13=0.00"}},
    };
    for (const auto& c : casos) {
        exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_ITEM SET PIS_CST = :c, COFINS_CST = :c, PIS_ALIQUOTA = 1.65, "
                            "COFINS_ALIQUOTA = 1.65 WHERE ID_CUPOM = 4"),
             {{"c", QString::fromLatin1(c.cst)}});
        const QStringList l = gerar(4);
        EXPECT_TRUE(l.contains(QStringLiteral("CST_Q06=") + QLatin1String(c.cst))) << c.cst;
        for (const QString& chave : c.chaves)
            EXPECT_TRUE(l.contains(chave)) << c.cst << " " << chave.toStdString();
        const bool semBase = c.chaves.filter(QStringLiteral("VBC_Q07")).isEmpty();
        EXPECT_EQ(l.filter(QRegularExpression(QStringLiteral("^(VBC_Q07|PPIS_Q08|VPIS_Q09|VBC_S07|VCOFINS_S11)="))).isEmpty(),
                  semBase)
            << c.cst;
    }
    // Without a rate, an "other operation" still carries its (zero) rate and value, as the group asks.
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_ITEM SET PIS_CST = '49', PIS_ALIQUOTA = NULL WHERE ID_CUPOM = 4"));
    const QStringList l = gerar(4);
    for (const char* chave : {"VBC_Q07=120.00", "PPIS_Q08=0.00", "VPIS_Q09=0.00"})
        EXPECT_TRUE(l.contains(QLatin1String(chave))) << chave;
}

} // namespace

namespace {

// The payment groups the point of sale writes for each way the consumer pays, on coupon 3 (one
// item of 20.00): a card typed at the till, credit or debit, gets its kind of integration, the
// operator's CNPJ, its brand and authorisation; cash carries its change, none included; "other"
// carries the coupon's own description of it.
TEST_F(Tx2PDVTest, EachWayOfPayingGetsItsGroup)
{
    exec(QStringLiteral("INSERT INTO MERVA_PDV.CARTAO_OPERADORA (ID_CARTAO_OPERADORA, DESCRICAO, REDE, ID_ENTIDADE) "
                        "VALUES (2, 'CIELO MASTERCARD', 'CIELO', 7701)"));
    const QStringList cartao{QStringLiteral("CNPJ_YA05=01425787000104"), QStringLiteral("TBAND_YA06=02"),
                             QStringLiteral("CAUT_YA07=654321")};
    const struct
    {
        const char* nome;
        int forma;
        double troco;
        const char* descricaoCupom;
        QStringList grupo; // the lines between INCLUIRPARTE=YA and SALVARPARTE=YA
    } casos[] = {
        {"credit card", 2, 0, nullptr,
         QStringList{QStringLiteral("TPAG_YA02=03"), QStringLiteral("VPAG_YA03=20.00"), QStringLiteral("TPINTEGRA_YA04A=2")} +
             cartao},
        {"debit card", 3, 0, nullptr,
         QStringList{QStringLiteral("TPAG_YA02=04"), QStringLiteral("VPAG_YA03=20.00"), QStringLiteral("TPINTEGRA_YA04A=2")} +
             cartao},
        {"cash with change", 1, 5, nullptr,
         {QStringLiteral("TPAG_YA02=01"), QStringLiteral("VPAG_YA03=25.00"), QStringLiteral("VTROCO_YA09=5.00")}},
        {"cash without change", 1, 0, nullptr,
         {QStringLiteral("TPAG_YA02=01"), QStringLiteral("VPAG_YA03=20.00"), QStringLiteral("VTROCO_YA09=0.00")}},
        {"other, described by the coupon", 4, 0, "Vale da casa",
         {QStringLiteral("TPAG_YA02=99"), QStringLiteral("XPAG_YA02A=Vale da casa"), QStringLiteral("VPAG_YA03=20.00")}},
        {"other, described by its form", 4, 0, nullptr,
         {QStringLiteral("TPAG_YA02=99"), QStringLiteral("XPAG_YA02A=Outros"), QStringLiteral("VPAG_YA03=20.00")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_RECEBIMENTO SET CODIGO_FORMA_PGTO = :f, ORIGEM = 'M', "
                            "ID_CARTAO_OPERADORA = 2, REDE_CARTAO = 'CIELO', PROTOCOLO_AUTORIZACAO = '654321' "
                            "WHERE ID_CUPOM_RECEBIMENTO = 3"),
             {{"f", c.forma}});
        exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET VALOR_TROCO = :t, DESC_MEIO_PAGAMENTO_SEFAZ = :d WHERE ID_CUPOM = 3"),
             {{"t", c.troco}, {"d", c.descricaoCupom ? QVariant(QString::fromUtf8(c.descricaoCupom)) : QVariant()}});
        const QStringList l = gerar(3);
        const qsizetype inicio = l.indexOf(QStringLiteral("INCLUIRPARTE=YA"));
        ASSERT_GE(inicio, 0) << l.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(l.mid(inicio + 1, l.indexOf(QStringLiteral("SALVARPARTE=YA")) - inicio - 1), c.grupo);
    }
}

// The nature of operation is the code and name of the nature whose items total the most, cut to
// the layout's 60 characters; not the largest code.
TEST_F(Tx2PDVTest, TheNatureOfOperationIsTheOneWithTheLargestTotal)
{
    exec(QStringLiteral("INSERT INTO MERVA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, CODIGO_PRODUTO, "
                        "DESCRICAO, NCM, CODIGO_NATUREZA_OPERACAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, ORIGEM, ICMS_CST, "
                        "PIS_CST, COFINS_CST, VALOR_TOTAL) VALUES (31, 3, 20, '1002', 'Carvão', '44029000', :n, 'UN', "
                        ":q, 12.5, 0, '000', '01', '01', :t)"),
             {{"n", QStringLiteral("5101")}, {"q", 1}, {"t", 12.5}});
    exec(QStringLiteral("INSERT INTO MERVA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, CODIGO_PRODUTO, "
                        "DESCRICAO, NCM, CODIGO_NATUREZA_OPERACAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, ORIGEM, ICMS_CST, "
                        "PIS_CST, COFINS_CST, VALOR_TOTAL) VALUES (32, 3, 30, '1003', 'Sal grosso', '25010020', '5101', "
                        "'UN', 1, 5, 0, '000', '01', '01', 5)"));
    // 5101 totals 17.50 against 5102's 20.00.
    EXPECT_TRUE(gerar(3).contains(QStringLiteral("NATOP_B04=5102 VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS")));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_ITEM SET VALOR_TOTAL = 7.5 WHERE ID_CUPOM_ITEM = 32"));
    EXPECT_TRUE(gerar(3).contains(QStringLiteral("NATOP_B04=5101 VENDA DE PRODUCAO DO ESTABELECIMENTO")));
    // A long name is cut at 60 characters (and the line trimmed, as every TX2 value).
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_ITEM SET CODIGO_NATUREZA_OPERACAO = '5405', VALOR_TOTAL = 50 "
                        "WHERE ID_CUPOM_ITEM = 31"));
    const QStringList natureza = gerar(3).filter(QStringLiteral("NATOP_B04="));
    ASSERT_EQ(natureza.size(), 1);
    EXPECT_EQ(natureza.first(),
              QStringLiteral("NATOP_B04=5405 VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS"));
}

} // namespace
