#include "memory_database.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_parser.h"
#include "platform/db/sqlite_errors.h"
#include "platform/db/translator.h"
#include "support/qt_printers.h"

#include <QThread>
#include <functional>
#include <gtest/gtest.h>

// Statements written carelessly or with intent: each is refused with Oracle's error and changes
// nothing. Deep nesting is refused before it can exhaust the stack of a thread of 1 MB.

namespace {

class HostileStatements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db.exec(QStringLiteral("CREATE TABLE MERVA_FIN.BANCO (CODIGO_BANCO INTEGER PRIMARY KEY, "
                                 "NOME VARCHAR2(40), SIGLA VARCHAR2(5))"));
        m_db.exec(QStringLiteral("INSERT INTO MERVA_FIN.BANCO VALUES (1, 'Banco Um', 'B1')"));
        m_db.exec(QStringLiteral("INSERT INTO MERVA_FIN.BANCO VALUES (2, 'Banco Dois', 'B2')"));
        m_db.exec(QStringLiteral("CREATE SEQUENCE MERVA_FIN.SQ_BANCO START WITH 10"));
    }

    // Every row of the table, as text: what must stay as it was.
    QStringList banks()
    {
        QStringList rows;
        for (const auto& row : m_db.connection().select(
                 QStringLiteral("SELECT CODIGO_BANCO || '|' || NOME || '|' || SIGLA FROM MERVA_FIN.BANCO "
                                "ORDER BY CODIGO_BANCO"),
                 {})
                                   .rows)
            rows << row.front().toString();
        return rows;
    }

    MemoryDatabase m_db;
};

