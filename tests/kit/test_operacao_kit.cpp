#include "kit_fixture.h"

#include "platform/kit/arquivos_kit.h"
#include "platform/kit/certificado.h"
#include "platform/kit/operacao_kit.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QString cStatDe(const QString& resposta)
{
    return QRegularExpression(QStringLiteral("<cStat>([^<]*)</cStat>")).match(resposta).captured(1);
}

// How many times the company's PKCS#12 file is decrypted: once per call of a component, once for a
// whole batch the caller opens as one operation.
class CertificadoPorOperacao : public KitFixture
{
protected:
    quint64 aberturasDurante(const std::function<void()>& trabalho)
    {
        const quint64 antes = kit::aberturasDeCertificado();
        trabalho();
        return kit::aberturasDeCertificado() - antes;
    }
};

TEST_F(CertificadoPorOperacao, EachCallReadsTheCertificateOnceWhateverItSignsOrSends)
{
    auto componente = mdfe();
    const QString xml = componente->ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe));
    QString assinado;
    // The expiry check, the XML signature and the key of the TLS connection share one read.
    EXPECT_EQ(aberturasDurante([&] { assinado = componente->AssinarMDFe(xml); }), 1u);
    EXPECT_EQ(aberturasDurante([&] { EXPECT_EQ(cStatDe(componente->EnviarMDFeSincrono(assinado)), QStringLiteral("100")); }),
              1u);
    EXPECT_EQ(aberturasDurante([&] { componente->GetVencimentoCertificado(); }), 1u);

    // In contingency the QR code's signature of the key uses the same read as the XML's.
    auto contingencia = mdfe();
    contingencia->setModoOperacao(kit::ModoMDFe::moContingencia);
    const QString chave = amostra::chave(58, 124, 2);
    const QString xmlContingencia = contingencia->ConverterTx2ParaXml(amostra::tx2MDFe(chave));
    QString assinadoContingencia;
    EXPECT_EQ(aberturasDurante([&] { assinadoContingencia = contingencia->AssinarMDFe(xmlContingencia); }), 1u);
    EXPECT_TRUE(assinadoContingencia.contains(QStringLiteral("&amp;sign="))) << qPrintable(assinadoContingencia);
}

TEST_F(CertificadoPorOperacao, ABatchReadsItOnceForAllItsManifestsAndNotAfterItEnds)
{
    auto componente = mdfe();
    EXPECT_EQ(aberturasDurante([&] {
                  const kit::OperacaoKit lote;
                  for (int numero = 201; numero <= 204; ++numero)
                      EXPECT_EQ(cStatDe(enviarMDFe(*componente, amostra::chave(58, numero))), QStringLiteral("100"));
                  EXPECT_FALSE(componente->StatusServico().contains(QStringLiteral("EXCEPTION")));
              }),
              1u);
    // The key is not kept past the batch: the next call reads the file again.
    EXPECT_EQ(aberturasDurante([&] { componente->GetVencimentoCertificado(); }), 1u);
}

TEST_F(CertificadoPorOperacao, WithinABatchAnotherFileOrAReplacedOneIsReadAndAWrongPasswordStillRaises)
{
    auto componente = mdfe();
    const kit::OperacaoKit lote;
    const QString titular = componente->AssinarMDFe(componente->ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe)));

    // A file replaced during the batch (a renewed certificate) is read again, not taken from memory.
    const QString renovado = caminho(QStringLiteral("renovado.pfx"));
    QFile::copy(certificado(), renovado);
    componente->setCaminhoCertificado(renovado);
    const QDateTime original = componente->GetVencimentoCertificado();
    const QDateTime ate = QDateTime::currentDateTimeUtc().addYears(3);
    kit::gerarCertificadoTeste(renovado, amostra::kSenha, QStringLiteral("12345678000195"), QStringLiteral("RENOVADO"),
                               QDateTime::currentDateTimeUtc().addDays(-1), ate);
    QFile(renovado).setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    EXPECT_NE(componente->GetVencimentoCertificado(), original);
    EXPECT_EQ(componente->GetVencimentoCertificado().toSecsSinceEpoch(), ate.toSecsSinceEpoch());

    componente->setSenhaCertificado(QStringLiteral("outra"));
    EXPECT_THROW(componente->GetVencimentoCertificado(), kit::ErroKit);
    componente->setCaminhoCertificado(certificado());
    componente->setSenhaCertificado(amostra::kSenha);
    EXPECT_EQ(componente->AssinarMDFe(componente->ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe))), titular);
}

} // namespace

// A manifest issued in contingency and authorised later prints from its signed XML alone: the
// authorised file gives its protocol and the contingency mark goes.
TEST(ArquivosKitEstado, AContingencyDocumentAuthorisedLaterLosesItsMark)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const kit::ArquivosKit arquivos(kit::TipoDocumento::MDFe, pasta.path() + QLatin1Char('/'));
    const QString chave = amostra::kChaveMDFe;
    const QString assinado = QStringLiteral(
        "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe Id=\"MDFe%1\" versao=\"3.00\">"
        "<ide><tpEmis>2</tpEmis></ide></infMDFe></MDFe>").arg(chave);
    arquivos.guardarAssinados(assinado);
    EXPECT_EQ(arquivos.estado(assinado).marca, QStringLiteral("EMITIDO EM CONTINGÊNCIA"));

    arquivos.registrarResposta(QStringLiteral(
        "<retMDFe><protMDFe versao=\"3.00\"><infProt><chMDFe>%1</chMDFe><dhRecbto>2026-12-18T10:00:00-03:00"
        "</dhRecbto><nProt>941000000000123</nProt><cStat>100</cStat></infProt></protMDFe></retMDFe>").arg(chave));
    const kit::EstadoLocal estado = arquivos.estado(assinado);
    EXPECT_EQ(estado.nProt, QStringLiteral("941000000000123"));
    EXPECT_TRUE(estado.marca.isEmpty()) << qPrintable(estado.marca);
}
