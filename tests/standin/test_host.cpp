#include "edoc_core/cliente_manager_edoc.h"
#include "platform/db/connection.h"
#include "standin/erp/erp_database.h"
#include "standin/host/chaves_demo.h"
#include "standin/erp/sql_connection.h"
#include "standin/services/checkout/checkout.h"
#include "standin/services/checkout/webhooks.h"
#include "standin/services/manager_edoc/manager_edoc.h"
#include "standin/services/sat/sat_standin.h"
#include "standin/services/servicos_standin.h"
#include "standin/services/sefaz/raiz_teste.h"
#include "standin/services/sefaz/sefaz_simulada.h"
#include "standin/services/sefaz/transporte_local.h"
#include "platform/kit/cliente_sefaz.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/kit.h"
#include "platform/kit/validacao_esquema.h"
#include "test_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <gtest/gtest.h>

namespace {

struct HostRun
{
    int exitCode = -1;
    QString errorOutput;
    QString output;
};

class Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        databasePath = dir.filePath(QStringLiteral("erp.db"));
        reportPath = dir.filePath(QStringLiteral("report.txt"));
    }

    HostRun run(const QStringList& arguments, const QString& module = QStringLiteral(FAKE_MODULE_FILE))
    {
        QFile::remove(reportPath);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("FAKE_MODULE_REPORT"), reportPath);
        environment.insert(QStringLiteral("MDFE_CONFIG_DIR"), dir.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(MDFE_HOST_FILE), QStringList{QStringLiteral("--database"), databasePath,
                                                                  QStringLiteral("--module"), module} +
                                                          arguments);
        HostRun result;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "mdfe_host did not finish:\n"
                          << QString::fromUtf8(process.readAllStandardError()).toStdString()
                          << QString::fromUtf8(process.readAllStandardOutput()).toStdString();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.errorOutput = QString::fromUtf8(process.readAllStandardError());
        result.output = QString::fromUtf8(process.readAllStandardOutput());
        return result;
    }

    QStringList report() const
    {
        QFile file(reportPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    qint64 startupRowsLeft() const
    {
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("host_check")), databasePath);
        db::Connection connection(sql.database());
        return selectValue(
                   connection,
                   QStringLiteral("SELECT COUNT(*) FROM MERVA.MERVA_SESSION WHERE NAME LIKE '*BDE*%'"))
            .toLongLong();
    }

    QTemporaryDir dir;
    QString databasePath;
    QString reportPath;
};

// Help and option errors are written before any window is made: no display is needed for them.
TEST_F(Host, HelpAndOptionErrorsNeedNoDisplay)
{
    const struct
    {
        QStringList arguments;
        int exitCode;
        QString saida;  // on the standard output
        QString erro;   // on the standard error
    } casos[] = {
        {{QStringLiteral("--help")}, 0, QStringLiteral("--database <caminho>"), QString()},
        {{QStringLiteral("-h")}, 0, QStringLiteral("Uso: mdfe_host"), QString()},
        {{QStringLiteral("--idioma")}, 2, QString(), QStringLiteral("Opção desconhecida: --idioma.")},
        {{QStringLiteral("--language")}, 2, QString(), QStringLiteral("Falta o valor de --language.")},
    };
    for (const auto& c : casos) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(MDFE_HOST_FILE), c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString saida = QString::fromUtf8(process.readAllStandardOutput());
        const QString erro = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), c.exitCode) << erro.toStdString();
        if (!c.saida.isEmpty()) {
            EXPECT_TRUE(saida.contains(c.saida)) << saida.toStdString();
        }
        if (!c.erro.isEmpty()) {
            EXPECT_TRUE(erro.contains(c.erro)) << erro.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(databasePath));
}

TEST_F(Host, CreatesTheDatabaseAndHandsItsSessionAndParametersToTheModule)
{
    ASSERT_FALSE(QFileInfo::exists(databasePath));
    const HostRun result = run(
        {QStringLiteral("--language"), QStringLiteral("3"), QStringLiteral("--company"), QStringLiteral("7"),
         QStringLiteral("--server-clock-offset"), QStringLiteral("3600"), QStringLiteral("--no-show")});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();

    const QStringList expected = {
        QStringLiteral("DBSync HOST"),
        QStringLiteral("param *BDE*SERVER NAME=") + databasePath,
        QStringLiteral("param *BDE*USER NAME=MERVA"),
        QStringLiteral("param *BDE*LANGUAGE=3"),
        QStringLiteral("param *BDE*DEFAULT COMPANY=7"),
        QStringLiteral("company 7"),
        QStringLiteral("decimal ,"),
        QStringLiteral("clock offset 3600"),
        QStringLiteral("LibExit"),
    };
    EXPECT_EQ(report(), expected);
}

// The demo's kit configuration is the user's own: nothing is written beside the executable (the
// installation's folder, every user's), and it points at the authority's stand-in it trusts.
TEST_F(Host, WritesTheDemoKitConfigurationIntoTheUsersOwnFolder)
{
    const HostRun result = run({QStringLiteral("--no-show")});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
    const QDir executavel = QFileInfo(QStringLiteral(MDFE_HOST_FILE)).absoluteDir();
    for (const char* nome : {"nfeConfig.ini", "cteConfig.ini", "mdfeConfig.ini", "mdfe.ini"}) {
        EXPECT_FALSE(executavel.exists(QLatin1String(nome))) << nome;
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("config/") + QLatin1String(nome)))) << nome;
    }
    const QSettings ini(dir.filePath(QStringLiteral("config/mdfeConfig.ini")), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("SVRS-Homologacao/MDFeRecepcaoSinc")).toString(),
              QStringLiteral("https://127.0.0.1:8443/SVRS/homologacao/MDFeRecepcaoSinc"));
    EXPECT_EQ(ini.value(QStringLiteral("Sefaz/AutoridadesCertificadoras")).toString(),
              QDir(dir.path()).filePath(QStringLiteral("kit/sefaz.pem")));
}

