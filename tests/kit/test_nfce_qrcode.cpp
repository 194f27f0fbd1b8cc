#include "kit_fixture.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/nfce_qrcode.h"
#include "platform/kit/nfe_xml.h"

#include <QCryptographicHash>
#include <QSettings>

namespace {

using standin::sefaz::Componente;

const QString kUrlQrCodeSP =
    QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx");
const QString kUrlChaveSP = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");

QString entre(const QString& texto, const QString& nome)
{
    return texto.section(QLatin1Char('<') + nome + QLatin1Char('>'), 1).section(QStringLiteral("</") + nome, 0, 0);
}

QString sha1(const QString& texto)
{
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
}

class NFCeQrCode : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        // The state issued the emitter its code; the kit holds the same.
        m_sefaz.sefaz().configuracao().cscs->registrar(QStringLiteral("12345678000195"), 2,
                                                       {amostra::kIdCsc, amostra::kCsc});
    }

    std::unique_ptr<kit::IKitNFe> nfce()
    {
        auto componente = nfe();
        componente->setIdCSC(amostra::kIdCsc);
        componente->setCSC(amostra::kCsc);
        return componente;
    }

    QString assinar(kit::IKitNFe& componente, const QString& chave)
    {
        return componente.AssinarNota(componente.ConverterLoteParaXml(amostra::tx2NFCe(chave), QStringLiteral("lkTXTDataSet"),
                                                                      QStringLiteral("pl_009"), false));
    }

    // The note's protocol group as the receipt answers it: "cStat xMotivo".
    QString enviar(kit::IKitNFe& componente, const QString& lote)
    {
        const QString envio = componente.EnviarNF(QStringLiteral("1"), lote, false);
        const QString recibo = entre(envio, QStringLiteral("nRec"));
        const QString resposta = componente.ConsultarRecibo(recibo);
        const QString protocolo = entre(resposta, QStringLiteral("infProt"));
        return entre(protocolo, QStringLiteral("cStat")) + QLatin1Char(' ') + entre(protocolo, QStringLiteral("xMotivo"));
    }
};

} // namespace

// Sent at once (tpEmis 1): the state's address, the key, version 2, the environment, the CSC's id
// without its zeros and the hash of those with the CSC; the consultation by key beside it. The
// signature still covers the note as signed, the batch is valid, and the authority takes it.
TEST_F(NFCeQrCode, AnOnlineCouponCarriesItsQrCodeAndIsAuthorised)
{
    auto componente = nfce();
    const QString chave = amostra::chave(65, 501);
    const QString lote = assinar(*componente, chave);
    const QString parametros = chave + QStringLiteral("|2|2|1");
    EXPECT_EQ(entre(lote, QStringLiteral("qrCode")),
              kUrlQrCodeSP + QStringLiteral("?p=") + parametros + QLatin1Char('|') + sha1(parametros + amostra::kCsc));
    EXPECT_EQ(entre(lote, QStringLiteral("urlChave")), kUrlChaveSP);
    // Outside the signed part, between the note and its signature.
    EXPECT_LT(lote.indexOf(QStringLiteral("</infNFe>")), lote.indexOf(QStringLiteral("<infNFeSupl>")));
    EXPECT_LT(lote.indexOf(QStringLiteral("</infNFeSupl>")), lote.indexOf(QStringLiteral("<Signature")));
    EXPECT_EQ(kit::verificarAssinaturas(lote, QStringLiteral("infNFe")), QString());
    EXPECT_TRUE(kit::nfe::validarLoteNFe(lote).isEmpty());
    // The CSC itself never leaves, nor is it journaled.
    EXPECT_FALSE(lote.contains(amostra::kCsc));
    for (const kit::Chamada& chamada : m_diario.diario())
        EXPECT_FALSE((chamada.argumentos.join(QLatin1Char('\n')) + chamada.resposta + chamada.erro).contains(amostra::kCsc))
            << qPrintable(chamada.operacao);

    EXPECT_EQ(enviar(*componente, lote), QStringLiteral("100 Autorizado o uso da NF-e"));
    const auto estado = m_sefaz.inspecao().estado(chave);
    EXPECT_EQ(estado.situacao, QStringLiteral("AUTORIZADO"));
    EXPECT_TRUE(entre(estado.xml, QStringLiteral("qrCode")).contains(QStringLiteral("?p=") + chave + QLatin1Char('|')));
}

// Issued offline (tpEmis 9): the day of issue, the total and the signature's digest in
// hexadecimal join the parameters, so the state can tell the coupon the consumer holds.
TEST_F(NFCeQrCode, AnOfflineCouponCarriesItsDayTotalAndDigest)
{
    auto componente = nfce();
    const QString chave = amostra::chave(65, 502, 9);
    const QString lote = assinar(*componente, chave);
    const QString digest = entre(lote, QStringLiteral("DigestValue"));
    ASSERT_EQ(digest.size(), 28);
    const QString parametros = chave + QStringLiteral("|2|2|05|2500.00|") +
                               QString::fromLatin1(digest.toLatin1().toHex().toUpper()) + QStringLiteral("|1");
    EXPECT_EQ(entre(lote, QStringLiteral("qrCode")),
              kUrlQrCodeSP + QStringLiteral("?p=") + parametros + QLatin1Char('|') + sha1(parametros + amostra::kCsc));
    EXPECT_TRUE(kit::nfe::validarLoteNFe(lote).isEmpty());
    // Transmitted later to the state's normal service, as it was signed, and authorised.
    EXPECT_EQ(enviar(*componente, lote), QStringLiteral("100 Autorizado o uso da NF-e"));
}

