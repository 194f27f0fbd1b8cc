#include "kit_fixture.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/kit.h"
#include "platform/kit/servicos_sefaz.h"
#include "platform/kit/validacao_esquema.h"
#include "standin/services/sefaz/configuracao_kit.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <functional>

using standin::sefaz::Componente;
using standin::sefaz::Resultado;

namespace {

// The first element of that name in a reply.
QString tag(const QString& xml, const QString& nome)
{
    const QRegularExpression expressao(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    const QRegularExpressionMatch m = expressao.match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

const QString kJustificativa = QStringLiteral("Viagem cancelada pelo cliente");
// A minute after the authorisation, by the authority's clock (2024-03-05T14:07:09-03:00).
const QString kDhEvento = QStringLiteral("2024-03-05T14:08:00-03:00");

// The sample manifest with one text of its TX2 replaced, converted, signed and sent.
QString enviarAlterado(kit::IKitMDFe& c, const QString& de, const QString& para)
{
    const QString tx2 = amostra::tx2MDFe(amostra::kChaveMDFe);
    EXPECT_TRUE(tx2.contains(de)) << qPrintable(de);
    return c.EnviarMDFeSincrono(c.AssinarMDFe(c.ConverterTx2ParaXml(QString(tx2).replace(de, para))));
}

Resultado resultado(Resultado::Tipo tipo, const QString& cStat = {}, const QString& xMotivo = {})
{
    Resultado r;
    r.tipo = tipo;
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    return r;
}

} // namespace

using Sefaz = KitFixture;

TEST_F(Sefaz, ManifestStateFollowsSendQueryCloseAndRefusesWhatNoLongerFits)
{
    auto componente = mdfe();
    const QString envio = enviarMDFe(*componente, amostra::kChaveMDFe);
    EXPECT_EQ(tag(envio, QStringLiteral("cStat")), QStringLiteral("100")) << qPrintable(envio);
    EXPECT_EQ(tag(envio, QStringLiteral("nProt")), QStringLiteral("135240000000001"));
    EXPECT_EQ(tag(envio, QStringLiteral("dhRecbto")), QStringLiteral("2024-03-05T14:07:09-03:00"));
    EXPECT_FALSE(envio.contains(QStringLiteral("EXCEPTION"), Qt::CaseInsensitive));

    // The authorised manifest is left, with its protocol and its valid signature, before the reply.
    ASSERT_TRUE(componente->DiretorioXmlDestinatario().endsWith(QLatin1Char('/')));
    const QString arquivo = lerArquivo(componente->DiretorioXmlDestinatario() + amostra::kChaveMDFe + QStringLiteral("-mdfe.xml"));
    EXPECT_TRUE(arquivo.contains(QStringLiteral("<mdfeProc")));
    EXPECT_TRUE(arquivo.contains(QStringLiteral("<nProt>135240000000001</nProt>")));
    EXPECT_TRUE(kit::verificarAssinaturas(kit::semDeclaracao(arquivo), QStringLiteral("infMDFe")).isEmpty());

    const QString consulta = componente->ConsultarMDFe(amostra::kChaveMDFe);
    EXPECT_EQ(tag(consulta, QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(tag(consulta, QStringLiteral("nProt")), QStringLiteral("135240000000001"));
    EXPECT_EQ(tag(consulta, QStringLiteral("dhRecbto")), QStringLiteral("2024-03-05T14:07:09-03:00"));
    // The emitter's manifests not yet closed name it until it is closed.
    const QString abertos = componente->ConsultarMDFeNaoEncerrados();
    EXPECT_EQ(tag(abertos, QStringLiteral("cStat")), QStringLiteral("111"));
    EXPECT_EQ(tag(abertos, QStringLiteral("chMDFe")), amostra::kChaveMDFe);
    // A second send of the key is a duplicate that names the first authorisation.
    const QString duplicado = enviarMDFe(*componente, amostra::kChaveMDFe);
    EXPECT_EQ(tag(duplicado, QStringLiteral("cStat")), QStringLiteral("204"));
    EXPECT_TRUE(tag(duplicado, QStringLiteral("xMotivo")).contains(QStringLiteral("[nProt:135240000000001]")))
        << qPrintable(duplicado);

    const auto encerrar = [&](const QString& protocolo) {
        return componente->EncerrarMDFe(amostra::kChaveMDFe, protocolo, kDhEvento, QStringLiteral("1"),
                                        QStringLiteral("2024-03-05"), QStringLiteral("41"), QStringLiteral("4118204"),
                                        QStringLiteral("-03:00"), QString());
    };
    EXPECT_EQ(tag(encerrar(QStringLiteral("135249999999999")), QStringLiteral("cStat")), QStringLiteral("222"));
    const QString encerramento = encerrar(QStringLiteral("135240000000001"));
    EXPECT_EQ(tag(encerramento, QStringLiteral("cStat")), QStringLiteral("135"));
    const QString protocoloEncerramento = tag(encerramento, QStringLiteral("nProt"));
    EXPECT_EQ(protocoloEncerramento, QStringLiteral("235240000000002"));

    const QString encerrado = componente->ConsultarMDFe(amostra::kChaveMDFe);
    EXPECT_EQ(tag(encerrado, QStringLiteral("cStat")), QStringLiteral("132"));
    EXPECT_TRUE(encerrado.contains(QStringLiteral("<tpEvento>110112</tpEvento>")));
    EXPECT_TRUE(encerrado.contains(QStringLiteral("<nProt>") + protocoloEncerramento));
    EXPECT_EQ(tag(encerrar(QStringLiteral("135240000000001")), QStringLiteral("cStat")), QStringLiteral("573"));
    const QString cancelamento = componente->CancelarMDFe(amostra::kChaveMDFe, QStringLiteral("135240000000001"),
                                                          kJustificativa, kDhEvento, QStringLiteral("1"),
                                                          QStringLiteral("-03:00"));
    EXPECT_EQ(tag(cancelamento, QStringLiteral("xMotivo")), QStringLiteral("Rejeicao: MDF-e encerrado"));
    EXPECT_EQ(m_sefaz.inspecao().estado(amostra::kChaveMDFe).situacao, QStringLiteral("ENCERRADO"));
    const QString fechados = componente->ConsultarMDFeNaoEncerrados();
    EXPECT_EQ(tag(fechados, QStringLiteral("cStat")), QStringLiteral("112"));

    // Every answer is in the authority's namespace and valid by its reply schema.
    for (const auto& [resposta, esquema] :
         {std::pair{envio, kit::esquema::kRetMDFe}, std::pair{duplicado, kit::esquema::kRetMDFe},
          std::pair{consulta, kit::esquema::kRetConsSitMDFe}, std::pair{encerrado, kit::esquema::kRetConsSitMDFe},
          std::pair{encerramento, kit::esquema::kRetEventoMDFe}, std::pair{cancelamento, kit::esquema::kRetEventoMDFe},
          std::pair{abertos, kit::esquema::kRetConsMDFeNaoEnc}, std::pair{fechados, kit::esquema::kRetConsMDFeNaoEnc},
          std::pair{componente->StatusServico(), kit::esquema::kRetConsStatServMDFe}})
        EXPECT_TRUE(kit::validarEsquema(resposta, esquema).isEmpty())
            << qPrintable(esquema) << " " << qPrintable(kit::descreverFalhas(kit::validarEsquema(resposta, esquema)))
            << "\n" << qPrintable(resposta);
}

TEST_F(Sefaz, CancellationIsASignedEventTheKitChecksBeforeSending)
{
    auto componente = mdfe();
    enviarMDFe(*componente, amostra::kChaveMDFe);
    const auto cancelar = [&](const QString& protocolo, const QString& justificativa, const QString& dh,
                              const QString& fuso) {
        return tag(componente->CancelarMDFe(amostra::kChaveMDFe, protocolo, justificativa, dh, QStringLiteral("1"), fuso),
                   QStringLiteral("cStat"));
    };
    const QString protocolo = QStringLiteral("135240000000001");
    EXPECT_EQ(cancelar(QStringLiteral("135240000000009"), kJustificativa, kDhEvento, QStringLiteral("-03:00")),
              QStringLiteral("222"));
    // What the event schema refuses never leaves the kit: the failure names the element.
    const auto recusadoPeloKit = [&](const QString& justificativa, const QString& dh, const QString& fuso,
                                     const QString& elemento) {
        const int enviados = m_sefaz.inspecao().atendimentos().size();
        try {
            cancelar(protocolo, justificativa, dh, fuso);
            ADD_FAILURE() << "aceito: " << qPrintable(justificativa + dh);
        } catch (const kit::ErroKit& erro) {
            EXPECT_TRUE(erro.message().startsWith(QStringLiteral("Falha no schema XML: elemento eventoMDFe/infEvento/")))
                << qPrintable(erro.message());
            EXPECT_TRUE(erro.message().contains(elemento)) << qPrintable(erro.message());
        }
        EXPECT_EQ(m_sefaz.inspecao().estado(amostra::kChaveMDFe).eventos.size(), 0);
        EXPECT_EQ(m_sefaz.inspecao().atendimentos().size(), enviados);
    };
    recusadoPeloKit(QStringLiteral("curta"), kDhEvento, QStringLiteral("-03:00"), QStringLiteral("xJust (Justificativa): o texto tem 5 caracteres; o mínimo é 15"));
    recusadoPeloKit(kJustificativa, QStringLiteral("2024-03-05T14:08:00"), QString(), QStringLiteral("dhEvento"));
    recusadoPeloKit(kJustificativa, QStringLiteral("05/03/2024"), QStringLiteral("-03:00"), QStringLiteral("dhEvento"));
    // A date-time without its offset takes the separate time zone; line breaks of the
    // justification become blanks.
    EXPECT_EQ(cancelar(protocolo, QStringLiteral("Viagem cancelada\npelo cliente"), QStringLiteral("2024-03-05T14:08:00"),
                       QStringLiteral("-03:00")),
              QStringLiteral("135"));
    EXPECT_EQ(cancelar(protocolo, kJustificativa, kDhEvento, QStringLiteral("-03:00")), QStringLiteral("573"));

    // The registered event is left as procEventoMDFe in the XML folder, and the query lists it.
    const QString proc = lerArquivo(componente->DiretorioXmlDestinatario() + QStringLiteral("110111") +
                                    amostra::kChaveMDFe + QStringLiteral("01-procEventoMDFe.xml"));
    EXPECT_TRUE(kit::validarEsquema(proc, kit::esquema::kProcEventoMDFe).isEmpty()) << qPrintable(proc);
    EXPECT_TRUE(proc.contains(QStringLiteral("<xJust>Viagem cancelada pelo cliente</xJust>")));
    const QString consulta = componente->ConsultarMDFe(amostra::kChaveMDFe);
    EXPECT_EQ(tag(consulta, QStringLiteral("cStat")), QStringLiteral("101"));
    EXPECT_TRUE(consulta.contains(QStringLiteral("<tpEvento>110111</tpEvento>")));
    EXPECT_EQ(tag(componente->EncerrarMDFe(amostra::kChaveMDFe, protocolo, kDhEvento, QStringLiteral("1"),
                                           QStringLiteral("2024-03-05"), QStringLiteral("41"), QStringLiteral("4118204"),
                                           QStringLiteral("-03:00"), QString()),
                  QStringLiteral("cStat")),
              QStringLiteral("218"));
    EXPECT_EQ(tag(componente->ConsultarMDFe(amostra::chave(58, 999)), QStringLiteral("cStat")), QStringLiteral("217"));
    // A key the query's schema refuses never leaves the kit.
    const int consultas = m_sefaz.inspecao().atendimentos(QStringLiteral("MDFeConsulta")).size();
    EXPECT_THROW(componente->ConsultarMDFe(QStringLiteral("../../etc/passwd")), kit::ErroKit);
    EXPECT_EQ(m_sefaz.inspecao().atendimentos(QStringLiteral("MDFeConsulta")).size(), consultas);
}

TEST_F(Sefaz, AuthorityChecksRefuseFaultyDocumentsAndKeepNothing)
{
    const struct
    {
        const char* caso;
        std::function<QString(kit::IKitMDFe&)> enviar;
        const char* cStat;
        const char* motivo = ""; // what xMotivo names, beyond the code
    } casos[] = {
        {"dígito verificador",
         [](kit::IKitMDFe& c) {
             QString chave = amostra::kChaveMDFe;
             chave[43] = QLatin1Char('9');
             return c.EnviarMDFeSincrono(c.AssinarMDFe(c.ConverterTx2ParaXml(amostra::tx2MDFe(chave))));
         },
         "227"},
        {"ambiente",
         [](kit::IKitMDFe& c) {
             return c.EnviarMDFeSincrono(c.AssinarMDFe(c.ConverterTx2ParaXml(
                 amostra::tx2MDFe(amostra::kChaveMDFe).replace(QStringLiteral("tpAmb_6=2"), QStringLiteral("tpAmb_6=1")))));
         },
         "252"},
        // The connection authenticated by another company's certificate (the manifest signed by the
        // emitter's).
        {"certificado de outro CNPJ",
         [](kit::IKitMDFe& c) {
             const QString assinado = c.AssinarMDFe(c.ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe)));
             c.setCaminhoCertificado(KitFixture::certificadoOutroCnpj());
             return c.EnviarMDFeSincrono(assinado);
         },
         "213", "CNPJ-Base"},
        {"UF",
         [](kit::IKitMDFe& c) {
             c.setUF(QStringLiteral("PR"));
             return c.EnviarMDFeSincrono(c.AssinarMDFe(c.ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe))));
         },
         "226"},
        {"modo de emissão",
         [](kit::IKitMDFe& c) {
             return c.EnviarMDFeSincrono(c.AssinarMDFe(c.ConverterTx2ParaXml(amostra::tx2MDFe(amostra::chave(58, 124, 2)))));
         },
         "570"},
        {"sem assinatura",
         [](kit::IKitMDFe& c) { return c.EnviarMDFeSincrono(c.ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe))); },
         "215"},
        {"assinatura de outro conteúdo",
         [](kit::IKitMDFe& c) {
             return c.EnviarMDFeSincrono(c.AssinarMDFe(c.ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe)))
                                             .replace(QStringLiteral("ABC1D23"), QStringLiteral("XYZ9Z99")));
         },
         "297"},
        // The key against the fields it is made of: the reason names the field that differs.
        {"número fora da chave", [](kit::IKitMDFe& c) { return enviarAlterado(c, QStringLiteral("nMDF_10=123"),
                                                                             QStringLiteral("nMDF_10=125")); },
         "227", "nMDF difere da chave"},
        {"código numérico fora da chave",
         [](kit::IKitMDFe& c) { return enviarAlterado(c, QStringLiteral("cMDF_11=40000123"), QStringLiteral("cMDF_11=40000124")); },
         "227", "cMDF difere da chave"},
        {"mês fora da chave",
         [](kit::IKitMDFe& c) { return enviarAlterado(c, QStringLiteral("dhEmi_14=2024-03-05"), QStringLiteral("dhEmi_14=2024-04-05")); },
         "227", "ano e mês de dhEmi diferem da chave"},
        // The issue's date against the authority's clock (14:07:09): five minutes ahead at most, a day behind.
        {"emissão no futuro",
         [](kit::IKitMDFe& c) { return enviarAlterado(c, QStringLiteral("T14:00:00"), QStringLiteral("T14:12:10")); },
         "212", "posterior"},
        {"emissão muito atrasada",
         [](kit::IKitMDFe& c) { return enviarAlterado(c, QStringLiteral("2024-03-05T14:00"), QStringLiteral("2024-03-04T14:00")); },
         "228", "atrasada"},
    };
    for (const auto& caso : casos) {
        auto componente = mdfe();
        const QString resposta = caso.enviar(*componente);
        EXPECT_EQ(tag(resposta, QStringLiteral("cStat")), QString::fromLatin1(caso.cStat)) << caso.caso << qPrintable(resposta);
        EXPECT_EQ(tag(resposta, QStringLiteral("nProt")), QString()) << caso.caso;
        EXPECT_TRUE(tag(resposta, QStringLiteral("xMotivo")).contains(QString::fromUtf8(caso.motivo)))
            << caso.caso << qPrintable(resposta);
        EXPECT_TRUE(kit::validarEsquema(resposta, kit::esquema::kRetMDFe).isEmpty()) << caso.caso << qPrintable(resposta);
    }
    EXPECT_FALSE(m_sefaz.inspecao().estado(amostra::kChaveMDFe).existe);
    // What is not XML is the caller's fault and never goes out.
    const int enviados = m_sefaz.inspecao().atendimentos().size();
    EXPECT_THROW(mdfe()->EnviarMDFeSincrono(QStringLiteral("<MDFe><infMDFe>")), kit::ErroKit);
    EXPECT_EQ(m_sefaz.inspecao().atendimentos().size(), enviados);
    // A corrected send is processed normally.
    auto componente = mdfe();
    EXPECT_EQ(tag(enviarMDFe(*componente, amostra::kChaveMDFe), QStringLiteral("cStat")), QStringLiteral("100"));
}

