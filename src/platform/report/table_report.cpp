#include "platform/report/table_report.h"

#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/report/band_writer.h"

#include <QScopeGuard>

namespace report {

namespace {

constexpr double kCellPadding = 0.6;
constexpr double kFooterHeight = 7;
constexpr double kTitleSpacing = 2;

} // namespace

TableReport::TableReport() : printDateFormat(platform::FormatSettings::instance().qtDateTimeFormat())
{
    titleStyle.pointSize = 14;
    titleStyle.bold = true;
    titleStyle.alignment = Qt::AlignCenter;
    columnTitleStyle.bold = true;
}

HeaderField& TableReport::headerField(const QString& name)
{
    for (HeaderField& field : headerFields)
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    throw platform::Error(QStringLiteral("Campo \"%1\" não existe no cabeçalho do relatório.").arg(name));
}

QPageLayout TableReport::pageLayout() const
{
    return QPageLayout(pageSize, orientation, margins, QPageLayout::Millimeter);
}

double TableReport::contentWidth() const
{
    return pageLayout().paintRect(QPageLayout::Millimeter).width();
}

double TableReport::columnsWidth() const
{
    double width = 0;
    for (const ReportColumn& column : columns)
        width += column.width;
    return columns.isEmpty() ? 0 : width + columnGap * double(columns.size() - 1);
}

Document TableReport::build(db::DataSet& data) const
{
    if (!data.active())
        data.open();
    std::vector<db::Field*> fields;
    for (const ReportColumn& column : columns)
        fields.push_back(&data.fieldByName(column.fieldName));

    Document document(pageLayout());
    document.title = title;
    BandWriter writer(document);

    const double lineHeight = textHeight(QString(), detailStyle, 100);
    const double titleLineHeight = textHeight(QString(), columnTitleStyle, 100) + 2 * kCellPadding;
    const auto columnRect = [this](const QRectF& band, int index) {
        double x = band.left();
        for (int i = 0; i < index; ++i)
            x += columns[i].width + columnGap;
        return QRectF(x, band.top() + kCellPadding, columns[index].width, band.height() - 2 * kCellPadding);
    };

    writer.pageHeader = [&](Page& page, const QRectF& content, int) {
        double y = content.top();
        const double titleHeight = textHeight(title, titleStyle, content.width());
        double bandHeight = titleHeight;
        if (!logo.isNull()) {
            const double logoHeight = std::max(titleHeight, 12.0);
            page.addImage(QRectF(content.left(), y, logoWidth, logoHeight), logo);
            bandHeight = logoHeight;
        }
        page.addText(QRectF(content.left(), y, content.width(), bandHeight), title, titleStyle);
        y += bandHeight + kTitleSpacing / 2;

        TextStyle caption = detailStyle;
        caption.bold = true;
        for (const HeaderField& field : headerFields) {
            const double captionWidth = textWidth(field.caption, caption) + 1.5;
            page.addText(QRectF(content.left(), y, captionWidth, lineHeight), field.caption, caption);
            page.addText(QRectF(content.left() + captionWidth, y, content.width() - captionWidth, lineHeight),
                         field.text, detailStyle);
            y += lineHeight;
        }
        y += kTitleSpacing / 2;
        if (titleLine)
            page.addLine(QPointF(content.left(), y), QPointF(content.right(), y));
        y += kTitleSpacing / 2;

        const QRectF titles(content.left(), y, content.width(), titleLineHeight);
        if (columnTitleFill.isValid())
            page.addBox(titles, columnTitleFill);
        for (int i = 0; i < columns.size(); ++i) {
            TextStyle style = columnTitleStyle;
            style.alignment = (columns[i].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
            page.addText(columnRect(titles, i), columns[i].title, style);
        }
        return y + titleLineHeight - content.top();
    };

    const QString printed =
        (printedAt.isValid() ? printedAt : QDateTime::currentDateTime()).toString(printDateFormat);
    writer.pageFooterHeight = kFooterHeight;
    writer.pageFooter = [&](Page& page, const QRectF& footer, int pageNumber, int pageCount) {
        if (footerLine)
            page.addLine(footer.topLeft() + QPointF(0, 1), footer.topRight() + QPointF(0, 1));
        const QRectF text(footer.left(), footer.top() + 1.5, footer.width(), footer.height() - 1.5);
        TextStyle style = detailStyle;
        style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        page.addText(text, footerText, style);
        if (!userName.isEmpty()) {
            const double left = text.left() + textWidth(footerText, style) + 5;
            page.addText(QRectF(left, text.top(), text.width() / 2 - left + text.left() - 20, text.height()),
                         userCaption + QLatin1Char(' ') + userName, style);
        }
        style.alignment = Qt::AlignCenter;
        page.addText(text, printDateCaption + QLatin1Char(' ') + printed, style);
        style.alignment = Qt::AlignRight | Qt::AlignVCenter;
        QString number = pageCaption + QLatin1Char(' ') + QString::number(pageNumber);
        if (!pageCountSeparator.isEmpty())
            number += pageCountSeparator + QString::number(pageCount);
        page.addText(text, number, style);
    };

    {
        // The data set's cursor and bound controls stay still while the report reads it.
        const int posicao = data.recNo();
        data.disableControls();
        const auto devolve = qScopeGuard([&data, posicao] {
            if (posicao >= 0 && posicao < data.recordCount())
                data.moveTo(posicao);
            data.enableControls();
        });
        for (data.first(); !data.eof(); data.next()) {
            QStringList texts;
            double height = lineHeight;
            for (size_t i = 0; i < fields.size(); ++i) {
                texts << fields[i]->displayText();
                if (columns[int(i)].wrap) {
                    TextStyle style = detailStyle;
                    style.wrap = true;
                    height = std::max(height, textHeight(texts.back(), style, columns[int(i)].width));
                }
            }
            writer.addBand(height + 2 * kCellPadding, [&](Page& page, const QRectF& band) {
                for (int i = 0; i < columns.size(); ++i) {
                    TextStyle style = detailStyle;
                    style.wrap = columns[i].wrap;
                    style.alignment = (columns[i].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
                    page.addText(columnRect(band, i), texts[i], style);
                }
            });
        }
    }
    writer.finish();
    return document;
}

} // namespace report