// The demo's authorised manifests were sent to the authority's stand-in when the database was made:
// its state file knows them with the protocols the database holds, their stored XML is the signed
// manifest with its protocol, valid by the schema; the one the data gives as in process is
// authorised there, for "Resolve" to find; cancelling one is accepted, as for any manifest sent from
// the workspace, rather than refused as unknown (217).
TEST_F(Host, TheDemosAuthorisedManifestsAreKnownToTheAuthoritysStandIn)
{
    const HostRun result = run({QStringLiteral("--no-show")});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
    EXPECT_FALSE(result.errorOutput.contains(QStringLiteral("MDF-e"))) << result.errorOutput.toStdString();

    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("host_sefaz")), databasePath);
    db::Connection connection(sql.database());
    // A later run's authority: its state file must be there.
    standin::sefaz::SefazSimulada sefaz(dir.filePath(QStringLiteral("kit/sefaz.sqlite")));
    const auto tag = [](const QString& xml, const QString& nome) {
        const QRegularExpression expressao(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
        return expressao.match(xml).captured(1);
    };

    QString chave102;
    QString protocolo102;
    QString chave106;
    const struct
    {
        int numero;
        const char* situacao;
        const char* naAutoridade;
    } casos[] = {{101, "E", "ENCERRADO"}, {102, "A", "AUTORIZADO"}, {103, "A", "AUTORIZADO"},
                 {104, "C", "CANCELADO"}, {106, "P", "AUTORIZADO"}};
    for (const auto& caso : casos) {
        const db::Connection::Result linha = connection.select(
            QStringLiteral("SELECT CHAVE_ACESSO, SITUACAO_MDFE, NUMERO_PROTOCOLO, ARQUIVO_MDFE FROM MERVA_FIS.MDFE "
                           "WHERE CODIGO_EMPRESA = 1 AND NUMERO_MDFE = :N"),
            oneParam(QStringLiteral("N"), caso.numero));
        ASSERT_EQ(linha.rows.size(), 1u) << caso.numero;
        const QString chave = linha.rows[0][0].toString();
        const QString protocolo = linha.rows[0][2].toString();
        const QString xml = linha.rows[0][3].toString();
        const standin::sefaz::EstadoDocumento estado = sefaz.inspecao().estado(chave);
        EXPECT_TRUE(estado.existe) << caso.numero;
        EXPECT_EQ(estado.situacao, QLatin1String(caso.naAutoridade)) << caso.numero;
        EXPECT_EQ(linha.rows[0][1].toString(), QLatin1String(caso.situacao)) << caso.numero;
        if (QLatin1String(caso.situacao) != QLatin1String("P")) {
            // The closed and cancelled keep the XML of their authorisation, for "Imprime".
            EXPECT_FALSE(protocolo.isEmpty()) << caso.numero;
            EXPECT_EQ(protocolo, estado.nProt) << caso.numero;
            EXPECT_EQ(tag(xml, QStringLiteral("nProt")), estado.nProt) << caso.numero;
            EXPECT_TRUE(xml.contains(QStringLiteral("<Signature"))) << caso.numero;
            const QList<kit::FalhaEsquema> falhas = kit::validarEsquema(xml, kit::esquema::kProcMDFe);
            EXPECT_TRUE(falhas.isEmpty()) << caso.numero << " " << qPrintable(kit::descreverFalhas(falhas));
        } else {
            EXPECT_TRUE(protocolo.isEmpty()) << caso.numero;
            EXPECT_TRUE(xml.isEmpty()) << caso.numero;
        }
        if (caso.numero == 102) {
            chave102 = chave;
            protocolo102 = protocolo;
        } else if (caso.numero == 106) {
            chave106 = chave;
        }
    }
    ASSERT_FALSE(protocolo102.isEmpty());

    // The kit of the demo's company 1, as the workspace configures it, reaching that authority.
    sefaz.configuracao().raizes = {standin::sefaz::RaizTeste(dir.filePath(QStringLiteral("kit"))).certificado()};
    standin::sefaz::TransporteLocal transporte(sefaz);
    const kit::TransporteEmUso emUso(transporte);
    const db::Connection::Result parametros = connection.select(
        QStringLiteral("SELECT CAMINHO_CERTIFICADO, SENHA_CERTIFICADO FROM MERVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1"),
        {});
    ASSERT_EQ(parametros.rows.size(), 1u);
    auto mdfe = kit::criarKitMDFe();
    mdfe->setAtualizarArquivoServidores(false);
    // The authority's TLS certificate is the services' (none here: it is reached in process).
    const QString ini = dir.filePath(QStringLiteral("mdfeConfig.ini"));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("config/mdfeConfig.ini")), ini));
    QSettings(ini, QSettings::IniFormat).remove(QStringLiteral("Sefaz/AutoridadesCertificadoras"));
    mdfe->LoadConfig(ini);
    mdfe->setCNPJ(QStringLiteral("47.382.915/0001-72"));
    mdfe->setUF(QStringLiteral("PR"));
    mdfe->setCaminhoCertificado(parametros.rows[0][0].toString());
    mdfe->setSenhaCertificado(parametros.rows[0][1].toString());

    EXPECT_EQ(tag(mdfe->ConsultarMDFe(chave106), QStringLiteral("cStat")), QStringLiteral("100"));
    const QString dhEvento =
        sefaz.agora().toOffsetFromUtc(-3 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    const QString cancelamento =
        mdfe->CancelarMDFe(chave102, protocolo102, QStringLiteral("Carga transferida para outro veiculo da frota"),
                           dhEvento, QStringLiteral("1"), QStringLiteral("-03:00"));
    EXPECT_EQ(tag(cancelamento, QStringLiteral("cStat")), QStringLiteral("135")) << qPrintable(cancelamento);
    EXPECT_EQ(sefaz.inspecao().estado(chave102).situacao, QStringLiteral("CANCELADO"));
}