TEST_F(Sefaz, ScriptedOutcomesOfTheManifestSend)
{
    const auto falha = [](Resultado::Tipo tipo, const QString& mensagem = {}) {
        Resultado r = resultado(tipo);
        r.mensagem = mensagem;
        return r;
    };
    const struct
    {
        const char* caso;
        Resultado resultado;
        const char* envio;          // top-level cStat, or the reply's beginning and a text it holds
        const char* texto = "";
        QStringList consultas = {}; // cStat of each later query
        const char* estado = "";
    } casos[] = {
        {"rejeitado", resultado(Resultado::Rejeitar, QStringLiteral("539"), QStringLiteral("Rejeicao: X")), "539", "",
         {QStringLiteral("217")}},
        {"denegado", resultado(Resultado::Denegar), "110", "", {QStringLiteral("110")}, "DENEGADO"},
        {"em processamento", [] {
             Resultado r = resultado(Resultado::EmProcessamento);
             r.consultas = 2;
             return r;
         }(), "105", "", {QStringLiteral("105"), QStringLiteral("105"), QStringLiteral("100")}, "AUTORIZADO"},
        {"processamento denegado", [] {
             Resultado r = resultado(Resultado::EmProcessamento);
             r.depois = std::make_shared<Resultado>(resultado(Resultado::Denegar));
             return r;
         }(), "105", "", {QStringLiteral("110")}, "DENEGADO"},
        {"duplicidade", resultado(Resultado::Duplicidade), "204", "", {QStringLiteral("217")}},
        // Processed, and the answer never comes: the query finds it authorised.
        {"resposta perdida", resultado(Resultado::RespostaPerdida), "EXCEPTION|ErroComunicacao|", "Tempo esgotado",
         {QStringLiteral("100")}, "AUTORIZADO"},
        {"tempo esgotado", resultado(Resultado::TempoEsgotado), "EXCEPTION|ErroComunicacao|", "Tempo esgotado",
         {QStringLiteral("217")}},
        {"HTTP 500", falha(Resultado::Http500), "EXCEPTION|ErroComunicacao|", "HTTP 500", {QStringLiteral("217")}},
        {"falha SOAP", falha(Resultado::FalhaSoap, QStringLiteral("Servico em manutencao")), "EXCEPTION|ErroComunicacao|",
         "falha SOAP: Servico em manutencao", {QStringLiteral("217")}},
    };
    for (const auto& caso : casos) {
        standin::sefaz::SefazEmProcesso sefaz;
        confiarNaRaiz(sefaz.sefaz());
        sefaz.roteiro().relogio(QDateTime::fromString(QStringLiteral("2024-03-05T14:07:09-03:00"), Qt::ISODate));
        auto componente = mdfe();
        sefaz.roteiro().proxima(Componente::MDFe, QStringLiteral("EnviarMDFeSincrono"), amostra::kChaveMDFe, caso.resultado);
        const QString envio = enviarMDFe(*componente, amostra::kChaveMDFe);
        const QString esperado = QString::fromUtf8(caso.envio);
        if (esperado.startsWith(QLatin1String("EXCEPTION"))) {
            EXPECT_TRUE(envio.startsWith(esperado)) << caso.caso << qPrintable(envio);
            EXPECT_TRUE(envio.contains(QString::fromUtf8(caso.texto))) << caso.caso << qPrintable(envio);
        } else {
            EXPECT_EQ(tag(envio, QStringLiteral("cStat")), esperado) << caso.caso << qPrintable(envio);
        }
        for (const QString& cStat : caso.consultas)
            EXPECT_EQ(tag(componente->ConsultarMDFe(amostra::kChaveMDFe), QStringLiteral("cStat")), cStat) << caso.caso;
        EXPECT_EQ(sefaz.inspecao().estado(amostra::kChaveMDFe).situacao, QString::fromLatin1(caso.estado)) << caso.caso;
        // Authorised through the queries: the file is there as after a direct authorisation.
        const QString arquivo = componente->DiretorioXmlDestinatario() + amostra::kChaveMDFe + QStringLiteral("-mdfe.xml");
        EXPECT_EQ(QFile::exists(arquivo), QLatin1String(caso.estado) == QLatin1String("AUTORIZADO")) << caso.caso;
        if (QFile::exists(arquivo)) {
            EXPECT_TRUE(kit::validarEsquema(lerArquivo(arquivo), kit::esquema::kProcMDFe).isEmpty()) << caso.caso;
        }
        QFile::remove(arquivo);
    }
}

