#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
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
        query.setSqlText(QStringLiteral(
            "SELECT ID_ENTIDADE, NOME, FANTASIA FROM MERVA_VEN.ENTIDADE ORDER BY ID_ENTIDADE"));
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
                QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, NOME, FANTASIA, ATIVA) "
                               "VALUES (:id, :nome, :obs, 1)"),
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

} // namespace
