/*
 * Writes spreadsheets in the xls and xlsx formats and reads them back with the independent
 * readers, comparing cells by kind, value and number format. The GridExport tests run once per
 * format and go the whole way from a query through a grid to a sheet and a file. The rest build a
 * sheet by hand to reach the limits of one format: failed writes, long shared strings, the row
 * limit and large compound streams. One test hands the file to an outside program when it is
 * installed.
 */
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/desktop/compound_file.h"
#include "platform/desktop/grid_sheet.h"
#include "platform/desktop/xls_writer.h"
#include "platform/desktop/xlsx_writer.h"
#include "platform/memory_database.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "sheet_readers.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Writer = void (*)(const desktop::Sheet&, const QString&);
using Reader = ReadSheet (*)(const QString&);

// Pairs a writer with the reader of the same format. The name serves as the file extension and as
// the suffix of the test names.
struct Format
{
    const char* name;
    Writer write;
    Reader read;
};

// Found by GoogleTest through the argument type, so a failure shows the format's name instead of
// the bytes of the struct.
void PrintTo(const Format& format, std::ostream* os)
{
    *os << format.name;
}

const Format formats[] = {{"xls", desktop::writeXls, readXls}, {"xlsx", desktop::writeXlsx, readXlsx}};

// An absent cell comes back as a default one, with empty text and the number 0. Where absence
// matters, ask has() instead.
ReadCell at(const ReadSheet& sheet, int row, int column)
{
    return sheet.value({row, column});
}

bool has(const ReadSheet& sheet, int row, int column)
{
    return sheet.contains({row, column});
}

constexpr double march15 = 45366; // 2024-03-15 as a spreadsheet date number

// A grid over four columns, rearranged by the user: "Valor" dragged to the front, "Código" hidden.
class GridExport : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        m_db.exec(QStringLiteral("CREATE TABLE MERVA.ITEM (ID INTEGER, NOME VARCHAR2(20), VALOR NUMBER, "
                                 "EMISSAO DATE, ENTREGA DATE, OBS VARCHAR2(10))"));
        m_db.exec(QStringLiteral("INSERT INTO MERVA.ITEM VALUES (7, 'Ação', 1234.5, DATE '2024-03-15', "
                                 "TIMESTAMP '2024-03-15 06:00:00', NULL)"));
        // The second row holds a text that looks like a formula, a negative number and two null
        // dates.
        m_db.exec(QStringLiteral("INSERT INTO MERVA.ITEM VALUES (8, '=1+1', -2, NULL, NULL, 'x')"));
        query.setSqlText(
            QStringLiteral("select id, nome, valor, emissao, entrega, obs from merva.item order by id"));
        query.open();
        query.fieldByName(QStringLiteral("VALOR")).setDisplayFormat(QStringLiteral("#,0.00"));
        source.setDataSet(&query);
        grid.setDataSource(&source);
        grid.setColumns({{QStringLiteral("ID"), QStringLiteral("Código")},
                         {QStringLiteral("NOME"), QStringLiteral("Nome")},
                         {QStringLiteral("VALOR"), QStringLiteral("Valor")},
                         {QStringLiteral("EMISSAO"), QStringLiteral("Emissão")},
                         {QStringLiteral("ENTREGA"), QStringLiteral("Entrega")},
                         {QStringLiteral("OBS"), QStringLiteral("Obs")}});
        // Only the position on screen changes: "Valor" keeps index 2 in the model. That is why the
        // next line still hides "Código" as column 0, although it now stands second.
        grid.horizontalHeader()->moveSection(2, 0);
        grid.setColumnHidden(0, true);
    }

    MemoryDatabase m_db;
    db::Query query;
    ui::DataSource source;
    ui::DBGrid grid;
    QTemporaryDir dir;
};