TEST_F(Sefaz, ServiceAddressesComeFromTheIniWithTheAuthoritiesOwnAsDefaults)
{
    kit::EnderecosSefaz enderecos(kit::TipoDocumento::MDFe);
    enderecos.ler(QSettings(caminho(QStringLiteral("vazio.ini")), QSettings::IniFormat));
    EXPECT_EQ(enderecos.autorizador(QStringLiteral("PR")), QStringLiteral("SVRS"));
    EXPECT_EQ(enderecos.url(QStringLiteral("SVRS"), kit::Ambiente::Homologacao, QStringLiteral("MDFeRecepcaoSinc")).toString(),
              QStringLiteral("https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx"));
    EXPECT_EQ(enderecos.url(QStringLiteral("SVRS"), kit::Ambiente::Producao, QStringLiteral("MDFeConsulta")).toString(),
              QStringLiteral("https://mdfe.svrs.rs.gov.br/ws/MDFeConsulta/MDFeConsulta.asmx"));

    // A state with its own NF-e authority has no address the kit knows: the operation names the
    // section to fill and nothing is sent.
    QSettings ini(m_ini, QSettings::IniFormat);
    ini.remove(QStringLiteral("Autorizadores"));
    ini.sync();
    auto componente = nfe();
    try {
        componente->StatusServico();
        ADD_FAILURE() << "sem endereço e sem erro";
    } catch (const kit::ErroKit& erro) {
        EXPECT_TRUE(erro.message().contains(QStringLiteral("[SP-Homologacao]"))) << qPrintable(erro.message());
    }
    // A configured address must be https.
    ini.setValue(QStringLiteral("SP-Homologacao/NFeStatusServico4"), QStringLiteral("http://sefaz.sp/ws"));
    ini.sync();
    EXPECT_THROW(nfe()->StatusServico(), kit::ErroKit);
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos().isEmpty());
}