// Every authorised document of the demo's two companies, of every kind, is known to the authority
// with the protocol its row holds and keeps its signed XML for "Imprime"; the authority answers
// their status query ("Resolve") and cancels a note and a CT-e of them.
TEST_F(Host, EveryAuthorisedDemoDocumentIsKnownToTheAuthoritysStandIn)
{
    const HostRun result = run({QStringLiteral("--no-show")});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
    EXPECT_FALSE(result.errorOutput.contains(QStringLiteral("SEFAZ"))) << result.errorOutput.toStdString();

    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("host_documentos")), databasePath);
    db::Connection connection(sql.database());
    standin::sefaz::SefazSimulada sefaz(dir.filePath(QStringLiteral("kit/sefaz.sqlite")));
    sefaz.configuracao().raizes = {standin::sefaz::RaizTeste(dir.filePath(QStringLiteral("kit"))).certificado()};
    standin::sefaz::TransporteLocal transporte(sefaz);
    const kit::TransporteEmUso emUso(transporte);
    const auto tag = [](const QString& xml, const QString& nome) {
        const QRegularExpression expressao(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
        return expressao.match(xml).captured(1);
    };
    // The company's components as its kit-mode manager configures them.
    const auto configurar = [&](kit::IComponenteKit& componente, int empresa, const QString& arquivoIni) {
        const QString ini = dir.filePath(QStringLiteral("%1-%2").arg(empresa).arg(arquivoIni));
        QFile::remove(ini);
        EXPECT_TRUE(QFile::copy(dir.filePath(QStringLiteral("config/") + arquivoIni), ini));
        QSettings(ini, QSettings::IniFormat).remove(QStringLiteral("Sefaz/AutoridadesCertificadoras"));
        const db::Connection::Result parametros = connection.select(
            QStringLiteral("SELECT CAMINHO_CERTIFICADO, SENHA_CERTIFICADO FROM MERVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :E"),
            oneParam(QStringLiteral("E"), empresa));
        ASSERT_EQ(parametros.rows.size(), 1u);
        componente.setAtualizarArquivoServidores(false);
        componente.LoadConfig(ini);
        componente.setCNPJ(empresa == 1 ? QStringLiteral("47.382.915/0001-72") : QStringLiteral("47.382.915/0002-53"));
        componente.setUF(empresa == 1 ? QStringLiteral("PR") : QStringLiteral("SP"));
        componente.setCaminhoCertificado(parametros.rows[0][0].toString());
        componente.setSenhaCertificado(parametros.rows[0][1].toString());
    };
    std::map<int, std::unique_ptr<kit::IKitNFe>> nfe;
    std::map<int, std::unique_ptr<kit::IKitCTe>> cte;
    std::map<int, std::unique_ptr<kit::IKitMDFe>> mdfe;
    for (int empresa : {1, 2}) {
        nfe[empresa] = kit::criarKitNFe();
        configurar(*nfe[empresa], empresa, QStringLiteral("nfeConfig.ini"));
        cte[empresa] = kit::criarKitCTe();
        configurar(*cte[empresa], empresa, QStringLiteral("cteConfig.ini"));
        mdfe[empresa] = kit::criarKitMDFe();
        configurar(*mdfe[empresa], empresa, QStringLiteral("mdfeConfig.ini"));
    }

    enum class Tipo { NFe, CTe, MDFe };
    const struct
    {
        Tipo tipo;
        int empresa;
        int numero;
        const char* naAutoridade;
        const char* cStatConsulta;
    } casos[] = {
        {Tipo::NFe, 1, 1234, "AUTORIZADO", "100"}, {Tipo::NFe, 1, 1235, "AUTORIZADO", "100"},
        {Tipo::NFe, 1, 1236, "AUTORIZADO", "100"}, {Tipo::NFe, 1, 1237, "AUTORIZADO", "100"},
        {Tipo::NFe, 1, 1238, "CANCELADO", "101"},  {Tipo::NFe, 2, 77, "AUTORIZADO", "100"},
        {Tipo::NFe, 2, 2101, "AUTORIZADO", "100"}, {Tipo::CTe, 2, 12, "AUTORIZADO", "100"},
        {Tipo::MDFe, 1, 102, "AUTORIZADO", "100"}, {Tipo::MDFe, 1, 103, "AUTORIZADO", "100"},
        {Tipo::MDFe, 2, 1, "AUTORIZADO", "100"},
    };
    std::map<std::pair<int, int>, std::pair<QString, QString>> chaveEProtocolo;
    for (const auto& caso : casos) {
        const QString sqlDocumento =
            caso.tipo == Tipo::NFe
                ? QStringLiteral("SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO, ARQUIVO_NFE FROM MERVA_NFE.NOTA_FISCAL "
                                 "WHERE CODIGO_EMPRESA = :E AND NUMERO_DOCUMENTO = :N AND TIPO_DOCUMENTO = 1")
            : caso.tipo == Tipo::CTe
                ? QStringLiteral("SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO, ARQUIVO_CTE FROM MERVA_FIS.CTE "
                                 "WHERE CODIGO_EMPRESA = :E AND NUMERO_DOCUMENTO = :N")
                : QStringLiteral("SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO, ARQUIVO_MDFE FROM MERVA_FIS.MDFE "
                                 "WHERE CODIGO_EMPRESA = :E AND NUMERO_MDFE = :N");
        db::Params params = oneParam(QStringLiteral("E"), caso.empresa);
        params.add(QStringLiteral("N")).setAsInteger(caso.numero);
        const db::Connection::Result linha = connection.select(sqlDocumento, params);
        ASSERT_EQ(linha.rows.size(), 1u) << caso.numero;
        const QString chave = linha.rows[0][0].toString();
        const QString protocolo = linha.rows[0][1].toString();
        const QString xml = linha.rows[0][2].toString();
        const standin::sefaz::EstadoDocumento estado = sefaz.inspecao().estado(chave);
        EXPECT_TRUE(estado.existe) << caso.numero;
        EXPECT_EQ(estado.situacao, QLatin1String(caso.naAutoridade)) << caso.numero;
        EXPECT_FALSE(protocolo.isEmpty()) << caso.numero;
        EXPECT_EQ(protocolo, estado.nProt) << caso.numero;
        // "Imprime" prints the stored authorised XML: signed, with the authority's protocol.
        EXPECT_EQ(tag(xml, QStringLiteral("nProt")), protocolo) << caso.numero;
        EXPECT_TRUE(xml.contains(QStringLiteral("<Signature"))) << caso.numero;
        const QString esquema = caso.tipo == Tipo::NFe   ? QStringLiteral("nfe-4.00/procNFe_v4.00.xsd")
                                : caso.tipo == Tipo::CTe ? kit::esquema::kProcCTe
                                                         : kit::esquema::kProcMDFe;
        const QList<kit::FalhaEsquema> falhas = kit::validarEsquema(xml, esquema);
        EXPECT_TRUE(falhas.isEmpty()) << caso.numero << " " << qPrintable(kit::descreverFalhas(falhas));

        const QString consulta = caso.tipo == Tipo::NFe   ? nfe[caso.empresa]->ConsultarNF(chave)
                                 : caso.tipo == Tipo::CTe ? cte[caso.empresa]->ConsultarCT(chave)
                                                          : mdfe[caso.empresa]->ConsultarMDFe(chave);
        EXPECT_EQ(tag(consulta, QStringLiteral("cStat")), QLatin1String(caso.cStatConsulta))
            << caso.numero << " " << qPrintable(consulta);
        chaveEProtocolo[{caso.empresa, caso.numero}] = {chave, protocolo};
    }

    const QString dhEvento =
        sefaz.agora().toOffsetFromUtc(-3 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    const auto& [chaveNota, protocoloNota] = chaveEProtocolo.at({1, 1236});
    const QString cancelamentoNota =
        nfe[1]->CancelarNFeEvento(chaveNota, protocoloNota, QStringLiteral("Venda desfeita a pedido do cliente"), dhEvento, 1,
                                  QStringLiteral("-03:00"), QStringLiteral("1"));
    EXPECT_EQ(tag(cancelamentoNota.section(QStringLiteral("<retEvento"), 1), QStringLiteral("cStat")), QStringLiteral("135"))
        << qPrintable(cancelamentoNota);
    EXPECT_EQ(sefaz.inspecao().estado(chaveNota).situacao, QStringLiteral("CANCELADO"));
    const auto& [chaveCTe, protocoloCTe] = chaveEProtocolo.at({2, 12});
    const QString cancelamentoCTe = cte[2]->CancelarCTEvento(
        chaveCTe, protocoloCTe, QStringLiteral("Frete contratado em duplicidade"), dhEvento, QStringLiteral("1"));
    EXPECT_EQ(tag(cancelamentoCTe, QStringLiteral("cStat")), QStringLiteral("135")) << qPrintable(cancelamentoCTe);
    EXPECT_EQ(sefaz.inspecao().estado(chaveCTe).situacao, QStringLiteral("CANCELADO"));
}

// Company 2 works through the fiscal-document server: its authorised demo documents are the
// server's too, kept in its documents file between runs, so "Resolve" (the server's query),
// "Imprime" (the XML it holds) and "Cancela" work on them, and a cancellation is still there when
// the services start again.
TEST_F(Host, TheServerKnowsTheAuthorisedDocumentsOfTheCompanyWorkingThroughIt)
{
    ASSERT_EQ(run({QStringLiteral("--no-show")}).exitCode, 0);
    const QString kit = dir.filePath(QStringLiteral("kit"));
    const QString certificadoSefaz = dir.filePath(QStringLiteral("sefaz-servico.pem"));
    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("host_servidor")), databasePath);
    db::Connection connection(sql.database());
    const auto chaveEProtocolo = [&](const QString& sqlDocumento) {
        const db::Connection::Result linha = connection.select(sqlDocumento, {});
        EXPECT_EQ(linha.rows.size(), 1u) << qPrintable(sqlDocumento);
        return linha.rows.empty() ? std::pair<QString, QString>()
                                  : std::pair{linha.rows[0][0].toString(), linha.rows[0][1].toString()};
    };
    const struct
    {
        const char* tipo;
        const char* sql;
    } casos[] = {
        {"nfe", "SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO FROM MERVA_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = 2 AND NUMERO_DOCUMENTO = 77"},
        {"nfe", "SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO FROM MERVA_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = 2 AND NUMERO_DOCUMENTO = 2101"},
        {"cte", "SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO FROM MERVA_FIS.CTE WHERE CODIGO_EMPRESA = 2 AND NUMERO_DOCUMENTO = 12"},
        {"mdfe", "SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO FROM MERVA_FIS.MDFE WHERE CODIGO_EMPRESA = 2 AND NUMERO_MDFE = 1"},
    };

    QString chaveCTe;
    {
        standin::ServicosStandin servicos;
        servicos.semearDemo();
        servicos.usarEstadoSefaz(kit + QStringLiteral("/sefaz.sqlite"));
        servicos.confiarNasRaizesSefaz(kit + QStringLiteral("/raiz-teste.pem"));
        servicos.gravarCertificadoSefaz(certificadoSefaz);
        const standin::PortasServicos portas = servicos.iniciar();
        servicos.emitirPelaAutoridade(kit, certificadoSefaz, kit + QStringLiteral("/servidor"));
        ClienteManagerEdoc cliente;
        cliente.aplicarParametros({QStringLiteral("127.0.0.1"), QString::number(portas.managerEdoc), QStringLiteral("demo"),
                                   QStringLiteral("mdfe"), QStringLiteral("demo-edoc"), QStringLiteral("|"),
                                   QStringLiteral("47382915000253")});
        for (const auto& caso : casos) {
            const QString tipo = QLatin1String(caso.tipo);
            const auto [chave, protocolo] = chaveEProtocolo(QLatin1String(caso.sql));
            ASSERT_FALSE(protocolo.isEmpty()) << caso.sql;
            const QString consulta = cliente.get(QStringLiteral("/ManagerAPIWeb/%1/consulta").arg(tipo),
                                                 {{QStringLiteral("Filtro"), QStringLiteral("chave=") + chave},
                                                  {QStringLiteral("Campos"), QStringLiteral("situacao,nprotocolo")}});
            EXPECT_EQ(consulta.trimmed(), QStringLiteral("AUTORIZADA|") + protocolo) << caso.sql;
            const QString xml =
                cliente.get(QStringLiteral("/ManagerAPIWeb/%1/xml").arg(tipo), {{QStringLiteral("ChaveNota"), chave}});
            EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>%1</nProt>").arg(protocolo))) << caso.sql;
            if (tipo == QLatin1String("cte"))
                chaveCTe = chave;
        }
        const QString cancelamento = cliente.postCampos(
            QStringLiteral("/ManagerAPIWeb/cte/cancela"),
            {{QStringLiteral("ChaveNota"), chaveCTe}, {QStringLiteral("Justificativa"), QStringLiteral("Frete contratado em duplicidade")}});
        EXPECT_TRUE(cancelamento.contains(QStringLiteral("|135|"))) << qPrintable(cancelamento);
        EXPECT_EQ(servicos.autoridade().inspecao().estado(chaveCTe).situacao, QStringLiteral("CANCELADO"));
    }

    // The services of the next run: the server still holds the cancellation.
    standin::ServicosStandin servicos;
    servicos.semearDemo();
    servicos.usarEstadoSefaz(kit + QStringLiteral("/sefaz.sqlite"));
    servicos.confiarNasRaizesSefaz(kit + QStringLiteral("/raiz-teste.pem"));
    servicos.gravarCertificadoSefaz(certificadoSefaz);
    servicos.iniciar();
    servicos.emitirPelaAutoridade(kit, certificadoSefaz, kit + QStringLiteral("/servidor"));
    const auto documento = servicos.managerEdoc().documento(chaveCTe);
    ASSERT_TRUE(documento.has_value());
    EXPECT_EQ(documento->situacao, QStringLiteral("CANCELADA"));
}

