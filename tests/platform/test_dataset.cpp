/*
 * Tests the data set layer without widgets, from opening and walking rows to applying their
 * changes. A row goes from browse into edit or insert and is then posted, either into the cache,
 * where it waits for an apply, or straight to the database when cached updates are off. Since q
 * shows its own cached rows, what has reached the table is checked through a separate query in
 * count(). The last tests need no table: one uses a data set that can only fetch, the other calls
 * the mask formatting function directly.
 */
#include "memory_database.h"
#include "platform/core/error.h"
#include "platform/db/db_error.h"
#include "platform/db/edit_mask.h"
#include "platform/db/query.h"
#include "support/qt_printers.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class DataSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db.exec(QStringLiteral(
            "CREATE TABLE MERVA_FIS.DOC (ID INTEGER PRIMARY KEY, NOME VARCHAR2(20), VALOR REAL, "
            "EMISSAO DATE)"));
        // One argument fills each %1, so row 2 becomes 2, 'doc 2', 2.5 and 2 December at 10:00.
        // This works for single digits only, as the day is written with a fixed leading zero.
        for (int i = 1; i <= 3; ++i)
            m_db.exec(QStringLiteral(
                          "INSERT INTO MERVA_FIS.DOC VALUES (%1, 'doc %1', %1.5, TIMESTAMP '2026-12-0%1 10:00:00')")
                          .arg(i));
        q.setSqlText(QStringLiteral("SELECT ID, NOME, VALOR, EMISSAO, 0 SEL FROM MERVA_FIS.DOC ORDER BY ID"));
        q.setCachedUpdates(true);
        // The order is update, insert, delete. :OLD_ID carries the key as it was read and :ID the
        // new one, so a row can be found even after its key was edited. SEL appears in none of
        // them because the table has no such column.
        q.setUpdateObject(
            {QStringLiteral("UPDATE MERVA_FIS.DOC SET ID = :ID, NOME = :NOME, VALOR = :VALOR "
                            "WHERE ID = :OLD_ID"),
             QStringLiteral("INSERT INTO MERVA_FIS.DOC (ID, NOME, VALOR) VALUES (:ID, :NOME, :VALOR)"),
             QStringLiteral("DELETE MERVA_FIS.DOC WHERE ID = :OLD_ID")});
    }
    // Opens a new query on each call, so it sees what is in the table and not the pending changes
    // of q.
    int count(const QString& where = QStringLiteral("1 = 1"))
    {
        db::Query c;
        c.setSqlText(QStringLiteral("select count(*) from merva_fis.doc where ") + where);
        c.open();
        return int(c.fields(0).asInteger());
    }

    MemoryDatabase m_db;
    db::Query q;
};

