// Takes pictures of the MDF-e screens at their default sizes on a fresh copy of the demo database:
// the list, a search, the criteria filter, each page and sub-page of the manifest editor, the
// freight-payment editor with both of its pages, the document manager with the manifests handed to
// it and its cancellation dialog. The screens are the module's own, opened through its exports as the host opens
// them; modal forms are run by a script instead of a modal loop, message dialogs are answered and
// logged. Usage: mdfe_screens --out <folder> [--work <folder>]

#include "edoc_kit/U_eDoc_Nativo.h"
#include "edoc_kit/edoc_pagina_mdfe.h"
#include "module/module_exports.h"
#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/U_PagamentoFreteMDFe_Detalhe.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"
#include "standin/erp/erp_database.h"
#include "standin/host/host_session.h"
#include "standin/host/kit_demo.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>
#include <deque>
#include <functional>

namespace {

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

class Screens
{
public:
    explicit Screens(const QString& out) : m_out(out) {}

    void grab(QWidget& window, const QString& name)
    {
        QApplication::processEvents();
        const QString path = QDir(m_out).filePath(name + QStringLiteral(".png"));
        if (!window.grab().save(path))
            throw platform::Error(QStringLiteral("Não foi possível gravar %1").arg(path));
        err() << QStringLiteral("%1 (%2 x %3)\n").arg(path).arg(window.width()).arg(window.height());
        err().flush();
    }

