#include "edoc_companions/U_eDoc_Impressao_Comprovantes.h"

#include "platform/core/error.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QToolButton>
#include <QVBoxLayout>

TF_eDoc_Impressao_Comprovantes::TF_eDoc_Impressao_Comprovantes(QWidget* parent) : TF_Print_Form5(parent)
{
    setObjectName(QStringLiteral("F_eDoc_Impressao_Comprovantes"));
    setWindowTitle(QStringLiteral("Impressão Comprovantes"));
    B_Imprime->setText(QStringLiteral("Im&prime"));
    auto* layout = new QVBoxLayout(clientArea());
    cbxComprovanteEntrega = new QCheckBox(QStringLiteral("Comprovante de Entrega"), clientArea());
    cbxComprovanteEntrega->setObjectName(QStringLiteral("cbxComprovanteEntrega"));
    cbxRelacaoCanhotos = new QCheckBox(QStringLiteral("Relação de Canhotos"), clientArea());
    cbxRelacaoCanhotos->setObjectName(QStringLiteral("cbxRelacaoCanhotos"));
    cbxComprovanteEntrega->setChecked(true);
    cbxRelacaoCanhotos->setChecked(true);
    layout->addWidget(cbxComprovanteEntrega);
    layout->addWidget(cbxRelacaoCanhotos);
    layout->addStretch(1);
    resize(320, 140);
}

TF_eDoc_Impressao_Comprovantes::~TF_eDoc_Impressao_Comprovantes() = default;

void TF_eDoc_Impressao_Comprovantes::FormShow()
{
    TF_Print_Form5::FormShow();
    setResult(QDialog::Rejected);
    vVisualiza = false;
}

void TF_eDoc_Impressao_Comprovantes::escolher(bool visualiza)
{
    if (!cbxComprovanteEntrega->isChecked() && !cbxRelacaoCanhotos->isChecked()) {
        ui::warning(QStringLiteral("Não foi selecionado uma opção para impressão!"));
        throw platform::Abort();
    }
    vVisualiza = visualiza;
    done(QDialog::Accepted);
}

void TF_eDoc_Impressao_Comprovantes::B_VisualizaClick(QObject* Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);
    escolher(true);
}

void TF_eDoc_Impressao_Comprovantes::B_ImprimeClick(QObject* /*Sender*/)
{
    escolher(false);
}

void TF_eDoc_Impressao_Comprovantes::B_SairClick()
{
    done(QDialog::Rejected);
}
