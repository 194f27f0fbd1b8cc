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

// Sequentials separated by commas, each above 0.
QList<qint64> listOption(const QCommandLineParser& parser, const QString& name, const QString& what)
{
    const QString lista = parser.value(name);
    QList<qint64> values;
    for (const QString& parte : lista.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 value = parte.trimmed().toLongLong(&ok);
        if (!ok || value <= 0)
            throw platform::Error(
                QStringLiteral("Valor inválido para --%1: \"%2\" (esperados sequenciais de %3 separados por vírgula).")
                    .arg(name, lista, what));
        values << value;
    }
    return values;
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
        {QStringLiteral("roteirizacao-veiculo"),
         QStringLiteral("Com --trip-monitoring de uma empresa Ravex: o veículo da roteirização (padrão: o do romaneio)."),
         QStringLiteral("codigo")},
        {QStringLiteral("roteirizacao-pedidos"),
         QStringLiteral("Com --trip-monitoring de uma empresa Ravex: os pedidos da roteirização, separados por vírgula "
                        "(padrão: os da empresa sem romaneio)."),
         QStringLiteral("sequenciais")},
        {QStringLiteral("roteirizacao-rota"),
         QStringLiteral("Com --trip-monitoring de uma empresa Ravex: a rota a cancelar (padrão: a última importada)."),
         QStringLiteral("id")},
        {QStringLiteral("titulos-receber"),
         QStringLiteral(
             "Gera e imprime os boletos destes títulos a receber (sequenciais separados por vírgula), "
             "como a tela de Títulos a Receber do ERP, em vez de abrir a lista de manifestos."),
         QStringLiteral("sequenciais")},
        {QStringLiteral("checkout"),
         QStringLiteral("Executa esta operação do checkout de cartão (CriarLinkPagamento, AtualizarLinkPagamento, "
                        "ConsultarLinkPagamento, ExcluirLinkPagamento, ConsultarPagamentoIDLink, "
                        "ConsultarPagamentoCheckoutOrderNumber, CapturarTransacao, CancelarTransacao) sobre o "
                        "pedido dado a seguir e mostra o resultado, em vez de abrir a lista de manifestos."),
         QStringLiteral("operação")},
        {QStringLiteral("reclassificacao"),
         QStringLiteral("Envia ao webhook a reclassificação do romaneio, como o desfazer do faturamento, em vez "
                        "de abrir a lista de manifestos."),
         QStringLiteral("romaneio")},
        {QStringLiteral("hand-off"),
         QStringLiteral("Entrega o romaneio como o Gerenciador e-Doc após autorizar suas notas (viagem ao "
                        "monitoramento do layout R e rastreabilidade), mostrando o log, em vez de abrir a lista de "
                        "manifestos."),
         QStringLiteral("romaneio")},
        {QStringLiteral("pdv-cupom"),
         QStringLiteral("Como o caixa do ponto de venda: envia o cupom (seu id) como NFC-e, imprime a segunda via e "
                        "o cancela (um cupom de SAT vai ao SAT como CF-e e é cancelado lá), mostrando a fita, em vez de abrir a lista de manifestos."),
         QStringLiteral("id_cupom")},
        {QStringLiteral("edoc"),
         QStringLiteral("Abre o Gerenciador e-Doc da empresa na página romaneio, nfe, dfe (nota importada do documento "
                        "do fornecedor, como a tela de notas de entrada), ordem-compra ou nfse, com os "
                        "documentos de --edoc-ids, como as telas de faturamento do ERP, em vez de abrir a lista "
                        "de manifestos."),
         QStringLiteral("página")},
        {QStringLiteral("edoc-ids"),
         QStringLiteral("Com --edoc: os romaneios, a nota, a ordem de compra ou as notas de serviço, separados por "
                        "vírgula."),
         QStringLiteral("ids")},
        {QStringLiteral("cte"),
         QStringLiteral("Abre o Gerenciador e-Doc sobre estes CT-e (ids separados por vírgula), como a tela de CT-e "
                        "do ERP, em vez da lista de manifestos."),
         QStringLiteral("ids")},
        {QStringLiteral("viagem"),
         QStringLiteral("Abre o Gerenciador e-Doc sobre os CT-e destas viagens (ids separados por vírgula), como a "
                        "tela de viagens do ERP, em vez da lista de manifestos."),
         QStringLiteral("ids")},
        {QStringLiteral("endorse"),
         QStringLiteral("Averba o CT-e (seu id) na seguradora, ou o cancelamento quando cancelado, mostrando o "
                        "retorno, em vez de abrir a lista de manifestos."),
         QStringLiteral("id_cte")},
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
    QStringList posicionais = parser.positionalArguments();
    HostOptions options;
    if (parser.isSet(QStringLiteral("checkout"))) {
        // --checkout <operation> <order>
        bool ok = false;
        options.checkoutPedido = posicionais.isEmpty() ? 0 : posicionais.takeFirst().trimmed().toLongLong(&ok);
        if (!ok || options.checkoutPedido <= 0)
            throw platform::Error(QStringLiteral("--checkout espera a operação e o pedido: --checkout "
                                                 "CriarLinkPagamento 7001"));
        options.checkoutOperacao = parser.value(QStringLiteral("checkout")).trimmed();
    }
    if (!posicionais.isEmpty())
        throw platform::Error(QStringLiteral("Argumento desconhecido: %1").arg(posicionais.constFirst()));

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
    if (parser.isSet(QStringLiteral("reclassificacao")))
        options.reclassificacaoRomaneio = integerOption(parser, QStringLiteral("reclassificacao"));
    if (parser.isSet(QStringLiteral("roteirizacao-veiculo")))
        options.roteirizacaoVeiculo = integerOption(parser, QStringLiteral("roteirizacao-veiculo"));
    if (parser.isSet(QStringLiteral("roteirizacao-rota")))
        options.roteirizacaoRota = integerOption(parser, QStringLiteral("roteirizacao-rota"));
    if (parser.isSet(QStringLiteral("roteirizacao-pedidos")))
        options.roteirizacaoPedidos = listOption(parser, QStringLiteral("roteirizacao-pedidos"), QStringLiteral("pedidos"));
    if (parser.isSet(QStringLiteral("titulos-receber")))
        options.titulosReceber = listOption(parser, QStringLiteral("titulos-receber"), QStringLiteral("títulos"));
    if (parser.isSet(QStringLiteral("cte")))
        options.conhecimentos = listOption(parser, QStringLiteral("cte"), QStringLiteral("CT-e"));
    if (parser.isSet(QStringLiteral("viagem")))
        options.viagens = listOption(parser, QStringLiteral("viagem"), QStringLiteral("viagens"));
    if (parser.isSet(QStringLiteral("hand-off")))
        options.handOffRomaneio = integerOption(parser, QStringLiteral("hand-off"));
    if (parser.isSet(QStringLiteral("pdv-cupom")))
        options.cupomPDV = integerOption(parser, QStringLiteral("pdv-cupom"));
    if (parser.isSet(QStringLiteral("edoc"))) {
        options.edocPagina = parser.value(QStringLiteral("edoc")).trimmed();
        options.edocIds = listOption(parser, QStringLiteral("edoc-ids"), QStringLiteral("documentos"));
    }
    if (parser.isSet(QStringLiteral("endorse")))
        options.endorseCte = integerOption(parser, QStringLiteral("endorse"));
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