TEST_P(GridExport, WritesTheGridAsShownWithTypedCells)
{
    const QString path = dir.filePath(QStringLiteral("grade.") + QLatin1String(GetParam().name));
    GetParam().write(desktop::sheetFromGrid(grid), path);
    const ReadSheet sheet = GetParam().read(path);

    // Six columns less the hidden one, in screen order and not in the order they were set.
    const QStringList titles{QStringLiteral("Valor"), QStringLiteral("Nome"), QStringLiteral("Emissão"),
                             QStringLiteral("Entrega"), QStringLiteral("Obs")};
    for (int c = 0; c < titles.size(); ++c) {
        ASSERT_TRUE(has(sheet, 0, c)) << c;
        EXPECT_TRUE(at(sheet, 0, c).isText);
        EXPECT_EQ(at(sheet, 0, c).text, titles.at(c));
    }
    EXPECT_FALSE(has(sheet, 0, 5)); // the hidden column

    const ReadCell valor = at(sheet, 1, 0);
    EXPECT_FALSE(valor.isText);
    EXPECT_DOUBLE_EQ(valor.number, 1234.5);
    // The field's display format travels into the file as the number format of the cell.
    EXPECT_EQ(valor.format, QStringLiteral("#,0.00"));
    EXPECT_EQ(at(sheet, 1, 1).text, QStringLiteral("Ação"));

    const ReadCell emissao = at(sheet, 1, 2);
    EXPECT_FALSE(emissao.isText);
    EXPECT_DOUBLE_EQ(emissao.number, march15);
    EXPECT_EQ(emissao.format, QStringLiteral("dd/mm/yyyy"));
    const ReadCell entrega = at(sheet, 1, 3);
    // The time is a fraction of the day: 06:00 is 6 / 24 = 0.25.
    EXPECT_DOUBLE_EQ(entrega.number, march15 + 0.25);
    // Both columns are DATE in the table, yet the one whose value has a time of day gets the
    // longer format.
    EXPECT_EQ(entrega.format, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    EXPECT_FALSE(has(sheet, 1, 4)); // null stays empty

    // A text that looks like a formula stays a text.
    EXPECT_TRUE(at(sheet, 2, 1).isText);
    EXPECT_EQ(at(sheet, 2, 1).text, QStringLiteral("=1+1"));
    EXPECT_DOUBLE_EQ(at(sheet, 2, 0).number, -2);
    // A null date makes no cell at all, rather than the day numbered 0.
    EXPECT_FALSE(has(sheet, 2, 2));
    EXPECT_EQ(at(sheet, 2, 4).text, QStringLiteral("x"));
}

TEST_P(GridExport, ReplacesAnExistingFile)
{
    const QString path = dir.filePath(QStringLiteral("grade.") + QLatin1String(GetParam().name));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Long filler, so that a shorter result written over it without truncation would leave a
        // tail of it behind.
        old.write(QByteArray(100000, 'z'));
    }
    GetParam().write(desktop::sheetFromGrid(grid), path);
    EXPECT_EQ(at(GetParam().read(path), 1, 1).text, QStringLiteral("Ação"));
}

INSTANTIATE_TEST_SUITE_P(Formats, GridExport, ::testing::ValuesIn(formats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XlsxWriter, AFailedWriteKeepsTheFileItWouldReplace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anterior.xlsx"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("planilha anterior");
    }
    desktop::Sheet sheet;
    sheet.name = QStringLiteral("Fretes/Março"); // a name the format refuses
    sheet.columns = {{QStringLiteral("N"), {}}};
    // The sheet has valid content, so the name alone makes the write fail.
    sheet.rows = {{1}};
    EXPECT_THROW(desktop::writeXlsx(sheet, path), platform::Error);

    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The old file must survive byte for byte, so it may be replaced only once the new one is
    // complete.
    EXPECT_EQ(kept.readAll(), QByteArray("planilha anterior"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("anterior.xlsx")}))
        << "nothing half-written is left beside it";
}

