/*
 * Runs a modal search over a query whose SQL the caller has set, and hands back the row picked in
 * the grid. Open shows the dialog, and showEvent then leads to FormShow, which sets up the panel
 * and opens the query. A search binds the word in defineParametro and reopens the query; a click
 * on a column title rewrites the ordering in the SQL. These steps share Query, so its SQL,
 * ResultField and WordSearch must be set before Open.
 */
#include "forms/C_PesquisaGlobal.h"

#include "forms/form_keys.h"
#include "forms/pesquisa_sql.h"
#include "forms/wait_cursor.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"
#include "platform/ui/scripted_ui.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShowEvent>

QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;

namespace {
const QString kParametroPesquisa = QStringLiteral("WordSearch");
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent)
    : forms::PesquisaBase(parent, QStringLiteral("&Localizar")),
      Label1(new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1)),
      Word_Search(new QLineEdit(QStringLiteral("%"), Panel1)),
      B_Pesquisa(new QPushButton(QStringLiteral("&Pesquisar"), Panel1)),
      RadioButton1(new QRadioButton(QStringLiteral("Conteúdo"), Panel1)),
      RadioButton2(new QRadioButton(QStringLiteral("Iniciado por"), Panel1)),
      RadioButton3(new QRadioButton(QStringLiteral("Finalizado por"), Panel1)), PopupMenu2(new QMenu(this))
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setAutoDefault(false);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    // Radio buttons under one parent exclude each other, so with this one set defineParametro
    // finds a mode from the start.
    RadioButton1->setChecked(true);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));

    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(Word_Search, 1);
    layout->addWidget(B_Pesquisa);
    layout->addWidget(Label1);
    layout->addWidget(RadioButton1);
    layout->addWidget(RadioButton2);
    layout->addWidget(RadioButton3);

    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Pesquisar2 = forms::addMenuItem(PopupMenu2, "Pesquisar2", QStringLiteral("&Localizar"),
                                    QKeySequence(Qt::Key_Return));
    formKeys().setPopupMenu(Panel1, PopupMenu2);

    ui::connectGuarded(B_Pesquisa, &QPushButton::clicked, this, &TF_PesquisaGlobal::B_PesquisaClick);
    ui::connectGuarded(Pesquisar2, &QAction::triggered, this, &TF_PesquisaGlobal::Pesquisar2Click);
}

void TF_PesquisaGlobal::showEvent(QShowEvent* event)
{
    forms::PesquisaBase::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising; running
    // FormShow then would clear the user's word.
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

void TF_PesquisaGlobal::FormShow()
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    if (WordSearch) {
        Panel1->show();
        Word_Search->setFocus();
        // The parameter is bound only in this branch, because a query used without the panel need
        // not contain it.
        defineParametro();
    } else {
        Panel1->hide();
    }
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::defineParametro()
{
    // With " ana " typed, the value becomes "%ANA%", "ANA%" or "%ANA" depending on the mode; an
    // empty word leaves only "%" signs, which match any non-null text. Only the word is put in
    // upper case here, so the SQL has to do the same for the column.
    const QString texto = Word_Search->text().trimmed().toUpper();
    QString valor = texto;
    if (RadioButton1->isChecked())
        valor = QLatin1Char('%') + texto + QLatin1Char('%');
    else if (RadioButton2->isChecked())
        valor = texto + QLatin1Char('%');
    else if (RadioButton3->isChecked())
        valor = QLatin1Char('%') + texto;
    Query->paramByName(kParametroPesquisa).setAsString(valor);
    Query->close();
    Query->open();
}

QVariant TF_PesquisaGlobal::Open()
{
    // Closes the query on every way out, exceptions included, which is why the values below are
    // copied out before the return.
    const auto fecha = qScopeGuard([this] { Query->close(); });

    if (ui::showModal(*this) != QDialog::Accepted)
        return QVariant();
    const QVariant value = resultValue();
    Results.clear();
    for (int i = 0; i < Query->fieldCount(); ++i)
        Results << Query->fields(i).value();
    return value;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    // Index 1 is the first column; an index outside the stored row gives an invalid QVariant.
    return Results.value(index - 1);
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    forms::WaitCursor wait;
    defineParametro();
}

void TF_PesquisaGlobal::Pesquisar1Click()
{
    B_Pesquisa->click();
}

void TF_PesquisaGlobal::Pesquisar2Click()
{
    B_PesquisaClick();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(const QString& fieldName)
{
    forms::WaitCursor wait;
    // Both are copies, because they must still hold the old state after reabre has replaced the
    // SQL.
    const QStringList textoAnterior = Query->sql();
    const db::Params parametros = Query->params();
    const auto reabre = [this, &parametros](const QStringList& sql) {
        Query->close();
        Query->setSql(sql);
        // Values go back by name, and a parameter that the new SQL lacks is skipped.
        for (const db::Param& parametro : parametros)
            if (db::Param* atual = Query->params().findParam(parametro.name()))
                *atual = parametro;
        Query->open();
    };
    try {
        reabre(forms::pesquisa::ordenacaoAlternada(Query->sqlText(), fieldName).split(QLatin1Char('\n')));
    } catch (const ui::ScriptError&) {
        throw;
    } catch (const std::exception&) {
        ui::error(QStringLiteral("Erro no filtro!"));
        // Brings back the previous text and values so that the grid has rows again; Abort then
        // ends the operation, the user having been told already.
        reabre(textoAnterior);
        throw platform::Abort();
    }
}
