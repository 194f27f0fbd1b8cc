// The outside services of the demo on loopback: the tax authority's web services, the
// fiscal-document server, the SMTP sink, the trip-monitoring services, the card checkout, the
// webhooks API, the bank-slip web API, the cargo insurer, the Ravex SOAP service and the
// meat-traceability service.
// Runs until it is sent SIGTERM or SIGINT.

#include "platform/core/error.h"
#include "standin/services/checkout/diario.h"
#include "standin/services/servicos_standin.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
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
    args.addOption({QStringLiteral("plugboleto-port"), QStringLiteral("Porta da API de boletos (PlugBoleto)."),
                    QStringLiteral("porta")});
    args.addOption({QStringLiteral("plugboleto-print-port"),
                    QStringLiteral("Porta do servidor de impressão da API de boletos."), QStringLiteral("porta")});
    args.addOption({QStringLiteral("ports-file"), QStringLiteral("Arquivo onde gravar as portas em uso."),
                    QStringLiteral("arquivo")});
    args.addOption({QStringLiteral("smtp-cert"),
                    QStringLiteral("O SMTP oferece STARTTLS com um certificado de teste, gravado neste arquivo (PEM)."),
                    QStringLiteral("arquivo")});
    args.addOption({QStringLiteral("mail-dir"),
                    QStringLiteral("Pasta onde o SMTP grava cada mensagem recebida (.eml)."), QStringLiteral("pasta")});
    args.addOption({QStringLiteral("sefaz-port"), QStringLiteral("Porta dos serviços da SEFAZ (HTTPS)."),
                    QStringLiteral("porta")});
    args.addOption({QStringLiteral("sefaz-state"),
                    QStringLiteral("Arquivo onde a SEFAZ guarda o que conhece (documentos, eventos, protocolos)."),
                    QStringLiteral("arquivo")});
    args.addOption({QStringLiteral("sefaz-cert"),
                    QStringLiteral("A SEFAZ usa um certificado de teste, gravado neste arquivo (PEM) para o kit confiar nele."),
                    QStringLiteral("arquivo")});
    args.addOption({QStringLiteral("sefaz-first-run"),
                    QStringLiteral("Primeira execução da SEFAZ: cria o arquivo de estado que ainda não existe "
                                   "(sem esta opção, um estado ausente impede o início).")});
    args.addOption({QStringLiteral("sefaz-root"),
                    QStringLiteral("Autoridade certificadora raiz (PEM) em que a SEFAZ confia: os certificados dos "
                                   "transmissores devem ser emitidos por ela."),
                    QStringLiteral("arquivo")});
    args.addOption({QStringLiteral("sefaz-testing"),
                    QStringLiteral("Somente para testes: aceita cenários de falhas em /simulador/cenario.")});
    args.addOption({QStringLiteral("sefaz-cenario"),
                    QStringLiteral("Cenário da SEFAZ (JSON): relógio, situação dos serviços, falhas por operação e chave."),
                    QStringLiteral("arquivo")});
    args.process(app);

    QTextStream erro(stderr);
    try {
        const bool demo = args.isSet(QStringLiteral("demo"));
        const standin::PortasServicos padrao = demo ? standin::ServicosStandin::portasDemo() : standin::PortasServicos();
        standin::ServicosStandin servicos;
        if (demo) {
            // The token of this run, shared with the module through the environment only.
            const QString token = qEnvironmentVariable(standin::kVariavelTokenPlugBoleto);
            servicos.semearDemo(token);
            servicos.semearDocumentosDemo();
            if (token.isEmpty())
                erro << QStringLiteral("%1 não definida: a API de boletos recusará todas as chamadas.")
                            .arg(QString::fromLatin1(standin::kVariavelTokenPlugBoleto))
                     << Qt::endl;
        }
        // The bank-slip API's calls in the log (method, path and status; never headers or bodies).
        servicos.plugBoleto().setRegistro([](const QString& linha) {
            const QByteArray bytes = (QStringLiteral("plugboleto: ") + linha + QLatin1Char('\n')).toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            std::fflush(stdout);
        });
        if (args.isSet(QStringLiteral("sefaz-state")))
            servicos.usarEstadoSefaz(args.value(QStringLiteral("sefaz-state")), args.isSet(QStringLiteral("sefaz-first-run")));
        if (args.isSet(QStringLiteral("sefaz-root")))
            servicos.confiarNasRaizesSefaz(args.value(QStringLiteral("sefaz-root")));
        servicos.sefaz().setRoteiroPelaRede(args.isSet(QStringLiteral("sefaz-testing")));
        if (args.isSet(QStringLiteral("sefaz-cert")))
            servicos.gravarCertificadoSefaz(args.value(QStringLiteral("sefaz-cert")));
        if (args.isSet(QStringLiteral("sefaz-cenario"))) {
            QFile cenario(args.value(QStringLiteral("sefaz-cenario")));
            if (!cenario.open(QIODevice::ReadOnly))
                throw platform::Error(QStringLiteral("Cenário da SEFAZ não encontrado: %1").arg(cenario.fileName()));
            servicos.autoridade().roteiro().cenario(cenario.readAll());
        }
        if (args.isSet(QStringLiteral("smtp-cert")))
            servicos.habilitarStartTlsSmtp(args.value(QStringLiteral("smtp-cert")));
        if (args.isSet(QStringLiteral("mail-dir")))
            servicos.smtp().setPastaMensagens(args.value(QStringLiteral("mail-dir")));
        standin::PortasServicos escolhidas = padrao;
        escolhidas.managerEdoc = porta(args, QStringLiteral("manager-port"), padrao.managerEdoc);
        escolhidas.smtp = porta(args, QStringLiteral("smtp-port"), padrao.smtp);
        escolhidas.plugBoleto = porta(args, QStringLiteral("plugboleto-port"), padrao.plugBoleto);
        escolhidas.plugBoletoImpressao = porta(args, QStringLiteral("plugboleto-print-port"), padrao.plugBoletoImpressao);
        escolhidas.sefaz = porta(args, QStringLiteral("sefaz-port"), padrao.sefaz);
        servicos.iniciar(escolhidas);
        // With the demo's root and the authority's certificate, the fiscal-document server issues
        // through the authority as the real one does; its kit settings and the emitters'
        // certificates live beside the root.
        if (args.isSet(QStringLiteral("sefaz-root")) && args.isSet(QStringLiteral("sefaz-cert"))) {
            const QString pastaRaiz = QFileInfo(args.value(QStringLiteral("sefaz-root"))).absolutePath();
            servicos.emitirPelaAutoridade(pastaRaiz, args.value(QStringLiteral("sefaz-cert")),
                                          QDir(pastaRaiz).filePath(QStringLiteral("servidor")));
        }
        const QString portas = servicos.descricaoPortas();
        if (args.isSet(QStringLiteral("ports-file"))) {
            QSaveFile arquivo(args.value(QStringLiteral("ports-file")));
            if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(portas.toUtf8()) < 0 || !arquivo.commit())
                throw platform::Error(
                    QStringLiteral("Não foi possível gravar %1").arg(args.value(QStringLiteral("ports-file"))));
        }
        QTextStream(stdout) << portas << Qt::flush;
        // The card checkout's and the webhooks' requests, one line each, in the services' log.
        standin::escreverRequisicoesNoDiario(&app, servicos.webhooks().http(), QStringLiteral("webhooks"));
        standin::escreverRequisicoesNoDiario(&app, servicos.checkout().http(), QStringLiteral("checkout"));
        standin::escreverRequisicoesNoDiario(&app, servicos.rastreabilidade().http(), QStringLiteral("rastreabilidade"));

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