TEST_F(DataSetTest, OpensWithFieldsByNameAndWalksLikeTheScreensExpect)
{
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    // Field names are matched without regard to case; the lines below mix both spellings.
    EXPECT_EQ(q.fieldByName(QStringLiteral("nome")).dataType(), db::FieldType::String);
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).size(), 20);
    EXPECT_EQ(q.fieldByName(QStringLiteral("valor")).dataType(), db::FieldType::Float);
    EXPECT_EQ(q.fieldByName(QStringLiteral("emissao")).asDateTime(),
              QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    // asString gives the plain number with a decimal comma, while displayText applies the display
    // format and pads it to 1,50.
    EXPECT_EQ(q.fieldByName(QStringLiteral("VALOR")).asString(), QStringLiteral("1,5"));
    q.fieldByName(QStringLiteral("VALOR")).setDisplayFormat(QStringLiteral("#,0.00"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("VALOR")).displayText(), QStringLiteral("1,50"));
    // An edit mask that does not save its literals puts them into the shown text.
    q.fieldByName(QStringLiteral("NOME")).setEditMask(QStringLiteral("CCC-CC;0;_"));
    // The space counts as a character: doc fills the first three places, and the space and the 1
    // fill the two after the hyphen. The stored text does not change.
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).displayText(), QStringLiteral("doc- 1"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("doc 1"));
    // findField answers a missing name with null and fieldByName throws, so only the first suits
    // optional columns.
    EXPECT_EQ(q.findField(QStringLiteral("AUSENTE")), nullptr);
    EXPECT_THROW(q.fieldByName(QStringLiteral("AUSENTE")), db::DbError);

    QStringList seen;
    for (q.first(); !q.eof(); q.next())
        seen << q.fieldByName(QStringLiteral("ID")).asString();
    EXPECT_EQ(seen, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 3)
        << "after the loop the cursor stays on the last row";

    // Locate by the grid's display text of a number, and a miss leaves the cursor alone.
    EXPECT_TRUE(q.locate(QStringLiteral("ID"), QStringLiteral("2")));
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("doc 2"));
    // Text is compared with its case unless the option is given, so DOC 3 misses doc 3 here and is
    // found on the next line.
    EXPECT_FALSE(q.locate(QStringLiteral("NOME"), QStringLiteral("DOC 3")));
    EXPECT_TRUE(q.locate(QStringLiteral("NOME"), QStringLiteral("DOC 3"), {.caseInsensitive = true}));

    // An empty result reads as empty values and raises nothing.
    db::Query empty;
    empty.setSqlText(QStringLiteral("select ' ' conector, 1 n from dual where 1 = 0"));
    empty.open();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.fieldByName(QStringLiteral("CONECTOR")).asString(), QString());
    EXPECT_EQ(empty.fieldByName(QStringLiteral("N")).asFloat(), 0.0);
}

TEST_F(DataSetTest, FiresEventsInTheOrderTheScreensRelyOn)
{
    QStringList events;
    // The handler keeps the bare pointer, so the names passed in have to outlive it, as string
    // literals do.
    auto log = [&](const char* name) {
        return [&events, name](db::DataSet&) { events << QString::fromUtf8(name); };
    };
    q.beforeOpen = log("beforeOpen");
    q.afterOpen = log("afterOpen");
    q.afterScroll = log("afterScroll");
    q.afterInsert = log("afterInsert");
    q.beforePost = log("beforePost");
    q.afterPost = log("afterPost");
    q.beforeDelete = log("beforeDelete");
    q.afterDelete = log("afterDelete");

    q.open();
    EXPECT_EQ(events, (QStringList{"beforeOpen", "afterOpen", "afterScroll"}));
    events.clear();
    q.insert();
    // Setting a field value adds no event to this log.
    q.fieldByName(QStringLiteral("ID")).setValue(9);
    q.next(); // moving posts the row
    // The first two events belong to the insert. The move then posts the row before it scrolls, so
    // a beforePost handler still sees the new row as the current one.
    EXPECT_EQ(events, (QStringList{"afterInsert", "afterScroll", "beforePost", "afterPost", "afterScroll"}));
    events.clear();
    q.remove();
    EXPECT_EQ(events, (QStringList{"beforeDelete", "afterDelete", "afterScroll"}));
}

TEST_F(DataSetTest, AbortInBeforePostKeepsTheRowInEditWithTheTypedValues)
{
    // The exception leaves through post(), before the row is stored, which is how a handler vetoes
    // a row.
    q.beforePost = [](db::DataSet& ds) {
        if (ds.fieldByName(QStringLiteral("NOME")).isNull())
            throw platform::Abort();
    };
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("NOME")).setValue(QString()); // empty text is NULL
    // A number can be given as text with a decimal comma; it is converted when set and reads back
    // as 7.25.
    q.fieldByName(QStringLiteral("VALOR")).setValue(QStringLiteral("7,25"));
    EXPECT_THROW(q.post(), platform::Abort);
    EXPECT_EQ(q.state(), db::DataSetState::Edit);
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("VALOR")).asFloat(), 7.25);
    // The old value survives the failed post, and cancel goes back to it.
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).oldValue().toString(), QStringLiteral("doc 1"));
    q.cancel();
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("doc 1"));
}

