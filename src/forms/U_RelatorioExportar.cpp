/*
 * Asks for a path and a format and passes the export on to a TF_Print_Form5 that the dialog owns
 * from construction to destruction. The caller sets the source beforehand: Q_Registro for Excel,
 * ppRelatorio for PDF. B_LocalizaClick checks the path, then the source of the chosen format, and
 * only then calls the export routine.
 */
#include "forms/U_RelatorioExportar.h"

#include "forms/C_Print_Form5.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* parent)
    : TF_Consult_Form5(parent), lblCaminho(new QLabel(QStringLiteral("Caminho"), clientArea())),
      caminho(new QLineEdit(clientArea())), b_arquivo(new QToolButton(clientArea())),
      lblFormato(new QLabel(QStringLiteral("Formato"), clientArea())),
      cxComboFormaExportar(new QComboBox(clientArea()))
{
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));

    lblCaminho->setObjectName(QStringLiteral("lblCaminho"));
    caminho->setObjectName(QStringLiteral("caminho"));
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    // Without focus of its own, the button is skipped by Tab, which goes from the path to the
    // format.
    b_arquivo->setFocusPolicy(Qt::NoFocus);
    lblFormato->setObjectName(QStringLiteral("lblFormato"));
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    // FormShow and B_LocalizaClick look for these exact texts, so a renamed entry has to be
    // changed there too.
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    lblCaminho->setBuddy(caminho);
    lblFormato->setBuddy(cxComboFormaExportar);

    auto* layout = new QGridLayout(clientArea());
    layout->addWidget(lblCaminho, 0, 0);
    layout->addWidget(caminho, 0, 1);
    layout->addWidget(b_arquivo, 0, 2);
    layout->addWidget(lblFormato, 1, 0);
    layout->addWidget(cxComboFormaExportar, 1, 1);
    // The empty third row takes the spare height and keeps the fields together at the top.
    layout->setRowStretch(2, 1);
    resize(520, 160);

    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    setToolButtonVisible(b_detalhe, false);
    setToolButtonVisible(b_imprime, false);

    ui::connectGuarded(b_arquivo, &QToolButton::clicked, this, &TF_RelatorioExportar::b_arquivoClick);

    FormCreate();
}

// Defined here because the header only declares TF_Print_Form5, and unique_ptr needs the complete
// type to delete it.
TF_RelatorioExportar::~TF_RelatorioExportar()
{
    FormDestroy();
}

void TF_RelatorioExportar::FormCreate()
{
    m_printForm = std::make_unique<TF_Print_Form5>();
}

void TF_RelatorioExportar::FormDestroy()
{
    m_printForm.reset();
}

// Excel is selected again at every showing, whatever format was used last.
void TF_RelatorioExportar::FormShow()
{
    TF_Consult_Form5::FormShow();
    cxComboFormaExportar->setCurrentIndex(cxComboFormaExportar->findText(QStringLiteral("Excel")));
}

void TF_RelatorioExportar::b_arquivoClick()
{
    QFileDialog SaveDialog1(this);
    SaveDialog1.setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1.setFileMode(QFileDialog::AnyFile);
    SaveDialog1.setDefaultSuffix(QStringLiteral("xlsx"));
    // The export asks its own question about an existing file.
    SaveDialog1.setOption(QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog leaves the path already in the field unchanged.
    if (ui::showModal(SaveDialog1) != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty())
        return;
    caminho->setText(SaveDialog1.selectedFiles().constFirst());
}

// The inherited handler runs first. The format is then chosen by the text of the list entry, and a
// text that matches neither branch exports nothing.
void TF_RelatorioExportar::B_LocalizaClick()
{
    TF_Consult_Form5::B_LocalizaClick();
    // A path made only of blanks counts as missing; the user gets the message and is taken back to
    // the field.
    if (caminho->text().trimmed().isEmpty()) {
        ui::information(
            QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
        caminho->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (cxComboFormaExportar->currentText() == QLatin1String("PDF")) {
        // The guarded pointer is null when no report was set and also when the report has since
        // been destroyed. The error is thrown before the export routine is called.
        if (!ppRelatorio)
            throw platform::Error(QStringLiteral("Não há relatório para exportar."));
        m_printForm->exportar_pdf(*ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
    } else if (cxComboFormaExportar->currentText() == QLatin1String("Excel")) {
        // The same check for the data set, which only the Excel format needs.
        if (!Q_Registro)
            throw platform::Error(QStringLiteral("Não há dados para exportar."));
        m_printForm->exportar_excel2(*Q_Registro, caminho->text());
    }
}
