#include "kit_fixture.h"

#include "platform/kit/certificado.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/kit.h"
#include "platform/kit/mensagens_sefaz.h"
#include "standin/services/sefaz/raiz_teste.h"

#include <QRegularExpression>
#include <functional>

using kit::OperacaoSefaz;
using kit::TipoDocumento;

// What the authority judges besides the envelope: who signed and who transmits (their
// certificates), how large the message is, and what the document says (its sums, counts, keys,
// CNPJ/CPF and states). Every case is a document the kit signs as it signs any, changed where the
// case says, sent straight to the authority; each is refused with the manuals' code and kept
// nowhere.
namespace {

QString trocar(QString texto, const QString& de, const QString& para)
{
    EXPECT_TRUE(texto.contains(de)) << qPrintable(de);
    return texto.replace(de, para);
}

// A key of the sample emitter's documents with another emitter number in it.
QString chaveComEmitente(int modelo, int numero, const QString& cnpj)
{
    const QString base = amostra::chave(modelo, numero).left(43).replace(6, 14, cnpj);
    return base + QString::number(kit::digitoChave(base));
}

// The same key with a wrong check digit.
QString comDigitoErrado(const QString& chave)
{
    return chave.left(43) + QString::number((chave.right(1).toInt() + 1) % 10);
}

// A note of 5,150.00: one item of 1,000 kg at 5.15, ICMS of 12% on all of it, paid in full.
QString notaDe5150(const QString& chave)
{
    QString tx2 = amostra::tx2NFe(chave);
    for (const auto& [de, para] : {std::pair{"vUnCom_I10a=2.5000", "vUnCom_I10a=5.1500"},
                                  {"vProd_I11=2500.00", "vProd_I11=5150.00"},
                                  {"vUnTrib_I14a=2.5000", "vUnTrib_I14a=5.1500"},
                                  {"vBC_N15=2500.00", "vBC_N15=5150.00"},
                                  {"vICMS_N17=300.00", "vICMS_N17=618.00"},
                                  {"vBC_W03=2500.00", "vBC_W03=5150.00"},
                                  {"vICMS_W04=300.00", "vICMS_W04=618.00"},
                                  {"vProd_W07=2500.00", "vProd_W07=5150.00"},
                                  {"vNF_W16=2500.00", "vNF_W16=5150.00"},
                                  {"vPag_YA03=2500.00", "vPag_YA03=5150.00"}})
        tx2 = trocar(tx2, QString::fromLatin1(de), QString::fromLatin1(para));
    return tx2;
}

struct Caso
{
    const char* caso;
    std::function<QString()> resposta; // the authority's reply document
    const char* cStat;
    const char* motivo; // what xMotivo names
};

class SefazJuizo : public KitFixture
{
protected:
    // A manifest, a note or a CT-e from its TX2, changed as XML by `alterar` before the kit signs
    // it with `pfx` (the emitter's certificate when empty).
    QString manifesto(const QString& tx2, const std::function<QString(QString)>& alterar = {}, const QString& pfx = {})
    {
        auto componente = mdfe();
        if (!pfx.isEmpty())
            componente->setCaminhoCertificado(pfx);
        const QString xml = componente->ConverterTx2ParaXml(tx2);
        return componente->AssinarMDFe(alterar ? alterar(xml) : xml);
    }
    QString nota(const QString& tx2, const std::function<QString(QString)>& alterar = {}, const QString& pfx = {})
    {
        auto componente = nfe();
        if (!pfx.isEmpty())
            componente->setCaminhoCertificado(pfx);
        const QString xml = componente->ConverterLoteParaXml(tx2, QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false);
        return componente->AssinarNota(alterar ? alterar(xml) : xml);
    }
    QString conhecimento(const QString& tx2, const std::function<QString(QString)>& alterar = {}, const QString& pfx = {})
    {
        auto componente = cte();
        if (!pfx.isEmpty())
            componente->setCaminhoCertificado(pfx);
        const QString xml = componente->GerarXMLporTX2(tx2);
        return componente->AssinarCT(alterar ? alterar(xml) : xml);
    }

