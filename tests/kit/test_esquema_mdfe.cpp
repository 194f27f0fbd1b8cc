// The manifest against the official schemas before it is signed, and the QR code group the kit adds.
#include "kit_fixture.h"

#include "platform/kit/erro_kit.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/kit/validacao_esquema.h"

#include <QDomDocument>

namespace {

QString textoDe(const QString& xml, const QString& elemento)
{
    QDomDocument documento;
    documento.setContent(xml);
    return documento.elementsByTagName(elemento).at(0).toElement().text();
}

} // namespace

using EsquemaMDFe = KitFixture;

TEST_F(EsquemaMDFe, ConversionRefusesWhatTheSchemasRefuseNamingTheElementAndTheReason)
{
    const struct
    {
        const char* caso;
        QString de;
        QString para;
        QString mensagem; // the whole text of the kit's error
    } casos[] = {
        {"UF fora da tabela", QStringLiteral("UFIni_18=SP"), QStringLiteral("UFIni_18=XX"),
         QStringLiteral("Falha no schema XML: elemento MDFe/infMDFe/ide/UFIni: o valor \"XX\" não é um dos valores "
                        "permitidos (")},
        {"emitente sem nome", QStringLiteral("xNome_28=Transportes Teste Ltda\r\n"), QString(),
         QStringLiteral("Falha no schema XML: elemento MDFe/infMDFe/emit/enderEmit: elemento fora de ordem ou não "
                        "previsto aqui; esperado: xNome")},
        {"valor com vírgula", QStringLiteral("vCarga_73=18500.00"), QStringLiteral("vCarga_73=18500,00"),
         QStringLiteral("Falha no schema XML: elemento MDFe/infMDFe/tot/vCarga: o valor \"18500,00\" não atende ao "
                        "formato exigido")},
        // The road modal is checked on its own, as the authority does; the path runs from the manifest.
        {"RNTRC curto", QStringLiteral("RNTRC_rodo_2=12345678"), QStringLiteral("RNTRC_rodo_2=1234567"),
         QStringLiteral("Falha no schema XML: elemento MDFe/infMDFe/infModal/rodo/infANTT/RNTRC: o valor \"1234567\" não atende ao formato "
                        "exigido")},
        {"CPF do condutor com dez dígitos", QStringLiteral("CPF_rodo_14=12345678909"), QStringLiteral("CPF_rodo_14=1234567890"),
         QStringLiteral("Falha no schema XML: elemento MDFe/infMDFe/infModal/rodo/veicTracao/condutor/CPF: o valor \"1234567890\" não atende "
                        "ao formato exigido")},
    };
    auto componente = mdfe();
    for (const auto& caso : casos) {
        const QString tx2 = amostra::tx2MDFe(amostra::kChaveMDFe);
        ASSERT_TRUE(tx2.contains(caso.de)) << caso.caso;
        try {
            componente->ConverterTx2ParaXml(QString(tx2).replace(caso.de, caso.para));
            ADD_FAILURE() << caso.caso;
        } catch (const kit::ErroKit& erro) {
            EXPECT_TRUE(erro.message().startsWith(caso.mensagem)) << caso.caso << ": " << qPrintable(erro.message());
        }
    }
}

TEST_F(EsquemaMDFe, TheQrCodeNamesKeyAndEnvironmentAndInContingencyCarriesTheKeysSignature)
{
    auto componente = mdfe();
    const QString normal = componente->AssinarMDFe(componente->ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe)));
    EXPECT_EQ(textoDe(normal, QStringLiteral("qrCodMDFe")),
              kit::mdfe::kUrlConsulta + QStringLiteral("?chMDFe=") + amostra::kChaveMDFe + QStringLiteral("&tpAmb=2"));
    EXPECT_TRUE(kit::mdfe::validarMDFe(normal).isEmpty()) << qPrintable(kit::descreverFalhas(kit::mdfe::validarMDFe(normal)));
    // infMDFeSupl sits between infMDFe and the signature, outside what is signed.
    EXPECT_LT(normal.indexOf(QStringLiteral("</infMDFe>")), normal.indexOf(QStringLiteral("<infMDFeSupl>")));
    EXPECT_LT(normal.indexOf(QStringLiteral("</infMDFeSupl>")), normal.indexOf(QStringLiteral("<Signature")));

    const QString chave = amostra::chave(58, 124, 2);
    componente->setModoOperacao(kit::ModoMDFe::moContingencia);
    const QString contingencia = componente->AssinarMDFe(componente->ConverterTx2ParaXml(amostra::tx2MDFe(chave)));
    const QString qrCode = textoDe(contingencia, QStringLiteral("qrCodMDFe"));
    const QString prefixo = kit::mdfe::kUrlConsulta + QStringLiteral("?chMDFe=") + chave + QStringLiteral("&tpAmb=2&sign=");
    ASSERT_TRUE(qrCode.startsWith(prefixo)) << qPrintable(qrCode);
    // The key signed with the emitter's 2048-bit key: 256 bytes in Base64.
    EXPECT_EQ(QByteArray::fromBase64(qrCode.mid(prefixo.size()).toLatin1()).size(), 256);
    EXPECT_TRUE(kit::mdfe::validarMDFe(contingencia).isEmpty())
        << qPrintable(kit::descreverFalhas(kit::mdfe::validarMDFe(contingencia)));
}
