#include "mdfe/U_MDFeDetalhe.h"

#include <QVBoxLayout>

QPointer<TF_MDFeDetalhe> F_MDFeDetalhe;

TF_MDFeDetalhe::TF_MDFeDetalhe(QWidget* parent) : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_MDFeDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    resize(900, 600);
    new QVBoxLayout(clientArea());
    FormCreate();
}

TF_MDFeDetalhe::~TF_MDFeDetalhe() = default;

void TF_MDFeDetalhe::FormCreate() {}
