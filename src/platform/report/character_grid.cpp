#include "platform/report/character_grid.h"

#include "platform/core/error.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "platform/ui/modal_runner.h"

#include <QPageSize>
#include <algorithm>

namespace report {

namespace {

constexpr int kNormalCharsPerInch = 10;
const QString kMonospaced = QStringLiteral("Liberation Mono");

// A monospaced letter is about 0.6 of its size wide: the size that gives the pitch, kept within
// the line's height.
double pointSizeFor(int charsPerInch, int linesPerInch)
{
    const double widthPoints = 72.0 / charsPerInch;
    const double linePoints = 72.0 / linesPerInch;
    return std::min(widthPoints / 0.6, linePoints * 0.85);
}

} // namespace

CharacterGrid::CharacterGrid(QObject* parent) : QObject(parent) {}

QString CharacterGrid::withoutAccents(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    return plain;
}

void CharacterGrid::open()
{
    if (geometry.lines < 1 || geometry.columns < 1 || geometry.linesPerInch < 1 || geometry.charsPerInch < 1)
        throw platform::Error(QStringLiteral("Geometria de página inválida: %1 linhas de %2 colunas.")
                                  .arg(geometry.lines)
                                  .arg(geometry.columns));
    m_pages.clear();
    m_open = true;
    m_printed = false;
    newPage();
}

void CharacterGrid::newPage()
{
    if (!m_open)
        throw platform::Error(QStringLiteral("O relatório não foi aberto."));
    GridPage page;
    page.geometry = geometry;
    page.lines.assign(size_t(geometry.lines), std::vector<Cell>(size_t(geometry.columns)));
    m_pages.push_back(std::move(page));
}

void CharacterGrid::print(int line, int column, const QString& text, GridFont font)
{
    if (!m_open)
        throw platform::Error(QStringLiteral("O relatório não foi aberto."));
    GridPage& page = m_pages.back();
    if (line < 1 || line > int(page.lines.size()))
        return;
    std::vector<Cell>& cells = page.lines[size_t(line - 1)];
    const QString printed = removeAccents ? withoutAccents(text) : text;
    for (int i = 0; i < printed.size(); ++i) {
        const int c = column + i;
        if (c < 1)
            continue;
        if (c > int(cells.size()))
            break;
        const QChar ch = printed[i];
        cells[size_t(c - 1)] = {ch == QLatin1Char('\r') || ch == QLatin1Char('\n') ? QLatin1Char(' ') : ch, font};
        m_printed = true;
    }
}

void CharacterGrid::close()
{
    if (!m_open)
        return;
    m_open = false;
    if (!m_printed)
        return; // a form with nothing on it is not fed to the printer
    const Document pages = document();
    if (preview) {
        PreviewWindow window(pages);
        window.setWindowTitle(previewCaption);
        window.setPdfSaveEnabled(true);
        ui::showModal(window);
    } else {
        printDocument(pages);
    }
}

QString CharacterGrid::lineText(int page, int line) const
{
    if (page < 1 || page > pageCount())
        return {};
    const GridPage& p = m_pages[size_t(page - 1)];
    if (line < 1 || line > int(p.lines.size()))
        return {};
    QString text;
    for (const Cell& cell : p.lines[size_t(line - 1)])
        text += cell.character.isNull() ? QLatin1Char(' ') : cell.character;
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

Document CharacterGrid::document() const
{
    Document document;
    document.title = title;
    if (m_pages.empty())
        return document;
    const GridGeometry& first = m_pages.front().geometry;
    const double margin = first.marginMm;
    const QSizeF size(2 * margin + first.columns * kMmPerInch / first.charsPerInch,
                      2 * margin + first.lines * kMmPerInch / first.linesPerInch);
    document.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Millimeter), QPageLayout::Portrait,
                                       QMarginsF(margin, margin, margin, margin)));
    for (const GridPage& grid : m_pages) {
        Page& page = document.addPage();
        const GridGeometry& g = grid.geometry;
        const double cell = kMmPerInch / g.charsPerInch;
        const double normalCell = kMmPerInch / kNormalCharsPerInch;
        const double lineHeight = kMmPerInch / g.linesPerInch;
        TextStyle pageFont;
        pageFont.family = kMonospaced;
        pageFont.pointSize = pointSizeFor(g.charsPerInch, g.linesPerInch);
        pageFont.alignment = Qt::AlignLeft | Qt::AlignBottom;
        TextStyle normalFont = pageFont;
        normalFont.pointSize = pointSizeFor(kNormalCharsPerInch, g.linesPerInch);
        for (size_t l = 0; l < grid.lines.size(); ++l) {
            const std::vector<Cell>& cells = grid.lines[l];
            const double y = g.marginMm + double(l) * lineHeight;
            size_t c = 0;
            while (c < cells.size()) {
                if (cells[c].character.isNull()) {
                    ++c;
                    continue;
                }
                // A text in the normal font is wider than the cells it takes in the text view.
                const bool normal = cells[c].font == GridFont::Normal;
                const double start = g.marginMm + double(c) * cell;
                const double width = normal ? normalCell : cell;
                for (int k = 0; c < cells.size() && !cells[c].character.isNull() &&
                                (cells[c].font == GridFont::Normal) == normal;
                     ++k, ++c)
                    if (cells[c].character != QLatin1Char(' '))
                        page.addText(QRectF(start + k * width, y, width * 1.5, lineHeight), QString(cells[c].character),
                                     normal ? normalFont : pageFont);
            }
        }
    }
    return document;
}

} // namespace report
