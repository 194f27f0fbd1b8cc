#pragma once

#include "platform/report/document.h"

#include <functional>

namespace report {

// Lays bands (horizontal strips as wide as the content area) down the pages of a document, one
// under the other, starting a page when the next band does not fit. Each page gets its header
// when it starts and its footer when the writer finishes, so footers know the page count.
class BandWriter
{
public:
    using Draw = std::function<void(Page& page, const QRectF& band)>;
    // Draws the page's header at the top of `content` and returns the height it used.
    using HeaderDraw = std::function<double(Page& page, const QRectF& content, int pageNumber)>;
    using FooterDraw = std::function<void(Page& page, const QRectF& footer, int pageNumber, int pageCount)>;

    explicit BandWriter(Document& document);

    HeaderDraw pageHeader;
    FooterDraw pageFooter;
    double pageFooterHeight = 0; // kept free at the bottom of every page

    // Adds a band; a band taller than a whole page is cut at the page's end.
    void addBand(double height, const Draw& draw);
    // Starts a page now (the next band goes to its top).
    void newPage();
    // At least one page exists afterwards; draws every footer.
    void finish();

    double remainingHeight() const; // on the current page, above the footer
    int pageNumber() const { return m_pageIndex + 1; }

private:
    double bottom() const;

    Document& m_document;
    int m_pageIndex = -1;
    double m_y = 0;
    int m_bandsOnPage = 0;
};

} // namespace report
