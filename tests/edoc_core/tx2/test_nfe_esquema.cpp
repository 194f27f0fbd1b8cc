#include "edoc_core/tx2/tx2_armazenamento.h"
#include "nfe_fixture.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/nfe_xml.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString tag(const QString& xml, const QString& nome)
{
    const QRegularExpression padrao(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    return padrao.match(xml).captured(1);
}

} // namespace

// The demo notes on their way to the authority's stand-in: their TX2, the kit's XML under the
// official NF-e 4.00 schema, the signature, the batch and its receipt.
class EsquemaNFe : public NFeFixture
{
protected:
    QString lote(const QList<int>& ids)
    {
        QString texto;
        for (const int id : ids)
            texto += textoTX2(tx2(id)) + QStringLiteral("\r\n");
        return texto;
    }
};

TEST_F(EsquemaNFe, EveryDemoNoteIsSchemaValidSignedAndAuthorisedByTheStandIn)
{
    const QString xml = m_nfe->ConverterLoteParaXml(lote(kNotasKit), QStringLiteral("lkTXTDataSet"),
                                                    QStringLiteral("pl_009"), false);
    const QString assinado = m_nfe->AssinarNota(xml);
    EXPECT_TRUE(kit::nfe::validarLoteNFe(assinado).isEmpty());
    const QString envio = m_nfe->EnviarNF(QStringLiteral("1"), assinado, false);
    ASSERT_EQ(tag(envio, QStringLiteral("cStat")), QStringLiteral("103")) << envio.toStdString();
    const QString recibo = m_nfe->ConsultarRecibo(tag(envio, QStringLiteral("nRec")));
    EXPECT_EQ(recibo.count(QStringLiteral("<protNFe")), kNotasKit.size()) << recibo.toStdString();
    EXPECT_EQ(recibo.count(QStringLiteral("<cStat>100</cStat>")), kNotasKit.size()) << recibo.toStdString();
    for (const int id : kNotasKit)
        EXPECT_TRUE(recibo.contains(chaveDaNota(id))) << id;
}

TEST_F(EsquemaNFe, ANoteTheSchemaRefusesStopsBeforeSendingWithItsElementNamed)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.ITEM_NOTA_NFE SET NCM = '0201' WHERE ID_ITEM_NOTA = 350202"));
    try {
        m_nfe->ConverterLoteParaXml(lote({3501, 3502}), QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false);
        FAIL() << "converted";
    } catch (const kit::ErroKit& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Falha no schema XML: elemento enviNFe/NFe/infNFe/det/prod/NCM")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos(QStringLiteral("NFeAutorizacao4")).isEmpty());
}

TEST_F(EsquemaNFe, ABatchBrokenAfterItsChecksIsRefusedByTheKitBeforeItLeaves)
{
    // A batch changed after the kit converted and signed it: the lot is checked again as it goes.
    const QString xml = m_nfe->ConverterLoteParaXml(lote({3502}), QStringLiteral("lkTXTDataSet"),
                                                    QStringLiteral("pl_009"), false);
    QString adulterado = m_nfe->AssinarNota(xml);
    adulterado.replace(QStringLiteral("<natOp>VENDA DE MERCADORIA</natOp>"), QString());
    try {
        m_nfe->EnviarNF(QStringLiteral("1"), adulterado, false);
        ADD_FAILURE() << "the broken batch went out";
    } catch (const kit::ErroKit& erro) {
        EXPECT_TRUE(erro.message().contains(QStringLiteral("natOp"))) << erro.message().toStdString();
    }
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos(QStringLiteral("NFeAutorizacao4")).isEmpty());
}
