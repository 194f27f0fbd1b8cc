#include "kit_fixture.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/certificado.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/kit.h"
#include "platform/kit/layout_xml.h"

#include <QFile>
#include <functional>

namespace {

class Assinatura : public KitFixture
{
protected:
    // The root the certificate was issued under, for xmlsec1's trust.
    static QString certificadoPem() { return raiz().certificadoPem(); }

    int verificarComXmlsec(const QString& xml, const QString& elemento, const QString& espacoNomes, QString* saida)
    {
        const QString arquivo = caminho(QStringLiteral("assinado.xml"));
        QFile gravar(arquivo);
        EXPECT_TRUE(gravar.open(QIODevice::WriteOnly));
        gravar.write(xml.toUtf8());
        gravar.close();
        return executar(QStringLiteral("xmlsec1"),
                        {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), certificadoPem(),
                         QStringLiteral("--id-attr:Id"), espacoNomes + QLatin1Char(':') + elemento, arquivo},
                        saida);
    }
};

} // namespace

TEST_F(Assinatura, SignedManifestVerifiesWithXmlsec1AndTamperingIsCaught)
{
    auto componente = mdfe();
    const QString assinado = componente->AssinarMDFe(componente->ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe)));
    EXPECT_TRUE(assinado.contains(QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")));
    EXPECT_TRUE(assinado.contains(QStringLiteral("URI=\"#MDFe") + amostra::kChaveMDFe + QLatin1Char('"')));
    EXPECT_TRUE(assinado.contains(QStringLiteral("<X509Certificate>")));
    EXPECT_TRUE(kit::verificarAssinaturas(assinado, QStringLiteral("infMDFe")).isEmpty());

    QString saida;
    EXPECT_EQ(verificarComXmlsec(assinado, QStringLiteral("infMDFe"), kit::kNamespaceMDFe, &saida), 0) << qPrintable(saida);

    QString alterado = assinado;
    alterado.replace(QStringLiteral("<vCarga>18500.00</vCarga>"), QStringLiteral("<vCarga>1850.00</vCarga>"));
    ASSERT_NE(alterado, assinado);
    EXPECT_FALSE(kit::verificarAssinaturas(alterado, QStringLiteral("infMDFe")).isEmpty());
    EXPECT_NE(verificarComXmlsec(alterado, QStringLiteral("infMDFe"), kit::kNamespaceMDFe, &saida), 0);
}

TEST_F(Assinatura, AVerifiedDocumentLendsItsKeyToNoOther)
{
    auto componente = mdfe();
    const QString assinado = componente->AssinarMDFe(componente->ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe)));
    ASSERT_TRUE(kit::verificarAssinaturas(assinado, QStringLiteral("infMDFe")).isEmpty());
    // The same signature without the certificate that carries its key: the key of the document
    // checked just before must not stand in for it, however many were checked.
    const qsizetype inicio = assinado.indexOf(QStringLiteral("<KeyInfo>"));
    const qsizetype fim = assinado.indexOf(QStringLiteral("</KeyInfo>"));
    ASSERT_GT(inicio, 0);
    ASSERT_GT(fim, inicio);
    const QString semChave = QString(assinado).remove(inicio, fim + 10 - inicio);
    for (int vez = 0; vez < 3; ++vez) {
        EXPECT_FALSE(kit::verificarAssinaturas(semChave, QStringLiteral("infMDFe")).isEmpty());
        EXPECT_TRUE(kit::verificarAssinaturas(assinado, QStringLiteral("infMDFe")).isEmpty());
    }
}

