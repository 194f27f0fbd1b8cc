#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "platform/report/printer_output.h"
#include "platform/report/standard_pdf.h"
#include "platform/report/table_report.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The text and the page count of a PDF, read back with poppler's tools.
struct PdfReader
{
    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
    }

    static QString run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    static QString text(const QString& pdf)
    {
        return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }

    static QString info(const QString& pdf, const QString& key)
    {
        const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(key),
                                      QRegularExpression::MultilineOption);
        return line.match(run(QStringLiteral("pdfinfo"), {pdf})).captured(1).trimmed();
    }
};

class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // An observation longer than any register's column fits in a table of the test's own.
        database.exec(QStringLiteral("CREATE TABLE MERVA.TESTE_ENTIDADE (ID_ENTIDADE INTEGER PRIMARY KEY, "
                                     "NOME VARCHAR2(100), FANTASIA VARCHAR2(4000))"));
        query.setSqlText(QStringLiteral(
            "SELECT ID_ENTIDADE, NOME, FANTASIA FROM MERVA.TESTE_ENTIDADE ORDER BY ID_ENTIDADE"));
        listagem.title = QStringLiteral("Relação de Entidades");
        listagem.headerFields = {
            {QStringLiteral("lblFiltro"), QStringLiteral("Filtro:"), QStringLiteral("todas")}};
        listagem.columns = {
            {QStringLiteral("ID_ENTIDADE"), QStringLiteral("Código"), 20, Qt::AlignRight},
            {QStringLiteral("NOME"), QStringLiteral("Razão social"), 80},
            {QStringLiteral("FANTASIA"), QStringLiteral("Observação"), 60, Qt::AlignLeft, true}};
        listagem.footerText = QStringLiteral("Sistemas Corporativos");
        listagem.pageCaption = QStringLiteral("Pag.:");
    }

    void addEntities(int count, const QString& observacao = QString())
    {
        for (int i = 1; i <= count; ++i) {
            db::Params p;
            p.add(QStringLiteral("id")).setValue(i);
            p.add(QStringLiteral("nome")).setValue(QStringLiteral("Transportadora São João %1").arg(i));
            p.add(QStringLiteral("obs")).setValue(observacao);
            database.exec(
                QStringLiteral("INSERT INTO MERVA.TESTE_ENTIDADE (ID_ENTIDADE, NOME, FANTASIA) "
                               "VALUES (:id, :nome, :obs)"),
                p);
        }
    }

    QString pdfPath() const { return folder.filePath(QStringLiteral("listagem.pdf")); }

    TestDatabase database;
    db::Query query;
    report::TableReport listagem;
    QTemporaryDir folder;
};

TEST_F(ReportTest, AListingOverSeveralPagesRepeatsItsHeadersAndNumbersEveryPage)
{
    addEntities(130);
    query.open();
    query.moveTo(7);

    const report::Document document = listagem.build(query);
    EXPECT_EQ(query.recNo(), 7) << "the data set's row is left where it was";
    ASSERT_GE(document.pageCount(), 3);
    for (int i = 0; i < document.pageCount(); ++i) {
        const QStringList texts = document.page(i).texts();
        EXPECT_TRUE(texts.contains(QStringLiteral("Relação de Entidades")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Razão social")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Pag.: %1").arg(i + 1)));
    }

    report::writePdf(document, pdfPath());
    if (!PdfReader::available())
        GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(PdfReader::info(pdfPath(), QStringLiteral("Pages")).toInt(), document.pageCount());
    EXPECT_TRUE(PdfReader::info(pdfPath(), QStringLiteral("Page size")).startsWith(QStringLiteral("595")));
    const QString text = PdfReader::text(pdfPath());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Transportadora São João 1$"),
                                                 QRegularExpression::MultilineOption)));
    EXPECT_TRUE(text.contains(QStringLiteral("Transportadora São João 130")));
    EXPECT_TRUE(text.contains(QStringLiteral("Filtro: todas")));
    EXPECT_TRUE(text.contains(QStringLiteral("Pag.: %1").arg(document.pageCount())));
}

TEST_F(ReportTest, AWrappedColumnPrintsItsWholeTextOnALandscapePage)
{
    const QString longa =
        QStringLiteral("Cliente com entrega agendada e restrição de horário na portaria. ").repeated(6) +
        QStringLiteral("Última linha.");
    addEntities(2, longa);
    listagem.orientation = QPageLayout::Landscape;
    EXPECT_GT(listagem.contentWidth(), 270);

    report::writePdf(listagem.build(query), pdfPath());
    if (!PdfReader::available())
        GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_TRUE(PdfReader::info(pdfPath(), QStringLiteral("Page size")).startsWith(QStringLiteral("842")));
    const QString text = PdfReader::text(pdfPath()).simplified();
    EXPECT_EQ(text.count(QStringLiteral("Última linha.")), 2);
}

