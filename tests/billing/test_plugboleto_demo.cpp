// The demo database's bank-slip API titles (9011 and 9012) sent as the host's receivables screen
// sends them, against the stand-in seeded as the demo seeds it.

#include "boletos_fixture.h"
#include "frame/host_settings.h"
#include "standin/host/titulos_plugboleto.h"
#include "standin/services/plugboleto/plugboleto.h"

#include <QDir>
#include <QSettings>

namespace {

TEST(PlugBoletoDemoTest, TheReceivablesScreenRegistersPrintsAndOpensTheFirstSlipThenRegistersNothingMore)
{
    BancoDemonstracao demo;
    const QByteArray token = qgetenv("MDFE_PLUGBOLETO_TOKEN");
    qputenv("MDFE_PLUGBOLETO_TOKEN", "00112233445566778899aabbccddeeff");
    standin::PlugBoletoStandin api;
    api.semearDemo(QStringLiteral("00112233445566778899aabbccddeeff"));
    api.iniciar();
    frame::setHostFolder(demo.pasta());
    {
        QSettings ini(QDir(demo.pasta()).filePath(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("PlugBoleto/Sandbox"),
                     api.urlPrincipal(standin::AmbientePlugBoleto::Sandbox));
        ini.setValue(QStringLiteral("PlugBoleto/ImpressaoSandbox"),
                     api.urlImpressao(standin::AmbientePlugBoleto::Sandbox));
        ini.setValue(QStringLiteral("PlugBoleto/CnpjSoftwareHouse"),
                     QString::fromLatin1(standin::kCnpjSoftwareHouseDemo));
        ini.setValue(QStringLiteral("PlugBoleto/EsperaImpressao"), 1);
    }
    desktop::RecordingShell shell;
    ui::ScriptedDialogs dialogs;

    // Title 9001 is on an account of the system's own slips: it is handed back.
    EXPECT_EQ(host::geraBoletosPlugBoleto({9011, 9001, 9012}), QList<qint64>{9001});

    QStringList chamadas;
    for (const auto* servidor : {&api.principal(), &api.impressao()})
        for (const standin::RequisicaoGravada& r : servidor->requisicoes())
            chamadas << QString::fromLatin1(r.metodo) + u' ' + r.caminho();
    EXPECT_EQ(chamadas, QStringList({
                            QStringLiteral("POST /sandbox/api/v1/boletos/lote"),
                            QStringLiteral("POST /sandbox/api/v1/boletos/lote"),
                            QStringLiteral("GET /sandbox/api/v1/boletos"),
                            QStringLiteral("POST /sandbox/api/v1/boletos/impressao/lote"),
                            QStringLiteral("GET /sandbox/api/v1/boletos"),
                            QStringLiteral("POST /sandbox/api/v1/boletos/impressao/lote"),
                            QStringLiteral("GET /sandbox/api/v1/boletos/impressao/lote/P0001"),
                            QStringLiteral("GET /sandbox/api/v1/boletos/impressao/lote/P0001"),
                            QStringLiteral("GET /sandbox/api/v1/boletos/impressao/lote/P0002"),
                            QStringLiteral("GET /sandbox/api/v1/boletos/impressao/lote/P0002"),
                        }));
    EXPECT_EQ(
        demo.valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.TITULO_RECEBER_BOLETO WHERE ORIGEM = 'M' "
                                  "AND SEQUENCIAL_TITULO_RECEBER IN (9011, 9012)"))
            .toInt(),
        2);
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls().front().kind, desktop::RecordingShell::Kind::Open);
    EXPECT_TRUE(textoPdf(shell.calls().front().file).contains(QStringLiteral("Nosso número: 00000009011")));
    EXPECT_TRUE(dialogs.records().empty());

    api.principal().limparRequisicoes();
    EXPECT_TRUE(host::geraBoletosPlugBoleto({9011, 9012}).isEmpty());
    for (const standin::RequisicaoGravada& r : api.principal().requisicoes())
        EXPECT_NE(r.caminho(), QStringLiteral("/sandbox/api/v1/boletos/lote"));
    EXPECT_EQ(demo.valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.TITULO_RECEBER_BOLETO "
                                        "WHERE SEQUENCIAL_TITULO_RECEBER IN (9011, 9012)"))
                  .toInt(),
              4);
    frame::setHostFolder(QString());
    qputenv("MDFE_PLUGBOLETO_TOKEN", token);
}

} // namespace