TEST_F(DataSetTest, CachedUpdatesReachTheDatabaseOnlyWhenApplied)
{
    q.open();
    q.locate(QStringLiteral("ID"), 2);
    q.edit();
    q.fieldByName(QStringLiteral("ID")).setValue(20); // the update finds the row by its old key
    q.fieldByName(QStringLiteral("SEL"))
        .setValue(QStringLiteral("1")); // a computed column edits in the cache
    q.post();
    q.first();
    // Removes the row with ID 1 from the cache only; its delete statement runs at the apply.
    q.remove();
    q.append();
    q.fieldByName(QStringLiteral("ID")).setValue(4);
    q.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("novo"));
    q.post();
    EXPECT_TRUE(q.updatesPending());
    // The table holds three rows now and will again after the apply, with one deleted and one
    // added, so the count alone proves little. The missing id 20 shows that nothing was written
    // yet.
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(count(QStringLiteral("id = 20")), 0);

    q.applyAndCommitUpdates();
    EXPECT_FALSE(q.updatesPending());
    // Of the keys 1, 2 and 3, the first was deleted and the second became 20; 3 was not touched
    // and 4 is new.
    EXPECT_EQ(count(QStringLiteral("id in (20, 3, 4)")), 3);
    EXPECT_EQ(count(QStringLiteral("id in (1, 2)")), 0);
}

TEST_F(DataSetTest, FailedApplyKeepsTheCacheAndWritesNothing)
{
    q.open();
    q.last();
    q.edit();
    q.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("alterado"));
    q.post();
    q.append();
    q.fieldByName(QStringLiteral("ID")).setValue(1); // duplicate key: the insert fails
    q.post();
    // The pending update of row 3 runs without fault and the insert then hits the existing key 1.
    // The apply is all or nothing, so the update is taken back as well.
    EXPECT_THROW(q.applyUpdates(), db::DbError);
    EXPECT_EQ(count(QStringLiteral("nome = 'alterado'")), 0) << "the update before the failure is undone";
    EXPECT_TRUE(q.updatesPending());

    // A second try applies the same pending rows again once the fault is mended.
    q.locate(QStringLiteral("NOME"), QStringLiteral("alterado")); // posts nothing: browse mode
    q.last();
    q.edit();
    // The appended row is still pending as an insert, so giving it a free key is enough to let the
    // next apply pass.
    q.fieldByName(QStringLiteral("ID")).setValue(5);
    q.post();
    q.applyAndCommitUpdates();
    // Two rows match: the old row 3 with its new name, and the inserted row 5.
    EXPECT_EQ(count(QStringLiteral("nome = 'alterado' or id = 5")), 2);
}

TEST_F(DataSetTest, CancelUpdatesBringsEverythingBack)
{
    q.open();
    q.first();
    q.remove();
    // After the removal the cursor stands on the row that followed, so this edits doc 2.
    q.edit();
    q.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("mudou"));
    q.post();
    q.append();
    q.fieldByName(QStringLiteral("ID")).setValue(7);
    q.post();
    // Three less one removed plus one appended is three again, the same as after the cancel. The
    // key and name checks below are what show the rows restored.
    EXPECT_EQ(q.recordCount(), 3);
    q.cancelUpdates();
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(q.recordCount(), 3);
    q.first();
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 1);
    q.next();
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("doc 2"));
}

