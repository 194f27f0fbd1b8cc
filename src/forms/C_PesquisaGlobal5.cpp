/*
 * Sets up the search dialog and leaves the work to forms::PesquisaPorColuna. The options go in
 * through estilo5 during construction; afterwards Open, the button and a title click each forward
 * to one base method. The button follows the word field, so it can be clicked only while the field
 * has text.
 */
#include "forms/C_PesquisaGlobal5.h"

#include "platform/ui/guarded.h"

#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;

TF_PesquisaGlobal5& pesquisaGlobal5()
{
    // Callers get a reference, so a missing dialog has to end in pesquisaIndisponivel and must not
    // reach the dereference.
    if (!F_PesquisaGlobal5)
        forms::pesquisaIndisponivel();
    return *F_PesquisaGlobal5;
}

namespace {
forms::PesquisaPorColuna::Estilo estilo5()
{
    forms::PesquisaPorColuna::Estilo estilo;
    // Callers pass a position in this list, so reordering it changes existing calls: 3 is
    // "Contendo", 4 is "=".
    estilo.operadores = {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                         QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
                         QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
    estilo.pesquisarCaption = QStringLiteral("&Localizar");
    estilo.localizar1Caption = QStringLiteral("Localizar");
    estilo.ocultaRowid = true;
    estilo.escolheLinhaUnica = true;
    return estilo;
}
} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : forms::PesquisaPorColuna(parent, estilo5())
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"),
                               style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // textChanged is emitted only on a change, so the starting state has to be set by hand. Spaces
    // count as text in the handler below.
    B_Localiza->setEnabled(false);
    connect(Word_Search, &QLineEdit::textChanged, B_Localiza,
            [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });
    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_PesquisaGlobal5::B_LocalizaClick);
}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField, const db::Params& Params)
{
    return abre(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField, Params);
}

void TF_PesquisaGlobal5::B_LocalizaClick()
{
    pesquisa();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(const QString& fieldName)
{
    ordenaPor(fieldName);
}
