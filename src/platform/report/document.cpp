#include "platform/report/document.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

namespace report {

namespace {

// Text is measured on an image of this resolution: fine enough that printers and PDF at their
// own resolution break lines at the same words.
constexpr int kMeasureDpi = 1200;

const QImage& measureDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_Mono);
        const int dotsPerMeter = int(kMeasureDpi / kMmPerInch * 1000 + 0.5);
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return image;
}

int textFlags(const TextStyle& style)
{
    return int(style.alignment) | (style.wrap ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine));
}

} // namespace

QFont TextStyle::font() const
{
    QFont f(family);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

double textHeight(const QString& text, const TextStyle& style, double widthMm)
{
    const double dotsPerMm = kMeasureDpi / kMmPerInch;
    const QFontMetricsF metrics(style.font(), &measureDevice());
    if (text.isEmpty())
        return metrics.height() / dotsPerMm;
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, widthMm * dotsPerMm, 1e7), textFlags(style), text);
    return bounds.height() / dotsPerMm;
}

double textWidth(const QString& text, const TextStyle& style)
{
    const QFontMetricsF metrics(style.font(), &measureDevice());
    return metrics.horizontalAdvance(text) / (kMeasureDpi / kMmPerInch);
}

void Page::addText(const QRectF& rect, const QString& text, const TextStyle& style)
{
    Item item{Kind::Text, rect, text, style, {}, {}, 0, {}};
    m_items.push_back(std::move(item));
}

void Page::addLine(const QPointF& from, const QPointF& to, double widthMm, const QColor& color)
{
    Item item{Kind::Line, QRectF(from, to), {}, {}, color, {}, widthMm, {}};
    m_items.push_back(std::move(item));
}

void Page::addBox(const QRectF& rect, const QColor& fill, const QColor& border)
{
    Item item{Kind::Box, rect, {}, {}, border, fill, 0.2, {}};
    m_items.push_back(std::move(item));
}

void Page::addImage(const QRectF& rect, const QImage& image)
{
    Item item{Kind::Image, rect, {}, {}, {}, {}, 0, image};
    m_items.push_back(std::move(item));
}

void Page::paint(QPainter& painter) const
{
    const double dotsPerMm = painter.device()->logicalDpiX() / kMmPerInch;
    const auto toDevice = [dotsPerMm](const QRectF& r) {
        return QRectF(r.x() * dotsPerMm, r.y() * dotsPerMm, r.width() * dotsPerMm, r.height() * dotsPerMm);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Item& item : m_items) {
        switch (item.kind) {
        case Kind::Text:
            painter.setFont(item.style.font());
            painter.setPen(item.style.color);
            painter.drawText(toDevice(item.rect), textFlags(item.style), item.text);
            break;
        case Kind::Line:
            painter.setPen(QPen(item.color, std::max(item.width * dotsPerMm, 1.0)));
            painter.drawLine(QPointF(item.rect.topLeft() * dotsPerMm),
                             QPointF(item.rect.bottomRight() * dotsPerMm));
            break;
        case Kind::Box:
            painter.setPen(item.color.isValid() ? QPen(item.color, std::max(item.width * dotsPerMm, 1.0))
                                                : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(toDevice(item.rect));
            painter.setBrush(Qt::NoBrush);
            break;
        case Kind::Image:
            if (!item.image.isNull())
                painter.drawImage(toDevice(item.rect), item.image);
            break;
        }
    }
    painter.restore();
}

QStringList Page::texts() const
{
    QStringList result;
    for (const Item& item : m_items)
        if (item.kind == Kind::Text)
            result << item.text;
    return result;
}

QPageLayout a4Layout(QPageLayout::Orientation orientation, const QMarginsF& marginsMm)
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation, marginsMm, QPageLayout::Millimeter);
}

Document::Document() : m_layout(a4Layout(QPageLayout::Portrait)) {}

Document::Document(const QPageLayout& layout) : m_layout(layout) {}

QSizeF Document::pageSize() const
{
    return m_layout.fullRect(QPageLayout::Millimeter).size();
}

QRectF Document::contentRect() const
{
    return m_layout.paintRect(QPageLayout::Millimeter);
}

Page& Document::addPage()
{
    m_pages.emplace_back(pageSize());
    return m_pages.back();
}

} // namespace report