// The database (every password and token), the kit's folder (the certificates' keys) and the
// user's configuration are the user's only after the set-up, also what an older run left open to
// others; a link in the kit's folder and what it points at are left alone.
TEST_F(Host, TheDemosFilesHoldingSecretsAreTheUsersOnly)
{
    const QString antigo = dir.filePath(QStringLiteral("kit/sefaz.pem"));
    const QString alheio = dir.filePath(QStringLiteral("alheio.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("kit/nfe")));
    for (const QString& arquivo : {antigo, alheio}) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QFile::setPermissions(arquivo, QFile::Permissions(0x6644));
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("kit")), QFile::Permissions(0x7755));
    ASSERT_TRUE(QFile::link(alheio, dir.filePath(QStringLiteral("kit/ligacao.txt"))));

    const HostRun result = run({QStringLiteral("--no-show")});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();

    const QFile::Permissions arquivo = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    const QFile::Permissions pasta = arquivo | QFile::ExeOwner | QFile::ExeUser;
    QStringList vistos;
    for (const QString& raiz : {dir.filePath(QStringLiteral("kit")), dir.filePath(QStringLiteral("config"))}) {
        EXPECT_EQ(QFileInfo(raiz).permissions(), pasta) << raiz.toStdString();
        QDirIterator itens(raiz, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (itens.hasNext()) {
            const QFileInfo item(itens.next());
            if (item.isSymLink())
                continue;
            vistos << item.fileName();
            EXPECT_EQ(item.permissions(), item.isDir() ? pasta : arquivo) << item.filePath().toStdString();
        }
    }
    for (const char* nome : {"sefaz.pem", "nfe", "mdfeConfig.ini", "nfeConfig.ini"})
        EXPECT_TRUE(vistos.contains(QLatin1String(nome))) << nome << " " << vistos.join(' ').toStdString();
    EXPECT_TRUE(std::any_of(vistos.cbegin(), vistos.cend(), [](const QString& n) { return n.endsWith(u".pfx"); }))
        << vistos.join(' ').toStdString();
    for (const QString& banco : {databasePath, databasePath + QStringLiteral("-master")})
        EXPECT_EQ(QFileInfo(banco).permissions(), arquivo) << banco.toStdString();
    EXPECT_EQ(QFileInfo(alheio).permissions() & QFile::ReadOther, QFile::ReadOther);
}

TEST_F(Host, OpensTheWorkspaceModalUnlessToldOtherwiseOrTheTripMonitoringOnARomaneio)
{
    const struct
    {
        QStringList arguments;
        QString call;
    } cases[] = {
        {{}, QStringLiteral("Ex_F_MDFe modal=1")},
        {{QStringLiteral("--non-modal")}, QStringLiteral("Ex_F_MDFe modal=0")},
        {{QStringLiteral("--company"), QStringLiteral("2"), QStringLiteral("--trip-monitoring"), QStringLiteral("602")},
         QStringLiteral("Ex_F_IntegracaoMonitoramentoViagens 2 602")},
        // A Ravex company's from its route-planning screen: the demo's truck and free orders, no route yet.
        {{QStringLiteral("--company"), QStringLiteral("4"), QStringLiteral("--trip-monitoring"), QStringLiteral("604")},
         QStringLiteral("Ex_F_RoteirizacaoMonitoramentoViagens 4 604 704 0 8643,8644")},
        {{QStringLiteral("--company"), QStringLiteral("4"), QStringLiteral("--trip-monitoring"), QStringLiteral("604"),
          QStringLiteral("--roteirizacao-veiculo"), QStringLiteral("701"), QStringLiteral("--roteirizacao-pedidos"),
          QStringLiteral("8603,8601"), QStringLiteral("--roteirizacao-rota"), QStringLiteral("5013")},
         QStringLiteral("Ex_F_RoteirizacaoMonitoramentoViagens 4 604 701 5013 8601,8603")},
    };
    for (const auto& c : cases) {
        const HostRun result = run(c.arguments);
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
        const QStringList lines = report();
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.at(lines.size() - 2), c.call);
        EXPECT_EQ(lines.last(), QStringLiteral("LibExit"));
    }
}