TEST_F(Sefaz, ContingencyRegistersLocallyAndTheModeMustFitTheDocument)
{
    auto componente = mdfe();
    const QString chave = amostra::chave(58, 124, 2);
    componente->setModoOperacao(kit::ModoMDFe::moContingencia);
    const QString registro = enviarMDFe(*componente, chave);
    EXPECT_EQ(tag(registro, QStringLiteral("cStat")), QStringLiteral("999"));
    EXPECT_TRUE(tag(registro, QStringLiteral("xMotivo")).toUpper().contains(QStringLiteral("REGISTRADA")));
    EXPECT_EQ(tag(registro, QStringLiteral("chMDFe")), chave);
    EXPECT_TRUE(kit::validarEsquema(registro, kit::esquema::kRetMDFe).isEmpty()) << qPrintable(registro);
    EXPECT_TRUE(QFile::exists(componente->DiretorioXmlDestinatario() + chave + QStringLiteral("-mdfe.xml")));
    // An offline contingency issue never goes to the authority.
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos(QStringLiteral("MDFeRecepcaoSinc")).isEmpty());
    EXPECT_EQ(tag(componente->ConsultarMDFe(chave), QStringLiteral("cStat")), QStringLiteral("217"));
    // A normal document sent while the component is still in contingency.
    EXPECT_EQ(tag(enviarMDFe(*componente, amostra::kChaveMDFe), QStringLiteral("cStat")), QStringLiteral("570"));

    m_diario.falharTrocaModo(kit::TipoDocumento::MDFe, QStringLiteral("Problemas ao alterar Modo!"));
    EXPECT_THROW(componente->setModoOperacao(kit::ModoMDFe::moNormal), kit::ErroKit);
    EXPECT_EQ(componente->ModoOperacao(), kit::ModoMDFe::moContingencia);
}