TEST(XlsWriter, SharedStringsSpanManyRecords)
{
    // Long and wide texts force strings to continue from one record into the next.
    desktop::Sheet sheet;
    sheet.columns = {{QStringLiteral("Texto"), {}}, {QStringLiteral("N"), {}}};
    QStringList texts;
    // Every third text has characters beyond Latin-1, which xls stores in 16 bits, while the
    // others fit in 8. Strings of both widths thus meet the record boundaries.
    for (int i = 0; i < 3000; ++i)
        texts
            << QStringLiteral("linha %1 %2").arg(i).arg(i % 3 ? QStringLiteral("ção") : QStringLiteral("€ƒ"));
    // The euro sign rules out 8-bit storage for the text as a whole. In 16 bits its 20001
    // characters take 40002 bytes, far more than the 8224 one record holds.
    texts[1500] = QString(20000, QLatin1Char('a')) + QStringLiteral("€");
    texts[1501] = QString(40000, QLatin1Char('b')); // beyond one cell: cut to 32767
    // A null text, which must leave its cell out while the number beside it is still written.
    texts[1502] = QString();
    for (int i = 0; i < texts.size(); ++i)
        sheet.rows.append({texts.at(i), i});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("textos.xls"));
    desktop::writeXls(sheet, path);

    const ReadSheet read = readXls(path);
    // Row 0 holds the titles, so text i is read from row i + 1.
    for (int i = 0; i < texts.size(); ++i) {
        if (i == 1502) {
            EXPECT_FALSE(has(read, i + 1, 0));
            continue;
        }
        ASSERT_TRUE(has(read, i + 1, 0)) << i;
        // left() changes only the 40000-character text; the shorter ones must come back whole.
        EXPECT_EQ(at(read, i + 1, 0).text, texts.at(i).left(32767)) << i;
        EXPECT_DOUBLE_EQ(at(read, i + 1, 1).number, i);
    }
}

TEST(XlsWriter, RefusesMoreRowsThanTheFormatHolds)
{
    desktop::Sheet sheet;
    sheet.columns = {{QStringLiteral("N"), {}}};
    // With the title row this makes 65537 rows, one more than the 65536 an xls sheet can hold.
    for (int i = 0; i < 65536; ++i)
        sheet.rows.append(QVariantList{i});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.xls"));
    EXPECT_THROW(desktop::writeXls(sheet, path), platform::Error);
    // The refusal must not leave a partial file behind.
    EXPECT_FALSE(QFile::exists(path));
    // One row less fits exactly: 65535 values and the title. The last value, 65534, then stands in
    // row 65535, the highest index.
    sheet.rows.removeLast();
    desktop::writeXls(sheet, path);
    EXPECT_DOUBLE_EQ(at(readXls(path), 65535, 0).number, 65534);
}

TEST(CompoundFile, LargeStreamsUseTheAllocationIndexSectors)
{
    // Above about 7 MB the allocation table no longer fits the header's index.
    for (const int size : {10, 4096, 513 * 1024, 8 * 1024 * 1024}) {
        QByteArray stream(size, '\0');
        // The pattern repeats every 251 bytes, which does not divide 512, so neighbouring sectors
        // differ and a swapped or repeated one shows.
        for (int i = 0; i < size; ++i)
            stream[i] = char(i * 7 % 251);
        const QByteArray file = desktop::compoundFile(QStringLiteral("Workbook"), stream);
        EXPECT_EQ(file.size() % 512, 0);
        const QByteArray back = compoundStream(file, QStringLiteral("Workbook"));
        EXPECT_EQ(back.left(size), stream) << size;
        // A short stream is padded up to 4096 bytes, so 10 bytes come back as 4096 with the data
        // in front.
        EXPECT_EQ(back.size(), qMax(size, 4096)) << size;
    }
}

TEST(XlsWriter, ASpreadsheetProgramReadsIt)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xls2csv"));
    if (program.isEmpty())
        GTEST_SKIP() << "xls2csv (catdoc) is not installed";
    desktop::Sheet sheet;
    sheet.columns = {{QStringLiteral("Nome"), {}}, {QStringLiteral("Valor"), QStringLiteral("0.00")}};
    sheet.rows = {{QStringLiteral("Ação"), 12.5}, {QStringLiteral("Frete"), 3}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("leitura.xls"));
    desktop::writeXls(sheet, path);

    QProcess process;
    process.start(program, {QStringLiteral("-d"), QStringLiteral("utf-8"), path});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 0);
    const QString csv = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(csv.contains(QStringLiteral("\"Nome\",\"Valor\""))) << csv.toStdString();
    // The number is expected as its plain value: 12.5, not the 12.50 that the column's format
    // would show.
    EXPECT_TRUE(csv.contains(QStringLiteral("\"Ação\",\"12.5\""))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("\"Frete\",\"3\""))) << csv.toStdString();
}

} // namespace
