/*
 * Builds the line-based text of point-of-sale notes from demo sales and compares it with the
 * expected "FIELD=value" lines. A sale id and the options go into gerarNFCe, which leaves the
 * lines in the note's `NFCe` list. Expected lines are matched whole, while absence is checked by
 * fragment, so no variant of a field can slip through. The intermediary test changes database rows
 * between builds, so its steps depend on their order. The card-brand test evaluates an SQL
 * expression directly, without building a note.
 */
#include "edoc_core/tx2_pdv.h"
#include "manager_fixture.h"
#include "painel_gravado.h"

namespace {

class Tx2PDVTest : public ManagerTest
{
protected:
    // Uses a fresh note for each call, so lines of one build cannot show up in the next.
    // `versaoNFe` changes only the NF-e layout option; the NFC-e version stays at 4.00.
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
    // The figures belong together: 25.00 paid for a sale of 20.00 leaves 5.00 of change. Number
    // 301 appears in the key as 000000301, and the key's last digit, 3, is the one repeated in
    // CDV_B23. Environment "H" becomes TPAMB 2.
    for (const char* linha : {"ID_A03=NFCE41261247382915000172650010000003011000003013", "MOD_B06=65", "NNF_B08=301",
                              "TPIMP_B21=4", "CDV_B23=3", "TPAMB_B24=2", "CNPJ_C02=47382915000172",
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
    // A card sale without change leaves the line out altogether, rather than writing a zero.
    EXPECT_TRUE(l.filter(QStringLiteral("VTROCO_YA09")).isEmpty());

    // A point-of-sale NF-e of layout 3.10: no payments, no printer, the change after "SALVAR".
    const QStringList nfe = gerar(3, TTipoEnvioNFCe::TeNFE, QStringLiteral("3.10"));
    EXPECT_TRUE(nfe.contains(QStringLiteral("MOD_B06=55")));
    EXPECT_TRUE(nfe.contains(QStringLiteral("TPIMP_B21=1")));
    EXPECT_TRUE(nfe.filter(QStringLiteral("INCLUIRPARTE")).isEmpty());
    EXPECT_TRUE(nfe.filter(QStringLiteral("Impressora=")).isEmpty());
    // The same sale 3 still has 5.00 of change, but here it follows "SALVAR" under another name,
    // so the closing command is not the last line as it is for the NFC-e.
    EXPECT_EQ(nfe.mid(nfe.size() - 2), (QStringList{"SALVAR", "ValorTroco=5.00"}));
}

TEST_F(Tx2PDVTest, ASaleThroughAnIntermediaryNamesItOnceTheNoteIsInForce)
{
    // A sale without an intermediary still states so with 0; the line is missing only before the
    // note is in force.
    EXPECT_TRUE(gerar(3).contains(QStringLiteral("INDINTERMED_B25C=0")));
    exec(QStringLiteral("INSERT INTO MERVA_PDV.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                        "CNPJ_INTERMEDIADOR, IDENTIFICACAO_PERFIL, UTILIZA_INTERMEDIADOR) "
                        "VALUES (9, 'Marketplace', '33444555000166', 'LOJA-123', 1)"));
    // Ties sale 4 to the new category, which is what makes the next build name the intermediary.
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SEQUENCIAL_CATEGORIA_PEDIDO = 9 WHERE ID_CUPOM = 4"));
    const QStringList l = gerar(4);
    SCOPED_TRACE(l.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(l.contains(QStringLiteral("INDINTERMED_B25C=1")));
    // The card test finds 01425787000104 in this field for the same sale; the intermediary's CNPJ
    // now takes its place.
    EXPECT_TRUE(l.contains(QStringLiteral("CNPJ_YA05=33444555000166")));
    // Takes four lines from the opening of the part, which checks their order and that nothing
    // stands between them; separate contains() calls would not.
    EXPECT_EQ(l.mid(l.indexOf(QStringLiteral("INCLUIRPARTE=YB")), 4),
              (QStringList{"INCLUIRPARTE=YB", "CNPJ_YB02=33444555000166", "idCadIntTran_YB03=LOJA-123", "SALVARPARTE=YB"}));

    // Before the note is in force: no indicator, no intermediary, the operator's CNPJ; and the
    // payment codes the note brings stop the build.
    exec(QStringLiteral("UPDATE MERVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = SYSDATE + 30 "
                        "WHERE CODIGO_TECNICO = '2020.006'"));
    // The category is still linked to the sale, so the start date, now 30 days ahead, is the only
    // reason for the difference.
    const QStringList antes = gerar(4);
    EXPECT_TRUE(antes.filter(QStringLiteral("INDINTERMED")).isEmpty());
    EXPECT_TRUE(antes.filter(QStringLiteral("PARTE=YB")).isEmpty());
    EXPECT_TRUE(antes.filter(QStringLiteral("CNPJ_YA05")).isEmpty());
    exec(QStringLiteral("UPDATE MERVA_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PGTO_SEFAZ = '17' WHERE CODIGO_FORMA_PGTO = 2"));
    // Records the log lines as "colour: text", so the test can see what the operator is told when
    // the build stops.
    PainelGravado fita;
    TNFCe nfce;
    nfce.id_NFCe = 4;
    OpcoesTx2PDV o;
    o.ambiente = QStringLiteral("H");
    o.versaoNFCe = QStringLiteral("4.00");
    EXPECT_THROW(gerarNFCe(nfce, o, &fita), platform::Abort);
    // Has to be an ASSERT, since first() on an empty list is invalid.
    ASSERT_EQ(fita.log.size(), 1);
    EXPECT_TRUE(fita.log.first().startsWith(QStringLiteral("#ff0000: Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19)")));
}

// "HIPERCARD" must not be taken for "HIPER", with which it begins: the codes are 07 and 17. Case
// is ignored, and a description without a known brand, or an empty one, gives 99.
TEST_F(Tx2PDVTest, TheCardBrandIsTheFirstBrandNamed)
{
    const struct
    {
        const char* descricao;
        const char* codigo;
    } casos[] = {{"Rede Visa Crédito", "01"},     {"CIELO MASTERCARD", "02"}, {"American Express Platinum", "03"},
                 {"HIPERCARD DEBITO", "07"},      {"HIPER", "17"},            {"DINERS INTERNATIONAL CLUB", "05"},
                 {"Cartão da Loja", "99"},        {"", "99"}};
    // The function returns SQL text around the operand it is given, so it is run through a SELECT
    // with a bound value. Codes are compared as text to keep the leading zero.
    for (const auto& c : casos)
        EXPECT_EQ(valor(QStringLiteral("SELECT %1 FROM DUAL").arg(sqlBandeiraCartao(QStringLiteral(":d"))),
                        {{"d", QString::fromUtf8(c.descricao)}})
                      .toString(),
                  QString::fromLatin1(c.codigo))
            << c.descricao;
}

} // namespace