TEST_F(HostileStatements, AreRefusedWithOraclesErrorAndChangeNothing)
{
    const QString tenMegabytes(10 * 1024 * 1024, QLatin1Char('x'));
    const struct
    {
        QString sql;
        const char* error;
    } cases[] = {
        // a string, quoted name or comment the text ends inside, in every clause
        {QStringLiteral("UPDATE MERVA_FIN.BANCO SET NOME = 'x WHERE CODIGO_BANCO = 1"), "ORA-01756"},
        {QStringLiteral("DELETE FROM MERVA_FIN.BANCO /* WHERE CODIGO_BANCO = 1"), "ORA-01742"},
        {QStringLiteral("DELETE FROM MERVA_FIN.BANCO WHERE SIGLA = 'B1"), "ORA-01756"},
        {QStringLiteral("DELETE FROM \"MERVA_FIN\".\"BANCO WHERE CODIGO_BANCO = 1"), "ORA-01740"},
        {QStringLiteral("SELECT NOME FROM MERVA_FIN.BANCO WHERE SIGLA = 'B1"), "ORA-01756"},
        {QStringLiteral("SELECT 'a FROM MERVA_FIN.BANCO"), "ORA-01756"},
        {QStringLiteral("SELECT \"NOME FROM MERVA_FIN.BANCO"), "ORA-01740"},
        {QStringLiteral("SELECT SIGLA FROM MERVA_FIN.BANCO GROUP BY SIGLA HAVING SIGLA <> 'x"), "ORA-01756"},
        {QStringLiteral("SELECT NOME FROM MERVA_FIN.BANCO ORDER BY NOME /* , SIGLA"), "ORA-01742"},
        {QStringLiteral("INSERT INTO MERVA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (3, 'Tr\u00eas)"), "ORA-01756"},
        {QStringLiteral("INSERT INTO MERVA_FIN.BANCO (CODIGO_BANCO, \"NOME) VALUES (3, 'x')"), "ORA-01740"},
        {QStringLiteral("INSERT INTO MERVA_FIN.BANCO SELECT 3, NOME, 'x FROM MERVA_FIN.BANCO"), "ORA-01756"},
        {QStringLiteral("UPDATE MERVA_FIN.BANCO SET NOME = (SELECT 'x FROM DUAL)"), "ORA-01756"},
        {QStringLiteral("BEGIN DELETE FROM MERVA_FIN.BANCO WHERE SIGLA = 'B1; END;"), "ORA-01756"},
        {QStringLiteral("BEGIN DELETE FROM MERVA_FIN.BANCO; /* END;"), "ORA-01742"},
        {QStringLiteral("DROP TABLE MERVA_FIN.BANCO /* CASCADE"), "ORA-01742"},
        {QStringLiteral("UPDATE MERVA_FIN.BANCO SET NOME = '") + tenMegabytes, "ORA-01756"},
        // a literal longer than Oracle takes (4000 bytes)
        {QStringLiteral("UPDATE MERVA_FIN.BANCO SET NOME = '") + tenMegabytes + QLatin1Char('\''), "ORA-01704"},
        // two statements in one text
        {QStringLiteral("DELETE FROM MERVA_FIN.BANCO; DELETE FROM MERVA_FIN.BANCO"), "ORA-00911"},
        {QStringLiteral("UPDATE MERVA_FIN.BANCO SET NOME = 'x' WHERE 1 = 0; DROP TABLE MERVA_FIN.BANCO"), "ORA-00911"},
        {QStringLiteral("CREATE INDEX MERVA_FIN.IX_BANCO ON MERVA_FIN.BANCO (NOME); DROP TABLE MERVA_FIN.BANCO"),
         "ORA-00911"},
        {QStringLiteral("BEGIN NULL; END; DELETE FROM MERVA_FIN.BANCO"), "ORA-03001"},
        // comments do not nest: the first */ ends it and the rest is read as SQL
        {QStringLiteral("DELETE FROM MERVA_FIN.BANCO /* um /* dois */ WHERE CODIGO_BANCO = 1 */"), "ORA-00936"},
        {QStringLiteral("UPDATE MERVA_FIN.BANCO SET NOME = 'x' /* /* */ */"), "ORA-00936"},
        // a placeholder without a value
        {QStringLiteral("UPDATE MERVA_FIN.BANCO SET NOME = :NOME"), "ORA-01008"},
        {QStringLiteral("DELETE FROM MERVA_FIN.BANCO WHERE CODIGO_BANCO = :CODIGO OR 1 = 1"), "ORA-01008"},
        // what the embedded database does not carry, named
        {QStringLiteral("UPDATE MERVA_FIN.BANCO SET SIGLA = CURRENT_DATE"), "ORA-03001"},
        {QStringLiteral("MERGE INTO MERVA_FIN.BANCO B USING DUAL ON (1 = 1) WHEN MATCHED THEN UPDATE SET "
                        "NOME = 'x'"),
         "ORA-03001"},
        // a sequence where Oracle does not draw one
        {QStringLiteral("DELETE FROM MERVA_FIN.BANCO WHERE CODIGO_BANCO < MERVA_FIN.SQ_BANCO.NEXTVAL"), "ORA-02287"},
        // nested deeper than anything written by hand
        {QStringLiteral("DELETE FROM MERVA_FIN.BANCO WHERE ") + QString(5000, QLatin1Char('(')) +
             QStringLiteral("1 = 1") + QString(5000, QLatin1Char(')')),
         "ORA-03001"},
    };
    const QStringList before = banks();
    for (const auto& c : cases) {
        const QString shown = c.sql.left(120);
        try {
            m_db.connection().execute(c.sql, {});
            ADD_FAILURE() << "ran: " << shown.toStdString();
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.error)))
                << shown.toStdString() << "\n  gave: " << e.message().left(200).toStdString();
        }
        EXPECT_EQ(banks(), before) << shown.toStdString();
    }
}

TEST_F(HostileStatements, APlaceholderRunsOnlyWithAValueAndAClearedOneIsNull)
{
    db::Params params;
    params.add(QStringLiteral("CODIGO"));
    params.add(QStringLiteral("NOME")).setValue(QStringLiteral("Novo"));
    const QString update = QStringLiteral("UPDATE MERVA_FIN.BANCO SET NOME = :NOME WHERE CODIGO_BANCO = :CODIGO");
    EXPECT_THROW(m_db.connection().execute(update, params), db::DbError);
    params[0].clear();
    EXPECT_EQ(m_db.connection().execute(update, params), 0) << "CODIGO = NULL matches no bank";
    params[0].setValue(2);
    EXPECT_EQ(m_db.connection().execute(update, params), 1);
    // Markers inside comments (switched-off criteria) are no placeholders.
    EXPECT_EQ(m_db.connection()
                  .select(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.BANCO WHERE 1 = 1 "
                                         "/*CRITERIO-01(I) AND CODIGO_BANCO = :OUTRO CRITERIO-01(F)*/"),
                          {})
                  .rows.front()
                  .front()
                  .toInt(),
              2);
}

