/*
 * Builds listing reports from a grid over a five-column, one-row query and inspects the finished
 * document instead of printing it. The fixture opens the query and ties it to the grid through a
 * data source; the column test then sets titles and widths, calls CriaRelatorio and asks documento
 * for the pages. That order matters, since the columns to list come from the grid. Other tests
 * cover the page produced without data and how often the logo is looked up.
 */
#include "forms/U_Listagem5.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

#include <QBuffer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class ListagemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        query.setSqlText(QStringLiteral("SELECT 1 C1, 2 C2, 'tres' C3, 4 C4, 'cinco' C5 FROM DUAL"));
        query.open();
        grid.setDataSource(&source);
    }

    // Picks out column titles by their shape, T and one digit, in the order the page holds them.
    // Captions, page numbers and cell values do not match, so the result can be compared with a
    // case's titulos directly.
    static QStringList titulosListados(const report::Document& documento)
    {
        QStringList titulos;
        for (const QString& texto : documento.page(0).texts())
            if (QRegularExpression(QStringLiteral("^T\\d$")).match(texto).hasMatch())
                titulos << texto;
        return titulos;
    }

    TestDatabase database;
    db::Query query;
    ui::DataSource source{nullptr, &query};
    ui::DBGrid grid;
    ui::ScriptedDialogs dialogs;
};

TEST_F(ListagemTest, ColumnsTurnThePageToLandscapeAndThoseThatFitOnNeitherAreLeftOut)
{
    struct Caso
    {
        const char* nome;
        QList<int> larguras; // pixels, one per column C1..C5
        QPageLayout::Orientation orientacao;
        QStringList titulos;
    };
    // 96 pixels make an inch: 200 are 52.9 mm, 300 are 79.4 mm; a portrait page offers 190 mm, a
    // landscape one 277 mm, with 1.5 mm between columns.
    const Caso casos[] = {
        {"cabem_em_retrato", {200, 200, 200}, QPageLayout::Portrait, {"T1", "T2", "T3"}},
        {"uma_a_mais_vira_paisagem", {200, 200, 200, 200}, QPageLayout::Landscape, {"T1", "T2", "T3", "T4"}},
        {"nao_cabe_em_nenhuma", {300, 300, 300, 300, 100}, QPageLayout::Landscape, {"T1", "T2", "T3", "T5"}},
    };
    // The first case needs 3 x 52.9 + 2 x 1.5 = 161.7 mm and fits in portrait; a fourth column
    // makes 216.1 mm, too wide for 190. In the last, three wide columns take 241.1 mm, T4 would
    // bring 322.0 and is skipped, yet T5 at 26.5 mm still fits at 269.1. A column that does not
    // fit must not end the list.
    for (const Caso& caso : casos) {
        QList<ui::DataSetModel::ColumnDef> colunas;
        for (int i = 0; i < caso.larguras.size(); ++i)
            colunas << ui::DataSetModel::ColumnDef{QStringLiteral("C%1").arg(i + 1),
                                                    QStringLiteral("T%1").arg(i + 1)};
        grid.setColumns(colunas);
        for (int i = 0; i < caso.larguras.size(); ++i)
            grid.setColumnWidth(i, caso.larguras[i]);

        TF_Listagem5 listagem;
        listagem.CriaRelatorio(&grid);
        listagem.QRLabel1.Caption = QStringLiteral("Listagem Teste");
        const report::Document documento = listagem.documento();
        EXPECT_EQ(documento.pageLayout().orientation(), caso.orientacao) << caso.nome;
        EXPECT_EQ(titulosListados(documento), caso.titulos) << caso.nome;
        EXPECT_TRUE(documento.page(0).texts().contains(QStringLiteral("Listagem Teste"))) << caso.nome;
    }
}

TEST_F(ListagemTest, AGridWithoutDataListsNothingButTheTemplatePage)
{
    ui::DBGrid semDados;
    TF_Listagem5 listagem;
    listagem.CriaRelatorio(&semDados);
    const report::Document documento = listagem.documento();
    ASSERT_EQ(documento.pageCount(), 1);
    EXPECT_EQ(documento.title, QStringLiteral("Visualização"));
    const QStringList textos = documento.page(0).texts();
    EXPECT_TRUE(textos.contains(QStringLiteral("Título do Relatório")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Página: 1")));
}

TEST_F(ListagemTest, TheLogoIsReadOncePerReportAndNoLogoIsNoFailure)
{
    TF_Listagem5 listagem;
    listagem.CriaRelatorio(&grid);
    listagem.documento();
    // Tag becomes 1 even though no logo was found, so an empty picture alone does not cause a
    // second lookup.
    EXPECT_EQ(listagem.QRImage1.Tag, 1);
    EXPECT_TRUE(listagem.QRImage1.Picture.isNull());

    // A logo stored afterwards is not read again by the same report.
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    logo.save(&buffer, "PNG");
    db::Params p;
    p.add(QStringLiteral("logo"), db::FieldType::Blob).setAsBlob(png);
    database.exec(QStringLiteral("INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) "
                                 "VALUES (1, 'Empresa', :logo)"),
                  p);
    database.exec(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(1); END;"));
    listagem.documento();
    EXPECT_TRUE(listagem.QRImage1.Picture.isNull());

    TF_Listagem5 outra;
    outra.CriaRelatorio(&grid);
    outra.documento();
    EXPECT_EQ(outra.QRImage1.Picture.size(), QSize(8, 8));
    EXPECT_TRUE(dialogs.records().empty());
}

} // namespace