    QString enviarManifesto(const QString& assinado, const QString& autorizador = QStringLiteral("SVRS"))
    {
        return pedirAutoridade(TipoDocumento::MDFe, OperacaoSefaz::Autorizacao, assinado, nullptr, {}, QSslCertificate(),
                               autorizador);
    }
    QString enviarConhecimento(const QString& assinado)
    {
        return pedirAutoridade(TipoDocumento::CTe, OperacaoSefaz::Autorizacao, assinado);
    }
    // A note goes in a batch; its own answer is in the receipt's.
    QString enviarNota(const QString& assinada, const QString& autorizador = QStringLiteral("SVRS"))
    {
        const QString envio = pedirAutoridade(TipoDocumento::NFe, OperacaoSefaz::Autorizacao,
                                              kit::mensagemLoteNFe(QStringLiteral("1"), assinada), nullptr, {},
                                              QSslCertificate(), autorizador);
        EXPECT_EQ(campoDaResposta(envio, QStringLiteral("cStat")), QStringLiteral("103")) << qPrintable(envio);
        const QString recibo = pedirAutoridade(TipoDocumento::NFe, OperacaoSefaz::RetornoAutorizacao,
                                               kit::mensagemRecibo(2, campoDaResposta(envio, QStringLiteral("nRec"))), nullptr,
                                               {}, QSslCertificate(), autorizador);
        return recibo.mid(recibo.indexOf(QLatin1String("<protNFe")));
    }

    // Every case answered with its code and reason, and nothing of it kept.
    void conferir(const std::vector<Caso>& casos, const QStringList& chaves)
    {
        for (const Caso& caso : casos) {
            const QString resposta = caso.resposta();
            EXPECT_EQ(campoDaResposta(resposta, QStringLiteral("cStat")), QString::fromLatin1(caso.cStat))
                << caso.caso << ": " << qPrintable(resposta);
            EXPECT_TRUE(campoDaResposta(resposta, QStringLiteral("xMotivo")).contains(QString::fromUtf8(caso.motivo)))
                << caso.caso << ": " << qPrintable(resposta);
            EXPECT_TRUE(campoDaResposta(resposta, QStringLiteral("nProt")).isEmpty()) << caso.caso;
        }
        for (const QString& chave : chaves)
            EXPECT_FALSE(m_sefaz.inspecao().estado(chave).existe) << qPrintable(chave);
    }

    // A certificate of the emitter's CNPJ issued under the test root, valid between those days
    // from now.
    QString certificadoDaRaiz(const QString& nome, int deDias, int ateDias, const QString& cnpj = QStringLiteral("12345678000195"))
    {
        const QString pfx = caminho(nome);
        const QDateTime agora = QDateTime::currentDateTimeUtc();
        raiz().emitir(pfx, amostra::kSenha, cnpj, QStringLiteral("TRANSPORTES TESTE LTDA"), agora.addDays(deDias),
                      agora.addDays(ateDias));
        return pfx;
    }
    QString certificadoAutoassinado()
    {
        return certificadoSemRaiz();
    }
    QString certificadoDeOutraRaiz()
    {
        const standin::sefaz::RaizTeste outra(caminho(QStringLiteral("outra-raiz")));
        const QString pfx = caminho(QStringLiteral("outra-raiz.pfx"));
        const QDateTime agora = QDateTime::currentDateTimeUtc();
        outra.emitir(pfx, amostra::kSenha, QStringLiteral("12345678000195"), QStringLiteral("TRANSPORTES TESTE LTDA"),
                     agora.addDays(-30), agora.addDays(365));
        return pfx;
    }
    static QSslCertificate doArquivo(const QString& pfx)
    {
        return kit::credenciaisTls(pfx, amostra::kSenha).certificado;
    }
};

// The signed document with another certificate in its signature: the kit never signs with an
// expired certificate, a hostile emitter's program may.
QString comCertificado(const QString& assinado, const QSslCertificate& certificado)
{
    static const QRegularExpression x509(QStringLiteral("<X509Certificate>[^<]*</X509Certificate>"));
    EXPECT_TRUE(x509.match(assinado).hasMatch());
    return QString(assinado).replace(x509, QStringLiteral("<X509Certificate>%1</X509Certificate>")
                                               .arg(QString::fromLatin1(certificado.toDer().toBase64())));
}

} // namespace