TEST_F(Sefaz, NoteBatchIsAnsweredByItsReceipt)
{
    auto componente = nfe();
    const QString rejeitada = amostra::chave(55, 457);
    const QString omitida = amostra::chave(55, 458);
    m_sefaz.roteiro().proxima(Componente::NFe, QStringLiteral("EnviarNF"), rejeitada, resultado(Resultado::Rejeitar));
    m_sefaz.roteiro().proxima(Componente::NFe, QStringLiteral("EnviarNF"), omitida, resultado(Resultado::OmitirDoRecibo));
    Resultado processando = resultado(Resultado::EmProcessamento);
    processando.consultas = 1;
    m_sefaz.roteiro().proxima(Componente::NFe, QStringLiteral("ConsultarRecibo"), QStringLiteral("*"), processando);

    const QString lote = componente->AssinarNota(componente->ConverterLoteParaXml(
        amostra::tx2NFe(amostra::kChaveNFe) + amostra::tx2NFe(rejeitada) + amostra::tx2NFe(omitida),
        QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false));
    const QString envio = componente->EnviarNF(QStringLiteral("1"), lote, false);
    EXPECT_EQ(tag(envio, QStringLiteral("cStat")), QStringLiteral("103")) << qPrintable(envio);
    const QString recibo = tag(envio, QStringLiteral("nRec"));
    EXPECT_EQ(recibo, QStringLiteral("358240000000001"));
    // The batch went as the NF-e 4.00 service takes it: enviNFe with its three signed notes.
    const QString mensagem = m_sefaz.inspecao().atendimentos(QStringLiteral("NFeAutorizacao4")).value(0).mensagem;
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("<enviNFe versao=\"4.00\""))) << qPrintable(mensagem.left(200));
    EXPECT_EQ(mensagem.count(QStringLiteral("</Signature>")), 3);

    EXPECT_EQ(tag(componente->ConsultarRecibo(recibo), QStringLiteral("cStat")), QStringLiteral("105"));
    const QString processado = componente->ConsultarRecibo(recibo);
    EXPECT_EQ(tag(processado, QStringLiteral("cStat")), QStringLiteral("104"));
    EXPECT_EQ(processado.count(QStringLiteral("<protNFe")), 2);
    const qsizetype primeira = processado.indexOf(amostra::kChaveNFe);
    const qsizetype segunda = processado.indexOf(rejeitada);
    ASSERT_GE(primeira, 0);
    ASSERT_GT(segunda, primeira);
    EXPECT_TRUE(processado.mid(primeira, segunda - primeira).contains(QStringLiteral("<cStat>100</cStat>")));
    EXPECT_TRUE(processado.mid(segunda).contains(QStringLiteral("<cStat>233</cStat>")));
    EXPECT_FALSE(processado.contains(omitida));
    const QString arquivo = lerArquivo(componente->DiretorioXmlDestinatario() + amostra::kChaveNFe + QStringLiteral("-nfe.xml"));
    EXPECT_TRUE(arquivo.contains(QStringLiteral("<nfeProc")));
    EXPECT_TRUE(kit::verificarAssinaturas(kit::semDeclaracao(arquivo), QStringLiteral("infNFe")).isEmpty());
    EXPECT_FALSE(QFile::exists(componente->DiretorioXmlDestinatario() + rejeitada + QStringLiteral("-nfe.xml")));
    EXPECT_EQ(tag(componente->ConsultarRecibo(QStringLiteral("358249999999999")), QStringLiteral("cStat")),
              QStringLiteral("106"));

    // Cancellation: a signed event, the file of the registered event, and the query that decides.
    const QString protocolo = m_sefaz.inspecao().estado(amostra::kChaveNFe).nProt;
    const QString evento = componente->CancelarNFeEvento(amostra::kChaveNFe, protocolo, kJustificativa,
                                                        QStringLiteral("2024-03-05T14:08:00"), 1, QStringLiteral("-03:00"),
                                                        QStringLiteral("1"));
    EXPECT_TRUE(evento.contains(QStringLiteral("<cStat>135</cStat>"))) << qPrintable(evento);
    const QString pedido = m_sefaz.inspecao().atendimentos(QStringLiteral("NFeRecepcaoEvento4")).value(0).mensagem;
    EXPECT_TRUE(kit::verificarAssinaturas(pedido, QStringLiteral("infEvento")).isEmpty()) << qPrintable(pedido);
    EXPECT_TRUE(pedido.contains(QStringLiteral("<dhEvento>2024-03-05T14:08:00-03:00</dhEvento>")));
    EXPECT_TRUE(lerArquivo(componente->DiretorioXmlDestinatario() + amostra::kChaveNFe + QStringLiteral("-caneve.xml"))
                    .contains(QStringLiteral("<procEventoNFe")));
    const QString consulta = componente->ConsultarNF(amostra::kChaveNFe);
    EXPECT_EQ(tag(consulta, QStringLiteral("cStat")), QStringLiteral("101"));
    EXPECT_TRUE(consulta.contains(QStringLiteral("<procEventoNFe")));
}