TEST_F(Host, ReplacesParametersThatAnEarlierStartLeftBehind)
{
    // The stand-in module reads the parameters but, unlike the real one, leaves them.
    ASSERT_EQ(run({QStringLiteral("--no-show"), QStringLiteral("--language"), QStringLiteral("2")}).exitCode,
              0);
    ASSERT_EQ(startupRowsLeft(), 4);

    ASSERT_EQ(run({QStringLiteral("--no-show"), QStringLiteral("--language"), QStringLiteral("3")}).exitCode,
              0);
    const QStringList parameters = report().filter(QStringLiteral("param "));
    EXPECT_EQ(parameters.size(), 4) << parameters.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(parameters.contains(QStringLiteral("param *BDE*LANGUAGE=3")));
}

TEST_F(Host, FailsClearlyWithoutTheModuleAndLeavesNoParameters)
{
    const HostRun result =
        run({QStringLiteral("--no-show")}, dir.filePath(QStringLiteral("no_such_module.so")));
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.errorOutput.contains(QStringLiteral("Módulo não encontrado")))
        << result.errorOutput.toStdString();
    EXPECT_EQ(startupRowsLeft(), 0);
}

TEST_F(Host, RefusesAnOptionValueThatIsNoNumber)
{
    for (const QStringList& opcao :
         {QStringList{QStringLiteral("--company"), QStringLiteral("um")},
          QStringList{QStringLiteral("--titulos-receber"), QStringLiteral("9001,nove")},
          QStringList{QStringLiteral("--roteirizacao-pedidos"), QStringLiteral("8643,x")},
          QStringList{QStringLiteral("--checkout"), QStringLiteral("CriarLinkPagamento"), QStringLiteral("sete")},
          QStringList{QStringLiteral("--checkout"), QStringLiteral("CriarLinkPagamento")},
          QStringList{QStringLiteral("--reclassificacao"), QStringLiteral("x")},
          QStringList{QStringLiteral("--hand-off"), QStringLiteral("seiscentos")},
          QStringList{QStringLiteral("--endorse"), QStringLiteral("305a")}}) {
        const HostRun result = run(opcao);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.errorOutput.contains(opcao.front())) << result.errorOutput.toStdString();
        EXPECT_TRUE(report().isEmpty());
    }
}

