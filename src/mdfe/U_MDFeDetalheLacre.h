#pragma once

#include "forms/C_DetailGrid5.h"

namespace ui {
class DataSource;
class DBEdit;
} // namespace ui

// One seal of the manifest, edited through the editor's ds_Lacre; the base record editor's
// behaviour only.
class TF_MDFeDetalheLacre : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_MDFeDetalheLacre(ui::DataSource* ds_Lacre, QWidget* parent = nullptr);
    ~TF_MDFeDetalheLacre() override;

    ui::DBEdit* edtLacre;
};
