#include "mdfe/U_MDFeDetalheLacre.h"

#include "mdfe/mdfe_documento_comum.h"
#include "platform/ui/db_controls.h"

#include <QGridLayout>

TF_MDFeDetalheLacre::TF_MDFeDetalheLacre(ui::DataSource* ds_Lacre, QWidget* parent) : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_MDFeDetalheLacre"));
    setWindowTitle(QStringLiteral("Detalhe MDFe Lacre"));
    auto* grade = new QGridLayout(clientArea());
    edtLacre = mdfe::documento::novoEdit(clientArea(), "edtLacre", ds_Lacre, "LACRE");
    mdfe::documento::linha(grade, QStringLiteral("Lacre"), edtLacre);
    grade->setRowStretch(grade->rowCount(), 1);
    FirstTabField = edtLacre;
}

TF_MDFeDetalheLacre::~TF_MDFeDetalheLacre() = default;