TEST_F(Host, WithTheRealModuleTheStartupParametersAreConsumed)
{
    const QString module = QStringLiteral(MDFE_MODULE_FILE);
    ASSERT_TRUE(QFileInfo::exists(module))
        << "the module is not where the build puts it: " << module.toStdString();

    const HostRun result =
        run({QStringLiteral("--no-show"), QStringLiteral("--language"), QStringLiteral("3")}, module);
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
    EXPECT_EQ(startupRowsLeft(), 0);
}

TEST_F(Host, WithTheRealModuleRunsTheCardCheckoutAndPostsTheReclassification)
{
    const QString module = QStringLiteral(MDFE_MODULE_FILE);
    ASSERT_EQ(run({QStringLiteral("--no-show")}, module).exitCode, 0);
    standin::CheckoutStandin checkout;
    checkout.semearDemo();
    checkout.iniciar();
    standin::WebhooksStandin webhooks;
    webhooks.semearDemo();
    webhooks.iniciar();
    {
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("host_urls")), databasePath);
        db::Connection connection(sql.database());
        db::Params p;
        p.add(QStringLiteral("W")).setValue(webhooks.urlBase());
        p.add(QStringLiteral("C")).setValue(checkout.urlBase());
        connection.execute(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET URL = DECODE(ID_INTEGRACAO_API, 11, :W, :C) "
                                          "WHERE ID_INTEGRACAO_API IN (11, 12)"),
                           p);
    }

    // The demo's customer pays every link at once: the link, then its payment, then the capture.
    for (const QString& operacao : {QStringLiteral("CriarLinkPagamento"), QStringLiteral("ConsultarPagamentoIDLink"),
                                    QStringLiteral("CapturarTransacao")}) {
        const HostRun result = run({QStringLiteral("--checkout"), operacao, QStringLiteral("7001")}, module);
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
        EXPECT_TRUE(result.output.startsWith(operacao + QStringLiteral(" 7001: OK\n"))) << result.output.toStdString();
        EXPECT_TRUE(result.output.contains(QStringLiteral("situação do cartão ") +
                                           (operacao == QLatin1String("CriarLinkPagamento") ? u'P' : u'A')))
            << result.output.toStdString();
    }
    ASSERT_EQ(checkout.pedidos().size(), 1);
    EXPECT_EQ(checkout.pedidos().first().capturas.size(), 1);
    EXPECT_EQ(checkout.http().requisicoes(QStringLiteral("/capture")).size(), 1);

    const HostRun reclassificacao = run({QStringLiteral("--reclassificacao"), QStringLiteral("701")}, module);
    EXPECT_EQ(reclassificacao.exitCode, 0) << reclassificacao.errorOutput.toStdString();
    ASSERT_EQ(webhooks.recebidos().size(), 1);
    EXPECT_EQ(webhooks.recebidos().front().idIntegracao, QStringLiteral("701"));
    EXPECT_EQ(webhooks.recebidos().front().operacao, QStringLiteral("delete"));

    // An operation that fails ends the host with its text.
    const HostRun cancelada = run({QStringLiteral("--checkout"), QStringLiteral("ExcluirLinkPagamento"),
                                   QStringLiteral("8803")},
                                  module);
    EXPECT_NE(cancelada.exitCode, 0);
    EXPECT_TRUE(cancelada.errorOutput.contains(QStringLiteral("Espécie de Cobrança não configurada")))
        << cancelada.errorOutput.toStdString();
}

