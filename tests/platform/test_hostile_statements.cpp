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
        // a long literal is checked like any other: it does not fit the column
        {QStringLiteral("UPDATE MERVA_FIN.BANCO SET NOME = '") + tenMegabytes + QLatin1Char('\''), "ORA-12899"},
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
void onSmallStack(const std::function<void()>& work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    thread->setStackSize(1024 * 1024);
    thread->start();
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

// A statement of each shape that nests, `depth` levels deep. Parentheses that only enclose others
// (`grouping`) nest nothing for SQLite and have a limit of their own.
struct NestedShape
{
    const char* name;
    std::function<QString(int depth)> statement;
    bool grouping = false; // nests nothing for SQLite: parentheses around others, joins
    int atLeast = 0;       // taken at least this deep
};

QString repeated(const char* text, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += QLatin1String(text);
    return s;
}

const std::vector<NestedShape>& nestedShapes()
{
    static const std::vector<NestedShape> shapes{
        {"parentheses", [](int n) { return "SELECT " + repeated("(", n) + "1" + repeated(")", n) + " FROM DUAL"; },
         true, 200},
        {"conditions",
         [](int n) { return "SELECT 1 FROM DUAL WHERE " + repeated("(", n) + "1 = 1" + repeated(")", n); }, true,
         200},
        {"tables", [](int n) { return "SELECT 1 FROM " + repeated("(", n) + "DUAL" + repeated(")", n); }, true, 200},
        {"sums", [](int n) { return "SELECT " + repeated("1 + (", n) + "1" + repeated(")", n) + " FROM DUAL"; }},
        {"products and sums",
         [](int n) { return "SELECT " + repeated("2 * (1 + ", n) + "1" + repeated(")", n) + " FROM DUAL"; }},
        {"functions", [](int n) { return "SELECT " + repeated("NVL(", n) + "1" + repeated(", 0)", n) + " FROM DUAL"; }},
        {"cases",
         [](int n) {
             return "SELECT " + repeated("CASE WHEN 1 = 1 THEN ", n) + "1" + repeated(" END", n) + " FROM DUAL";
         }},
        {"signs", [](int n) { return "SELECT " + repeated("- ", n) + "1 FROM DUAL"; }},
        {"negations", [](int n) { return "SELECT 1 FROM DUAL WHERE " + repeated("NOT ", n) + "1 = 1"; }},
        {"subqueries",
         [](int n) { return repeated("SELECT (", n) + "SELECT 1 FROM DUAL" + repeated(") FROM DUAL", n); }},
        {"derived tables",
         [](int n) { return "SELECT * FROM " + repeated("(SELECT * FROM ", n) + "DUAL" + repeated(")", n); }},
        {"exists",
         [](int n) {
             return "SELECT 1 FROM DUAL WHERE " + repeated("EXISTS (SELECT 1 FROM DUAL WHERE ", n) + "1 = 1" +
                    repeated(")", n);
         }},
        {"in lists",
         [](int n) {
             return "SELECT 1 FROM DUAL WHERE " + repeated("'1' IN (SELECT 1 FROM DUAL WHERE ", n) + "1 = 1" +
                    repeated(")", n);
         }},
        {"joins",
         [](int n) {
             QString s = QStringLiteral("SELECT 1 FROM DUAL D0");
             for (int i = 1; i <= n; ++i)
                 s += QStringLiteral(" JOIN DUAL D%1 ON D%1.DUMMY = D0.DUMMY").arg(i);
             return s;
         },
         true},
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

// A translator that knows DUAL.
db::Translator dualTranslator()
{
    db::Translator translator;
    translator.setTableLookup([](const QString& table) -> std::optional<std::vector<db::sql::CatalogColumn>> {
        if (table == QLatin1String("DUAL"))
            return std::vector<db::sql::CatalogColumn>{{QStringLiteral("DUMMY"), db::SqlType::Text}};
        return std::nullopt;
    });
    return translator;
}

bool tooDeep(const db::DbError& e)
{
    return e.message().contains(QStringLiteral("aninhado em mais de"));
}

// Every shape, nested as deeply as the translator takes it, translates on a 1 MB stack and runs on
// SQLite, whose parser has a smaller stack than ours: the limit is a true one. One level more, and
// far more, is refused with the nesting error. Long chains of one level (a thousand terms joined by
// OR, +, ||) are no nesting at all, and parentheses that only enclose others nest nothing.
TEST_F(HostileStatements, DeepNestingIsRefusedBeforeTheStackRunsOut)
{
    const db::Translator translator = dualTranslator();
    std::vector<std::pair<const NestedShape*, int>> deepestOf;
    onSmallStack([&] {
        for (const NestedShape& shape : nestedShapes()) {
            // The innermost of enclosing parentheses is a level of its own.
            const int limit = shape.grouping ? db::sql::kMaxGroupingParentheses + 1 : db::sql::kMaxNesting;
            int deepest = 0;
            for (int depth = 1; depth <= limit + 1; ++depth) {
                try {
                    translator.translate(shape.statement(depth));
                    deepest = depth;
                } catch (const db::DbError& e) {
                    if (tooDeep(e))
                        break;
                    // Refused for another reason (subqueries stop at 63 scopes): still no crash.
                }
            }
            EXPECT_GT(deepest, 0) << shape.name;
            EXPECT_LE(deepest, limit) << shape.name;
            EXPECT_GE(deepest, shape.atLeast) << shape.name;
            deepestOf.emplace_back(&shape, deepest);
            for (const int depth : {deepest + 1, 5000}) {
                try {
                    translator.translate(shape.statement(depth));
                    ADD_FAILURE() << shape.name << " translated at depth " << depth;
                } catch (const db::DbError& e) {
                    EXPECT_TRUE(tooDeep(e) || e.message().startsWith(QLatin1String("ORA-03001")))
                        << shape.name << ": " << e.message().left(200).toStdString();
                }
            }
        }
        const QString terms = QStringLiteral("SELECT 1 FROM DUAL WHERE 1 = 0") + repeated(" OR 1 = 0", 1000) +
                              QStringLiteral(" OR 1 = 1") + repeated(" AND 1 = 1", 1000);
        EXPECT_NO_THROW(translator.translate(terms));
        EXPECT_NO_THROW(translator.translate("SELECT 1" + repeated(" + 1", 1000) + " FROM DUAL"));
        EXPECT_NO_THROW(translator.translate("SELECT 'a'" + repeated(" || 'a'", 1000) + " FROM DUAL"));
    });
    for (const auto& [shape, deepest] : deepestOf) {
        for (const int depth : {deepest, deepest / 2 + 1}) {
            try {
                m_db.connection().select(shape->statement(depth), {});
            } catch (const db::DbError& e) {
                if (!e.message().startsWith(QLatin1String("ORA-03001")) || tooDeep(e))
                    continue; // refused for another reason, as when translated alone
                ADD_FAILURE() << shape->name << " at depth " << depth << ": " << e.message().left(300).toStdString();
            }
        }
    }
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
    EXPECT_EQ(m_db.connection().select(cases, {}).rows.size(), 1);
    const QString inLists = deepest([](int levels) {
        return "SELECT 1 FROM DUAL WHERE " + repeated("1 IN (SELECT '1' FROM DUAL WHERE ", levels) + "1 = 1" +
               repeated(")", levels);
    });
    ASSERT_FALSE(inLists.isEmpty());
    EXPECT_EQ(m_db.connection().select(inLists, {}).rows.size(), 1);
}

} // namespace
