#pragma once

#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;

namespace report {

// Layouts are in millimetres; devices count dots per inch.
constexpr double kMmPerInch = 25.4;

// How a text is drawn. Sizes are typographic points; positions and sizes of items are
// millimetres from the page's top-left corner, so one layout serves every device.
struct TextStyle
{
    QString family = QStringLiteral("Arial");
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false; // several lines inside the rectangle; otherwise one line, clipped
    QColor color = Qt::black;

    QFont font() const;
};

// Height in millimetres that `text` needs in a column `widthMm` wide (wrapped when the style says
// so). Measured at a fine resolution, so that it holds on paper and in PDF.
double textHeight(const QString& text, const TextStyle& style, double widthMm);
double textWidth(const QString& text, const TextStyle& style);

// One laid-out page: the items drawn on it, in drawing order.
class Page
{
public:
    explicit Page(const QSizeF& sizeMm = {}) : m_size(sizeMm) {}

    QSizeF size() const { return m_size; }

    void addText(const QRectF& rect, const QString& text, const TextStyle& style);
    void addLine(const QPointF& from, const QPointF& to, double widthMm = 0.2,
                 const QColor& color = Qt::black);
    void addBox(const QRectF& rect, const QColor& fill, const QColor& border = QColor());
    void addImage(const QRectF& rect, const QImage& image); // scaled into the rectangle

    // Draws the page with its top-left corner at the painter's origin, at the device's resolution
    // (scale the painter to zoom).
    void paint(QPainter& painter) const;

    QStringList texts() const; // the texts of the page, in drawing order

    // What a page holds, for writers that draw it by other means than QPainter. A line runs from
    // the rectangle's top-left to its bottom-right corner; `color` is a line's or a box's border
    // colour (invalid: no border), `width` its thickness in millimetres.
    enum class Kind { Text, Line, Box, Image };
    struct Item
    {
        Kind kind;
        QRectF rect;
        QString text;
        TextStyle style;
        QColor color;
        QColor fill;
        double width = 0;
        QImage image;
    };
    const std::vector<Item>& items() const { return m_items; }

private:
    QSizeF m_size;
    std::vector<Item> m_items;
};

// A report ready for output: its pages, all of one page layout.
class Document
{
public:
    Document();
    explicit Document(const QPageLayout& layout);

    const QPageLayout& pageLayout() const { return m_layout; }
    void setPageLayout(const QPageLayout& layout) { m_layout = layout; }
    QSizeF pageSize() const;    // millimetres, as oriented
    QRectF contentRect() const; // inside the margins, millimetres

    QString title; // the PDF's title and the print job's name
    QString printerName; // the printer printDocument uses; empty: the system's default printer

    Page& addPage();
    int pageCount() const { return int(m_pages.size()); }
    const Page& page(int index) const { return m_pages.at(size_t(index)); }
    Page& page(int index) { return m_pages.at(size_t(index)); }

private:
    QPageLayout m_layout;
    std::vector<Page> m_pages;
};

// A4 with the given orientation and margins (millimetres).
QPageLayout a4Layout(QPageLayout::Orientation orientation, const QMarginsF& marginsMm = {10, 10, 10, 10});

} // namespace report