TEST_F(Host, WithTheRealModuleTheTillSendsReprintsAndCancelsACoupon)
{
    const QString module = QStringLiteral(MDFE_MODULE_FILE);
    ASSERT_EQ(run({QStringLiteral("--no-show")}, module).exitCode, 0);
    standin::ManagerEdocStandin servidor;
    servidor.semearDemo();
    {
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("host_pdv")), databasePath);
        db::Connection connection(sql.database());
        db::Params p;
        p.add(QStringLiteral("P")).setValue(servidor.iniciar());
        connection.execute(QStringLiteral("UPDATE MERVA_PDV.PARAMETROS SET EDOC_PORTA = :P"), p);
        connection.execute(QStringLiteral("UPDATE MERVA_PDV.PDV SET FORMA_IMPRESSAO = 'E'"), {});
    }
    const HostRun caixa = run({QStringLiteral("--pdv-cupom"), QStringLiteral("3")}, module);
    EXPECT_EQ(caixa.exitCode, 0) << caixa.errorOutput.toStdString() << caixa.output.toStdString();
    // The till asked the server's NF-e status through the module and shows the reply as it came.
    EXPECT_TRUE(caixa.output.contains(QStringLiteral("Manager e-Doc (NF-e): AMBIENTE=Homologacao| MODOATUAL=Normal|")))
        << caixa.output.toStdString();
    EXPECT_EQ(servidor.http().requisicoes(QStringLiteral("/ManagerAPIWeb/nfe/status")).size(), 1);
    EXPECT_TRUE(caixa.output.contains(QStringLiteral("   Autorizado o uso da NFCe"))) << caixa.output.toStdString();
    EXPECT_TRUE(caixa.output.contains(QStringLiteral("   Evento Registrado e Vinculado a NFCe!"))) << caixa.output.toStdString();
    EXPECT_EQ(servidor.http().requisicoes(QStringLiteral("/ManagerAPIWeb/nfce/imprime")).size(), 1);
    const auto documento = servidor.documento(QStringLiteral("41261247382915000172650010000003011528173640"));
    ASSERT_TRUE(documento.has_value());
    EXPECT_EQ(documento->situacao, QStringLiteral("CANCELADA"));
}


// A SAT company's coupon goes through the module's CF-e exports: sent to the SAT, then cancelled
// there.
TEST_F(Host, WithTheRealModuleTheTillSendsASatCouponAsCFe)
{
    const QString module = QStringLiteral(MDFE_MODULE_FILE);
    ASSERT_EQ(run({QStringLiteral("--no-show")}, module).exitCode, 0);
    standin::SatStandin sat;
    sat.definirConta(QStringLiteral("47382915000172"), QStringLiteral("demo"), QStringLiteral("mdfe"),
                     QStringLiteral("demo-edoc"));
    {
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("host_sat")), databasePath);
        db::Connection connection(sql.database());
        db::Params p;
        p.add(QStringLiteral("P")).setValue(sat.iniciar());
        connection.execute(QStringLiteral("UPDATE MERVA_PDV.PDV SET SAT_PORTA = :P"), p);
    }
    const HostRun caixa = run({QStringLiteral("--pdv-cupom"), QStringLiteral("1")}, module);
    EXPECT_EQ(caixa.exitCode, 0) << caixa.errorOutput.toStdString() << caixa.output.toStdString();
    for (const char* linha : {"Início do Envio da CFe ao SAT", "   Autorizado o uso da CFe",
                              "   Evento Registrado e Vinculado a CFe!"})
        EXPECT_TRUE(caixa.output.contains(QString::fromUtf8(linha))) << linha << "\n" << caixa.output.toStdString();
    EXPECT_EQ(sat.http().requisicoes(QStringLiteral("/ManagerAPIWeb/nfce/envia")).size(), 1);
    const auto cupom = sat.cupom(QStringLiteral("1"));
    ASSERT_TRUE(cupom.has_value());
    EXPECT_EQ(cupom->status, QStringLiteral("07000"));
}


