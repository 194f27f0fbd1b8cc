#pragma once

#include "platform/ui/dataset_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <initializer_list>

// Small builders the manifest screens share for their grids and button rows.
namespace mdfe {

// A grid column showing `campo` under `titulo`; the column is known by the field's name.
inline ui::DataSetModel::ColumnDef coluna(const char* campo, const QString& titulo, bool editavel = false)
{
    ui::DataSetModel::ColumnDef c;
    c.fieldName = QLatin1String(campo);
    c.title = titulo;
    c.editable = editavel;
    c.name = QLatin1String(campo);
    return c;
}

// A text button named `nome`; added to `linha` when one is given.
inline QToolButton* botao(QWidget* pai, const char* nome, const QString& dica, QHBoxLayout* linha = nullptr)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setToolTip(dica);
    b->setText(dica);
    if (linha)
        linha->addWidget(b);
    return b;
}

// A search button named `nome`: the magnifier of every search of the manifest screens, F3 its key.
inline QToolButton* botaoLupa(QWidget* pai, const char* nome)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setIcon(pai->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setToolTip(QStringLiteral("Pesquisar (F3)"));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The width a line edit needs to show `amostra` whole ("00000000" for an eight-digit code).
inline int larguraPara(const QLineEdit* edit, const QString& amostra)
{
    QStyleOptionFrame opcao;
    opcao.initFrom(edit);
    opcao.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, edit);
    const QSize texto(edit->fontMetrics().horizontalAdvance(amostra) + 8, edit->fontMetrics().height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opcao, texto, edit).width();
}

// An edit that keeps one width, filled or empty, wide enough for `amostra`.
inline void larguraFixa(QLineEdit* edit, const QString& amostra)
{
    edit->setFixedWidth(larguraPara(edit, amostra));
}

// A name typed in full (a driver's, an insurer's: up to 60 characters) is never narrower than such a
// name; the window grows to hold it.
inline void larguraDeNome(QLineEdit* edit)
{
    edit->setMinimumWidth(larguraPara(edit, QString(60, QLatin1Char('N'))));
}

// A looked-up text (a name beside its code) never widens the window and never moves what sits
// beside it, filled or not: given the width of its longest value it keeps that width; without one
// it takes the room its row leaves (its row gives it the stretch).
inline void textoElastico(QLabel* texto, int largura = 0)
{
    if (largura > 0) {
        texto->setFixedWidth(largura);
        return;
    }
    texto->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    texto->setMinimumWidth(1);
}

// Tab and Enter go through `controles` in this order: the reading order of a page, its rows from
// left to right, a column of rows to its end before the column beside it.
inline void ordemDeTabulacao(std::initializer_list<QWidget*> controles)
{
    QWidget* anterior = nullptr;
    for (QWidget* controle : controles) {
        if (anterior)
            QWidget::setTabOrder(anterior, controle);
        anterior = controle;
    }
}

// A caption and the control it names: the control's messages take the caption, and Alt with the
// caption's marked letter reaches the control.
inline QLabel* rotuloDe(QWidget* controle, const QString& texto)
{
    auto* rotulo = new QLabel(texto, controle->parentWidget());
    rotulo->setBuddy(controle);
    return rotulo;
}

} // namespace mdfe
