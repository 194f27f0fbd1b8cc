#include "platform/report/band_writer.h"

namespace report {

BandWriter::BandWriter(Document& document) : m_document(document) {}

double BandWriter::bottom() const
{
    return m_document.contentRect().bottom() - pageFooterHeight;
}

void BandWriter::newPage()
{
    Page& page = m_document.addPage();
    m_pageIndex = m_document.pageCount() - 1;
    const QRectF content = m_document.contentRect();
    m_y = content.top();
    m_bandsOnPage = 0;
    if (pageHeader)
        m_y += pageHeader(page, content, pageNumber());
}

double BandWriter::remainingHeight() const
{
    return m_pageIndex < 0 ? 0 : bottom() - m_y;
}

void BandWriter::addBand(double height, const Draw& draw)
{
    // A band that fits on no page goes where a page starts, and is cut there.
    if (m_pageIndex < 0 || (height > remainingHeight() && m_bandsOnPage > 0))
        newPage();
    const QRectF content = m_document.contentRect();
    const double usable = std::min(height, remainingHeight());
    draw(m_document.page(m_pageIndex), QRectF(content.left(), m_y, content.width(), usable));
    m_y += usable;
    ++m_bandsOnPage;
}

void BandWriter::finish()
{
    if (m_pageIndex < 0)
        newPage();
    if (!pageFooter)
        return;
    const QRectF content = m_document.contentRect();
    const int count = m_document.pageCount();
    for (int i = 0; i < count; ++i)
        pageFooter(
            m_document.page(i),
            QRectF(content.left(), content.bottom() - pageFooterHeight, content.width(), pageFooterHeight),
            i + 1, count);
}

} // namespace report
