// The stand-in of the host ERP: opens the embedded database, starts its own session, leaves the
// start-up parameters in the session table and drives the module through its three exports.

#include "platform/core/error.h"
#include "platform/db/session_context.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "standin/host/caixa_pdv.h"
#include "standin/host/cobrebemx_demo.h"
#include "standin/host/dados_privados.h"
#include "standin/host/entrega_documentos.h"
#include "standin/host/global_library.h"
#include "standin/host/host_options.h"
#include "standin/host/host_session.h"
#include "standin/host/kit_demo.h"
#include "standin/host/monitoramento_demo.h"
#include "standin/host/module_library.h"
#include "standin/host/plugboleto_demo.h"
#include "standin/host/tela_faturamento.h"
#include "standin/host/tela_pedido_cartao.h"
#include "standin/host/tela_roteirizacao.h"
#include "standin/host/chaves_demo.h"
#include "standin/host/sefaz_demo.h"
#include "standin/host/tela_conhecimentos.h"
#include "standin/host/tela_titulos_receber.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {

bool anyWindowVisible()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* w) { return w->isVisible(); });
}

// True when the database was made here, from the demo's data.
bool openDatabase(const QString& path)
{
    if (QFileInfo::exists(path))
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw platform::Error(QStringLiteral("Não foi possível criar a pasta de %1").arg(path));
    erp::createDatabaseFile(path);
    QTextStream(stderr) << QStringLiteral("Banco de dados de demonstração criado em %1\n").arg(path);
    return true;
}

// Returns the process status: 1 when what was asked of a document did not succeed.
int run(QApplication& app, const host::HostOptions& options, std::unique_ptr<host::ModuleLibrary>& module)
{
    int status = 0;
    if (options.serverClockOffsetSeconds)
        db::ServerClock::setOffsetSeconds(*options.serverClockOffsetSeconds);

    // Registered before any connection opens; platform_db is shared with the module, so the
    // module's own connections get the routines too.
    erp::registerRoutines();
    const bool bancoNovo = openDatabase(options.databasePath);

    std::unique_ptr<host::HostSession> session;
    try {
        session = std::make_unique<host::HostSession>(options.databasePath);
        session->setUp(options.company);
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Não foi possível usar o banco de dados %1: %2")
                                  .arg(options.databasePath, platform::messageOf(e)));
    }
    // The point of sale's connection of the host's data module, which the module finds by name.
    host::GlobalLibrary globalLibrary(options.databasePath, options.company);
    // The kit's configuration is no database matter: its failure says so.
    host::prepararKitDemonstracao(options.databasePath, session->connection());
    // The authority's first run is the database's: its authorised documents become known to it.
    if (bancoNovo) {
        host::ajustarChavesDemonstracao(options.databasePath, session->connection());
        host::semearSefazDemonstracao(options.databasePath);
    }
    host::prepararMonitoramentoDemonstracao();
    host::prepararPlugBoletoDemonstracao();
    host::prepararCobreBemXDemonstracao();
    host::protegerSegredosDemonstracao(options.databasePath);

    module = std::make_unique<host::ModuleLibrary>(options.modulePath);

    // Written only once the module is ready to take them, so a failed start leaves none behind.
    session->writeStartupParameters({
        {QStringLiteral("SERVER NAME"), options.databasePath},
        {QStringLiteral("USER NAME"), QString::fromLatin1(erp::kUserName)},
        {QStringLiteral("LANGUAGE"), QString::number(options.language)},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(options.company)},
    });

    QByteArray handle = session->handle();
    try {
        module->DBSync(nullptr, handle.data(), nullptr);
        if (options.tripMonitoringRomaneio) {
            const double romaneio = double(*options.tripMonitoringRomaneio);
            // A Ravex company opens it from its route-planning screen.
            const bool roteirizacao =
                module->Ex_F_RoteirizacaoMonitoramentoViagens &&
                (options.roteirizacaoVeiculo || options.roteirizacaoPedidos || options.roteirizacaoRota ||
                 host::usaRoteirizacao(session->connection(), options.company));
            if (roteirizacao) {
                const host::SelecaoRoteirizacao tela = host::prepararTelaRoteirizacao(session->connection(), options);
                module->Ex_F_RoteirizacaoMonitoramentoViagens(nullptr, options.company, romaneio, tela.veiculo, tela.rota);
            } else {
                if (!module->Ex_F_IntegracaoMonitoramentoViagens)
                    throw platform::Error(QStringLiteral("O módulo não abre o monitoramento de viagens."));
                module->Ex_F_IntegracaoMonitoramentoViagens(nullptr, options.company, romaneio);
            }
        } else if (!options.checkoutOperacao.isEmpty()) {
            host::executaCheckoutPedido(options.checkoutOperacao, options.checkoutPedido);
        } else if (options.reclassificacaoRomaneio) {
            host::postaReclassificacaoRomaneio(*options.reclassificacaoRomaneio);
        } else if (options.cupomPDV) {
            QTextStream saida(stdout);
            if (!host::executarCupomPDV(*module, session->connection(), options.company, double(*options.cupomPDV), saida))
                status = 1;
        } else if (options.handOffRomaneio || options.endorseCte) {
            QTextStream saida(stdout);
            if (options.handOffRomaneio)
                host::entregarRomaneio(options.company, double(*options.handOffRomaneio), saida);
            if (options.endorseCte && !host::averbarCte(double(*options.endorseCte), saida))
                status = 1;
        } else if (!options.edocPagina.isEmpty()) {
            host::abrirGerenciadorFaturamento(options.company, options.edocPagina, options.edocIds);
        } else if (!options.conhecimentos.isEmpty() || !options.viagens.isEmpty()) {
            host::gerenciarConhecimentos(options.company, options.conhecimentos, options.viagens);
        } else if (!options.titulosReceber.isEmpty()) {
            host::geraBoletosTitulosReceber(options.titulosReceber);
        } else if (options.show) {
            module->Ex_F_MDFe(nullptr, options.modal);
            if (!options.modal && anyWindowVisible())
                app.exec();
        }
    } catch (...) {
        module->LibExit();
        throw;
    }
    module->LibExit();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared before the application so that the library is unloaded only after the application
    // has destroyed any window that the module left to it.
    std::unique_ptr<host::ModuleLibrary> module;

    // Read before the application exists: help and a bad option need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    host::HostOptions options;
    try {
        options = host::parseOptions(arguments);
    } catch (const std::exception& e) {
        QTextStream(stderr) << QStringLiteral("mdfe_host: %1\n").arg(platform::messageOf(e));
        return 2;
    }
    if (!options.helpText.isEmpty()) {
        QTextStream(stdout) << options.helpText;
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mdfe_host"));

    try {
        host::completeDefaults(options);
        return run(app, options, module);
    } catch (const std::exception& e) {
        QTextStream(stderr) << QStringLiteral("mdfe_host: %1\n").arg(platform::messageOf(e));
        return 1;
    } catch (...) {
        QTextStream(stderr) << QStringLiteral("mdfe_host: erro desconhecido\n");
        return 1;
    }
    return 0;
}
