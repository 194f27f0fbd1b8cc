#include "standin/host/host_options.h"

#include "platform/core/error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <limits>

namespace host {
namespace {

qint64 integerOption(const QCommandLineParser& parser, const QString& name)
{
    bool ok = false;
    const qint64 value = parser.value(name).trimmed().toLongLong(&ok);
    if (!ok)
        throw platform::Error(QStringLiteral("Valor inválido para --%1: \"%2\" (esperado um número inteiro).")
                                  .arg(name, parser.value(name)));
    return value;
}

int smallIntegerOption(const QCommandLineParser& parser, const QString& name)
{
    const qint64 value = integerOption(parser, name);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw platform::Error(QStringLiteral("Valor fora do limite para --%1: %2").arg(name).arg(value));
    return int(value);
}

QString defaultDatabasePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("erp.db"));
}

// The module beside the host, or where the build tree puts it.
QString defaultModulePath()
{
    const QDir hostDir(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("libmdfe_module.so");
    const QString beside = hostDir.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(hostDir.filePath(QStringLiteral("../../src/") + name));
}

} // namespace

HostOptions parseOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Abre o módulo MDF-e sobre o banco de dados embutido do ERP, como o ERP faria."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda."));
    parser.addOption(help);
    parser.addOptions({
        {QStringLiteral("database"),
         QStringLiteral("Arquivo do banco de dados (criado com os dados de demonstração quando não existe)."),
         QStringLiteral("caminho")},
        {QStringLiteral("module"), QStringLiteral("Biblioteca do módulo a carregar."),
         QStringLiteral("caminho")},
        {QStringLiteral("language"), QStringLiteral("Idioma: 1 português, 2 espanhol, 3 inglês (padrão 1)."),
         QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("company"), QStringLiteral("Empresa da sessão (padrão 1)."), QStringLiteral("n"),
         QStringLiteral("1")},
        {QStringLiteral("non-modal"), QStringLiteral("Abre a lista de manifestos sem ser modal.")},
        {QStringLiteral("no-show"), QStringLiteral("Só conecta e encerra o módulo, sem abrir a tela.")},
        {QStringLiteral("server-clock-offset"),
         QStringLiteral("Adianta (ou atrasa, se negativo) o relógio do servidor em segundos."),
         QStringLiteral("segundos")},
        {QStringLiteral("trip-monitoring"),
         QStringLiteral("Abre o monitoramento de viagens da empresa sobre o romaneio, em vez da lista de manifestos."),
         QStringLiteral("romaneio")},
        {QStringLiteral("titulos-receber"),
         QStringLiteral(
             "Gera e imprime os boletos destes títulos a receber (sequenciais separados por vírgula), "
             "como a tela de Títulos a Receber do ERP, em vez de abrir a lista de manifestos."),
         QStringLiteral("sequenciais")},
    });
    if (!parser.parse(arguments)) {
        // Qt's own texts are English until the application loads its translation: said here.
        const QStringList desconhecidas = parser.unknownOptionNames();
        QString motivo = desconhecidas.isEmpty()
                             ? parser.errorText()
                             : QStringLiteral("Opção desconhecida: %1%2.")
                                   .arg(desconhecidas.constFirst().size() > 1 ? QStringLiteral("--") : QStringLiteral("-"),
                                        desconhecidas.constFirst());
        motivo.replace(QRegularExpression(QStringLiteral("^Missing value after '(.*)'\\.$")),
                       QStringLiteral("Falta o valor de \\1."));
        throw platform::Error(motivo + QStringLiteral(" (--help mostra as opções)"));
    }
    if (parser.isSet(help)) {
        HostOptions ajuda;
        const QString programa = arguments.isEmpty() ? QStringLiteral("mdfe_host")
                                                     : QFileInfo(arguments.constFirst()).fileName();
        ajuda.helpText = parser.helpText()
                             .replace(QStringLiteral("<executable_name>"), programa)
                             .replace(QStringLiteral("Usage: "), QStringLiteral("Uso: "))
                             .replace(QStringLiteral("[options]"), QStringLiteral("[opções]"))
                             .replace(QStringLiteral("Options:"), QStringLiteral("Opções:"));
        return ajuda;
    }
    if (!parser.positionalArguments().isEmpty())
        throw platform::Error(
            QStringLiteral("Argumento desconhecido: %1").arg(parser.positionalArguments().constFirst()));

    HostOptions options;
    if (parser.isSet(QStringLiteral("database")))
        options.databasePath = QFileInfo(parser.value(QStringLiteral("database"))).absoluteFilePath();
    if (parser.isSet(QStringLiteral("module")))
        options.modulePath = QFileInfo(parser.value(QStringLiteral("module"))).absoluteFilePath();
    options.language = smallIntegerOption(parser, QStringLiteral("language"));
    options.company = smallIntegerOption(parser, QStringLiteral("company"));
    options.modal = !parser.isSet(QStringLiteral("non-modal"));
    options.show = !parser.isSet(QStringLiteral("no-show"));
    if (parser.isSet(QStringLiteral("server-clock-offset")))
        options.serverClockOffsetSeconds = integerOption(parser, QStringLiteral("server-clock-offset"));
    if (parser.isSet(QStringLiteral("trip-monitoring")))
        options.tripMonitoringRomaneio = integerOption(parser, QStringLiteral("trip-monitoring"));
    if (parser.isSet(QStringLiteral("titulos-receber"))) {
        const QString lista = parser.value(QStringLiteral("titulos-receber"));
        for (const QString& parte : lista.split(QLatin1Char(','))) {
            bool ok = false;
            const qint64 titulo = parte.trimmed().toLongLong(&ok);
            if (!ok || titulo <= 0)
                throw platform::Error(
                    QStringLiteral(
                        "Valor inválido para --titulos-receber: \"%1\" (esperados sequenciais de títulos "
                        "separados por vírgula).")
                        .arg(lista));
            options.titulosReceber << titulo;
        }
    }
    return options;
}

void completeDefaults(HostOptions& options)
{
    if (options.databasePath.isEmpty())
        options.databasePath = defaultDatabasePath();
    if (options.modulePath.isEmpty())
        options.modulePath = defaultModulePath();
}

} // namespace host
