#include "mdfe/U_MDFe.h"

QPointer<TF_MDFe> F_MDFe;

TF_MDFe::TF_MDFe(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_MDFe"));
    setWindowTitle(QStringLiteral("Manifesto Eletrônico de Documentos Fiscais - MDF-e"));
}

TF_MDFe::~TF_MDFe() = default;