// Runs work on a thread whose stack is 1 MB, as a worker thread of the desktop may have.
// AddressSanitizer's instrumentation makes every frame larger (about twice, here): under it the
// thread gets four times the stack, the same recursion with the room its frames take.
#if defined(__SANITIZE_ADDRESS__)
#define MDFE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MDFE_ADDRESS_SANITIZER 1
#endif
#endif
void onSmallStack(const std::function<void()>& work)
{
#ifdef MDFE_ADDRESS_SANITIZER
    constexpr uint kStack = 4 * 1024 * 1024;
#else
    constexpr uint kStack = 1024 * 1024;
#endif
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    thread->setStackSize(kStack);
    thread->start();
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

// A statement of each shape that nests, `n` times over. Parentheses that only enclose others
// (`grouping`) nest nothing for SQLite and have a limit of their own. `runsTo`: as many times as
// docs/database.md says the shape runs on SQLite, where that is more than the guaranteed levels.
struct NestedShape
{
    const char* name;
    std::function<QString(int n)> statement;
    bool grouping = false; // nests nothing for SQLite: parentheses around others, joins
    int runsTo = 0;
};

QString repeated(const char* text, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += QLatin1String(text);
    return s;
}

QString nested(const char* head, const char* inner, const char* tail, int n)
{
    return repeated(head, n) + QLatin1String(inner) + repeated(tail, n);
}

// What SQLite's parser finds costliest, around each kind of level: subqueries in conditions
// after AND and OR, in FROM, inside calls and arithmetic, the conversions and comparisons the
// translator writes around them, in every kind of statement.
const std::vector<NestedShape>& nestedShapes()
{
    static const std::vector<NestedShape> shapes{
        {"parentheses", [](int n) { return "SELECT " + nested("(", "1", ")", n) + " FROM DUAL"; }, true},
        {"conditions", [](int n) { return "SELECT 1 FROM DUAL WHERE " + nested("(", "1 = 1", ")", n); }, true},
        {"tables", [](int n) { return "SELECT 1 FROM " + nested("(", "DUAL", ")", n); }, true},
        {"joins",
         [](int n) {
             QString s = QStringLiteral("SELECT 1 FROM DUAL D0");
             for (int i = 1; i <= n; ++i)
                 s += QStringLiteral(" JOIN DUAL D%1 ON D%1.DUMMY = D0.DUMMY").arg(i);
             return s;
         },
         true},
        {"sums", [](int n) { return "SELECT " + nested("1 + (", "1", ")", n) + " FROM DUAL"; }, false, 20},
        {"products and sums", [](int n) { return "SELECT " + nested("2 * (1 + ", "1", ")", n) + " FROM DUAL"; }},
        {"functions", [](int n) { return "SELECT " + nested("NVL(", "1", ", 0)", n) + " FROM DUAL"; }, false, 30},
        {"functions in a later argument",
         [](int n) { return "SELECT " + nested("NVL(0, ", "1", ")", n) + " FROM DUAL"; }, false, 18},
        {"concatenations in functions",
         [](int n) { return "SELECT " + nested("LPAD('a' || ", "'b'", ", 3)", n) + " FROM DUAL"; }},
        {"date sums in functions",
         [](int n) { return "SELECT " + nested("LENGTH(TO_CHAR(SYSDATE + ", "1", "))", n) + " FROM DUAL"; }},
        {"cases", [](int n) { return "SELECT " + nested("CASE WHEN 1 = 1 THEN ", "1", " END", n) + " FROM DUAL"; },
         false, 18},
        {"signs", [](int n) { return "SELECT " + repeated("- ", n) + "1 FROM DUAL"; }},
        {"negations", [](int n) { return "SELECT 1 FROM DUAL WHERE " + repeated("NOT ", n) + "1 = 1"; }},
        {"subqueries", [](int n) { return nested("SELECT (", "SELECT 1 FROM DUAL", ") FROM DUAL", n); }, false, 18},
        {"derived tables",
         [](int n) { return "SELECT * FROM " + nested("(SELECT * FROM ", "DUAL", " WHERE 1 = 1)", n); }, false, 15},
        {"exists",
         [](int n) { return "SELECT 1 FROM DUAL WHERE " + nested("EXISTS (SELECT 1 FROM DUAL WHERE ", "1 = 1", ")", n); },
         false, 12},
        {"in lists",
         [](int n) { return "SELECT 1 FROM DUAL WHERE " + nested("'1' IN (SELECT 1 FROM DUAL WHERE ", "1 = 1", ")", n); }},
        {"conditions after AND and OR",
         [](int n) {
             return "SELECT 1 FROM DUAL WHERE 1 = 0 OR 1 = 1 AND " +
                    nested("1 IN (SELECT 1 FROM DUAL WHERE 1 = 0 OR 1 = 1 AND ", "1 = 1", ")", n);
         }},
        {"numbers compared by key",
         [](int n) { return "SELECT 1 FROM MERVA_FIN.VALOR WHERE " + nested("N < (SELECT N + 1 FROM MERVA_FIN.VALOR WHERE ", "1 = 1", ")", n); }},
        {"text converted to numbers",
         [](int n) { return "SELECT 1 FROM MERVA_FIN.VALOR WHERE " + nested("N BETWEEN 0 AND (SELECT S FROM MERVA_FIN.VALOR WHERE ", "1 = 1", ")", n); }},
        {"literals compared blank-padded",
         [](int n) { return "SELECT 1 FROM DUAL WHERE " + nested("'a' = (SELECT 'a ' FROM DUAL WHERE ", "1 = 1", ")", n); }},
        {"ordered by subqueries",
         [](int n) { return "SELECT N FROM MERVA_FIN.VALOR ORDER BY " + nested("(SELECT MAX(N) + ", "1", " FROM MERVA_FIN.VALOR)", n); }},
        {"insert from a join",
         [](int n) {
             return "INSERT INTO MERVA_FIN.VALOR (N) SELECT A.N FROM MERVA_FIN.VALOR A JOIN MERVA_FIN.VALOR B ON " +
                    nested("A.N IN (SELECT N FROM MERVA_FIN.VALOR WHERE ", "1 = 0", ")", n);
         }},
        {"update",
         [](int n) {
             return "UPDATE MERVA_FIN.VALOR SET N = 1 WHERE " +
                    nested("S LIKE (SELECT S FROM MERVA_FIN.VALOR WHERE ", "1 = 0", ")", n);
         }},
        {"delete", [](int n) { return "DELETE FROM MERVA_FIN.VALOR WHERE " + nested("N IN (SELECT N FROM MERVA_FIN.VALOR WHERE ", "1 = 0", ")", n); }},
        {"mixed",
         [](int n) {
             const char* levels[] = {"NVL((SELECT ", "CASE WHEN EXISTS (SELECT 1 FROM DUAL WHERE 1 = 1) THEN ",
                                     "LPAD(", "(SELECT MAX(X) FROM (SELECT "};
             const char* ends[] = {" FROM DUAL), 0)", " END", ", 3, '0')", " X FROM DUAL))"};
             QString head, tail;
             for (int i = 0; i < n; ++i) {
                 head += QLatin1String(levels[i % 4]);
                 tail.prepend(QLatin1String(ends[i % 4]));
             }
             return "SELECT " + head + "1" + tail + " FROM DUAL";
         }},
    };
    return shapes;
}

// A translator that knows DUAL and the numbers' table.
db::Translator dualTranslator()
{
    db::Translator translator;
    translator.setTableLookup([](const QString& table) -> std::optional<std::vector<db::sql::CatalogColumn>> {
        if (table == QLatin1String("DUAL"))
            return std::vector<db::sql::CatalogColumn>{{QStringLiteral("DUMMY"), db::SqlType::Text}};
        if (table == QLatin1String("MERVA_FIN__VALOR"))
            return std::vector<db::sql::CatalogColumn>{db::sql::catalogColumn(QStringLiteral("N"), QStringLiteral("NUMBER")),
                                                       db::sql::catalogColumn(QStringLiteral("S"), QStringLiteral("VARCHAR2(10)"))};
        return std::nullopt;
    });
    return translator;
}

bool tooDeep(const db::DbError& e)
{
    return e.message().contains(QStringLiteral("aninhado em mais de"));
}

int levelsOf(const QString& sql)
{
    return db::sql::nestingDepth(sql);
}

// Every shape translates on a small stack as deeply as the parser takes it, and one level more (or
// far more) is refused with the nesting error. On SQLite, whose parser holds less than ours, every
// shape runs nested as many levels as the guarantee says, and as many times as docs/database.md
// says it runs; deeper, SQLite's refusal is Oracle-shaped and nothing runs. Long chains of one
// level (a thousand terms joined by OR, +, ||) are no nesting at all, and parentheses that only
// enclose others nest nothing.
TEST_F(HostileStatements, DeepNestingIsRefusedBeforeTheStackRunsOut)
{
    m_db.exec(QStringLiteral("CREATE TABLE MERVA_FIN.VALOR (N NUMBER, S VARCHAR2(10))"));
    m_db.exec(QStringLiteral("INSERT INTO MERVA_FIN.VALOR VALUES (1, '1')"));
    const db::Translator translator = dualTranslator();
    std::vector<std::pair<const NestedShape*, int>> deepestOf;
    onSmallStack([&] {
        for (const NestedShape& shape : nestedShapes()) {
            const int limit = shape.grouping ? db::sql::kMaxGroupingParentheses + 1 : db::sql::kMaxNesting;
            int deepest = 0;
            for (int n = 1; n <= limit + 1; ++n) {
                try {
                    translator.translate(shape.statement(n));
                    deepest = n;
                } catch (const db::DbError& e) {
                    if (tooDeep(e))
                        break;
                    ADD_FAILURE() << shape.name << " at " << n << ": " << e.message().left(200).toStdString();
                    break;
                }
            }
            EXPECT_GT(deepest, 0) << shape.name;
            if (!shape.grouping) {
                EXPECT_LE(levelsOf(shape.statement(deepest)), limit) << shape.name;
            }
            deepestOf.emplace_back(&shape, deepest);
            for (const int n : {deepest + 1, 5000}) {
                try {
                    translator.translate(shape.statement(n));
                    ADD_FAILURE() << shape.name << " translated " << n << " deep";
                } catch (const db::DbError& e) {
                    EXPECT_TRUE(tooDeep(e)) << shape.name << ": " << e.message().left(200).toStdString();
                }
            }
        }
        const QString terms = QStringLiteral("SELECT 1 FROM DUAL WHERE 1 = 0") + repeated(" OR 1 = 0", 1000) +
                              QStringLiteral(" OR 1 = 1") + repeated(" AND 1 = 1", 1000);
        EXPECT_NO_THROW(translator.translate(terms));
        EXPECT_NO_THROW(translator.translate("SELECT 1" + repeated(" + 1", 1000) + " FROM DUAL"));
        EXPECT_NO_THROW(translator.translate("SELECT 'a'" + repeated(" || 'a'", 1000) + " FROM DUAL"));
    });
    const auto runs = [&](const NestedShape& shape, int n) {
        try {
            const QString sql = shape.statement(n);
            if (sql.startsWith(QLatin1String("SELECT")))
                m_db.connection().select(sql, {});
            else
                m_db.connection().execute(sql, {});
            return QString();
        } catch (const db::DbError& e) {
            return e.message().left(300);
        }
    };
    for (const auto& [shape, deepest] : deepestOf) {
        if (shape->grouping) {
            // SQLite joins 64 tables at most.
            EXPECT_EQ(runs(*shape, std::min(deepest, 60)).toStdString(), "") << shape->name;
            const QString deepestRun = runs(*shape, deepest);
            EXPECT_TRUE(deepestRun.isEmpty() || deepestRun.startsWith(QLatin1String("ORA-03001")))
                << shape->name << ": " << deepestRun.toStdString();
            continue;
        }
        int guaranteed = 0;
        while (guaranteed < deepest && levelsOf(shape->statement(guaranteed + 1)) <= db::sql::kGuaranteedNesting)
            ++guaranteed;
        EXPECT_EQ(runs(*shape, guaranteed).toStdString(), "") << shape->name << " " << guaranteed << " deep";
        if (shape->runsTo > 0) {
            EXPECT_EQ(runs(*shape, shape->runsTo).toStdString(), "") << shape->name << " " << shape->runsTo << " deep";
        }
        const QString deepestRun = runs(*shape, deepest);
        EXPECT_TRUE(deepestRun.isEmpty() || deepestRun.startsWith(QLatin1String("ORA-03001")))
            << shape->name << ": " << deepestRun.toStdString();
    }
    EXPECT_EQ(m_db.connection().select(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.VALOR"), {}).rows[0][0].toInt(), 1);
    // Long runs of one operator are one call, however long.
    for (const char* run : {" + 1", " || 'a'"})
        EXPECT_NO_THROW(m_db.connection().select("SELECT 1" + repeated(run, 1000) + " FROM DUAL", {})) << run;
}

// The nesting errors are written in correct UTF-8, ours and SQLite's own.
TEST_F(HostileStatements, TheNestingErrorsReadAsWritten)
{
    const QString expected = QStringLiteral("ORA-03001: Comando não suportado pela base de dados embutida");
    try {
        m_db.connection().select("SELECT " + repeated("NVL(", 5000) + "1" + repeated(", 0)", 5000) + " FROM DUAL", {});
        ADD_FAILURE() << "ran";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(expected)) << e.message().toStdString();
    }
    EXPECT_TRUE(db::oracleMessage(1, QStringLiteral("parser stack overflow")).startsWith(expected));
}

// Parentheses that turn out to hold values, not conditions, and subqueries whose values convert,
// nested as deep as the limit allows: each level is read and compiled a bounded number of times,
// not twice per level.
TEST_F(HostileStatements, NestedValuesAreReadInLinearTime)
{
    // (CASE WHEN (CASE WHEN ... THEN 1 END) = 1 THEN 1 END) = 1: each '(' opens a value that the
    // parser first tries as a condition. 1 IN (SELECT '1' ...): the subquery is compiled again for
    // its values to become numbers. Each as deep as the translator takes it.
    const auto deepest = [](const std::function<QString(int)>& statement) {
        QString last;
        for (int level = 1; level < 100; ++level) {
            try {
                dualTranslator().translate(statement(level));
                last = statement(level);
            } catch (const db::DbError& e) {
                EXPECT_TRUE(tooDeep(e)) << e.message().toStdString();
                break;
            }
        }
        return last;
    };
    const QString cases = deepest([](int levels) {
        QString condition = QStringLiteral("1 = 1");
        for (int level = 0; level < levels; ++level)
            condition = "(CASE WHEN " + condition + " THEN 1 END) = 1";
        return "SELECT 1 FROM DUAL WHERE " + condition;
    });
    ASSERT_FALSE(cases.isEmpty());
    const QString inLists = deepest([](int levels) {
        return "SELECT 1 FROM DUAL WHERE " + repeated("1 IN (SELECT '1' FROM DUAL WHERE ", levels) + "1 = 1" +
               repeated(")", levels);
    });
    ASSERT_FALSE(inLists.isEmpty());
    // As deep as every statement runs, they run.
    QString condition = QStringLiteral("1 = 1");
    for (int level = 0; level < db::sql::kGuaranteedNesting / 2; ++level)
        condition = "(CASE WHEN " + condition + " THEN 1 END) = 1";
    EXPECT_EQ(m_db.connection().select("SELECT 1 FROM DUAL WHERE " + condition, {}).rows.size(), 1);
    EXPECT_EQ(m_db.connection()
                  .select("SELECT 1 FROM DUAL WHERE " +
                              repeated("1 IN (SELECT '1' FROM DUAL WHERE ", db::sql::kGuaranteedNesting) + "1 = 1" +
                              repeated(")", db::sql::kGuaranteedNesting),
                          {})
                  .rows.size(),
              1);
}

} // namespace
