/*
 * Shows a document's pages on screen, one at a time, inside a scroll area, and wraps that view in
 * a dialog with a toolbar. The view keeps the document, page number, zoom and margin, and its
 * inner canvas reads them from it when painting. Page changes go through setCurrentPage, which
 * repaints and emits the signals that feed the status label; changes of zoom, margin or document
 * run updateZoom, which resizes the canvas. The dialog prints through printDocument and saves
 * through writePdf, both with the document the view holds.
 */
#include "platform/report/preview.h"

#include "platform/report/output.h"
#include "platform/ui/guarded.h"
#include "platform/ui/modal_runner.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace report {

namespace {

struct ZoomChoice
{
    const char* text;
    PageView::ZoomMode mode;
    int percent;
};

// The combo box is filled in this order and zoomChosen looks the chosen index up here. The first
// entry is what the box shows at the start, so it has to match the view's initial mode, PageWidth.
const ZoomChoice kZoomChoices[] = {
    {"Largura da Página", PageView::ZoomMode::PageWidth, 0},
    {"Página Inteira", PageView::ZoomMode::WholePage, 0},
    {"Tamanho Normal", PageView::ZoomMode::Percent, 100},
    {"25%", PageView::ZoomMode::Percent, 25},
    {"50%", PageView::ZoomMode::Percent, 50},
    {"75%", PageView::ZoomMode::Percent, 75},
    {"100%", PageView::ZoomMode::Percent, 100},
    {"150%", PageView::ZoomMode::Percent, 150},
    {"200%", PageView::ZoomMode::Percent, 200},
};
} // namespace

// Paints the sheet and the space around it. It reads the view's private state through a reference,
// so it holds no copy that could go stale and must not outlive the view.
class PageView::Canvas : public QWidget
{
public:
    explicit Canvas(PageView& view) : m_view(view) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().dark());
        if (m_view.m_page < 1)
            return;
        const QSizeF page = m_view.pageSizeAtFullZoom() * m_view.m_zoom;
        const QRectF sheet(m_view.m_deadSpace, m_view.m_deadSpace, page.width(), page.height());
        painter.fillRect(sheet, Qt::white);
        // Moving comes before scaling: the dead space is in screen pixels and stays the same at
        // each zoom, while what the page draws is scaled.
        painter.translate(sheet.topLeft());
        painter.scale(m_view.m_zoom, m_view.m_zoom);
        m_view.m_document.page(m_view.m_page - 1).paint(painter);
    }

private:
    PageView& m_view;
};

PageView::PageView(QWidget* parent) : QScrollArea(parent), m_canvas(new Canvas(*this))
{
    // The scroll area takes ownership of the canvas. It is not set to resize its widget, so the
    // canvas keeps the size updateZoom gives it.
    setWidget(m_canvas);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
}

void PageView::setDocument(const Document& document)
{
    m_document = document;
    // Page 0 makes the setCurrentPage(1) below count as a change even when page 1 was shown
    // before, so the signals go out for the new document. With no pages it stays 0.
    m_page = 0;
    updateZoom();
    setCurrentPage(1);
}

void PageView::setCurrentPage(int pageNumber)
{
    // An empty document is handled apart, because std::clamp needs a lower bound no greater than
    // the upper one. On page 1, priorPage asks for 0, gets 1 and stops at the comparison below
    // without a signal.
    const int page = pageCount() == 0 ? 0 : std::clamp(pageNumber, 1, pageCount());
    if (page == m_page)
        return;
    m_page = page;
    verticalScrollBar()->setValue(0);
    m_canvas->update();
    Q_EMIT pageChanged(m_page);
    Q_EMIT statusChanged(statusText());
}

void PageView::setZoomMode(ZoomMode mode)
{
    // Choosing Percent here keeps the factor last in use, such as one fitted to the width, since
    // updateZoom computes a factor just for the fitting modes.
    m_zoomMode = mode;
    updateZoom();
}

void PageView::setZoomPercent(int percent)
{
    m_zoomMode = ZoomMode::Percent;
    m_zoom = std::max(percent, 1) / 100.0;
    updateZoom();
}

QString PageView::statusText() const
{
    return pageCount() == 0 ? QString() : QStringLiteral("Página %1 de %2").arg(m_page).arg(pageCount());
}

QSizeF PageView::pageSizeAtFullZoom() const
{
    const QSizeF mm = m_document.pageSize();
    return QSizeF(mm.width() * logicalDpiX() / kMmPerInch, mm.height() * logicalDpiY() / kMmPerInch);
}

void PageView::updateZoom()
{
    const QSizeF page = pageSizeAtFullZoom();
    // A page 800 pixels wide at full zoom in a viewport of 1030, with 15 of dead space on each
    // side, has 1000 available: the factor is 1.25 and the canvas 1000 + 30 = 1030 wide. The floor
    // of 50 keeps the factor positive in a viewport smaller than its margins, and a page without
    // size leaves the factor alone.
    const QSize available = viewport()->size() - QSize(2 * m_deadSpace, 2 * m_deadSpace);
    if (m_zoomMode == ZoomMode::PageWidth && page.width() > 0)
        m_zoom = std::max(available.width(), 50) / page.width();
    else if (m_zoomMode == ZoomMode::WholePage && page.width() > 0 && page.height() > 0)
        m_zoom = std::min(std::max(available.width(), 50) / page.width(),
                          std::max(available.height(), 50) / page.height());
    const QSizeF shown = page * m_zoom;
    m_canvas->resize(int(shown.width()) + 2 * m_deadSpace, int(shown.height()) + 2 * m_deadSpace);
    m_canvas->update();
}

