/*
 * Sets up a column search dialog on top of forms::PesquisaPorColuna, which does the searching and
 * ordering. estilo2 supplies the texts and options to the base constructor, and the public methods
 * forward to abre, pesquisa and ordenaPor.
 */
#include "forms/C_PesquisaGlobal2.h"

#include "platform/ui/guarded.h"

#include <QStyle>
#include <QToolButton>

QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;

TF_PesquisaGlobal2& pesquisaGlobal2()
{
    // The QPointer turns null once the dialog is destroyed; the dereference below relies on
    // pesquisaIndisponivel not returning.
    if (!F_PesquisaGlobal2)
        forms::pesquisaIndisponivel();
    return *F_PesquisaGlobal2;
}

namespace {
forms::PesquisaPorColuna::Estilo estilo2()
{
    forms::PesquisaPorColuna::Estilo estilo;
    // The order matters to callers: DefaultOperator 1 means "Contendo" here but "Iniciado" in
    // TF_PesquisaGlobal5.
    estilo.operadores = {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                         QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
                         QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
    estilo.pesquisarCaption = QStringLiteral("&Pesquisar");
    estilo.localizar1Caption = QStringLiteral("&Localizar");
    estilo.menuDoPainel = true;
    return estilo;
}
} // namespace

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : forms::PesquisaPorColuna(parent, estilo2())
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    // searchButton() returns this pointer, which has no value before this line.
    B_Pesquisa = addToolButton(QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"), QString(),
                               style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ui::connectGuarded(B_Pesquisa, &QToolButton::clicked, this, &TF_PesquisaGlobal2::B_PesquisaClick);
}

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    // The empty last argument stands for no ordering column.
    return abre(SQL, ResultField, DefaultField, DefaultOperator, Style, QString());
}

void TF_PesquisaGlobal2::B_PesquisaClick()
{
    pesquisa();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(const QString& fieldName)
{
    ordenaPor(fieldName);
}
