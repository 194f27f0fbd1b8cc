#pragma once

#include "mdfe/U_MDFe.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "platform/db/params.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QStringList>
#include <QToolButton>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

class TNumEdit;

// The demo database (two companies, manifests in every status) and the manifest list opened on
// it as the module opens it, with the shared search dialog, scripted dialogs and modal forms,
// and the failures that reach the application's exception handler.
class MDFeTest : public ::testing::Test
{
protected:
    MDFeTest();
    ~MDFeTest() override;

    // Creates and shows the list (its show step lists the default period).
    TF_MDFe& abreLista();
    TF_MDFe& lista() { return *m_lista; }
    TF_MDFeDetalhe& editor() { return *F_MDFeDetalhe; }
    // The manifest the list and the editor share (the list's main table).
    db::DataSet& manifesto() { return *lista().MainTable; }
    // Leaves the editor discarding what was typed: the data sets given (the manifest when none
    // is) are cancelled where in edit, in order, then "Sair".
    void saiSemGravar(TF_MDFeDetalhe& ed, std::initializer_list<db::DataSet*> emEdicao = {});

    // Opens manifest `idMdfe` in the editor through "Altera" and runs `passo` while it is shown.
    void altera(int idMdfe, const std::function<void(TF_MDFeDetalhe&)>& passo)
    {
        vaiPara(idMdfe);
        modals.answer([&](QDialog&) {
            passo(editor());
            return int(QDialog::Accepted);
        });
        lista().B_Altera->click();
    }

    // Runs one statement on the test database.
    void exec(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores = {});
    QVariant valor(const QString& oracleSql,
                   std::initializer_list<std::pair<const char*, QVariant>> valores = {});

    // ID_MDFE of the listed rows, in the grid's order.
    QList<int> idsListados();
    // Puts the list's cursor on a manifest.
    void vaiPara(int idMdfe);
    // Types a code into a filter's edit and leaves it, as the user does.
    void digita(TNumEdit* edit, double codigo);
    // Ticks or unticks a row in the grid's tick column.
    bool marca(int idMdfe, bool marcado);
    QString texto(int idMdfe, const char* campo);

    // The last message dialog, and all of them as "kind: text".
    QStringList mensagens() const;

    TestDatabase database;
    ui::ScriptedDialogs dialogs;
    ui::ScriptedModals modals;
    QStringList erros;

private:
    std::unique_ptr<TF_MDFe> m_lista;
};