void PageView::setDeadSpace(int pixels)
{
    m_deadSpace = std::max(pixels, 0);
    updateZoom();
}

void PageView::scrollSteps(int horizontal, int vertical)
{
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setValue(h->value() + horizontal * h->singleStep());
    v->setValue(v->value() + vertical * v->singleStep());
}

// When the page fits the viewport, the scroll bar's minimum and maximum are equal, so atTop and
// atBottom are both true.
bool PageView::atTop() const
{
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

bool PageView::atBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void PageView::scrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void PageView::scrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A percentage does not depend on the viewport, so just the fitting modes are computed again.
    if (m_zoomMode != ZoomMode::Percent)
        updateZoom();
}

PreviewWindow::PreviewWindow(const Document& document, QWidget* parent)
    : QDialog(parent), m_view(new PageView(this)), m_zoom(new QComboBox(this)), m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(900, 700);

    const auto button = [this](const char* name, const QString& text, const QString& hint,
                               QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        return b;
    };
    QToolButton* imprime = button("btnImprime", QStringLiteral("&Imprime"),
                                  QStringLiteral("Imprimir o relatório"), QStyle::SP_DialogSaveButton);
    m_save = button("btnSalva", QStringLiteral("&Salvar"), QStringLiteral("Salvar o relatório em arquivo"),
                    QStyle::SP_DriveHDIcon);
    m_save->setVisible(false);
    QToolButton* primeira =
        button("btnPrimeira", QString(), QStringLiteral("Primeira página"), QStyle::SP_MediaSkipBackward);
    QToolButton* anterior =
        button("btnAnterior", QString(), QStringLiteral("Página anterior"), QStyle::SP_MediaSeekBackward);
    QToolButton* proxima =
        button("btnProxima", QString(), QStringLiteral("Próxima página"), QStyle::SP_MediaSeekForward);
    QToolButton* ultima =
        button("btnUltima", QString(), QStringLiteral("Última página"), QStyle::SP_MediaSkipForward);
    QToolButton* sair = button("btnSair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                               QStyle::SP_DialogCloseButton);
    m_zoom->setObjectName(QStringLiteral("cmbZoom"));
    m_zoom->setToolTip(QStringLiteral("Zoom"));
    for (const ZoomChoice& choice : kZoomChoices)
        m_zoom->addItem(QString::fromUtf8(choice.text));
    m_status->setObjectName(QStringLiteral("lblStatus"));

    auto* tools = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(imprime), static_cast<QWidget*>(m_save), static_cast<QWidget*>(primeira),
          static_cast<QWidget*>(anterior),
          static_cast<QWidget*>(proxima), static_cast<QWidget*>(ultima), static_cast<QWidget*>(m_zoom)})
        tools->addWidget(w);
    tools->addStretch();
    tools->addWidget(sair);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);

    // Printing and saving can throw, so they are connected through connectGuarded; navigation uses
    // plain connections.
    ui::connectGuarded(imprime, &QToolButton::clicked, this, [this] { printDocument(m_view->document()); });
    ui::connectGuarded(m_save, &QToolButton::clicked, this, [this] { saveAsPdf(); });
    connect(primeira, &QToolButton::clicked, m_view, &PageView::firstPage);
    connect(anterior, &QToolButton::clicked, m_view, &PageView::priorPage);
    connect(proxima, &QToolButton::clicked, m_view, &PageView::nextPage);
    connect(ultima, &QToolButton::clicked, m_view, &PageView::lastPage);
    connect(sair, &QToolButton::clicked, this, &QDialog::close);
    connect(m_zoom, &QComboBox::activated, this, &PreviewWindow::zoomChosen);
    connect(m_view, &PageView::statusChanged, m_status, &QLabel::setText);

    // Set after the connections, so that the status of the first page reaches the label.
    m_view->setDocument(document);
    m_status->setText(m_view->statusText());
}

void PreviewWindow::setPdfSaveEnabled(bool enabled)
{
    m_save->setVisible(enabled);
}

void PreviewWindow::saveAsPdf()
{
    QFileDialog dialog(this, QStringLiteral("Salvar"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Arquivo PDF (*.pdf)")});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (ui::showModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A failed write throws out of here to the guarded connection of the button.
    writePdf(m_view->document(), dialog.selectedFiles().constFirst());
}

void PreviewWindow::zoomChosen(int index)
{
    if (index < 0 || index >= int(std::size(kZoomChoices)))
        return;
    const ZoomChoice& choice = kZoomChoices[index];
    if (choice.mode == PageView::ZoomMode::Percent)
        m_view->setZoomPercent(choice.percent);
    else
        m_view->setZoomMode(choice.mode);
}

void preview(const Document& document, QWidget* parent)
{
    PreviewWindow window(document, parent);
    ui::showModal(window);
}

} // namespace report