    // Each tab of `abas`, grabbed as `prefixo` + its object name; `antes` runs after each switch.
    void grabTabs(QWidget& window, QTabWidget& abas, const QString& prefixo,
                  const std::function<void(QWidget&)>& antes = {})
    {
        for (int i = 0; i < abas.count(); ++i) {
            abas.setCurrentIndex(i);
            QApplication::processEvents();
            if (antes)
                antes(*abas.widget(i));
            grab(window, prefixo + abas.widget(i)->objectName());
        }
    }

private:
    QString m_out;
};

// Modal forms run one queued step each, shown without a modal loop.
std::deque<std::function<int(QDialog&)>> g_steps;

int runModal(QDialog& dialog)
{
    dialog.show();
    QApplication::processEvents();
    int result = QDialog::Rejected;
    if (g_steps.empty()) {
        err() << QStringLiteral("forma sem roteiro: %1\n").arg(dialog.objectName());
    } else {
        auto step = std::move(g_steps.front());
        g_steps.pop_front();
        result = step(dialog);
    }
    dialog.hide();
    return result;
}

ui::Button answer(const ui::DialogRequest& request)
{
    err() << QStringLiteral("mensagem: %1\n").arg(request.text);
    for (const ui::Button b : {ui::Button::Ok, ui::Button::No, ui::Button::Cancel})
        if (request.buttons.testFlag(b))
            return b;
    return ui::Button::Yes;
}

void run(const QString& out, const QString& work)
{
    QDir().mkpath(out);
    const QString database = QDir(work).filePath(QStringLiteral("demo.db"));
    erp::registerRoutines();
    erp::createDatabaseFile(database);
    host::HostSession session(database);
    session.setUp(1);
    host::prepararKitDemonstracao(database, session.connection());
    session.writeStartupParameters({
        {QStringLiteral("SERVER NAME"), database},
        {QStringLiteral("USER NAME"), QString::fromLatin1(erp::kUserName)},
        {QStringLiteral("LANGUAGE"), QStringLiteral("1")},
        {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")},
    });
    QByteArray handle = session.handle();
    DBSync(nullptr, handle.data(), nullptr);
    ui::setModalRunner(runModal);
    ui::setDialogResponder(answer);
    Ex_F_MDFe(nullptr, false);

    Screens screens(out);
    TF_MDFe& lista = *F_MDFe;
    lista.show();
    screens.grab(lista, QStringLiteral("lista"));

    // A search (F3) and the criteria filter (Ctrl+F) as the list opens them.
    g_steps.push_back([&](QDialog& pesquisa) {
        screens.grab(pesquisa, QStringLiteral("pesquisa_veiculo"));
        return int(QDialog::Rejected);
    });
    lista.btnVeiculo->click();
    g_steps.push_back([&](QDialog& filtro) {
        screens.grab(filtro, QStringLiteral("filtro"));
        return int(QDialog::Rejected);
    });
    lista.grdMDFe->setFocus();
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QApplication::sendEvent(lista.grdMDFe, &ctrlF);

    // Manifest 108: open, with CT-e, vehicles, drivers and a freight payment to a bank.
    lista.MainTable->locate(QStringLiteral("ID_MDFE"), 8);
    g_steps.push_back([&](QDialog&) {
        TF_MDFeDetalhe& editor = *F_MDFeDetalhe;
        screens.grabTabs(editor, *editor.pgcPrincipal, QStringLiteral("editor_"), [&](QWidget& pagina) {
            if (&pagina == editor.tabDocumentos) {
                g_steps.push_back([&](QDialog& cte) {
                    screens.grab(cte, QStringLiteral("documento_cte"));
                    return int(QDialog::Rejected);
                });
                editor.findChild<QToolButton*>(QStringLiteral("btnAlterarDoc"))->click();
            }
            if (&pagina != editor.tabTransporte)
                return;
            screens.grabTabs(editor, *editor.pgcTransporte, QStringLiteral("editor_transporte_"),
                             [&](QWidget& sub) {
                                 if (&sub != editor.tabVeiculo)
                                     return;
                                 editor.pgMotorista->setCurrentWidget(editor.tabCiot);
                                 screens.grab(editor, QStringLiteral("editor_transporte_tabCiot"));
                                 editor.pgMotorista->setCurrentWidget(editor.tabMotorista);
                             });
            editor.pgcTransporte->setCurrentWidget(editor.tabPagamentoFrete);
            g_steps.push_back([&](QDialog& dialogo) {
                auto& pagamento = static_cast<TF_PagamentoFreteMDFe_Detalhe&>(dialogo);
                screens.grab(pagamento, QStringLiteral("pagamento_tabComponentes"));
                // In instalments, the page of the instalments shows too.
                pagamento.DBLK_TipoPagamento->setKeyValue(1);
                pagamento.DBLK_TipoPagamentoExit();
                pagamento.pgcDetalhes->setCurrentWidget(pagamento.tabParcelas);
                screens.grab(pagamento, QStringLiteral("pagamento_tabParcelas"));
                pagamento.MainTable->cancel();
                return int(QDialog::Rejected);
            });
            editor.pnlPagamento->B_ModPagFrete->click();
        });
        return int(QDialog::Rejected);
    });
    lista.B_Altera->click();

    // The document manager with manifests 102 and 103 (authorised) and 107 (released), and the
    // dialog in which a cancellation's justification is typed.
    for (const int id : {2, 3, 7}) {
        lista.MainTable->locate(QStringLiteral("ID_MDFE"), id);
        ui::DataSetModel& modelo = *lista.grdMDFe->dataModel();
        modelo.setData(modelo.index(lista.MainTable->recNo(), 0), Qt::Checked, Qt::CheckStateRole);
    }
    g_steps.push_back([&](QDialog& dialogo) {
        auto& gerenciador = static_cast<TF_eDoc_Nativo&>(dialogo);
        screens.grab(gerenciador, QStringLiteral("gerenciador_mdfe"));
        g_steps.push_back([&](QDialog& cancelamento) {
            screens.grab(cancelamento, QStringLiteral("cancelamento"));
            return int(QDialog::Rejected);
        });
        static_cast<edoc::IMolduraManager&>(gerenciador).solicitarCancelamento(nullptr, 1);
        return int(QDialog::Rejected);
    });
    lista.B_eDoc->click();
    lista.close();
    LibExit();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Pasta das imagens."), QStringLiteral("pasta")});
    parser.addOption({QStringLiteral("work"), QStringLiteral("Pasta do banco de dados de trabalho."),
                      QStringLiteral("pasta")});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("out")))
        parser.showHelp(2);
    try {
        QTemporaryDir temporaria;
        run(parser.value(QStringLiteral("out")),
            parser.isSet(QStringLiteral("work")) ? parser.value(QStringLiteral("work")) : temporaria.path());
    } catch (const std::exception& e) {
        err() << QStringLiteral("mdfe_screens: %1\n").arg(platform::messageOf(e));
        return 1;
    }
    return 0;
}
