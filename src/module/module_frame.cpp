#include "module/module_frame.h"

#include "billing/registro_boletos.h"
#include "billing/registro_pagamentos.h"
#include "billing/registro_plugboleto.h"
#include "edoc_kit/edoc_registro.h"
#include "edoc_server/U_eDocContingenciaEPEC.h"
#include "edoc_server/edoc_servidor_registro.h"
#include "edoc_frame/avisos_janela.h"
#include "edoc_core/U_ControleTipoDocumento.h"
#include "frame/desktop/U_Datamodule_Library.h"
#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "integrations/monitoramento_viagem_modulo.h"
#include "integrations/servicos_logistica.h"
#include "module/shared_dialogs.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/session_context.h"
#include "platform/i18n/lang_dispatcher.h"
#include "platform/report/printer_output.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QApplication>
#include <QDialog>
#include <memory>

namespace frame {

namespace {

template <typename T> void create(QPointer<T>& global)
{
    if (!global)
        global = new T();
}

template <typename T> void destroy(QPointer<T>& global)
{
    T* object = global.data();
    global = nullptr;
    delete object;
}

} // namespace

void LibraryLoad()
{
    // The module brings both document managers: the kit-mode one and, for the companies whose
    // MENSAGEIRO is "M", the server-mode one.
    edoc::ServicosVizinhos vizinhos;
    vizinhos.monitoramentoViagem = &integracoes::monitoramentoViagemDoModulo();
    vizinhos.averbacaoSeguro = &integracoes::averbacaoSeguroDoModulo();
    vizinhos.integracaoMonitoramento = &integracoes::integracaoMonitoramentoDoModulo();
    vizinhos.integracaoSafeTrace = &integracoes::integracaoSafeTraceDoModulo();
    vizinhos.abrirContingenciaEPEC = [](QWidget& dono) { abrirContingenciaEPEC(dono); };
    if (!criadorGerenciadorRegistrado(ModoGerenciador::Kit))
        edoc::registrarGerenciadorNativo(vizinhos);
    if (!criadorGerenciadorRegistrado(ModoGerenciador::Servidor))
        edoc::registrarGerenciadorServidorEdoc(vizinhos);
    // The slip form, the card-checkout client and the reclassification webhook the managers create
    // through edoc_core's interfaces.
    billing::registrarBoletos();
    billing::registrarPagamentosWebhooks();
    // The bank-slip web API the managers register and fetch slips through.
    billing::registrarPlugBoleto();
    // What the managers' routines tell the user shows in the module's message dialogs.
    edoc::instalarAvisosJanela();
    InstalaCaixaAdvertenciaJanela();
    // Printing reaches the system's printers only from the screens' side (Qt Print Support needs
    // Qt Widgets); the routines without a window hand their documents on to these.
    report::useSystemPrinters();
    if (F_PesquisaGlobal5 && F_PesquisaGlobal2 && F_PesquisaGlobal && F_Erro && DataModule_Library)
        return;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw platform::Error(QStringLiteral("O módulo MDF-e precisa de uma aplicação gráfica em execução."));
    // Top-level windows: nothing else frees them before LibExit.
    create(F_PesquisaGlobal5);
    create(F_PesquisaGlobal2);
    create(F_PesquisaGlobal);
    create(F_Erro);
    if (!DataModule_Library)
        DataModule_Library = new TDataModule_Library(QCoreApplication::instance());
    platform::FormatSettings::instance().shortDateFormat = QStringLiteral("dd/mm/yyyy");
}

void DBSync(const QString& handle)
{
    LibraryLoad();

    // The error dialog is the application's exception handler while it exists.
    ui::setExceptionHandler([](const std::exception& e) {
        if (F_Erro)
            F_Erro->Translate(e);
        else
            ui::error(platform::messageOf(e));
    });

    db::Database& database = *DataModule_Library->Database1;
    database.closeDataSets();
    database.close();
    database.attachHandle(handle);

    const QString parametros = CarregaParametrosSessao();

    // The parameter list can be replaced only while no handle is attached.
    database.attachHandle(QString());
    database.setParams(parametros.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    database.attachHandle(handle);

    bool ok = false;
    int language = database.param(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    if (!ok)
        language = i18n::Portuguese;
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(language);
}

void Ex_F_MDFe(bool modal, const std::function<QDialog*()>& createForm)
{
    LibraryLoad();
    std::unique_ptr<QDialog> form(createForm());
    const QDateTime servidor = BuscaDataHoraServidor();
    const QDateTime local = QDateTime::currentDateTime();

    if (!modal) {
        form->show();
        form.release(); // stays open until the user closes it
        return;
    }
    if (RelogioDivergente(servidor, local)) {
        ui::warning(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        return;
    }
    ui::showModal(*form);
}

void LibExit()
{
    // The manager's form and creator are the module's code: neither may outlive it.
    edoc::liberarGerenciadorNativo();
    registrarCriadorGerenciador(ModoGerenciador::Kit, {});
    edoc::liberarGerenciadorServidorEdoc();
    registrarCriadorGerenciador(ModoGerenciador::Servidor, {});
    billing::retirarBoletos();
    billing::retirarPagamentosWebhooks();
    billing::retirarPlugBoleto();
    edoc::retirarAvisosJanela();
    limparParametrosEmpresa();
    destroy(F_PesquisaGlobal5);
    destroy(F_PesquisaGlobal2);
    destroy(F_PesquisaGlobal);
    destroy(F_Erro);
    destroy(DataModule_Library);
    // The handler's code goes with the module.
    ui::setExceptionHandler({});
}

bool RelogioDivergente(const QDateTime& servidor, const QDateTime& local)
{
    // The server's clock has whole seconds: so does the comparison.
    const QDateTime agora = local.addMSecs(-local.time().msec());
    constexpr qint64 limite = 3 * 60 * 60;
    return servidor.addSecs(-limite) > agora || servidor.addSecs(limite) < agora;
}

} // namespace frame

QString CarregaParametrosSessao()
{
    // This desktop's rows only (the host wrote them under the session's key).
    const QString chave = db::desktopSessionKey();
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT * FROM merva.merva_session WHERE name LIKE '*BDE*%' "
                                    "AND session_key = :chave ORDER BY n_value"));
    query.paramByName(QStringLiteral("chave")).setAsString(chave);
    query.open();
    QStringList linhas;
    for (query.first(); !query.eof(); query.next()) {
        QString nome = query.fieldByName(QStringLiteral("NAME")).asString();
        nome.remove(QStringLiteral("*BDE*"));
        linhas << nome + QLatin1Char('=') + query.fieldByName(QStringLiteral("C_VALUE")).asString();
    }
    query.close();

    query.setSqlText(
        QStringLiteral("DELETE FROM merva.merva_session WHERE name LIKE '*BDE*%' AND session_key = :chave"));
    query.paramByName(QStringLiteral("chave")).setAsString(chave);
    query.execSql();
    return linhas.join(QLatin1Char('\n'));
}