TEST_F(Sefaz, EpecRegistrationThenTheResendIgnoringTheMode)
{
    auto componente = nfe();
    const QString chave = amostra::chave(55, 574, 4);
    componente->setModoOperacao(kit::ModoNFe::moEPEC);
    const auto enviar = [&](const QString& fim) {
        const QString lote = componente->AssinarNota(componente->ConverterLoteParaXml(
            amostra::tx2NFe(chave) + fim, QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false));
        return componente->ConsultarRecibo(tag(componente->EnviarNF(QStringLiteral("1"), lote, false), QStringLiteral("nRec")));
    };
    const QString registro = enviar(QString());
    EXPECT_TRUE(registro.contains(QStringLiteral("<cStat>124</cStat>"))) << qPrintable(registro);
    EXPECT_TRUE(registro.contains(QStringLiteral("EPEC 124 RECEBIDO")));
    // The event goes to the national environment's EPEC service; the note itself goes nowhere yet.
    const standin::sefaz::Atendimento epec = m_sefaz.inspecao().atendimentos(QStringLiteral("NFeRecepcaoEvento4")).value(0);
    EXPECT_EQ(epec.autorizador, QStringLiteral("EPEC"));
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos(QStringLiteral("NFeAutorizacao4")).isEmpty());
    // The event and the answer are the EPEC's own documents: the note's essentials, to the national
    // environment (91), registered with its protocol.
    EXPECT_TRUE(kit::validarEsquema(epec.mensagem, kit::esquema::kEnvEpecNFe).isEmpty()) << qPrintable(epec.mensagem);
    EXPECT_TRUE(epec.mensagem.contains(QStringLiteral("<cOrgao>91</cOrgao>")));
    EXPECT_TRUE(epec.mensagem.contains(QStringLiteral("<tpEvento>110140</tpEvento>")));
    EXPECT_TRUE(kit::validarEsquema(epec.resposta, kit::esquema::kRetEnvEpecNFe).isEmpty()) << qPrintable(epec.resposta);
    EXPECT_EQ(tag(epec.resposta, QStringLiteral("nProt")), tag(registro, QStringLiteral("nProt")));
    EXPECT_TRUE(QFile::exists(componente->DiretorioXmlDestinatario() + chave + QStringLiteral("-nfe.xml")));
    EXPECT_EQ(tag(componente->ConsultarNF(chave), QStringLiteral("cStat")), QStringLiteral("217"));
    // "ignorarmodo" sends the note to the state's normal service, which authorises it.
    const QString autorizada = enviar(QStringLiteral("ignorarmodo=true\r\n"));
    EXPECT_TRUE(autorizada.contains(QStringLiteral("<cStat>100</cStat>"))) << qPrintable(autorizada);
    EXPECT_EQ(m_sefaz.inspecao().atendimentos(QStringLiteral("NFeAutorizacao4")).value(0).autorizador, QStringLiteral("SVRS"));
    EXPECT_EQ(tag(componente->ConsultarNF(chave), QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_TRUE(lerArquivo(componente->DiretorioXmlDestinatario() + chave + QStringLiteral("-nfe.xml"))
                    .contains(QStringLiteral("<nfeProc")));
}

TEST_F(Sefaz, DisabledRangesAreCheckedBothWays)
{
    auto componente = nfe();
    const auto inutilizar = [&](const QString& inicio, const QString& fim) {
        return componente->InutilizarNF(QString(), QStringLiteral("24"), QStringLiteral("12345678000195"),
                                        QStringLiteral("55"), QStringLiteral("1"), inicio, fim,
                                        QStringLiteral("Numeracao pulada por falha do sistema"));
    };
    const QString aceita = inutilizar(QStringLiteral("10"), QStringLiteral("12"));
    EXPECT_EQ(tag(aceita, QStringLiteral("cStat")), QStringLiteral("102")) << qPrintable(aceita);
    EXPECT_EQ(tag(aceita, QStringLiteral("nProt")), QStringLiteral("335240000000001"));
    EXPECT_EQ(tag(inutilizar(QStringLiteral("12"), QStringLiteral("14")), QStringLiteral("cStat")), QStringLiteral("256"));

    const auto enviar = [&](int numero) {
        const QString lote = componente->AssinarNota(componente->ConverterLoteParaXml(
            amostra::tx2NFe(amostra::chave(55, numero)), QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false));
        return componente->ConsultarRecibo(tag(componente->EnviarNF(QStringLiteral("1"), lote, false), QStringLiteral("nRec")));
    };
    EXPECT_TRUE(enviar(11).contains(QStringLiteral("<cStat>206</cStat>")));
    EXPECT_TRUE(enviar(20).contains(QStringLiteral("<cStat>100</cStat>")));
    EXPECT_EQ(tag(inutilizar(QStringLiteral("19"), QStringLiteral("21")), QStringLiteral("cStat")), QStringLiteral("241"));
}

TEST_F(Sefaz, AParalysedServiceAnswersItsStatusAndProcessesNothing)
{
    auto componente = mdfe();
    const QString status = componente->StatusServico();
    EXPECT_TRUE(status.startsWith(QStringLiteral("<retConsStatServMDFe")));
    EXPECT_EQ(tag(status, QStringLiteral("cStat")), QStringLiteral("107"));
    m_sefaz.roteiro().status(Componente::MDFe, QStringLiteral("SP"), QStringLiteral("normal"), QStringLiteral("108"),
                             QStringLiteral("Servico Paralisado Momentaneamente"), true);
    EXPECT_EQ(tag(componente->StatusServico(), QStringLiteral("cStat")), QStringLiteral("108"));
    const QString envio = enviarMDFe(*componente, amostra::kChaveMDFe);
    EXPECT_EQ(tag(envio, QStringLiteral("cStat")), QStringLiteral("108"));
    EXPECT_TRUE(kit::validarEsquema(envio, kit::esquema::kRetMDFe).isEmpty()) << qPrintable(envio);
    EXPECT_FALSE(m_sefaz.inspecao().estado(amostra::kChaveMDFe).existe);
    // Contingency needs no service.
    componente->setModoOperacao(kit::ModoMDFe::moContingencia);
    EXPECT_EQ(tag(enviarMDFe(*componente, amostra::chave(58, 124, 2)), QStringLiteral("cStat")), QStringLiteral("999"));
}

TEST_F(Sefaz, ConsignmentNoteCycleAndFsdaRegistration)
{
    auto componente = cte();
    const QString envio = componente->EnviarCTSincrono(
        componente->AssinarCT(componente->GerarXMLporTX2(amostra::tx2CTe(amostra::kChaveCTe))));
    EXPECT_EQ(tag(envio, QStringLiteral("cStat")), QStringLiteral("100")) << qPrintable(envio);
    EXPECT_EQ(tag(envio, QStringLiteral("chCTe")), amostra::kChaveCTe);
    EXPECT_TRUE(lerArquivo(componente->DiretorioXmlTomadorServico() + amostra::kChaveCTe + QStringLiteral("-cte.xml"))
                    .contains(QStringLiteral("<cteProc")));
    const QString evento = componente->CancelarCTEvento(amostra::kChaveCTe, tag(envio, QStringLiteral("nProt")),
                                                        kJustificativa, kDhEvento, QStringLiteral("1"));
    EXPECT_TRUE(evento.startsWith(QStringLiteral("<retEventoCTe"))) << qPrintable(evento);
    EXPECT_EQ(tag(evento, QStringLiteral("cStat")), QStringLiteral("135"));
    EXPECT_EQ(tag(componente->ConsultarCT(amostra::kChaveCTe), QStringLiteral("cStat")), QStringLiteral("101"));

    componente->setModoOperacao(kit::ModoCTe::moFSDA);
    const QString chave = amostra::chave(57, 790, 5);
    const QString registro =
        componente->EnviarCTSincrono(componente->AssinarCT(componente->GerarXMLporTX2(amostra::tx2CTe(chave))));
    EXPECT_EQ(tag(registro, QStringLiteral("cStat")), QStringLiteral("999"));
    EXPECT_EQ(tag(registro, QStringLiteral("chCTe")), chave);
    EXPECT_THROW(componente->InutilizarCT(QStringLiteral("24"), QStringLiteral("12345678000195"), QStringLiteral("57"),
                                          QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"), kJustificativa),
                 kit::ErroKit);
}

TEST_F(Sefaz, StateFileIsSharedBetweenAuthoritiesAndNeverForgottenSilently)
{
    const QString arquivo = caminho(QStringLiteral("sefaz/estado.json"));
    {
        standin::sefaz::SefazEmProcesso primeira;
        confiarNaRaiz(primeira.sefaz());
        // Only a first run makes the file.
        EXPECT_THROW(primeira.sefaz().abrirEstado(arquivo), platform::Error);
        EXPECT_FALSE(QFile::exists(arquivo));
        primeira.sefaz().abrirEstado(arquivo, true);
        primeira.roteiro().relogio(QDateTime::fromString(QStringLiteral("2024-03-05T14:07:09-03:00"), Qt::ISODate));
        auto componente = mdfe();
        EXPECT_EQ(tag(enviarMDFe(*componente, amostra::kChaveMDFe), QStringLiteral("cStat")), QStringLiteral("100"));
    }
    // Another process (another authority on the same file) sees the manifest and adds to it.
    standin::sefaz::SefazSimulada segunda(arquivo);
    confiarNaRaiz(segunda);
    segunda.roteiro().relogio(QDateTime::fromString(QStringLiteral("2024-03-05T14:07:09-03:00"), Qt::ISODate));
    EXPECT_EQ(segunda.inspecao().estado(amostra::kChaveMDFe).situacao, QStringLiteral("AUTORIZADO"));
    EXPECT_TRUE(segunda.ReceberEventoMDFe(eventoCondutor(QStringLiteral("Maria Souza"), QStringLiteral("98765432100")))
                    .contains(QStringLiteral("<cStat>135</cStat>")));
    EXPECT_THROW(segunda.abrirEstado(caminho(QStringLiteral("outro.json"))), platform::Error);

    // The file emptied or deleted while the authority runs: every request is answered with the
    // fault of the service, nothing is authorised again and the file is not rewritten.
    standin::sefaz::TransporteLocal transporte(segunda);
    kit::TransporteEmUso uso(transporte);
    auto componente = mdfe();
    for (const bool apagar : {false, true}) {
        if (apagar)
            QFile::remove(arquivo);
        else
            QFile(arquivo).open(QIODevice::WriteOnly | QIODevice::Truncate);
        const QString resposta = enviarMDFe(*componente, amostra::chave(58, 125));
        EXPECT_TRUE(resposta.startsWith(QStringLiteral("EXCEPTION|ErroComunicacao|"))) << qPrintable(resposta);
        EXPECT_TRUE(resposta.contains(apagar ? QStringLiteral("ausente") : QStringLiteral("vazio"))) << qPrintable(resposta);
        EXPECT_EQ(QFile::exists(arquivo), !apagar);
        EXPECT_EQ(QFileInfo(arquivo).size(), 0);
    }
    // Started again without its file, it refuses to start rather than give the same protocols again.
    EXPECT_THROW(standin::sefaz::SefazSimulada semEstado(arquivo), platform::Error);
    // A file that is there and cannot be read is refused at start.
    QFile corrompido(arquivo);
    ASSERT_TRUE(corrompido.open(QIODevice::WriteOnly));
    corrompido.write("{\"documentos\": [");
    corrompido.close();
    EXPECT_THROW(standin::sefaz::SefazSimulada terceira(arquivo), platform::Error);

    // The state's folder gone: said so, never taken for another process's lock.
    ASSERT_TRUE(QDir(caminho(QStringLiteral("sefaz"))).removeRecursively());
    const QString semPasta = enviarMDFe(*componente, amostra::chave(58, 126));
    EXPECT_TRUE(semPasta.startsWith(QStringLiteral("EXCEPTION|ErroComunicacao|"))) << qPrintable(semPasta);
    EXPECT_TRUE(semPasta.contains(QStringLiteral("não existe mais"))) << qPrintable(semPasta);
    EXPECT_FALSE(semPasta.contains(QStringLiteral("bloqueado"))) << qPrintable(semPasta);
    // A folder that takes no writes (an administrator writes anywhere: nothing to see then).
    ASSERT_TRUE(QDir().mkpath(caminho(QStringLiteral("sefaz"))));
    QFile::setPermissions(caminho(QStringLiteral("sefaz")), QFile::ReadOwner | QFile::ExeOwner);
    if (!QFileInfo(caminho(QStringLiteral("sefaz"))).isWritable()) {
        const QString semEscrita = enviarMDFe(*componente, amostra::chave(58, 127));
        EXPECT_TRUE(semEscrita.contains(QStringLiteral("não aceita gravação"))) << qPrintable(semEscrita);
        // Nor can a start make its file there: said so, not taken for another process's lock.
        try {
            standin::sefaz::SefazSimulada nova(caminho(QStringLiteral("sefaz/nova.sqlite")), true);
            ADD_FAILURE() << "um estado foi criado numa pasta sem gravação";
        } catch (const platform::Error& erro) {
            EXPECT_TRUE(erro.message().contains(QStringLiteral("não aceita gravação"))) << qPrintable(erro.message());
            EXPECT_FALSE(erro.message().contains(QStringLiteral("bloqueado"))) << qPrintable(erro.message());
        }
    }
    QFile::setPermissions(caminho(QStringLiteral("sefaz")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(Sefaz, AnEarlierJsonStateIsConvertedAndTheStateSurvivesRestarts)
{
    // The file of an earlier version kept the name "sefaz.json" beside where the state now lives.
    const QString arquivo = caminho(QStringLiteral("sefaz/sefaz.sqlite"));
    const QString nomeAnterior = caminho(QStringLiteral("sefaz/sefaz.json"));
    ASSERT_TRUE(QDir().mkpath(caminho(QStringLiteral("sefaz"))));
    // The file of an authority of an earlier version: a cancelled manifest with its event, an NF-e
    // batch receipt, a disabled range and the counters its numbers came from.
    const QString antiga = amostra::chave(58, 120);
    const QByteArray json = QStringLiteral(
        R"({"documentos":[{"componente":2,"chave":"%1","tpAmb":2,"tpEmis":1,"cUF":35,"modelo":58,"serie":1,)"
        R"("numero":120,"cnpj":"12345678000195","dhEmi":"2024-03-05T13:00:00-03:00","xml":"<MDFe/>",)"
        R"("situacao":"CANCELADO","cStat":"101","xMotivo":"Cancelamento de MDF-e homologado",)"
        R"("nProt":"935240000000007","dhRecbto":"2024-03-05T13:00:05-03:00","recibo":"","consultasRestantes":0,)"
        R"("finalTipo":"","finalCStat":"","finalXMotivo":"","eventos":[{"tpEvento":"110111","nSeqEvento":1,)"
        R"("nProt":"935240000000008","dhEvento":"2024-03-05T13:10:00-03:00","dhRegEvento":"2024-03-05T13:10:01-03:00",)"
        R"("justificativa":"Erro de digitacao no manifesto","xml":"<eventoMDFe/>"}]}],)"
        R"("recibos":[{"nRec":"358240000000003","chaves":[],"recusas":{},"omitir":[],"consultasRestantes":0}],)"
        R"("inutilizadas":[{"cnpj":"12345678000195","modelo":55,"serie":1,"ano":24,"inicio":10,"fim":12,)"
        R"("nProt":"335240000000002"}],"contadores":{"protocolo-MDF-e":8,"recibo-NF-e":3}})")
                               .arg(antiga)
                               .toUtf8();
    {
        QFile gravar(nomeAnterior);
        ASSERT_TRUE(gravar.open(QIODevice::WriteOnly));
        gravar.write(json);
    }
    const QDateTime relogio = QDateTime::fromString(QStringLiteral("2024-03-05T14:07:09-03:00"), Qt::ISODate);
    QString protocoloNovo;
    {
        standin::sefaz::SefazEmProcesso autoridade;
        confiarNaRaiz(autoridade.sefaz());
        autoridade.roteiro().relogio(relogio);
        autoridade.sefaz().abrirEstado(arquivo); // not a first run: the file is there, by its old name
        EXPECT_FALSE(QFile::exists(nomeAnterior));
        const standin::sefaz::EstadoDocumento cancelada = autoridade.inspecao().estado(antiga);
        EXPECT_EQ(cancelada.situacao, QStringLiteral("CANCELADO"));
        EXPECT_EQ(cancelada.nProt, QStringLiteral("935240000000007"));
        ASSERT_EQ(cancelada.eventos.size(), 1);
        EXPECT_EQ(cancelada.eventos.first().justificativa, QStringLiteral("Erro de digitacao no manifesto"));
        // The counters go on from where the old file left them: no protocol is given twice.
        auto componente = mdfe();
        const QString envio = enviarMDFe(*componente, amostra::kChaveMDFe);
        EXPECT_EQ(tag(envio, QStringLiteral("cStat")), QStringLiteral("100")) << qPrintable(envio);
        protocoloNovo = tag(envio, QStringLiteral("nProt"));
        EXPECT_TRUE(protocoloNovo.endsWith(QStringLiteral("0000000009"))) << qPrintable(protocoloNovo);
    }
    QFile convertido(arquivo);
    ASSERT_TRUE(convertido.open(QIODevice::ReadOnly));
    EXPECT_TRUE(convertido.read(16).startsWith("SQLite format 3")) << "o estado não foi convertido";
    convertido.close();
    EXPECT_EQ(lerArquivo(arquivo + QStringLiteral(".anterior")).toUtf8(), json);

    // Two authorities started again on the file: what either writes the other reads at its next
    // request, though it keeps what it read in memory.
    standin::sefaz::SefazSimulada primeira(arquivo);
    standin::sefaz::SefazSimulada segunda(arquivo);
    for (auto* autoridade : {&primeira, &segunda}) {
        autoridade->roteiro().relogio(relogio);
        confiarNaRaiz(*autoridade);
        EXPECT_EQ(autoridade->inspecao().estado(antiga).situacao, QStringLiteral("CANCELADO"));
        EXPECT_EQ(autoridade->inspecao().estado(amostra::kChaveMDFe).nProt, protocoloNovo);
        EXPECT_TRUE(autoridade->inspecao().estado(amostra::kChaveMDFe).eventos.isEmpty());
    }
    EXPECT_TRUE(segunda.ReceberEventoMDFe(eventoCondutor(QStringLiteral("Maria Souza"), QStringLiteral("98765432100")))
                    .contains(QStringLiteral("<cStat>135</cStat>")));
    EXPECT_EQ(primeira.inspecao().estado(amostra::kChaveMDFe).eventos.size(), 1);
    EXPECT_TRUE(primeira.ReceberEventoMDFe(eventoCondutor(QStringLiteral("Ana Lima"), QStringLiteral("52998224725"), 2))
                    .contains(QStringLiteral("<cStat>135</cStat>")));
    EXPECT_EQ(segunda.inspecao().estado(amostra::kChaveMDFe).eventos.size(), 2);
    // The converted file is not converted again, and its earlier JSON is left as it was.
    standin::sefaz::SefazSimulada terceira(arquivo);
    EXPECT_EQ(terceira.inspecao().estado(amostra::kChaveMDFe).eventos.size(), 2);
    EXPECT_EQ(lerArquivo(arquivo + QStringLiteral(".anterior")).toUtf8(), json);
}

TEST_F(Sefaz, ScenarioScriptsTheAuthorityForAcceptanceRuns)
{
    m_sefaz.roteiro().cenario(R"({ "status": [ { "componente": "mdfe", "uf": "SP", "servico": "normal", "cStat": "108",
                                               "xMotivo": "Servico Paralisado Momentaneamente" } ],
                                   "regras": [ { "componente": "mdfe", "operacao": "EnviarMDFeSincrono", "chave": "*",
                                                 "vezes": 1, "resultado": { "tipo": "Rejeitar", "cStat": "539",
                                                                            "xMotivo": "Rejeicao: X" } } ] })");
    auto componente = mdfe();
    EXPECT_EQ(tag(componente->StatusServico(), QStringLiteral("cStat")), QStringLiteral("108"));
    EXPECT_EQ(tag(enviarMDFe(*componente, amostra::kChaveMDFe), QStringLiteral("cStat")), QStringLiteral("539"));
    EXPECT_EQ(tag(enviarMDFe(*componente, amostra::kChaveMDFe), QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_THROW(m_sefaz.roteiro().cenario(R"({ "regras": [ { "resultado": { "tipo": "Explodir" } } ] })"), platform::Error);
}