TEST_F(ReportTest, AnEmptyDataSetGivesOnePageWithItsHeaders)
{
    const report::Document document = listagem.build(query);
    ASSERT_EQ(document.pageCount(), 1);
    EXPECT_TRUE(document.page(0).texts().contains(QStringLiteral("Código")));
    EXPECT_TRUE(document.page(0).texts().contains(QStringLiteral("Pag.: 1")));
}

TEST_F(ReportTest, APdfThatCannotBeWrittenFailsNamingTheFile)
{
    const QString path = folder.filePath(QStringLiteral("nao/existe/listagem.pdf"));
    try {
        report::writePdf(listagem.build(query), path);
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().contains(path));
    }
}

TEST_F(ReportTest, PrintingGoesToTheInstalledPrinterAndThePreviewPagesThroughTheDocument)
{
    addEntities(130);
    const report::Document document = listagem.build(query);
    {
        report::PrintCapture printed;
        report::printDocument(document);
        ASSERT_EQ(printed.documents().size(), 1u);
        EXPECT_EQ(printed.documents()[0].pageCount(), document.pageCount());
    }

    ui::ScriptedModals modals;
    modals.answer([&](QDialog& dialog) {
        auto& window = static_cast<report::PreviewWindow&>(dialog);
        report::PageView& view = *window.view();
        EXPECT_EQ(view.currentPage(), 1);
        view.nextPage();
        EXPECT_EQ(view.currentPage(), 2);
        view.lastPage();
        EXPECT_EQ(view.currentPage(), document.pageCount());
        view.nextPage();
        EXPECT_EQ(view.currentPage(), document.pageCount());
        EXPECT_EQ(view.statusText(), QStringLiteral("Página %1 de %1").arg(document.pageCount()));

        view.setZoomMode(report::PageView::ZoomMode::PageWidth);
        const double width = view.zoomFactor();
        view.setZoomMode(report::PageView::ZoomMode::WholePage);
        EXPECT_LE(view.zoomFactor(), width);
        view.setZoomPercent(150);
        EXPECT_DOUBLE_EQ(view.zoomFactor(), 1.5);
        return int(QDialog::Accepted);
    });
    report::preview(document);
    ASSERT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(modals.records()[0].caption, QStringLiteral("Visualização"));
}

// The layers without widgets only hand documents on: with no printers installed a print fails
// with a message and no printer is listed; the desktop's system printers yield to a capture
// installed before or after them, and come back when it ends.
TEST(PrintHandOff, NothingPrintsWithoutInstalledPrintersAndTheSystemsYieldToACapture)
{
    ASSERT_FALSE(report::printHandler());
    report::Document document;
    document.addPage();
    try {
        report::printDocument(document);
        ADD_FAILURE() << "a print without printers went nowhere unnoticed";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A impressão não está disponível neste programa: nenhuma impressora "
                                              "foi instalada para ele."));
    }
    EXPECT_TRUE(report::installedPrinters().isEmpty());

    {
        report::PrintCapture before;
        report::useSystemPrinters();
        report::printDocument(document);
        EXPECT_EQ(before.documents().size(), 1u);
    }
    EXPECT_FALSE(report::printHandler());

    report::useSystemPrinters();
    ASSERT_TRUE(report::printHandler());
    ASSERT_TRUE(report::printerListSource());
    {
        report::PrintCapture after;
        report::printDocument(document);
        EXPECT_EQ(after.documents().size(), 1u);
    }
    EXPECT_TRUE(report::printHandler());
    report::setPrintHandler({});
    report::setPrinterListSource({});
}

} // namespace

namespace {

// Words of a PDF with their boxes in points, as pdftotext -bbox gives them.
struct PdfWord
{
    QString text;
    double xMin, yMin, xMax, yMax;
};

std::vector<PdfWord> pdfWords(const QString& pdf)
{
    const QString html = PdfReader::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble()});
    }
    return words;
}

const PdfWord* findWord(const std::vector<PdfWord>& words, const QString& text)
{
    for (const PdfWord& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

constexpr double kPt = 72.0 / 25.4;

} // namespace

// Pages hold positions from the paper's corner: a PDF puts them there, not inside the margins.
TEST(PdfOutput, ItemsSitWhereThePageSaysFromThePapersCorner)
{
    report::Document document(report::a4Layout(QPageLayout::Portrait, QMarginsF(10, 20, 10, 10)));
    report::Page& page = document.addPage();
    report::TextStyle style;
    style.pointSize = 10;
    page.addText(QRectF(30, 40, 60, 6), QStringLiteral("CANTO"), style);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("canto.pdf"));
    report::writePdf(document, pdf);
    if (!PdfReader::available())
        GTEST_SKIP() << "poppler-utils not installed";
    const std::vector<PdfWord> palavras = pdfWords(pdf);
    const PdfWord* canto = findWord(palavras, QStringLiteral("CANTO"));
    ASSERT_NE(canto, nullptr);
    EXPECT_NEAR(canto->xMin, 30 * kPt, 1.5);
    EXPECT_GT(canto->yMin, 40 * kPt - 1);
    EXPECT_LT(canto->yMax, 46 * kPt + 1);
}

