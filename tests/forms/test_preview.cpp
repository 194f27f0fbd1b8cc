/*
 * Drives a report preview window and its printing with scripted answers in place of a user.
 * Answers are queued before the modal call and do their checks while the window is up. The
 * fixture's report comes from a generator that counts its runs, so a test can tell whether the
 * pages were built again. Printed output goes either to a PDF file read back with command-line
 * tools or to a capture object that keeps the documents.
 */
#include "forms/U_NumEdit.h"
#include "forms/U_Preview.h"
#include "forms/print_or_preview.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"

#include <QComboBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A report of `pages` pages, each saying which one it is.
report::Document pagesDocument(int pages)
{
    report::Document document;
    document.title = QStringLiteral("Relatório de páginas");
    // Numbers start at 1, so three pages read "Pagina 1 de 3" to "Pagina 3 de 3". The print test
    // looks for these texts to tell which pages came out.
    for (int i = 1; i <= pages; ++i)
        document.addPage().addText(QRectF(10, 10, 100, 10),
                                   QStringLiteral("Pagina %1 de %2").arg(i).arg(pages), report::TextStyle());
    return document;
}

// Runs pdfinfo and takes what follows the key and its colon, so a line "Pages:   2" gives "2". A
// key that is not found gives an empty string. The key goes into the pattern as it is, so it has
// to be plain text.
QString pdfInfo(const QString& pdf, const QString& key)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(30000);
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(process.readAllStandardOutput())).captured(1).trimmed();
}

