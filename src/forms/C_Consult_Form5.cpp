/*
 * Builds the tool bar, print dialog and window frame that consultation windows inherit, and leaves
 * nearly all behaviour to them. Only the search button is wired here, and its handler just moves
 * the focus out of the active control. Title clicks are passed on to the shared sorting routine.
 */
#include "forms/C_Consult_Form5.h"

#include "forms/exit_handler.h"
#include "forms/ordena_titulo.h"
#include "platform/db/query.h"
#include "platform/report/output.h"
#include "platform/report/print_dialog.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"

#include <QStyle>
#include <QToolButton>

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent)
    : TF_Single_Form5(parent), PrintDialog1(new report::PrintDialog(this))
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"),
                               style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b_detalhe = addToolButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                              QStringLiteral("Exibir detalhes do item selecionado"),
                              style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    b_imprime = addToolButton(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir os dados da consulta"),
                              style()->standardIcon(QStyle::SP_DialogSaveButton));
    b_grafico = addToolButton(QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                              QStringLiteral("Exibir o gráfico da consulta"),
                              style()->standardIcon(QStyle::SP_FileDialogInfoView));
    setToolButtonVisible(b_grafico, false);
    PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));

    // The slot is virtual, so a descendant's override receives the click without a second
    // connection; connecting it again would run the search twice. The other three buttons have no
    // handler until a descendant connects them.
    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_Consult_Form5::B_LocalizaClick);

    // Not virtual, and called while the base is being built: this runs the empty version below,
    // never a descendant's.
    FormCreate();
}

void TF_Consult_Form5::FormCreate() {}

void TF_Consult_Form5::B_LocalizaClick()
{
    forms::leaveActiveControl(*this);
}

void TF_Consult_Form5::CliqueTitulo(ui::DBGrid& Grid, int Column)
{
    forms::OrdenaPorTitulo(Grid, Column, forms::WhereMarker::WhenNoOrderBy);
}