// The demo's services as scripts/run starts them: the fiscal-document server issues the till's
// coupon through the tax authority, with a certificate of the coupon's emitter it holds under the
// demo's root, and the authority keeps the coupon and its cancellation.
TEST_F(Host, WithTheDemoServicesTheServerIssuesTheTillsCouponThroughTheAuthority)
{
    const QString module = QStringLiteral(MDFE_MODULE_FILE);
    ASSERT_EQ(run({QStringLiteral("--no-show")}, module).exitCode, 0);
    const QString kit = dir.filePath(QStringLiteral("kit"));
    const QString certificadoSefaz = dir.filePath(QStringLiteral("sefaz-servico.pem"));
    standin::ServicosStandin servicos;
    servicos.semearDemo();
    servicos.usarEstadoSefaz(kit + QStringLiteral("/sefaz.sqlite"));
    servicos.confiarNasRaizesSefaz(kit + QStringLiteral("/raiz-teste.pem"));
    servicos.gravarCertificadoSefaz(certificadoSefaz);
    const standin::PortasServicos portas = servicos.iniciar();
    servicos.emitirPelaAutoridade(kit, certificadoSefaz, kit + QStringLiteral("/servidor"));
    {
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("host_servicos")), databasePath);
        db::Connection connection(sql.database());
        db::Params p;
        p.add(QStringLiteral("P")).setValue(portas.managerEdoc);
        connection.execute(QStringLiteral("UPDATE MERVA_PDV.PARAMETROS SET EDOC_PORTA = :P"), p);
        connection.execute(QStringLiteral("UPDATE MERVA_PDV.PDV SET FORMA_IMPRESSAO = 'E'"), {});
    }
    const HostRun caixa = run({QStringLiteral("--pdv-cupom"), QStringLiteral("3")}, module);
    QStringList pedidos;
    for (const auto& r : servicos.managerEdoc().http().requisicoes())
        pedidos << r.caminho() + QLatin1Char(' ') + QString::fromUtf8(r.respostaCorpo.left(200));
    EXPECT_EQ(caixa.exitCode, 0) << caixa.errorOutput.toStdString() << caixa.output.toStdString()
                                 << pedidos.join(QLatin1Char('\n')).toStdString();
    const QString chave = QStringLiteral("41261247382915000172650010000003011528173640");
    const auto documento = servicos.managerEdoc().documento(chave);
    ASSERT_TRUE(documento.has_value()) << caixa.output.toStdString();
    EXPECT_TRUE(documento->naAutoridade);
    EXPECT_EQ(documento->situacao, QStringLiteral("CANCELADA")) << caixa.output.toStdString();
    const auto estado = servicos.autoridade().inspecao().estado(chave);
    EXPECT_TRUE(estado.existe);
    EXPECT_EQ(estado.nProt, documento->protocolo);
    EXPECT_EQ(estado.situacao, QStringLiteral("CANCELADO"));
    // The coupon the authority keeps carries its QR code, pointing at its key; the emitter's CSC
    // the server used is kept beside its certificate, owner-only.
    EXPECT_TRUE(estado.xml.contains(QStringLiteral("<qrCode>http://www.fazenda.pr.gov.br/nfce/qrcode?p=") + chave +
                                    QLatin1Char('|')))
        << estado.xml.toStdString();
    const QFileInfo csc(kit + QStringLiteral("/servidor/certificados/csc.json"));
    ASSERT_TRUE(csc.exists());
    EXPECT_EQ(csc.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // The emitter's certificate the server holds is its own, owner-only.
    const QFileInfo certificado(kit + QStringLiteral("/servidor/certificados/47382915000172.pfx"));
    ASSERT_TRUE(certificado.exists());
    EXPECT_EQ(certificado.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

// The demo's own documents are dated when the database is made and their keys carry that month,
// whenever the demo is made, wherever a key is repeated: the authority refuses a key of another
// month and an issue older than a day, and takes every authorised document of the demo.
TEST_F(Host, TheDemosOwnDocumentsCarryTheMonthTheDatabaseWasMadeInAndAreAllTaken)
{
    const HostRun result = run({QStringLiteral("--no-show")});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput.toStdString();
    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("host_chaves")), databasePath);
    db::Connection connection(sql.database());
    int conferidos = 0;
    // The seeding sent every authorised document to the authority: none was refused.
    EXPECT_FALSE(result.errorOutput.contains(QStringLiteral("de demonstração não"))) << result.errorOutput.toStdString();
    for (const char* tabela : {"MERVA_NFE.NOTA_FISCAL", "MERVA_FIS.CTE", "MERVA_FIS.MDFE"}) {
        const db::Connection::Result linhas = connection.select(
            QStringLiteral("SELECT CHAVE_ACESSO, DATA_EMISSAO FROM %1 WHERE CHAVE_ACESSO IS NOT NULL AND "
                           "SUBSTR(CHAVE_ACESSO, 7, 8) = '47382915'")
                .arg(QLatin1String(tabela)),
            {});
        for (const auto& linha : linhas.rows) {
            const QString chave = linha[0].toString();
            const QDateTime emissao = linha[1].toDateTime();
            const int cUF = chave.left(2).toInt();
            const QDateTime noEstado = emissao.toUTC().addSecs(kit::fusoDaUF(cUF).value_or(-3 * 3600));
            EXPECT_EQ(chave.mid(2, 4), noEstado.toString(QStringLiteral("yyMM"))) << qPrintable(chave);
            EXPECT_TRUE(kit::chaveValida(chave)) << qPrintable(chave);
            ++conferidos;
        }
    }
    EXPECT_GE(conferidos, 20);
    // A note a manifest carries is named there by its new key.
    const db::Connection::Result carregada = connection.select(
        QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO D JOIN MERVA_NFE.NOTA_FISCAL N "
                       "ON N.CHAVE_ACESSO = D.CHAVE_ACESSO WHERE N.NUMERO_DOCUMENTO = 1234"),
        {});
    EXPECT_GE(carregada.rows[0][0].toInt(), 1);
    const db::Connection::Result nota = connection.select(
        QStringLiteral("SELECT DATA_EMISSAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3501"), {});
    ASSERT_EQ(nota.rows.size(), 1u);
    const qint64 idade = nota.rows[0][0].toDateTime().secsTo(QDateTime::currentDateTime());
    EXPECT_GE(idade, 0);
    EXPECT_LT(idade, 3 * 3600);
}

// A key written in another month than its document's issue is drawn again with the issue's month
// and check digit, in every column that repeats it; a supplier's key is not the demo's to change.
TEST(ChavesDemonstracao, AKeyOfAnotherMonthIsDrawnAgainWhereverItIsRepeated)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("erp.db"));
    erp::createDatabaseFile(caminho);
    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("chaves_demo_teste")), caminho);
    db::Connection connection(sql.database());
    const auto um = [&](const QString& consulta) { return connection.select(consulta, {}).rows.at(0).at(0); };
    const QString antiga =
        um(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 601")).toString();
    const QString fornecedor =
        um(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3601")).toString();
    connection.execute(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET DATA_EMISSAO = TO_DATE('15/03/2027 10:00', "
                                      "'DD/MM/YYYY HH24:MI') WHERE ID_NOTA_FISCAL IN (601, 3601)"),
                       {});
    ASSERT_GE(um(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO WHERE CHAVE_ACESSO = '%1'").arg(antiga))
                  .toInt(),
              1);

    host::ajustarChavesDemonstracao(caminho, connection);

    const QString nova =
        um(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 601")).toString();
    EXPECT_EQ(nova.mid(2, 4), QStringLiteral("2703"));
    EXPECT_EQ(nova.left(2) + nova.mid(6, 37), antiga.left(2) + antiga.mid(6, 37));
    EXPECT_TRUE(kit::chaveValida(nova)) << qPrintable(nova);
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO WHERE CHAVE_ACESSO = '%1'").arg(antiga))
                  .toInt(),
              0);
    EXPECT_GE(um(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO WHERE CHAVE_ACESSO = '%1'").arg(nova))
                  .toInt(),
              1);
    EXPECT_EQ(um(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3601")).toString(),
              fornecedor);
}

} // namespace