TEST_F(DataSetTest, EditOnAnEmptySetInsertsAndCancelInsideAfterInsertStops)
{
    db::Query scratch;
    scratch.setSqlText(QStringLiteral("select 0 sel, ' ' texto from dual where 1 = 0"));
    scratch.setCachedUpdates(true);
    // The statements hold comments only, which makes this a scratch set: rows can be typed, posted
    // and applied with no table behind them.
    scratch.setUpdateObject({QStringLiteral("/* nada */"),
                             QStringLiteral("/* inserido para permitir inserir */"),
                             QStringLiteral("/* nada */")});
    int inserts = 0;
    scratch.afterInsert = [&](db::DataSet&) { ++inserts; };
    scratch.open();
    scratch.edit();
    EXPECT_EQ(scratch.state(), db::DataSetState::Insert);
    EXPECT_EQ(inserts, 1);
    scratch.fieldByName(QStringLiteral("TEXTO")).setValue(QStringLiteral("abc"));
    scratch.post();
    scratch.applyAndCommitUpdates(); // comment-only statements never reach the database

    // The handler takes the new row back and then aborts. The exception passes through insert() to
    // the caller, and the set is left in browse mode with its three rows.
    q.afterInsert = [](db::DataSet& ds) {
        ds.cancel();
        throw platform::Abort();
    };
    q.open();
    EXPECT_THROW(q.insert(), platform::Abort);
    EXPECT_EQ(q.state(), db::DataSetState::Browse);
    EXPECT_EQ(q.recordCount(), 3);
}

TEST_F(DataSetTest, LiveDataSetWritesEachPostAndRefusesWithoutUpdateStatements)
{
    // Without the cache each post runs the update statement itself, so the new value is in the
    // table before any apply.
    q.setCachedUpdates(false);
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("VALOR")).setValue(9.75);
    q.post();
    EXPECT_EQ(count(QStringLiteral("valor = 9.75")), 1);

    db::Query readOnly;
    readOnly.setSqlText(QStringLiteral("select * from merva_fis.doc"));
    readOnly.open();
    // With neither a cache nor update statements the refusal comes at edit(), before the user can
    // type anything that could not be stored.
    EXPECT_THROW(readOnly.edit(), db::DbError);
}

TEST_F(DataSetTest, FilterAndHeldControls)
{
    q.open();
    QSignalSpy resets(&q, &db::DataSet::dataReset);
    QSignalSpy scrolls(&q, &db::DataSet::currentRowChanged);
    // Holds are counted: two calls here need two enables before the signals go out.
    q.disableControls();
    q.disableControls();
    q.setFilter(QStringLiteral("VALOR >= 2.5"));
    q.setFiltered(true);
    // The filter takes effect while the controls are held, leaving 2.5 and 3.5. Only the signals
    // wait.
    EXPECT_EQ(q.recordCount(), 2);
    q.next();
    q.enableControls();
    EXPECT_EQ(resets.count(), 0) << "nested holds release only at the last enable";
    q.enableControls();
    // Two filter settings and a move are reported as one reset and one scroll.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(scrolls.count(), 1);
    q.setFiltered(false);
    EXPECT_EQ(q.recordCount(), 3);
}

TEST_F(DataSetTest, ReopeningKeepsSameNamedParametersAndDropsTheCache)
{
    db::Query p;
    p.setSqlText(QStringLiteral("select * from merva_fis.doc where id >= :ID /* Clausula WHERE */"));
    // The value is bound as id while the statement says :ID; parameter names ignore case.
    p.paramByName(QStringLiteral("id")).setAsInteger(2);
    p.open();
    EXPECT_EQ(p.recordCount(), 2);
    // The new text still contains :ID, so the 2 given before is kept and needs no second binding.
    // The descending order then puts 3 first.
    p.setSqlText(p.sqlText() + QStringLiteral("\nORDER BY ID DESC"));
    p.open();
    EXPECT_EQ(p.recordCount(), 2);
    EXPECT_EQ(p.fields(0).asInteger(), 3);

    db::Query unbound;
    unbound.setSqlText(
        QStringLiteral("select count(*) from merva_fis.doc where id = :NADA or :NADA is null"));
    // Caught by hand because the message is checked too: it has to begin with the Oracle code for
    // a variable that was not bound.
    try {
        unbound.open();
        ADD_FAILURE() << "a parameter never given a value must not act as NULL";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01008"))) << e.message().toStdString();
    }
    // Clearing counts as giving a value. With NULL bound, the second half of the condition holds
    // for all three rows.
    unbound.paramByName(QStringLiteral("NADA")).clear();
    unbound.open();
    EXPECT_EQ(unbound.fields(0).asInteger(), 3) << "a parameter cleared is NULL";
}