TEST_F(Assinatura, EveryNoteOfABatchGetsItsOwnSignature)
{
    auto componente = nfe();
    const QString lote = componente->ConverterLoteParaXml(
        amostra::tx2NFe(amostra::kChaveNFe) + amostra::tx2NFe(amostra::chave(55, 457)), QStringLiteral("lkTXTDataSet"),
        QStringLiteral("pl_009"), false);
    const QString assinado = componente->AssinarNota(lote);
    EXPECT_EQ(assinado.count(QStringLiteral("<SignatureValue>")), 2);
    EXPECT_TRUE(kit::verificarAssinaturas(assinado, QStringLiteral("infNFe")).isEmpty());
    QString saida;
    EXPECT_EQ(verificarComXmlsec(assinado, QStringLiteral("infNFe"), kit::kNamespaceNFe, &saida), 0) << qPrintable(saida);
}

TEST_F(Assinatura, CertificateProblemsRaiseWithoutTheirPassword)
{
    const QString vencido = caminho(QStringLiteral("vencido.pfx"));
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    kit::gerarCertificadoTeste(vencido, amostra::kSenha, QStringLiteral("12345678000195"), QStringLiteral("VENCIDO"),
                               agora.addDays(-400), agora.addDays(-2));

    // The expiry the certificate really carries, and the expired certificate refused for signing.
    auto componente = kit::criarKitMDFe();
    configurar(*componente, vencido);
    const QDateTime vencimento = componente->GetVencimentoCertificado();
    EXPECT_LT(vencimento, QDateTime::currentDateTime());
    EXPECT_EQ(vencimento.date(), agora.addDays(-2).toLocalTime().date());
    const QString xml = componente->ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe));
    try {
        componente->AssinarMDFe(xml);
        ADD_FAILURE() << "um certificado vencido assinou";
    } catch (const kit::ErroKit& erro) {
        EXPECT_TRUE(erro.message().startsWith(QStringLiteral("Certificado digital vencido em "))) << qPrintable(erro.message());
    }

    const struct
    {
        QString caminho;
        QString senha;
        QString mensagem;
    } casos[] = {
        {certificado(), QStringLiteral("senha-errada"), QStringLiteral("Senha do certificado digital inválida")},
        {caminho(QStringLiteral("nao-existe.pfx")), amostra::kSenha,
         QStringLiteral("Certificado digital não encontrado: nao-existe.pfx")},
    };
    for (const auto& caso : casos) {
        auto outro = kit::criarKitMDFe();
        configurar(*outro, caso.caminho, caso.senha);
        for (const auto& operacao : std::initializer_list<std::function<void()>>{
                 [&] { outro->GetVencimentoCertificado(); }, [&] { outro->AssinarMDFe(xml); }}) {
            try {
                operacao();
                ADD_FAILURE() << qPrintable(caso.mensagem);
            } catch (const kit::ErroKit& erro) {
                EXPECT_EQ(erro.message(), caso.mensagem);
                EXPECT_FALSE(erro.message().contains(caso.senha));
            }
        }
    }
}

TEST_F(Assinatura, ValidCertificateReportsItsExpiryAndHolder)
{
    const kit::DadosCertificado dados = kit::lerCertificado(certificado(), amostra::kSenha);
    EXPECT_EQ(dados.cnpj, QStringLiteral("12345678000195"));
    EXPECT_TRUE(dados.titular.startsWith(QStringLiteral("TRANSPORTES TESTE LTDA")));
    EXPECT_GT(dados.validoAte, QDateTime::currentDateTimeUtc().addDays(300));
    EXPECT_EQ(QFile::permissions(certificado()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST_F(Assinatura, UnconfiguredComponentRefusesToWork)
{
    auto componente = kit::criarKitCTe();
    try {
        componente->GerarXMLporTX2(amostra::tx2CTe(amostra::kChaveCTe));
        ADD_FAILURE();
    } catch (const kit::ErroKit& erro) {
        EXPECT_EQ(erro.message(), QStringLiteral("Componente CT-e não configurado"));
    }
    EXPECT_FALSE(componente->configurado());
    EXPECT_EQ(componente->ambiente(), kit::Ambiente::Homologacao);
    EXPECT_FALSE(componente->AtualizarArquivoServidores());
}
