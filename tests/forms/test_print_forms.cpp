/*
 * Checks the print forms of two generations and the exports they offer. The button tests use a
 * small descendant that logs its handlers, to show the order of field exit and click and that a
 * click does not nest. The export tests fill a table with one full row and one nearly empty one,
 * write PDF or spreadsheet files to a temporary folder, and read them back. Message boxes, modal
 * dialogs and program launches are replaced by scripted or recording objects, whose answers must
 * be queued before the call that asks.
 */
#include "desktop/sheet_readers.h"
#include "forms/C_Print_Form.h"
#include "forms/C_Print_Form5.h"
#include "forms/U_RelatorioExportar.h"
#include "forms/exit_handler.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/desktop/shell.h"
#include "platform/report/report.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A print form of either generation whose handlers write down what ran, in order.
template <typename Base> class Impressao : public Base
{
public:
    // The base is a template parameter, so its members are reached through this->; without it the
    // compiler would not look them up in the base.
    Impressao() : edtCodigo(new QLineEdit(this->clientArea()))
    {
        edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
        (new QVBoxLayout(this->clientArea()))->addWidget(edtCodigo);
        // The exit handler writes to the same list as the buttons, which lets a test see that
        // leaving the field comes before the click's own work.
        forms::setOnExit(edtCodigo, [this](QObject*) { ran << QStringLiteral("saída"); });
    }

    void B_VisualizaClick(QObject* Sender) override
    {
        // A wrong sender is logged as "?", which makes the list comparison fail.
        ran << (Sender == this->B_Visualiza ? QStringLiteral("visualiza") : QStringLiteral("?"));
    }

    void B_ImprimeClick(QObject* Sender) override
    {
        ran << (Sender == this->B_Imprime ? QStringLiteral("imprime") : QStringLiteral("?"));
        // The failure comes before the nested click, so a failing run logs one "imprime" and tries
        // no second click.
        if (failing)
            throw platform::Error(QStringLiteral("Impressora ocupada"));
        // A second click while this one runs.
        this->B_Imprime->click();
    }

    QLineEdit* edtCodigo;
    QStringList ran;
    bool failing = false;
};

// Takes one form through three stages: a click that leaves a field, a click made during another
// click, and a click whose handler throws. The list is cleared between stages so that each
// comparison covers just its own clicks.
template <typename Form> void checkGuardedButtons()
{
    ui::ScriptedDialogs dialogs;
    Impressao<Form> form;
    form.show();
    form.edtCodigo->setFocus();

    form.B_Visualiza->click();
    // The click takes the focus from edtCodigo first, so its exit handler runs ahead of the
    // button's handler, as it would when a user leaves the field.
    EXPECT_EQ(form.ran, QStringList({QStringLiteral("saída"), QStringLiteral("visualiza")}));
    EXPECT_NE(form.focusWidget(), form.edtCodigo);

    form.ran.clear();
    form.B_Imprime->click();
    // The handler clicks its own button while running, yet "imprime" appears once: the inner click
    // is swallowed. No "saída" either, since the focus had already left the field.
    EXPECT_EQ(form.ran, QStringList({QStringLiteral("imprime")}));

    // A failure is shown and leaves the buttons working.
    form.failing = true;
    // The answer has to be waiting before the click, because the exception ends up as a message
    // box inside that click.
    dialogs.answer(ui::Button::Ok);
    form.B_Imprime->click();
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records().front().text, QStringLiteral("Impressora ocupada"));
    form.failing = false;
    form.ran.clear();
    form.B_Imprime->click();
    form.B_Visualiza->click();
    // Both buttons respond after the exception, so the guard against nested clicks was released on
    // that path too.
    EXPECT_EQ(form.ran, QStringList({QStringLiteral("imprime"), QStringLiteral("visualiza")}));
}

TEST(PrintForms, ButtonsRunTheDescendantsHandlersOneClickAtATime)
{
    {
        // The checks live in a shared template, so the trace tells which generation a failure
        // belongs to.
        SCOPED_TRACE("TF_Print_Form5");
        checkGuardedButtons<TF_Print_Form5>();
    }
    {
        SCOPED_TRACE("TF_Print_Form");
        checkGuardedButtons<TF_Print_Form>();
    }
}