// A data set that only reads rows (no writeRow of its own) refuses to store them, live or cached,
// and keeps what was typed.
class ReadOnlyRows : public db::DataSet
{
protected:
    // Supplies the rows for open(): one text column and a single row holding lido.
    Rows fetch() override
    {
        Rows rows;
        rows.columns = std::vector<db::ColumnInfo>{{QStringLiteral("NOME"), db::FieldType::String, 10}};
        rows.rows.setColumnCount(1);
        rows.rows.append({QStringLiteral("lido")});
        return rows;
    }
};

TEST(DataSetWithoutWriter, RefusesToStoreRowsInsteadOfReportingSuccess)
{
    ReadOnlyRows rows;
    rows.open();
    // Unlike the query without update statements, this set lets the row into edit, so the refusal
    // comes only when the row is to be stored.
    rows.edit();
    rows.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("digitado"));
    EXPECT_THROW(rows.post(), db::DbError);
    EXPECT_EQ(rows.state(), db::DataSetState::Edit);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("digitado"));
    rows.cancel();
    // A refused delete leaves the row in place, so the count stays at 1.
    EXPECT_THROW(rows.remove(), db::DbError);
    EXPECT_EQ(rows.recordCount(), 1);

    rows.setCachedUpdates(true);
    rows.edit();
    rows.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("digitado"));
    // With the cache on, the post succeeds because it writes to memory only. The missing writer
    // shows at the apply.
    rows.post();
    EXPECT_THROW(rows.applyUpdates(), db::DbError);
    EXPECT_TRUE(rows.updatesPending()) << "the cache keeps the change";
    // The old value is still the fetched one, so the failed apply did not take the typed text as
    // stored.
    EXPECT_EQ(rows.fieldByName(QStringLiteral("NOME")).oldValue().toString(), QStringLiteral("lido"));
}

TEST(EditMask, ShowsStoredCharactersWithTheMasksLiterals)
{
    struct Caso
    {
        const char* mascara;
        const char* texto;
        const char* mostrado;
    };
    // The middle part of a mask says whether literals are stored with the text. With 0 they are
    // not, so they are added for display: 4133334444 becomes (41) 3333-4444. With 1, or with no
    // flag, the text is taken to hold them already and is shown as it is. Text that is already
    // punctuated, or too short like 123, also comes back unchanged, so no digits are lost or
    // moved.
    for (const Caso& c : {
             Caso{"00.000.000/0000-00;0;_", "12345678000195", "12.345.678/0001-95"},
             Caso{"000.000.000-00;0;_", "12345678909", "123.456.789-09"},
             Caso{"00000-000", "80010000", "80010000"},                                  // literals saved
             Caso{"00.000.000/0000-00;1;_", "12345678000195", "12345678000195"},         // literals saved
             Caso{"00.000.000/0000-00;0;_", "29.876.543/0001-59", "29.876.543/0001-59"}, // already punctuated
             Caso{"00.000.000/0000-00;0;_", "123", "123"},                               // does not fit
             Caso{"!\\(00\\) 0000-0000;0;_", "4133334444", "(41) 3333-4444"},
             Caso{"", "abc", "abc"},
         }) {
        EXPECT_EQ(db::formatMaskText(QLatin1String(c.mascara), QLatin1String(c.texto)),
                  QLatin1String(c.mostrado))
            << c.mascara << " " << c.texto;
    }
}

} // namespace
