#pragma once

#include "platform/ui/dataset_model.h"

#include <QHBoxLayout>
#include <QToolButton>

// Small builders the manifest screens share for their grids and button rows.
namespace mdfe {

// A grid column showing `campo` under `titulo`; the column is known by the field's name.
inline ui::DataSetModel::ColumnSpec coluna(const char* campo, const QString& titulo, bool editavel = false)
{
    ui::DataSetModel::ColumnSpec c;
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

} // namespace mdfe
