/*
 * Converts each demo note of the kit from TX2 to batch XML and runs the result through the schema
 * validator, expecting no complaint.
 */
#include "edoc_core/tx2_armazenamento.h"
#include "nfe_fixture.h"
#include "platform/kit/nfe_xml.h"

#include <gtest/gtest.h>

class EsquemaNFe : public NFeFixture
{
};

TEST_F(EsquemaNFe, EveryDemoNoteConvertsToASchemaValidBatch)
{
    for (const int id : kNotasKit) {
        const QString tx2Texto = textoTX2(tx2(id));
        const QString xml = m_nfe->ConverterLoteParaXml(tx2Texto, QStringLiteral("lkTXTDataSet"),
                                                        QStringLiteral("pl_009"), false);
        const QList<kit::FalhaEsquema> falhas = kit::nfe::validarLoteNFe(xml, false);
        // Collected only for the failure output, which shows the note id, each schema complaint
        // and the whole XML.
        QStringList textos;
        for (const kit::FalhaEsquema& f : falhas)
            textos << f.texto();
        EXPECT_TRUE(falhas.isEmpty()) << id << "\n" << textos.join('\n').toStdString() << "\n" << xml.toStdString();
    }
}
