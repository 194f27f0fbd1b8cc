/*
 * Checks the voucher for pallets left with a customer, from the query that selects its copies to
 * the laid out pages. The query is run for one note id and the same open query is then given to
 * the report, so the copies counted in the rows must be found again on the pages. The pages are
 * inspected directly as items and texts, without going through a PDF.
 */
#include "edoc_core/relatorios/vale_pallet.h"
#include "nfe_fixture.h"
#include "platform/report/document.h"
#include "support/fixture_helpers.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

// The pallet voucher of a note whose order left pallets with the customer.
class ValePalletTeste : public NFeFixture
{
};

TEST_F(ValePalletTeste, FourCopiesForCustomerAndCarrierOnlyForANoteWhoseOrderLeftPallets)
{
    // The outbound note is the link between note 3501 and order 98001, and the pallets hang on the
    // order. Note 3502 gets no such link here, so its query must come back empty.
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, "
                        "SEQUENCIAL_PEDIDO) VALUES (98001, NULL, 3501, 98001)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.CONTROLE_PALLET (SEQUENCIAL_CONTROLE_PALLET, SEQUENCIAL_PEDIDO, "
                        "QUANTIDADE_PALLET, TIPO_PALLET) VALUES (1, 98001, 12, 'PBR')"));
    db::Query Q_ValePallet;
    Q_ValePallet.setSqlText(sqlValePallet());
    Q_ValePallet.paramByName(QStringLiteral("P_ID_NOTA_FISCAL")).setAsInteger(3502);
    Q_ValePallet.open();
    EXPECT_TRUE(Q_ValePallet.isEmpty());

    Q_ValePallet.close();
    Q_ValePallet.paramByName(QStringLiteral("P_ID_NOTA_FISCAL")).setAsInteger(3501);
    Q_ValePallet.open();
    QStringList vias;
    for (; !Q_ValePallet.eof(); Q_ValePallet.next())
        vias << Q_ValePallet.fieldByName(QStringLiteral("VIA")).asString();
    // One pallet record yields four rows, and their order matters because it is the order of the
    // copies.
    EXPECT_EQ(vias, (QStringList{QStringLiteral("1º Via: Cliente"), QStringLiteral("2º Via: Cliente"),
                                 QStringLiteral("1º Via: Transportadora"), QStringLiteral("2º Via: Transportadora")}));

    // The loop above has left the query at its end, so the report has to go back to the first row
    // by itself. Four copies take two pages, two on each.
    const report::Document documento = relatorioValePallet(Q_ValePallet);
    ASSERT_EQ(documento.pageCount(), 2);
    const QStringList textos = documento.page(0).texts() + documento.page(1).texts();
    EXPECT_EQ(textos.count(QStringLiteral("VALE PALLET")), 4);
    EXPECT_EQ(textos.count(QStringLiteral("12 pallet(s) PBR")), 4);
    EXPECT_TRUE(textos.contains(QStringLiteral("2º Via: Transportadora")));

    // With the company's logo every copy carries it (`ppImage9`).
    exec(QStringLiteral("UPDATE MERVA_FIS.EMPRESA SET LOGOTIPO = :L"), {{"L", logotipoPng()}});
    // The test does not reopen the query after storing the logo, so the logo has to be picked up
    // while the report is being built.
    const report::Document comLogotipo = relatorioValePallet(Q_ValePallet);
    long imagens = 0;
    // Images are counted over all pages: two copies on each of two pages, with one logo apiece,
    // make 4.
    for (int i = 0; i < comLogotipo.pageCount(); ++i)
        imagens += std::count_if(comLogotipo.page(i).items().begin(), comLogotipo.page(i).items().end(),
                                 [](const report::Page::Item& item) { return item.kind == report::Page::Kind::Image; });
    EXPECT_EQ(imagens, 4);
}
