#pragma once

#include "platform/report/document.h"

#include <QDialog>
#include <QScrollArea>

class QComboBox;
class QLabel;
class QToolButton;

namespace report {

// Shows one page of a document at a time, scaled to the page's width, to the whole page or to a
// percentage of its real size, with navigation between pages. Page numbers count from 1.
class PageView : public QScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode { PageWidth, WholePage, Percent };

    explicit PageView(QWidget* parent = nullptr);

    void setDocument(const Document& document); // shows its first page
    const Document& document() const { return m_document; }

    int pageCount() const { return m_document.pageCount(); }
    int currentPage() const { return m_page; }
    void setCurrentPage(int pageNumber); // kept inside 1..pageCount
    void firstPage() { setCurrentPage(1); }
    void priorPage() { setCurrentPage(m_page - 1); }
    void nextPage() { setCurrentPage(m_page + 1); }
    void lastPage() { setCurrentPage(pageCount()); }

    ZoomMode zoomMode() const { return m_zoomMode; }
    void setZoomMode(ZoomMode mode);
    void setZoomPercent(int percent);            // switches to ZoomMode::Percent
    double zoomFactor() const { return m_zoom; } // 1.0: the page's real size

    QString statusText() const;

    // Grey space around the page, in pixels.
    int deadSpace() const { return m_deadSpace; }
    void setDeadSpace(int pixels);

    // Moving inside the page shown, in steps of the scroll bars.
    void scrollSteps(int horizontal, int vertical);
    bool atTop() const;
    bool atBottom() const;
    void scrollToTop();
    void scrollToBottom();

Q_SIGNALS:
    void pageChanged(int pageNumber);
    void statusChanged(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Canvas;
    QSizeF pageSizeAtFullZoom() const; // pixels
    void updateZoom();

    Document m_document;
    Canvas* m_canvas;
    int m_page = 0;
    ZoomMode m_zoomMode = ZoomMode::PageWidth;
    double m_zoom = 1.0;
    int m_deadSpace = 15;
};

// A window around a page view: print, page navigation, zoom and close.
class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PreviewWindow(const Document& document, QWidget* parent = nullptr);

    PageView* view() const { return m_view; }

    // Shows a "Salvar" button that writes the document to a file chosen in a save dialog (shown
    // through ui::showModal), with PDF as the offered type.
    void setPdfSaveEnabled(bool enabled);

private:
    void zoomChosen(int index);
    void saveAsPdf();

    PageView* m_view;
    QComboBox* m_zoom;
    QLabel* m_status;
    QToolButton* m_save = nullptr;
};

// Shows the document in a preview window, modally (through ui::showModal).
void preview(const Document& document, QWidget* parent = nullptr);

} // namespace report