// Without the emitter's CSC nothing is signed for an NFC-e; a model-55 note needs none and gets
// no QR code. An installation names the addresses a state publishes elsewhere, or that the kit
// does not carry.
TEST_F(NFCeQrCode, TheCscAndTheStatesAddressesAreSettings)
{
    auto semCsc = nfe();
    try {
        assinar(*semCsc, amostra::chave(65, 503));
        ADD_FAILURE() << "an NFC-e was signed without a CSC";
    } catch (const kit::ErroKit& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("CSC da NFC-e não configurado para o emitente 12345678000195")))
            << qPrintable(e.message());
    }
    const QString nfe55 = semCsc->AssinarNota(semCsc->ConverterLoteParaXml(
        amostra::tx2NFe(amostra::kChaveNFe), QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false));
    EXPECT_FALSE(nfe55.contains(QStringLiteral("infNFeSupl")));

    EXPECT_FALSE(kit::nfce::enderecosPublicados(QStringLiteral("MG"), 2).has_value());
    EXPECT_EQ(kit::nfce::enderecosPublicados(QStringLiteral("PR"), 1)->qrCode,
              QStringLiteral("http://www.fazenda.pr.gov.br/nfce/qrcode"));
    {
        QSettings ini(m_ini, QSettings::IniFormat);
        ini.setValue(QStringLiteral("NFCe-Homologacao/QrCode_SP"), QStringLiteral("https://nfce.sp.exemplo/qrcode"));
        ini.setValue(QStringLiteral("NFCe-Homologacao/UrlChave_SP"), QStringLiteral("https://nfce.sp.exemplo/consulta"));
    }
    auto configurado = nfce();
    const QString lote = assinar(*configurado, amostra::chave(65, 504));
    EXPECT_TRUE(entre(lote, QStringLiteral("qrCode")).startsWith(QStringLiteral("https://nfce.sp.exemplo/qrcode?p=")));
    EXPECT_EQ(entre(lote, QStringLiteral("urlChave")), QStringLiteral("https://nfce.sp.exemplo/consulta"));
}

// The authority judges the QR code as the state does: each fault refused with its code, the
// coupon not kept.
TEST_F(NFCeQrCode, TheAuthorityRefusesAWrongQrCodeWithItsCode)
{
    auto componente = nfce();
    struct Caso
    {
        const char* nome;
        std::function<QString(QString lote, const QString& chave)> alterar;
        const char* esperado;
    };
    const auto trocarQrCode = [](QString lote, const QString& novo) {
        return lote.replace(entre(lote, QStringLiteral("qrCode")), novo);
    };
    const auto parametros = [](const QString& lote) { return entre(lote, QStringLiteral("qrCode")).section(QStringLiteral("?p="), 1); };
    const Caso casos[] = {
        {"no QR code",
         [](QString lote, const QString&) {
             return lote.remove(lote.indexOf(QStringLiteral("<infNFeSupl>")),
                                lote.indexOf(QStringLiteral("</infNFeSupl>")) + 13 - lote.indexOf(QStringLiteral("<infNFeSupl>")));
         },
         "394 Rejeicao: Nota Fiscal sem a informacao do QR-Code"},
        {"another state's address",
         [&](QString lote, const QString&) {
             return trocarQrCode(lote, QStringLiteral("http://www.fazenda.pr.gov.br/nfce/qrcode?p=") + parametros(lote));
         },
         "395 Rejeicao: Endereco do site da UF da Consulta via QR-Code diverge do previsto"},
        {"another note's key",
         [&](QString lote, const QString& chave) {
             return trocarQrCode(lote, entre(lote, QStringLiteral("qrCode")).replace(chave, amostra::chave(65, 599)));
         },
         "397 Rejeicao: Parametro do QR-Code divergente da Nota Fiscal (chAcesso)"},
        {"version 3",
         [&](QString lote, const QString& chave) {
             return trocarQrCode(lote, kUrlQrCodeSP + QStringLiteral("?p=") + chave + QStringLiteral("|3|2"));
         },
         "398 Rejeicao: Parametro nVersao do QR-Code difere do previsto"},
        {"a CSC the state never issued",
         [&](QString lote, const QString& chave) {
             const QString p = chave + QStringLiteral("|2|2|7");
             return trocarQrCode(lote, kUrlQrCodeSP + QStringLiteral("?p=") + p + QLatin1Char('|') + sha1(p + amostra::kCsc));
         },
         "462 Rejeicao: Codigo Identificador do CSC no QR-Code nao cadastrado na SEFAZ"},
        {"hashed with another code",
         [&](QString lote, const QString& chave) {
             const QString p = chave + QStringLiteral("|2|2|1");
             return trocarQrCode(lote, kUrlQrCodeSP + QStringLiteral("?p=") + p + QLatin1Char('|') + sha1(p + QStringLiteral("OUTRO")));
         },
         "464 Rejeicao: Codigo de Hash no QR-Code difere do calculado"},
        {"another consultation by key",
         [](QString lote, const QString&) {
             return lote.replace(kUrlChaveSP, QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta"));
         },
         "878 Rejeicao: Endereco do site da UF da Consulta por chave de acesso diverge do previsto"},
    };
    int numero = 510;
    for (const Caso& caso : casos) {
        const QString chave = amostra::chave(65, ++numero);
        const QString lote = caso.alterar(assinar(*componente, chave), chave);
        EXPECT_EQ(enviar(*componente, lote), QString::fromLatin1(caso.esperado)) << caso.nome;
        EXPECT_FALSE(m_sefaz.inspecao().estado(chave).existe) << caso.nome;
    }
}
