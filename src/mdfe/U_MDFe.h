#pragma once

#include <QDialog>
#include <QPointer>

// The manifest list: the MDF-e workspace's main window.
class TF_MDFe : public QDialog
{
    Q_OBJECT
public:
    explicit TF_MDFe(QWidget* parent = nullptr);
    ~TF_MDFe() override;
};

extern QPointer<TF_MDFe> F_MDFe;
