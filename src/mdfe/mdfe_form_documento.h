#pragma once

#include "forms/C_DetailGrid5.h"
#include "forms/exit_handler.h"
#include "mdfe/mdfe_rotinas.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"

#include <QPointer>
#include <QToolButton>

class QGridLayout;

namespace mdfe {

// The base of the manifest editor's document sub-forms (CT-e, paper CT, NF-e): each edits the
// current row of the editor's DS_Documentos, laid out as lines of label, edit, search button and
// description, and the two that link the row to a document of the database share how a row is
// unlinked and when a found document changes nothing.
class FormDocumento : public TF_DetailGrid5
{
    Q_OBJECT
public:
    ~FormDocumento() override;

protected:
    FormDocumento(ui::DataSource* DS_Documentos, const QString& nome, const QString& titulo,
                  QWidget* parent = nullptr);

    // The row being edited; an error when the editor gave none.
    db::DataSet& documento() const;
    QGridLayout* grade() const { return m_grade; }

    // Controls bound to the row, and one line of them.
    ui::DBEdit* edit(const char* nome, const char* campo);
    ui::DBText* texto(const char* nome, const char* campo);
    QToolButton* botaoPesquisa(const char* nome);
    void linha(const QString& rotulo, QWidget* edit, QWidget* botao = nullptr, QWidget* descricao = nullptr);
    // A line of the edit "edt<nome>" of `campo`, its search button "btn<nome>" and the description
    // "txt<nome>" of `campoDescricao`.
    void linhaPesquisa(const QString& rotulo, const char* nome, const char* campo, const char* campoDescricao,
                       ui::DBEdit*& edit, QToolButton*& botao, ui::DBText*& descricao);
    // The cargo's goods value and gross weight.
    void linhasCarga(ui::DBEdit*& valorTotal, ui::DBEdit*& pesoBruto);
    // The link box (INFORMAR_CTE_NFE) on the first line.
    ui::DBCheckBox* caixaVinculo(const char* nome, const QString& texto);
    // What a linked document brings: series, issue date and taker, then the access key (44 at most).
    void linhasVinculo(const QString& rotuloTomador, ui::DBText*& serie, ui::DBText*& dataEmissao,
                       ui::DBText*& tomador, ui::DBEdit*& chaveAcesso);

    // The search button runs `clique`, F3 in the edit presses it, and leaving the edit runs `saida`.
    template <typename Form>
    void ligaPesquisa(ui::DBEdit* campo, QToolButton* botao, void (Form::*clique)(), void (Form::*saida)())
    {
        auto* form = static_cast<Form*>(this);
        ui::connectGuarded(botao, &QToolButton::clicked, form, clique);
        forms::setOnExit(campo, [form, saida](QObject*) { (form->*saida)(); });
        ligaF3(campo, botao);
    }

    // A key that matches no document unlinks a row that pointed at one (by `campoId`): its id,
    // series, issue date, taker and number are cleared and the link is off. An unlinked row stays
    // as it is.
    void desvincula(const char* campoId);
    // Whether the document found is the one the row holds already (same key and same id).
    bool mesmoDocumento(const db::DataSet& encontrado, const char* campoId) const;
    // The link box's handler, run after the link changed.
    virtual void ajustaVinculo() {}

private:
    QPointer<ui::DataSource> m_documentos;
    QGridLayout* m_grade;
};

} // namespace mdfe