// The PDF with the standard faces: texts in WinAnsi, aligned, wrapped and clipped as on screen,
// pictures kept, one page each.
TEST(StandardPdf, TextsAlignedWrappedAndClippedPicturesAndPages)
{
    report::Document document(report::a4Layout(QPageLayout::Portrait, QMarginsF(10, 5, 10, 0)));
    document.title = QStringLiteral("Cobrança – teste");
    report::TextStyle direita;
    direita.alignment = Qt::AlignRight | Qt::AlignVCenter;
    direita.bold = true;
    report::TextStyle centro;
    centro.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    report::TextStyle quebra;
    quebra.wrap = true;
    quebra.alignment = Qt::AlignLeft | Qt::AlignTop;
    report::Page& primeira = document.addPage();
    primeira.addText(QRectF(20, 20, 100, 5), QStringLiteral("Ação São João R$ 1.234,56 — “aspas”"), report::TextStyle());
    primeira.addText(QRectF(20, 30, 100, 5), QStringLiteral("DIREITA"), direita);
    primeira.addText(QRectF(20, 40, 100, 5), QStringLiteral("CENTRO"), centro);
    primeira.addText(QRectF(20, 50, 40, 20), QStringLiteral("primeira segunda terceira quarta quinta"), quebra);
    primeira.addText(QRectF(20, 80, 10, 5), QStringLiteral("CORTADO"), report::TextStyle());
    primeira.addText(QRectF(20, 90, 100, 5), QStringLiteral("ŁÓDŹ"), report::TextStyle());
    primeira.addLine(QPointF(20, 100), QPointF(120, 100));
    primeira.addBox(QRectF(20, 110, 30, 10), QColor(), Qt::black);
    QImage barras(8, 2, QImage::Format_RGB32);
    barras.fill(Qt::white);
    barras.setPixel(0, 0, qRgb(0, 0, 0));
    primeira.addImage(QRectF(20, 130, 40, 10), barras);
    document.addPage().addText(QRectF(20, 20, 100, 5), QStringLiteral("SEGUNDA"), report::TextStyle());

    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("padrao.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    report::writeStandardPdf(document, file);
    file.close();
    if (!PdfReader::available())
        GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(PdfReader::info(pdf, QStringLiteral("Pages")).toInt(), 2);
    EXPECT_EQ(PdfReader::info(pdf, QStringLiteral("Title")), QStringLiteral("Cobrança – teste"));
    EXPECT_TRUE(PdfReader::info(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")));
    const QString text = PdfReader::text(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Ação São João R$ 1.234,56 — “aspas”")));
    EXPECT_TRUE(text.contains(QStringLiteral("?ÓD?")) && text.contains(QStringLiteral("SEGUNDA")));

    const std::vector<PdfWord> words = pdfWords(pdf);
    const PdfWord* right = findWord(words, QStringLiteral("DIREITA"));
    const PdfWord* center = findWord(words, QStringLiteral("CENTRO"));
    const PdfWord* first = findWord(words, QStringLiteral("primeira"));
    const PdfWord* fifth = findWord(words, QStringLiteral("quinta"));
    ASSERT_TRUE(right && center && first && fifth);
    EXPECT_NEAR(right->xMax, 120 * kPt, 1.0);
    EXPECT_NEAR((center->xMin + center->xMax) / 2, 70 * kPt, 1.0);
    EXPECT_NEAR(first->xMin, 20 * kPt, 1.0);
    EXPECT_GT(fifth->yMin, first->yMax - 0.5) << "wrapped to a later line inside the column";
    EXPECT_LT(fifth->xMax, 60 * kPt + 1.0);
    EXPECT_NEAR(report::standardTextWidth(QStringLiteral("DIREITA"), direita) * kPt, right->xMax - right->xMin, 1.0);

    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        return;
    // At 72 dots per inch a point is a pixel: the clipped text stays inside its 10 mm, the
    // picture's black pixel lands at its corner.
    const QString prefix = folder.filePath(QStringLiteral("pagina"));
    PdfReader::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                                                QStringLiteral("-singlefile"), pdf, prefix});
    const QImage image(prefix + QStringLiteral(".pgm"));
    ASSERT_FALSE(image.isNull());
    const auto dark = [&](double xMm, double yMm) { return qGray(image.pixel(int(xMm * kPt), int(yMm * kPt))) < 128; };
    bool inkPastClip = false;
    for (double x = 31; x < 45; x += 0.2)
        for (double y = 80.5; y < 84.5; y += 0.2)
            inkPastClip = inkPastClip || dark(x, y);
    EXPECT_FALSE(inkPastClip);
    EXPECT_TRUE(dark(21, 131));
    EXPECT_FALSE(dark(40, 131));
}