// The two generations differ in their hint texts, and the newer one starts with its export and
// send buttons hidden.
TEST(PrintForms, FramesOfBothGenerations)
{
    TF_Print_Form5 atual;
    EXPECT_EQ(atual.windowTitle(), QStringLiteral("Relatorio"));
    EXPECT_EQ(atual.B_Visualiza->toolTip(), QStringLiteral("Exibir o relatório em vídeo"));
    EXPECT_EQ(atual.B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
    EXPECT_FALSE(atual.toolButtonVisible(atual.B_Exportar));
    EXPECT_FALSE(atual.toolButtonVisible(atual.B_Envia));
    EXPECT_TRUE(atual.toolButtonVisible(atual.B_Visualiza));
    EXPECT_TRUE(atual.findChild<QObject*>(QStringLiteral("PrintDialog1")));

    TF_Print_Form antigo;
    EXPECT_EQ(antigo.B_Visualiza->toolTip(), QStringLiteral("Exibe o relatório no vídeo"));
    EXPECT_EQ(antigo.B_Sair->toolTip(), QStringLiteral("Fecha a tela"));
    // Showing the older form enables both buttons.
    antigo.B_Visualiza->setEnabled(false);
    // Both are switched off before show(), so finding them enabled afterwards can come from
    // nothing but showing the form.
    antigo.B_Imprime->setEnabled(false);
    antigo.show();
    EXPECT_TRUE(antigo.B_Visualiza->isEnabled());
    EXPECT_TRUE(antigo.B_Imprime->isEnabled());
}

// ------------------------------------------------------------------------------------------------
// Exports

QString unzipped(const QString& file, const QString& member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// Column widths of the first sheet, by column from 1.
QMap<int, double> columnWidths(const QString& file)
{
    QMap<int, double> widths;
    // Reads the min attribute as the column and the width as its value, so min="2" with width="14"
    // gives 2 -> 14. For an element that spans several columns just the first is recorded.
    static const QRegularExpression col(
        QStringLiteral("<col min=\"(\\d+)\" max=\"\\d+\" width=\"([\\d.]+)\""));
    for (const auto& m : col.globalMatch(unzipped(file, QStringLiteral("xl/worksheets/sheet1.xml"))))
        widths.insert(m.captured(1).toInt(), m.captured(2).toDouble());
    return widths;
}

QString pdfText(const QString& pdf)
{
    QProcess process;
    // The "-" stands for standard output in place of a text file.
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool toolPresent(const char* name)
{
    return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty();
}

// Day 45292 is 1 January 2024; 31 + 29 + 14 days later is 15 March, hence 45366.
constexpr double march15 = 45366; // 2024-03-15 as a spreadsheet date number

class ExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        database.exec(QStringLiteral("CREATE TABLE MERVA.TESTE_EXPORTA (ID INTEGER, NOME VARCHAR2(30), "
                                     "VALOR NUMBER, EMISSAO DATE)"));
        database.exec(QStringLiteral(
            "INSERT INTO MERVA.TESTE_EXPORTA VALUES (1, 'Ação Logística', 1234.5, DATE '2024-03-15')"));
        // The second row has nothing but its ID, for checking how nulls are exported.
        database.exec(QStringLiteral("INSERT INTO MERVA.TESTE_EXPORTA VALUES (2, NULL, NULL, NULL)"));
        // The quoted alias keeps its accent and mixed case, so the title row can be checked for
        // "Emissão" exactly.
        registros.setSqlText(QStringLiteral(
            "SELECT ID, NOME, VALOR, EMISSAO \"Emissão\" FROM MERVA.TESTE_EXPORTA ORDER BY ID"));
        registros.open();
        registros.last(); // the export starts from the first row and leaves the cursor alone
    }

    QString path(const char* name) const { return folder.filePath(QLatin1String(name)); }

    TestDatabase database;
    db::Query registros;
    report::Report relatorio{[] {
        report::Document document;
        // This text is what the PDF check looks for in the exported file.
        document.addPage().addText(QRectF(10, 10, 150, 10), QStringLiteral("Relação de Manifestos"),
                                   report::TextStyle());
        return document;
    }};
    QTemporaryDir folder;
    ui::ScriptedDialogs dialogs;
    desktop::RecordingShell shell;
    TF_Print_Form5 form;
};

// A new file is written at once and confirmed. An existing one brings a warning first: No ends
// there with the old file kept, Yes goes on to the same confirmation.
TEST_F(ExportTest, PdfExportAsksBeforeReplacingAFile)
{
    struct Case
    {
        const char* name;
        bool exists;
        std::vector<ui::Button> answers;
        bool written;
    };
    const std::vector<Case> cases = {
        {"new file", false, {ui::Button::Ok}, true},
        {"existing, keep it", true, {ui::Button::No}, false},
        {"existing, replace it", true, {ui::Button::Yes, ui::Button::Ok}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = path("relatorio.pdf");
        // The cases share one path, so what the previous case left is removed before this one sets
        // up its own start.
        QFile::remove(pdf);
        if (c.exists) {
            QFile old(pdf);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("antigo");
        }
        // A script made here, and not the fixture's, gets this case's questions, so its records
        // hold nothing from earlier cases.
        ui::ScriptedDialogs asked;
        for (ui::Button b : c.answers)
            asked.answer(b);
        form.exportar_pdf(relatorio, pdf);
        // One box for each queued answer: one for a new file or a refusal, two when the user
        // agrees to replace.
        ASSERT_EQ(asked.records().size(), c.answers.size());
        if (c.exists) {
            EXPECT_EQ(asked.records().front().kind, ui::DialogKind::Warning);
            EXPECT_EQ(asked.records().front().text,
                      QStringLiteral(
                          "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"));
        }
        if (c.written) {
            EXPECT_EQ(asked.records().back().text, QStringLiteral("Relatório exportado com sucesso"));
        }
        QFile result(pdf);
        ASSERT_TRUE(result.open(QIODevice::ReadOnly));
        const QByteArray bytes = result.readAll();
        // The old content is "antigo", so a file that starts with %PDF was written by this export,
        // and one that does not was left alone.
        EXPECT_EQ(bytes.startsWith("%PDF"), c.written);
        // Without pdftotext just this text check is left out; the rest of the case still counts.
        if (c.written && toolPresent("pdftotext")) {
            EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Relação de Manifestos")));
        }
    }
}

TEST_F(ExportTest, SpreadsheetByFieldKindWritesTypedCellsAndOffersToOpenIt)
{
    if (!toolPresent("unzip"))
        GTEST_SKIP() << "unzip not installed";
    const QString xlsx = path("registros.xlsx");
    // Yes to the offer at the end makes the export ask the shell to open the file, which is
    // recorded and not really launched.
    dialogs.answer(ui::Button::Yes);
    form.exportar_excel2(registros, xlsx);

    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records().front().caption, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_EQ(dialogs.records().front().text,
              QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"));
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls().front().kind, desktop::RecordingShell::Kind::Open);
    EXPECT_EQ(shell.calls().front().file, xlsx);
    // The cursor was put on the second of two rows before the export, and record numbers count
    // from 0 here, so 1 means it is back where it was.
    EXPECT_EQ(registros.recNo(), 1);

    EXPECT_TRUE(
        unzipped(xlsx, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"Relatório\"")));
    // Cells are addressed as row and column from 0: row 0 has the titles and the data starts in
    // row 1.
    const ReadSheet sheet = readXlsx(xlsx);
    const QStringList titles{QStringLiteral("ID"), QStringLiteral("NOME"), QStringLiteral("VALOR"),
                             QStringLiteral("Emissão")};
    for (int c = 0; c < titles.size(); ++c) {
        EXPECT_TRUE(sheet.value({0, c}).isText);
        EXPECT_EQ(sheet.value({0, c}).text, titles.at(c));
    }
    EXPECT_FALSE(sheet.value({1, 0}).isText);
    EXPECT_EQ(sheet.value({1, 0}).number, 1);
    EXPECT_TRUE(sheet.value({1, 1}).isText);
    EXPECT_EQ(sheet.value({1, 1}).text, QStringLiteral("Ação Logística"));
    EXPECT_FALSE(sheet.value({1, 2}).isText);
    EXPECT_EQ(sheet.value({1, 2}).number, 1234.5);
    EXPECT_FALSE(sheet.value({1, 3}).isText);
    // A date is stored as a plain day number; what makes it show as a date is the cell's format,
    // checked next.
    EXPECT_EQ(sheet.value({1, 3}).number, march15);
    EXPECT_TRUE(sheet.value({1, 3}).format.contains(QStringLiteral("yy")))
        << sheet.value({1, 3}).format.toStdString();
    // Nulls stay empty cells.
    EXPECT_TRUE(sheet.contains({2, 0}));
    for (int c = 1; c < 4; ++c)
        EXPECT_FALSE(sheet.contains({2, c})) << c;
}

// No leaves the shell alone. Yes calls it once, and if it reports that nothing could open the
// file, a warning follows as a second box.
TEST_F(ExportTest, OpeningTheSpreadsheetFollowsTheAnswerAndWarnsWhenNothingOpensIt)
{
    struct Case
    {
        const char* name;
        ui::Button answer;
        bool shellOpens;
        size_t opens;
        bool warned;
    };
    for (const Case& c :
         {Case{"no", ui::Button::No, true, 0, false}, Case{"yes", ui::Button::Yes, true, 1, false},
          Case{"yes, no program", ui::Button::Yes, false, 1, true}}) {
        SCOPED_TRACE(c.name);
        desktop::RecordingShell desk;
        // The recorded call still counts when this is false, so the last case expects one open and
        // a warning as well.
        desk.openResult = c.shellOpens;
        ui::ScriptedDialogs asked;
        asked.answer(c.answer);
        // The warning is a second box and needs an answer of its own, queued after the first.
        if (c.warned)
            asked.answer(ui::Button::Ok);
        form.exportar_excel2(registros, path("aberta.xlsx"));
        EXPECT_EQ(desk.calls().size(), c.opens);
        ASSERT_EQ(asked.records().size(), c.warned ? 2u : 1u);
        if (c.warned) {
            EXPECT_EQ(asked.records().back().kind, ui::DialogKind::Warning);
            EXPECT_EQ(asked.records().back().caption, QStringLiteral(".:: Advertência ::."));
        }
    }
}

TEST_F(ExportTest, AFailedSpreadsheetExportTellsTheRealCauseAndOpensNothing)
{
    // The folders in this path do not exist, so the file cannot be created.
    const QString xlsx = path("sem/pasta/registros.xlsx");
    dialogs.answer(ui::Button::Ok);
    form.exportar_excel2(registros, xlsx);
    // A single box means the error message took the place of the offer to open the file.
    ASSERT_EQ(dialogs.records().size(), 1u);
    const QString text = dialogs.records().front().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Erro ao Gerar Arquivo!"))) << text.toStdString();
    // The message has to name the path that failed, and must not put the blame on a missing office
    // program.
    EXPECT_TRUE(text.contains(xlsx)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Office")));
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_FALSE(QFileInfo::exists(xlsx));
}

TEST_F(ExportTest, SpreadsheetByTextTakesTheFirstColumnsAndWidensThem)
{
    if (!toolPresent("unzip"))
        GTEST_SKIP() << "unzip not installed";
    db::Query textos;
    // Four columns are selected but three are asked for, so ID, placed last, must stay out of the
    // sheet.
    textos.setSqlText(QStringLiteral("SELECT NOME, TO_CHAR(VALOR) VALOR_TEXTO, EMISSAO, ID FROM "
                                     "MERVA.TESTE_EXPORTA ORDER BY ID"));
    const QString xlsx = path("textos.xlsx");
    dialogs.answer(ui::Button::Ok);
    // This export decides by a value's text and not by its field kind: VALOR_TEXTO is a text
    // field, yet it arrives as a number.
    form.exportar_excel(textos, xlsx, 3);
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records().front().text, QStringLiteral("Relatório exportado com sucesso"));

    const ReadSheet sheet = readXlsx(xlsx);
    EXPECT_EQ(sheet.value({0, 0}).text, QStringLiteral("NOME"));
    EXPECT_EQ(sheet.value({0, 2}).text, QStringLiteral("EMISSAO"));
    EXPECT_FALSE(sheet.contains({0, 3})); // only three columns
    EXPECT_TRUE(sheet.value({1, 0}).isText);
    EXPECT_FALSE(sheet.value({1, 1}).isText); // "1234,5" reads as a number
    EXPECT_EQ(sheet.value({1, 1}).number, 1234.5);
    EXPECT_FALSE(sheet.value({1, 2}).isText); // "15/03/2024" reads as a date
    EXPECT_EQ(sheet.value({1, 2}).number, march15);

    const QMap<int, double> widths = columnWidths(xlsx);
    // The longest text sets the width: the 14 letters of the name plus 5 give 19. In column 2 the
    // title is longer than "1234,5", and its 11 letters plus 3 give 14. The date's 10 plus 5 give
    // 15.
    EXPECT_NEAR(widths.value(1), QStringLiteral("Ação Logística").size() + 5, 1);
    EXPECT_NEAR(widths.value(2), QStringLiteral("VALOR_TEXTO").size() + 3, 1);
    EXPECT_NEAR(widths.value(3), QStringLiteral("15/03/2024").size() + 5, 1);

    // An existing file stays as it was when the user says no.
    QFile::resize(xlsx, 10);
    dialogs.answer(ui::Button::No);
    form.exportar_excel(textos, xlsx, 0);
    EXPECT_EQ(QFileInfo(xlsx).size(), 10);
}

// Everything happens inside the callback while the export dialog is open: a try without a path,
// then a spreadsheet, then a PDF. Each step queues its answer just before the click that will ask
// for it.
TEST_F(ExportTest, ExportDialogSavesTheChosenFormatToThePath)
{
    ui::ScriptedModals modals;
    modals.answer([&](QDialog& dialog) {
        auto& exportar = dynamic_cast<TF_RelatorioExportar&>(dialog);
        EXPECT_EQ(exportar.windowTitle(), QStringLiteral("Exportar"));
        EXPECT_EQ(exportar.B_Localiza->text(), QStringLiteral("&Salvar"));
        EXPECT_EQ(exportar.B_Localiza->toolTip(), QStringLiteral("Salvar"));
        EXPECT_FALSE(exportar.toolButtonVisible(exportar.b_detalhe));
        EXPECT_FALSE(exportar.toolButtonVisible(exportar.b_imprime));
        EXPECT_FALSE(exportar.toolButtonVisible(exportar.b_grafico));
        auto* caminho = exportar.findChild<QLineEdit*>(QStringLiteral("caminho"));
        auto* formato = exportar.findChild<QComboBox*>(QStringLiteral("cxComboFormaExportar"));
        EXPECT_EQ(formato->currentText(), QStringLiteral("Excel"));

        // No path: the message, the focus on the path, nothing written.
        dialogs.answer(ui::Button::Ok);
        exportar.B_Localiza->click();
        EXPECT_EQ(dialogs.records().back().text,
                  QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
        EXPECT_EQ(exportar.focusWidget(), caminho);
        // The folder is still empty, so the missing path stopped the export before it created
        // anything.
        EXPECT_TRUE(QDir(folder.path()).isEmpty());

        // The file chooser adds the spreadsheet extension.
        modals.answer([&](QDialog& chooser) {
            dynamic_cast<QFileDialog&>(chooser).selectFile(path("planilha"));
            return int(QDialog::Accepted);
        });
        exportar.findChild<QToolButton*>(QStringLiteral("b_arquivo"))->click();
        EXPECT_EQ(caminho->text(), path("planilha.xlsx"));
        // This No answers the offer to open the finished spreadsheet; the file is saved
        // regardless.
        dialogs.answer(ui::Button::No);
        exportar.B_Localiza->click();
        EXPECT_TRUE(QFileInfo::exists(path("planilha.xlsx")));

        // PDF adds its extension to the path as typed.
        formato->setCurrentIndex(formato->findText(QStringLiteral("PDF")));
        // The path is typed without an extension and not picked in the chooser, so here the
        // extension is added at saving.
        caminho->setText(path("relatorio"));
        dialogs.answer(ui::Button::Ok);
        exportar.B_Localiza->click();
        EXPECT_TRUE(QFileInfo::exists(path("relatorio.pdf")));
        EXPECT_EQ(dialogs.records().back().text, QStringLiteral("Relatório exportado com sucesso"));
        return 0;
    });
    form.exportar_relatorio(registros, relatorio, 0);
    // Both scripts are used up: no dialog that the steps prepared for failed to appear.
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_EQ(dialogs.pending(), 0);
}

} // namespace
