/*
 * Turns the template's captions and switches into a printable document. Both Preview and
 * SaveToFile go through documento(), which copies the current settings into the layout each time,
 * so a change made between two calls shows in the next one.
 */
#include "forms/U_Relatorio_Default5.h"

#include "frame/U_MERVA.h"
#include "platform/db/dataset.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "platform/ui/modal_runner.h"

#include <QComboBox>

namespace {

// The rows of a report that has no data set: none.
class SemLinhas : public db::DataSet
{
protected:
    Rows fetch() override { return {}; }
};

} // namespace

TF_Relatorio_Default5::TF_Relatorio_Default5(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("F_Relatorio_Default5"));
    m_layout.orientation = QPageLayout::Portrait;
    m_layout.titleStyle.pointSize = 14;
    m_layout.titleStyle.bold = false;
    m_layout.titleStyle.alignment = Qt::AlignRight | Qt::AlignVCenter;
}

void TF_Relatorio_Default5::CarregaLogotipo()
{
    // A disabled logo is not fetched and leaves Tag at 0, so enabling it later still loads it.
    if (!QRImage1.Enabled || QRImage1.Tag != 0)
        return;
    // Marked before the fetch, so an empty result is not fetched again for every document.
    QRImage1.Tag = 1;
    QRImage1.Picture = BuscaLogotipoEmpresa();
}

report::Document TF_Relatorio_Default5::documento()
{
    CarregaLogotipo();
    m_layout.title = QRLabel1.Caption;
    m_layout.logo = QRImage1.Enabled ? QRImage1.Picture : QImage();
    m_layout.titleLine = QRShape2.Enabled;
    m_layout.footerText = QRLabel4.Caption;
    m_layout.printDateCaption = QRLabel5.Caption;
    m_layout.pageCaption = QRLabel6.Caption;
    m_layout.footerLine = ShapeRodape.Enabled;

    // Stands in when no data set is assigned, so build() always gets one; it has to live until
    // build() returns.
    SemLinhas vazio;
    report::Document document = m_layout.build(DataSet ? *DataSet : static_cast<db::DataSet&>(vazio));
    // The document is named after ReportTitle, while the heading on the page comes from QRLabel1.
    document.title = ReportTitle;
    return document;
}

void TF_Relatorio_Default5::Preview(QWidget* parent)
{
    report::PreviewWindow window(documento(), parent);
    window.setWindowTitle(ReportTitle);
    window.setWindowState(Qt::WindowMaximized);
    window.view()->setZoomMode(report::PageView::ZoomMode::WholePage);
    // Brings the window's zoom list in line with the mode just set on the view.
    if (auto* zoom = window.findChild<QComboBox*>(QStringLiteral("cmbZoom")))
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("Página Inteira")));
    ui::showModal(window);
}

void TF_Relatorio_Default5::SaveToFile(const QString& arquivo)
{
    report::writePdf(documento(), arquivo);
}
