#pragma once

#include "forms/C_DetailGrid5.h"

#include <QPointer>

class QToolButton;
namespace ui {
class DataSource;
class DBEdit;
} // namespace ui

// One driver row of the manifest, edited through the editor's ds_Motorista. The form fills the
// employee code, CPF and name; the entity id is set when the editor's driver data set posts.
class TF_MDFeDetalheMotorista : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_MDFeDetalheMotorista(ui::DataSource* ds_Motorista, QWidget* parent = nullptr);
    ~TF_MDFeDetalheMotorista() override;

    ui::DBEdit* dbeMotorista;
    QToolButton* btnPesquisaMotorista;
    ui::DBEdit* dbeCPF;
    ui::DBEdit* dbeNome;

    void btnPesquisaMotoristaClick();
    void dbeMotoristaExit();

private:
    db::DataSet& motorista() const;

    QPointer<ui::DataSource> m_motorista;
};
