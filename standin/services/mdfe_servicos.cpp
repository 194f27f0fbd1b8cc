// The outside services of the demo on loopback: the fiscal-document server, the SMTP sink and the
// trip-monitoring services.
// Runs until it is sent SIGTERM or SIGINT.

#include "platform/core/error.h"
#include "platform/kit/sefaz_simulada.h"
#include "standin/services/servicos_standin.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <memory>

namespace {

std::atomic<bool> g_parar{false};

void pedirParada(int)
{
    g_parar = true;
}

quint16 porta(const QCommandLineParser& args, const QString& nome, quint16 padrao)
{
    if (!args.isSet(nome))
        return padrao;
    bool ok = false;
    const uint valor = args.value(nome).toUInt(&ok);
    if (!ok || valor > 65535)
        throw platform::Error(QStringLiteral("Porta inválida em --%1: %2").arg(nome, args.value(nome)));
    return quint16(valor);
}

} // namespace

int main(int argc, char** argv)
{
    // The PDFs are drawn without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Serviços externos de demonstração em 127.0.0.1."));
    args.addHelpOption();
    args.addOption({QStringLiteral("demo"), QStringLiteral("Portas e contas da demonstração.")});
    args.addOption({QStringLiteral("manager-port"), QStringLiteral("Porta do servidor de documentos fiscais."),
                    QStringLiteral("porta")});
    args.addOption({QStringLiteral("smtp-port"), QStringLiteral("Porta do SMTP."), QStringLiteral("porta")});
    args.addOption({QStringLiteral("ports-file"), QStringLiteral("Arquivo onde gravar as portas em uso."),
                    QStringLiteral("arquivo")});
    args.addOption({QStringLiteral("smtp-cert"),
                    QStringLiteral("O SMTP oferece STARTTLS com um certificado de teste, gravado neste arquivo (PEM)."),
                    QStringLiteral("arquivo")});
    args.addOption({QStringLiteral("mail-dir"),
                    QStringLiteral("Pasta onde o SMTP grava cada mensagem recebida (.eml)."), QStringLiteral("pasta")});
    args.addOption({QStringLiteral("kit-state"),
                    QStringLiteral("Estado da SEFAZ simulada do kit, para os eventos dos MDF-e que o kit enviou."),
                    QStringLiteral("arquivo")});
    args.process(app);

    QTextStream erro(stderr);
    try {
        const bool demo = args.isSet(QStringLiteral("demo"));
        const standin::PortasServicos padrao = demo ? standin::ServicosStandin::portasDemo() : standin::PortasServicos();
        standin::ServicosStandin servicos;
        if (demo)
            servicos.semearDemo();
        // The manifests the kit-mode manager sent are known to the kit's simulated authority only:
        // the server registers their driver inclusions there, in the state file both share.
        std::unique_ptr<kit::sim::SefazSimulada> sefaz;
        if (args.isSet(QStringLiteral("kit-state"))) {
            sefaz = std::make_unique<kit::sim::SefazSimulada>(args.value(QStringLiteral("kit-state")));
            servicos.managerEdoc().setAutoridadeMDFe(
                [&sefaz](const QString& evento) { return sefaz->ReceberEventoMDFe(evento); });
        }
        if (args.isSet(QStringLiteral("smtp-cert")))
            servicos.habilitarStartTlsSmtp(args.value(QStringLiteral("smtp-cert")));
        if (args.isSet(QStringLiteral("mail-dir")))
            servicos.smtp().setPastaMensagens(args.value(QStringLiteral("mail-dir")));
        standin::PortasServicos escolhidas = padrao;
        escolhidas.managerEdoc = porta(args, QStringLiteral("manager-port"), padrao.managerEdoc);
        escolhidas.smtp = porta(args, QStringLiteral("smtp-port"), padrao.smtp);
        servicos.iniciar(escolhidas);
        const QString portas = servicos.descricaoPortas();
        if (args.isSet(QStringLiteral("ports-file"))) {
            QSaveFile arquivo(args.value(QStringLiteral("ports-file")));
            if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(portas.toUtf8()) < 0 || !arquivo.commit())
                throw platform::Error(
                    QStringLiteral("Não foi possível gravar %1").arg(args.value(QStringLiteral("ports-file"))));
        }
        QTextStream(stdout) << portas << Qt::flush;

        std::signal(SIGTERM, pedirParada);
        std::signal(SIGINT, pedirParada);
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, &app, [] {
            if (g_parar)
                QCoreApplication::quit();
        });
        vigia.start(200);
        return app.exec();
    } catch (const std::exception& e) {
        erro << platform::messageOf(e) << Qt::endl;
        return 1;
    }
}