TEST_F(SefazJuizo, TheSigningCertificateMustChainToTheRootBeInForceAndNameACnpj)
{
    const QString semCnpj = certificadoDaRaiz(QStringLiteral("sem-cnpj.pfx"), -30, 365, QString());
    const QSslCertificate vencido = doArquivo(certificadoDaRaiz(QStringLiteral("vencido.pfx"), -400, -2));
    const QSslCertificate futuro = doArquivo(certificadoDaRaiz(QStringLiteral("futuro.pfx"), 3, 365));
    const QString outraRaiz = certificadoDeOutraRaiz();
    const QString tx2MDFe = amostra::tx2MDFe(amostra::kChaveMDFe);
    const QString tx2NFe = amostra::tx2NFe(amostra::kChaveNFe);
    const QString tx2CTe = amostra::tx2CTe(amostra::kChaveCTe);
    const std::vector<Caso> casos = {
        {"MDF-e assinado com certificado autoassinado do CNPJ do emitente",
         [&] { return enviarManifesto(manifesto(tx2MDFe, {}, certificadoAutoassinado())); }, "295", "difere ICP-Brasil"},
        {"MDF-e assinado com o certificado do emitente vencido há dois dias",
         [&] { return enviarManifesto(comCertificado(manifesto(tx2MDFe), vencido)); }, "291", "Data Validade"},
        {"MDF-e assinado com certificado ainda fora da validade",
         [&] { return enviarManifesto(comCertificado(manifesto(tx2MDFe), futuro)); }, "291", "Data Validade"},
        {"MDF-e assinado com certificado de outra raiz", [&] { return enviarManifesto(manifesto(tx2MDFe, {}, outraRaiz)); },
         "293", "Cadeia de Certificacao"},
        {"MDF-e assinado com certificado sem CNPJ", [&] { return enviarManifesto(manifesto(tx2MDFe, {}, semCnpj)); }, "292",
         "sem CNPJ"},
        {"MDF-e com a raiz no lugar do certificado",
         [&] { return enviarManifesto(comCertificado(manifesto(tx2MDFe), raiz().certificado())); }, "290", "invalido"},
        {"NF-e assinada com certificado autoassinado do CNPJ do emitente",
         [&] { return enviarNota(nota(tx2NFe, {}, certificadoAutoassinado())); }, "295", "difere ICP-Brasil"},
        {"NF-e assinada com o certificado do emitente vencido há dois dias",
         [&] { return enviarNota(comCertificado(nota(tx2NFe), vencido)); }, "291", "Data Validade"},
        {"NF-e assinada com certificado de outra raiz", [&] { return enviarNota(nota(tx2NFe, {}, outraRaiz)); }, "293",
         "Cadeia de Certificacao"},
        {"CT-e assinado com certificado autoassinado do CNPJ do emitente",
         [&] { return enviarConhecimento(conhecimento(tx2CTe, {}, certificadoAutoassinado())); }, "295",
         "difere ICP-Brasil"},
        {"CT-e assinado com o certificado do emitente vencido há dois dias",
         [&] { return enviarConhecimento(comCertificado(conhecimento(tx2CTe), vencido)); }, "291", "Data Validade"},
    };
    conferir(casos, {amostra::kChaveMDFe, amostra::kChaveNFe, amostra::kChaveCTe});
    // The emitter's own certificate, issued under the root, is the one taken.
    EXPECT_EQ(campoDaResposta(enviarManifesto(manifesto(tx2MDFe)), QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(campoDaResposta(enviarNota(nota(tx2NFe)), QStringLiteral("cStat")), QStringLiteral("100"));
}

TEST_F(SefazJuizo, TheTransmittersCertificateIsJudgedAsTheSignersWithItsOwnCodes)
{
    const QString status = kit::mensagemStatus(TipoDocumento::MDFe, 2, 35);
    const auto comTransmissor = [&](const QSslCertificate& certificado) {
        return pedirAutoridade(TipoDocumento::MDFe, OperacaoSefaz::Status, status, nullptr, {}, certificado);
    };
    const QSslCertificate vencido = doArquivo(certificadoDaRaiz(QStringLiteral("vencido.pfx"), -400, -2));
    const QSslCertificate semCnpj = doArquivo(certificadoDaRaiz(QStringLiteral("sem-cnpj.pfx"), -30, 365, QString()));
    const QSslCertificate outraRaiz = doArquivo(certificadoDeOutraRaiz());
    const std::vector<Caso> casos = {
        {"autoassinado", [&] { return comTransmissor(doArquivo(certificadoAutoassinado())); }, "285", "difere ICP-Brasil"},
        {"vencido há dois dias", [&] { return comTransmissor(vencido); }, "281", "Data Validade"},
        {"de outra raiz", [&] { return comTransmissor(outraRaiz); }, "283", "Cadeia de Certificacao"},
        {"sem CNPJ", [&] { return comTransmissor(semCnpj); }, "282", "sem CNPJ"},
        {"a própria raiz, uma autoridade certificadora", [&] { return comTransmissor(raiz().certificado()); }, "280",
         "invalido"},
    };
    conferir(casos, {});
    EXPECT_EQ(campoDaResposta(comTransmissor(QSslCertificate()), QStringLiteral("cStat")), QStringLiteral("107"));
}

TEST_F(SefazJuizo, AMessagePastFiveHundredKilobytesIsAnsweredWith214AsAReply)
{
    const QString assinada = nota(amostra::tx2NFe(amostra::kChaveNFe));
    // A batch of 768 KB and one of 2 MB: the authority reads both and answers in its reply document.
    for (const qsizetype kilobytes : {768, 2048}) {
        const QString lote = kit::mensagemLoteNFe(QStringLiteral("1"), assinada)
                                 .replace(QStringLiteral("</enviNFe>"),
                                          QStringLiteral("<!--%1--></enviNFe>").arg(QString(kilobytes * 1024, QLatin1Char('x'))));
        int status = 0;
        const QString resposta = pedirAutoridade(TipoDocumento::NFe, OperacaoSefaz::Autorizacao, lote, &status);
        EXPECT_EQ(status, 200) << kilobytes;
        EXPECT_EQ(campoDaResposta(resposta, QStringLiteral("cStat")), QStringLiteral("214")) << kilobytes << qPrintable(resposta.left(400));
        EXPECT_TRUE(campoDaResposta(resposta, QStringLiteral("xMotivo")).contains(QStringLiteral("Tamanho da mensagem")));
    }
    EXPECT_FALSE(m_sefaz.inspecao().estado(amostra::kChaveNFe).existe);
    // Just within the limit, the same note goes through.
    EXPECT_EQ(campoDaResposta(enviarNota(assinada), QStringLiteral("cStat")), QStringLiteral("100"));
}

TEST_F(SefazJuizo, ANoteWhoseSumsOrPeopleDoNotHoldIsRefusedWithTheManualsCode)
{
    const QString chave = amostra::kChaveNFe;
    const QString amostraTx2 = amostra::tx2NFe(chave);
    const auto notaTx2 = [&](const QString& de, const QString& para) { return nota(trocar(amostraTx2, de, para)); };
    const QString emitenteInvalido = chaveComEmitente(55, 456, QStringLiteral("12345678000190"));
    const std::vector<Caso> casos = {
        {"total de 99.999,00 sobre itens de 5.150,00",
         [&] {
             return enviarNota(nota(trocar(trocar(notaDe5150(chave), QStringLiteral("vNF_W16=5150.00"), QStringLiteral("vNF_W16=99999.00")),
                                          QStringLiteral("vPag_YA03=5150.00"), QStringLiteral("vPag_YA03=99999.00"))));
         },
         "610", "Total da NF difere"},
        {"item cujo valor não é quantidade vezes preço",
         [&] { return enviarNota(notaTx2(QStringLiteral("vUnCom_I10a=2.5000"), QStringLiteral("vUnCom_I10a=2.6000"))); },
         "629", "Valor Unitario de Comercializacao"},
        {"item cujo valor não é quantidade tributável vezes preço",
         [&] { return enviarNota(notaTx2(QStringLiteral("vUnTrib_I14a=2.5000"), QStringLiteral("vUnTrib_I14a=2.6000"))); },
         "630", "Valor Unitario de Tributacao"},
        {"total do ICMS diferente do dos itens",
         [&] { return enviarNota(notaTx2(QStringLiteral("vICMS_W04=300.00"), QStringLiteral("vICMS_W04=350.00"))); }, "532",
         "Total do ICMS"},
        {"base do ICMS diferente da dos itens",
         [&] { return enviarNota(notaTx2(QStringLiteral("vBC_W03=2500.00"), QStringLiteral("vBC_W03=2600.00"))); }, "531",
         "Total da BC ICMS"},
        {"total dos produtos diferente do dos itens",
         [&] { return enviarNota(notaTx2(QStringLiteral("vProd_W07=2500.00"), QStringLiteral("vProd_W07=2600.00"))); }, "564",
         "Total do Produto"},
        {"pagamentos abaixo do total",
         [&] { return enviarNota(notaTx2(QStringLiteral("vPag_YA03=2500.00"), QStringLiteral("vPag_YA03=2000.00"))); }, "865",
         "pagamentos menor"},
        {"CNPJ do destinatário com dígitos errados",
         [&] { return enviarNota(notaTx2(QStringLiteral("CNPJ_E02=47382915000172"), QStringLiteral("CNPJ_E02=47382915000173"))); },
         "208", "CNPJ do destinatario"},
        {"CPF do destinatário com dígitos errados",
         [&] { return enviarNota(notaTx2(QStringLiteral("CNPJ_E02=47382915000172"), QStringLiteral("CPF_E03=12345678900"))); },
         "237", "CPF do destinatario"},
        {"CNPJ do emitente com dígitos errados",
         [&] {
             return enviarNota(nota(amostra::tx2NFe(emitenteInvalido).replace(QStringLiteral("CNPJ_C02=12345678000195"),
                                                                              QStringLiteral("CNPJ_C02=12345678000190"))));
         },
         "207", "CNPJ do emitente"},
        {"emitente de outro estado que o autorizador",
         [&] { return enviarNota(notaTx2(QStringLiteral("UF_C12=SP"), QStringLiteral("UF_C12=PR"))); }, "247",
         "Sigla da UF do Emitente"},
        {"enviada ao autorizador de outro estado", [&] { return enviarNota(nota(amostraTx2), QStringLiteral("PR")); }, "226",
         "UF autorizadora"},
        {"NF-e referenciada com dígito errado",
         [&] {
             return enviarNota(nota(amostraTx2, [](QString xml) {
                 return trocar(xml, QStringLiteral("</ide>"),
                               QStringLiteral("<NFref><refNFe>%1</refNFe></NFref></ide>").arg(comDigitoErrado(amostra::chave(55, 400))));
             }));
         },
         "547", "Referenciada"},
    };
    conferir(casos, {chave, emitenteInvalido});
    // The note of 5,150.00 that adds up is authorised.
    EXPECT_EQ(campoDaResposta(enviarNota(nota(notaDe5150(chave))), QStringLiteral("cStat")), QStringLiteral("100"));
}

TEST_F(SefazJuizo, AConsumerNotePaidBelowItsTotalIsRefused)
{
    const QString chave = amostra::chave(65, 457);
    const QString tx2 = trocar(amostra::tx2NFe(chave), QStringLiteral("mod_B06=55"), QStringLiteral("mod_B06=65"));
    // A coupon is signed with its QR code, over the code the state issued the emitter.
    m_sefaz.sefaz().configuracao().cscs->registrar(QStringLiteral("12345678000195"), 2, {amostra::kIdCsc, amostra::kCsc});
    const auto cupom = [&](const QString& texto) {
        auto componente = nfe();
        componente->setIdCSC(amostra::kIdCsc);
        componente->setCSC(amostra::kCsc);
        return componente->AssinarNota(
            componente->ConverterLoteParaXml(texto, QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false));
    };
    const std::vector<Caso> casos = {
        {"NFC-e paga abaixo do total",
         [&] { return enviarNota(cupom(trocar(tx2, QStringLiteral("vPag_YA03=2500.00"), QStringLiteral("vPag_YA03=2499.99")))); },
         "865", "pagamentos menor"},
    };
    conferir(casos, {chave});
}

TEST_F(SefazJuizo, AManifestWhoseCountsOrListedKeysDoNotHoldIsRefused)
{
    const QString tx2 = amostra::tx2MDFe(amostra::kChaveMDFe);
    const QString chaveCTe = QStringLiteral("<chCTe>%1</chCTe>").arg(amostra::kChaveCTe);
    const QString chaveNFe = amostra::chave(55, 900);
    const std::vector<Caso> casos = {
        {"quantidade de NF-e diferente das NF-e listadas",
         [&] {
             return enviarManifesto(manifesto(tx2, [&](QString xml) {
                 return trocar(xml, QStringLiteral("<qCTe>1</qCTe>"), QStringLiteral("<qCTe>1</qCTe><qNFe>2</qNFe>"));
             }));
         },
         "663", "Quantidade de NF-e"},
        {"quantidade de CT-e diferente dos CT-e listados",
         [&] { return enviarManifesto(manifesto(trocar(tx2, QStringLiteral("qCTe_69=1"), QStringLiteral("qCTe_69=2")))); }, "662",
         "Quantidade de CT-e"},
        {"CT-e listado com dígito errado",
         [&] {
             return enviarManifesto(manifesto(tx2, [&](QString xml) {
                 return trocar(xml, chaveCTe, QStringLiteral("<chCTe>%1</chCTe>").arg(comDigitoErrado(amostra::kChaveCTe)));
             }));
         },
         "601", "DV invalido"},
        {"NF-e listada com dígito errado",
         [&] {
             return enviarManifesto(manifesto(tx2, [&](QString xml) {
                 xml = trocar(xml, QStringLiteral("<infCTe>%1</infCTe>").arg(chaveCTe),
                              QStringLiteral("<infNFe><chNFe>%1</chNFe></infNFe>").arg(comDigitoErrado(chaveNFe)));
                 return trocar(xml, QStringLiteral("<qCTe>1</qCTe>"), QStringLiteral("<qNFe>1</qNFe>"));
             }));
         },
         "604", "DV invalido"},
        {"CT-e listado de outro modelo",
         [&] {
             return enviarManifesto(manifesto(tx2, [&](QString xml) {
                 return trocar(xml, chaveCTe, QStringLiteral("<chCTe>%1</chCTe>").arg(chaveNFe));
             }));
         },
         "601", "Modelo diferente de 57"},
        {"emitente de outro estado que o autorizador",
         [&] { return enviarManifesto(manifesto(trocar(tx2, QStringLiteral("UF_38=SP"), QStringLiteral("UF_38=PR")))); }, "247",
         "Sigla da UF do Emitente"},
        {"enviado ao autorizador de outro estado", [&] { return enviarManifesto(manifesto(tx2), QStringLiteral("PR")); }, "226",
         "UF autorizadora"},
    };
    conferir(casos, {amostra::kChaveMDFe});
    // A manifest of one listed note that counts it is authorised.
    const QString umaNota = manifesto(tx2, [&](QString xml) {
        xml = trocar(xml, QStringLiteral("<infCTe>%1</infCTe>").arg(chaveCTe),
                     QStringLiteral("<infNFe><chNFe>%1</chNFe></infNFe>").arg(chaveNFe));
        return trocar(xml, QStringLiteral("<qCTe>1</qCTe>"), QStringLiteral("<qNFe>1</qNFe>"));
    });
    EXPECT_EQ(campoDaResposta(enviarManifesto(umaNota), QStringLiteral("cStat")), QStringLiteral("100"));
}

TEST_F(SefazJuizo, ACTeWhoseValuesOrKeysDoNotHoldIsRefused)
{
    const QString tx2 = amostra::tx2CTe(amostra::kChaveCTe);
    const QString transportada = QRegularExpression(QStringLiteral("chave_156=([0-9]{44})")).match(tx2).captured(1);
    const QString notaTransportada = QStringLiteral("chave_156=%1").arg(transportada);
    const auto alterado = [&](const QString& de, const QString& para) { return enviarConhecimento(conhecimento(trocar(tx2, de, para))); };
    const std::vector<Caso> casos = {
        {"valor a receber acima do total da prestação",
         [&] { return alterado(QStringLiteral("vRec_229=1500.00"), QStringLiteral("vRec_229=1600.00")); }, "531",
         "Valor a receber"},
        {"componentes que não somam o total",
         [&] { return alterado(QStringLiteral("vComp_232=1500.00"), QStringLiteral("vComp_232=1400.00")); }, "532",
         "componentes"},
        {"NF-e transportada com dígito errado",
         [&] {
             return alterado(notaTransportada, QStringLiteral("chave_156=%1").arg(comDigitoErrado(transportada)));
         },
         "843", "DV invalido"},
        {"CNPJ do destinatário com dígitos errados",
         [&] { return alterado(QStringLiteral("cnpj_199=47382915000253"), QStringLiteral("cnpj_199=47382915000254")); }, "208",
         "CNPJ do destinatario"},
        {"emitente de outro estado que o autorizador",
         [&] { return alterado(QStringLiteral("uf_107=SP"), QStringLiteral("uf_107=PR")); }, "247", "Sigla da UF do Emitente"},
    };
    conferir(casos, {amostra::kChaveCTe});
    EXPECT_EQ(campoDaResposta(enviarConhecimento(conhecimento(tx2)), QStringLiteral("cStat")), QStringLiteral("100"));
}