QString pdfText(const QString& pdf)
{
    QProcess process;
    // The "-" sends the text to standard output, where it is read back, and no text file is
    // written.
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool pdfToolsPresent()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

class PreviewTest : public ::testing::Test
{
protected:
    int generated = 0;
    // The lambda uses this to reach generated, which is declared first and so is already zero when
    // the report is built.
    report::Report relatorio{[this] {
        ++generated;
        return pagesDocument(3);
    }};
    ui::ScriptedModals modals;
};

TEST_F(PreviewTest, ShowsTheReportWithItsZoomListAndPageNavigation)
{
    TF_Preview preview;
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Visualização"));
    // Queued before Execute, because the callback runs while Execute has the form open. The value
    // it returns becomes the dialog's result.
    modals.answer([&](QDialog& form) {
        auto* pagina = form.findChild<TNumEdit*>(QStringLiteral("NumEdit1"));
        auto* zoom = form.findChild<QComboBox*>(QStringLiteral("AdrockComboBox1"));
        auto* viewer = form.findChild<report::PageView*>(QStringLiteral("ppViewer1"));
        auto* status = form.findChild<QLabel*>(QStringLiteral("L_Status"));
        // A failed ASSERT_TRUE returns without a value, which a lambda returning int cannot do, so
        // it sits in a void lambda of its own.
        [&] { ASSERT_TRUE(pagina && zoom && viewer && status); }();
        EXPECT_TRUE(preview.executed());
        EXPECT_EQ(generated, 1);
        EXPECT_EQ(viewer->pageCount(), 3);
        EXPECT_EQ(pagina->GetValue(), 1);
        EXPECT_EQ(status->text(), QStringLiteral("Página 1 de 3"));
        EXPECT_EQ(zoom->currentText(), QStringLiteral("Largura da Página"));
        QStringList items;
        for (int i = 0; i < zoom->count(); ++i)
            items << zoom->itemText(i);
        EXPECT_EQ(items, QStringList({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                                      QStringLiteral("Tamanho Normal"), QStringLiteral("10%"),
                                      QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                                      QStringLiteral("100%"), QStringLiteral("150%")}));
        EXPECT_EQ(viewer->zoomMode(), report::PageView::ZoomMode::PageWidth);

        // A percentage big enough that a page needs scrolling in a small window.
        form.setWindowState(Qt::WindowNoState);
        form.resize(500, 400);
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("150%")));
        // The change handler is called directly. Besides setting the factor (150% gives 1.5) it
        // hands the focus back to the page number, so the keys work again after a zoom.
        preview.AdrockComboBox1Change();
        EXPECT_DOUBLE_EQ(viewer->zoomFactor(), 1.5);
        EXPECT_EQ(form.focusWidget(), pagina);

        // With Ctrl, End and Home jump to the last and first page; plain End further down stays
        // inside the page.
        QTest::keyClick(pagina, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(viewer->currentPage(), 3);
        EXPECT_EQ(pagina->GetValue(), 3);
        QTest::keyClick(pagina, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(viewer->currentPage(), 1);

        // Page Down scrolls inside the page; on its last screenful it goes to the next page's top.
        QTest::keyClick(pagina, Qt::Key_PageDown);
        EXPECT_EQ(viewer->currentPage(), 1);
        EXPECT_FALSE(viewer->atTop());
        // Going to the bottom of page 1 first sets up the next Page Down, which then has nothing
        // left to scroll and must change the page.
        QTest::keyClick(pagina, Qt::Key_End);
        EXPECT_TRUE(viewer->atBottom());
        QTest::keyClick(pagina, Qt::Key_PageDown);
        EXPECT_EQ(viewer->currentPage(), 2);
        EXPECT_TRUE(viewer->atTop());
        // Page Up at the top goes back to the previous page's bottom.
        QTest::keyClick(pagina, Qt::Key_PageUp);
        EXPECT_EQ(viewer->currentPage(), 1);
        EXPECT_TRUE(viewer->atBottom());

        // A typed page number and Enter; a number past the end shows the last page.
        pagina->selectAll();
        // The old number is selected, so the typed digit replaces it and is not added to it.
        QTest::keyClicks(pagina, QStringLiteral("2"));
        QTest::keyClick(pagina, Qt::Key_Return);
        EXPECT_EQ(viewer->currentPage(), 2);
        EXPECT_EQ(status->text(), QStringLiteral("Página 2 de 3"));
        pagina->selectAll();
        QTest::keyClicks(pagina, QStringLiteral("9"));
        QTest::keyClick(pagina, Qt::Key_Return);
        EXPECT_EQ(viewer->currentPage(), 3);
        // The field is corrected along with the view: 9 was typed, but it shows 3.
        EXPECT_EQ(pagina->GetValue(), 3);

        // From page 3 this goes to page 1 and then one forward, ending on page 2.
        preview.B_PrimeiraClick();
        preview.B_ProximaClick();
        EXPECT_EQ(viewer->currentPage(), 2);
        return 0;
    });
    preview.Execute(relatorio);
    // Zooming and moving between pages did not run the generator again.
    EXPECT_EQ(generated, 1);
}

TEST_F(PreviewTest, ImprimeAsksForThePrinterAndPrintsTheChosenPages)
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("impresso.pdf"));
    TF_Preview preview;
    // The answers are nested: the outer one runs in the preview, and queues the inner one just
    // before Ctrl+P opens the print dialog that takes it.
    modals.answer([&](QDialog& form) {
        // The print dialog comes next: the printer is a PDF file, pages 2 to 3.
        modals.answer([&](QDialog& dialog) {
            auto& print = dynamic_cast<QPrintDialog&>(dialog);
            EXPECT_TRUE(print.testOption(QAbstractPrintDialog::PrintPageRange));
            // The dialog's upper limit comes from the report's page count.
            EXPECT_EQ(print.maxPage(), 3);
            print.printer()->setOutputFormat(QPrinter::PdfFormat);
            print.printer()->setOutputFileName(pdf);
            print.printer()->setPrintRange(QPrinter::PageRange);
            print.printer()->setFromTo(2, 3);
            return int(QDialog::Accepted);
        });
        QTest::keyClick(form.findChild<TNumEdit*>(QStringLiteral("NumEdit1")), Qt::Key_P,
                        Qt::ControlModifier);
        // Nothing pending means the print dialog did open and took its answer.
        EXPECT_EQ(modals.pending(), 0);
        return 0;
    });
    preview.Execute(relatorio);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    if (!pdfToolsPresent())
        GTEST_SKIP() << "pdfinfo/pdftotext not installed";
    // The range includes both ends, so pages 2 to 3 make two pages.
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("2"));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Pagina 2 de 3")));
    EXPECT_FALSE(text.contains(QStringLiteral("Pagina 1 de 3")));
}

// The same report takes either way: with toPrinter true one document is printed and no window
// opens, with false one preview opens and nothing is printed.
TEST_F(PreviewTest, APrintOperationPrintsWithoutADialogOrPreviewsByItsSwitch)
{
    struct Case
    {
        bool toPrinter;
        size_t printed;
        size_t previews;
    };
    for (const Case& c : {Case{true, 1, 0}, Case{false, 0, 1}}) {
        SCOPED_TRACE(c.toPrinter);
        // The capture and the scripted modals are made anew for each case, so their counts start
        // from zero.
        report::PrintCapture printer;
        ui::ScriptedModals shown;
        if (c.previews)
            shown.answer([](QDialog& form) {
                EXPECT_EQ(form.findChild<report::PageView*>(QStringLiteral("ppViewer1"))->pageCount(), 3);
                return 0;
            });
        forms::printOrPreview(relatorio, c.toPrinter);
        // The count is asserted, not just expected, because front() below needs a document to be
        // there.
        ASSERT_EQ(printer.documents().size(), c.printed);
        if (c.printed) {
            EXPECT_EQ(printer.documents().front().pageCount(), 3);
        }
        ASSERT_EQ(shown.records().size(), c.previews);
        if (c.previews) {
            EXPECT_EQ(shown.records().front().className, QStringLiteral("TF_Preview"));
        }
    }
}

} // namespace
