#include "platform/report/character_grid.h"
#include "platform/report/output.h"
#include "platform/ui/scripted_ui.h"

#include <QDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Texts land in their cells; the form ends at its last column and line; the normal font takes one
// cell per letter in the text and is wider on paper.
TEST(CharacterGrid, PlacesTextsInTheirCellsAndClipsAtTheFormsEdge)
{
    report::CharacterGrid grade;
    grade.geometry = {5, 20, 6, 17, 10};
    grade.removeAccents = true;
    grade.open();
    grade.print(1, 3, QStringLiteral("Ação"));
    grade.print(1, 10, QStringLiteral("ABC"), report::GridFont::Normal);
    grade.print(2, 18, QStringLiteral("12345"));
    grade.print(6, 1, QStringLiteral("fora"));
    grade.print(3, 1, QStringLiteral("a\r\nb"));
    grade.newPage();
    grade.print(5, 1, QStringLiteral("fim"));

    EXPECT_EQ(grade.pageCount(), 2);
    EXPECT_EQ(grade.lineText(1, 1), QStringLiteral("  Acao   ABC"));
    EXPECT_EQ(grade.lineText(1, 2), QStringLiteral("                 123"));
    EXPECT_EQ(grade.lineText(1, 3), QStringLiteral("a  b"));
    EXPECT_EQ(grade.lineText(2, 5), QStringLiteral("fim"));

    // On paper: the page's size from the geometry, a compressed letter 1/17", a normal one 1/10".
    const report::Document pdf = grade.document();
    EXPECT_NEAR(pdf.pageSize().width(), 20 + 20 * 25.4 / 17, 0.01);
    EXPECT_NEAR(pdf.pageSize().height(), 20 + 5 * 25.4 / 6, 0.01);
    const auto& itens = pdf.page(0).items();
    ASSERT_EQ(itens.size(), 12u); // Acao, ABC, 123, a, b
    EXPECT_NEAR(itens[1].rect.left() - itens[0].rect.left(), 25.4 / 17, 1e-9);
    EXPECT_NEAR(itens[5].rect.left() - itens[4].rect.left(), 25.4 / 10, 1e-9);
    EXPECT_NEAR(itens[4].rect.left(), 10 + 9 * 25.4 / 17, 1e-9);
}

// close() prints through the printing seam, or previews; what it printed stays readable, and a
// document with nothing printed goes nowhere.
TEST(CharacterGrid, ClosePrintsOrPreviewsWhatWasPrinted)
{
    report::PrintCapture impressora;
    ui::ScriptedModals modais;
    report::CharacterGrid grade;
    grade.previewCaption = QStringLiteral("Rdprint Preview");
    grade.open();
    grade.close();
    EXPECT_TRUE(impressora.documents().empty());

    grade.open();
    grade.print(2, 2, QStringLiteral("NF 4567"));
    grade.close();
    ASSERT_EQ(impressora.documents().size(), 1u);
    EXPECT_EQ(impressora.documents()[0].page(0).texts().join(QString()), QStringLiteral("NF4567"));

    grade.preview = true;
    grade.open();
    grade.print(1, 1, QStringLiteral("X"));
    modais.answer(int(QDialog::Accepted));
    grade.close();
    ASSERT_EQ(modais.records().size(), 1u);
    EXPECT_EQ(modais.records()[0].caption, QStringLiteral("Rdprint Preview"));
    EXPECT_EQ(grade.lineText(1, 1), QStringLiteral("X"));

    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("guia.pdf"));
    report::writePdf(grade.document(), arquivo);
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished());
    EXPECT_TRUE(texto.readAllStandardOutput().contains("X"));
}

} // namespace
