/*
 * Checks desktop::mergePdf with small PDFs drawn by Qt and read back with qpdf, a library
 * independent of the drawing side. Each test starts with a one-page A4 file and a two-page Letter
 * file, so a list of page widths is enough to prove the order of the merged pages. Most of the
 * concern is the output path: an old result there must be replaced on success and must be gone
 * after a failure or an empty list.
 */
#include "platform/core/error.h"
#include "platform/desktop/pdf_merge.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

// A PDF of `pages` pages of one size, so that the merged order shows in the page widths.
void makePdf(const QString& path, int pages, QPageSize::PageSizeId size)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(size));
    // Declared after the writer so that it is destroyed first: the painter ends the document while
    // the writer still exists.
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer already starts on a first page, so a break is needed only before the second
        // and later ones.
        if (i > 0)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("página %1").arg(i + 1));
    }
}

// Page widths in points, read with qpdf.
std::vector<int> pageWidths(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    std::vector<int> widths;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle box = page.getMediaBox();
        // The media box holds left, bottom, right and top, so the width is item 2 minus item 0.
        // The cast drops any fraction: A4 gives 595 and Letter 612.
        widths.push_back(int(box.getArrayItem(2).getNumericValue() - box.getArrayItem(0).getNumericValue()));
    }
    return widths;
}

class PdfMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a4 = dir.filePath(QStringLiteral("a4.pdf"));
        // The blank and the cedilla check that paths reach the merge unaltered.
        letter = dir.filePath(QStringLiteral("carta com espaço.pdf"));
        output = dir.filePath(QStringLiteral("Merge.pdf"));
        makePdf(a4, 1, QPageSize::A4);
        makePdf(letter, 2, QPageSize::Letter);
    }
    void writeStale()
    {
        QFile stale(output);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("old");
    }

    QTemporaryDir dir;
    QString a4, letter, output;
};

TEST_F(PdfMerge, PagesFollowTheListOrder)
{
    writeStale();
    // The same input may appear twice: 1 + 2 + 1 pages give the four widths expected below.
    desktop::mergePdf({a4, letter, a4}, output);
    EXPECT_EQ(pageWidths(output), (std::vector<int>{595, 612, 612, 595}));
}

TEST_F(PdfMerge, AFailedInputLeavesNoOutput)
{
    const QString notPdf = dir.filePath(QStringLiteral("texto.pdf"));
    QFile f(notPdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("isto não é um PDF");
    f.close();

    // The good file comes first in both rounds, so the failure happens with one valid input
    // already in the list.
    for (const QString& bad : {dir.filePath(QStringLiteral("falta.pdf")), notPdf}) {
        // Written again in each round, because the round before is expected to have removed it.
        writeStale();
        try {
            desktop::mergePdf({a4, bad}, output);
            ADD_FAILURE() << "no error for " << bad.toStdString();
        } catch (const platform::Error& e) {
            // The message has to name the input that failed, not just say that the merge did.
            EXPECT_TRUE(e.message().contains(bad)) << e.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(output));
    }
}

TEST_F(PdfMerge, AnEmptyListWritesNothingAndRemovesAStaleResult)
{
    writeStale();
    desktop::mergePdf({}, output);
    EXPECT_FALSE(QFile::exists(output));
}

} // namespace
