#include "memory_database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "support/qt_printers.h"

#include <QDate>
#include <gtest/gtest.h>

// Statements and the answers Oracle gives them (or the error it raises), run on the embedded
// database. Values: NULL, numbers as the shortest decimal, dates in the storage shape, text as
// it is; "ORA-nnnnn" stands for that error, "ORA-" for any error Oracle raises there.

namespace {

struct AnswerCase
{
    const char* sql;
    std::vector<std::pair<const char*, QVariant>> binds;
    const char* answer;
};

class OracleAnswers : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A routine whose result's type only shows when it runs: it gives back its argument.
        db::RoutineRegistry::instance().addFunction(QStringLiteral("MERVA.PKG_TESTE.ECO"), 1,
                                                    [](db::RoutineContext&, QVariantList& a) { return a[0]; });
    }

    void SetUp() override
    {
        for (const char* sql : {
                 "CREATE TABLE MERVA.NOTA (ID INTEGER PRIMARY KEY, SERIE VARCHAR2(3), DATA_EMISSAO DATE, "
                 "VALOR NUMBER(12,2), QTD INTEGER, OBS VARCHAR2(20))",
                 "INSERT INTO MERVA.NOTA VALUES (1, '001', TO_DATE('17/12/2026 10:30:00', 'DD/MM/YYYY HH24:MI:SS'), "
                 "10.1, 7, 'a')",
                 "INSERT INTO MERVA.NOTA VALUES (2, '002', TO_DATE('31/12/2026', 'DD/MM/YYYY'), 20.2, 2, NULL)",
                 "INSERT INTO MERVA.NOTA VALUES (3, '010', NULL, NULL, NULL, 'b')",
                 "CREATE TABLE MERVA.ITEM (ID_NOTA INTEGER, TIPO VARCHAR2(1))",
                 "INSERT INTO MERVA.ITEM VALUES (1, 'X')",
                 "INSERT INTO MERVA.ITEM VALUES (1, 'Y')",
             })
            m_db.exec(QString::fromUtf8(sql));
    }

    std::string answer(const AnswerCase& c)
    {
        db::Params params;
        for (const auto& [name, value] : c.binds)
            params.add(QString::fromUtf8(name)).setValue(value);
        try {
            const db::RowSet result = m_db.connection().select(QString::fromUtf8(c.sql), params);
            if (result.rows.empty())
                return "no row";
            const QVariant v = result.rows[0][0];
            if (v.isNull())
                return "NULL";
            if (v.typeId() == QMetaType::Double)
                return QString::number(v.toDouble(), 'g', 15).toStdString();
            return v.toString().toStdString();
        } catch (const db::DbError& e) {
            const QString code = e.message().left(9);
            return code.startsWith(QLatin1String("ORA-")) ? code.toStdString() : e.message().toStdString();
        }
    }

    void check(const std::vector<AnswerCase>& cases)
    {
        for (const AnswerCase& c : cases) {
            const std::string got = answer(c);
            if (std::string(c.answer) == "ORA-")
                EXPECT_EQ(got.substr(0, 4), "ORA-") << c.sql << " gave " << got;
            else
                EXPECT_EQ(got, c.answer) << c.sql;
        }
    }

    MemoryDatabase m_db;
};

TEST_F(OracleAnswers, DateArithmetic)
{
    check({
        {"SELECT DATA_EMISSAO + 30 FROM MERVA.NOTA WHERE ID = 1", {}, "2027-01-16 10:30:00"},
        {"SELECT DATA_EMISSAO - 1 FROM MERVA.NOTA WHERE ID = 1", {}, "2026-12-16 10:30:00"},
        {"SELECT 1 + DATA_EMISSAO FROM MERVA.NOTA WHERE ID = 1", {}, "2026-12-18 10:30:00"},
        {"SELECT DATA_EMISSAO + 0.5 FROM MERVA.NOTA WHERE ID = 1", {}, "2026-12-17 22:30:00"},
        {"SELECT DATA_EMISSAO + 1/24 FROM MERVA.NOTA WHERE ID = 1", {}, "2026-12-17 11:30:00"},
        {"SELECT DATA_EMISSAO + 90/1440 FROM MERVA.NOTA WHERE ID = 1", {}, "2026-12-17 12:00:00"},
        {"SELECT (SELECT DATA_EMISSAO FROM MERVA.NOTA WHERE ID = 2) - DATA_EMISSAO FROM MERVA.NOTA WHERE ID = 1",
         {},
         "13.5625"},
        {"SELECT TRUNC(DATA_EMISSAO) - TO_DATE('01/12/2026', 'DD/MM/YYYY') FROM MERVA.NOTA WHERE ID = 1", {}, "16"},
        // Today's fault: a number compared with a date's text, matching nothing.
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE DATA_EMISSAO + 30 > TO_DATE('10/01/2027', 'DD/MM/YYYY')", {}, "2"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE DATA_EMISSAO > :D", {{"D", QDate(2026, 12, 20)}}, "1"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE DATA_EMISSAO > :D", {{"D", QStringLiteral("20/12/2026")}}, "1"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE DATA_EMISSAO BETWEEN :A AND :B",
         {{"A", QDate(2026, 12, 17)}, {"B", QDate(2026, 12, 31)}},
         "2"},
        {"SELECT :D + 1 FROM DUAL", {{"D", QDateTime(QDate(2026, 2, 28), QTime(23, 0))}}, "2026-03-01 23:00:00"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE TRUNC(DATA_EMISSAO) = TO_DATE('17/12/2026', 'DD/MM/YYYY')", {}, "1"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE DATA_EMISSAO > '20/12/2026'", {}, "1"},
        {"SELECT TRUNC(SYSDATE + 1) - TRUNC(SYSDATE) FROM DUAL", {}, "1"},
        {"SELECT SYSDATE - SYSDATE FROM DUAL", {}, "0"},
        {"SELECT TO_DATE('17/12/2026', 'DD/MM/YYYY') + 1 FROM DUAL", {}, "2026-12-18 00:00:00"},
        {"SELECT DATE '2026-03-01' - 1 FROM DUAL", {}, "2026-02-28 00:00:00"},
        {"SELECT ADD_MONTHS(TO_DATE('31/01/2026', 'DD/MM/YYYY'), 1) FROM DUAL", {}, "2026-02-28 00:00:00"},
        // Forms the coming screens write: a text moment plus minutes, a due date plus days, day gaps.
        {"SELECT TO_CHAR(TO_DATE('17/12/2026 23:30:00', 'dd/mm/yyyy hh24:mi:ss') + 120/1440, "
         "'dd/mm/yyyy hh24:mi:ss') FROM DUAL",
         {},
         "18/12/2026 01:30:00"},
        {"SELECT TO_CHAR(DATA_EMISSAO + QTD, 'DD/MM/RRRR') FROM MERVA.NOTA WHERE ID = 1", {}, "24/12/2026"},
        {"SELECT ABS(TRUNC(DATA_EMISSAO) - TRUNC(TO_DATE('20/12/2026', 'DD/MM/YYYY'))) FROM MERVA.NOTA WHERE ID = 1",
         {},
         "3"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE SYSDATE - DATA_EMISSAO > 100000", {}, "0"},
        {"SELECT TO_CHAR(DATA_EMISSAO) FROM MERVA.NOTA WHERE ID = 1", {}, "17/12/2026"},
        {"SELECT DATA_EMISSAO || '' FROM MERVA.NOTA WHERE ID = 1", {}, "17/12/2026"},
        {"SELECT SUBSTR(DATA_EMISSAO, 4, 2) FROM MERVA.NOTA WHERE ID = 1", {}, "12"},
        {"SELECT DATA_EMISSAO + DATA_EMISSAO FROM MERVA.NOTA", {}, "ORA-00975"},
        {"SELECT 1 - DATA_EMISSAO FROM MERVA.NOTA", {}, "ORA-00932"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE DATA_EMISSAO = 1", {}, "ORA-00932"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE DATA_EMISSAO > :D", {{"D", 5}}, "ORA-00932"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE DATA_EMISSAO = '2026-12-17 10:30:00'", {}, "ORA-"},
        {"SELECT DATE '2026-02-30' FROM DUAL", {}, "ORA-"},
    });
}

TEST_F(OracleAnswers, NumbersAreExactDecimalsAndDivisionIsReal)
{
    check({
        {"SELECT 7/2 FROM DUAL", {}, "3.5"},
        {"SELECT QTD / 2 FROM MERVA.NOTA WHERE ID = 1", {}, "3.5"},
        {"SELECT CEIL(7/3) FROM DUAL", {}, "3"},
        {"SELECT 7/0 FROM DUAL", {}, "ORA-01476"},
        {"SELECT QTD / (QTD - 7) FROM MERVA.NOTA WHERE ID = 1", {}, "ORA-01476"},
        {"SELECT MOD(7, 0) FROM DUAL", {}, "7"},
        {"SELECT SUM(VALOR) FROM MERVA.NOTA", {}, "30.3"},
        {"SELECT COUNT(*) FROM DUAL WHERE (SELECT SUM(VALOR) FROM MERVA.NOTA) = 30.3", {}, "1"},
        {"SELECT AVG(VALOR) FROM MERVA.NOTA", {}, "15.15"},
        {"SELECT COUNT(*) FROM DUAL WHERE 0.1 + 0.2 = 0.3", {}, "1"},
        {"SELECT 4.35 * 100 FROM DUAL", {}, "435"},
        {"SELECT 1.1 * 1.1 FROM DUAL", {}, "1.21"},
        {"SELECT VALOR - 10 FROM MERVA.NOTA WHERE ID = 1", {}, "0.1"},
        {"SELECT ROUND(2.675, 2) FROM DUAL", {}, "2.68"},
        {"SELECT SUM(VALOR) OVER () FROM MERVA.NOTA", {}, "30.3"},
        {"SELECT -VALOR FROM MERVA.NOTA WHERE ID = 2", {}, "-20.2"},
    });
}

TEST_F(OracleAnswers, TextMeetsNumbersAsOracleConvertsIt)
{
    check({
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE SUBSTR(SERIE, 1, 3) = 1", {}, "1"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE SERIE = 2", {}, "1"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE SERIE IN (1, 10)", {}, "2"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE SERIE = :N", {{"N", 2}}, "1"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE QTD = '7'", {}, "1"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE QTD = :T", {{"T", QStringLiteral("7")}}, "1"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE VALOR = :T", {{"T", QStringLiteral("10,1")}}, "1"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE ID IN (SELECT SERIE FROM MERVA.NOTA)", {}, "2"},
        {"SELECT '5' + 1 FROM DUAL", {}, "6"},
        {"SELECT 'x' + 1 FROM DUAL", {}, "ORA-01722"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE OBS = 1", {}, "ORA-01722"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE VALOR = :T", {{"T", QStringLiteral("10.1")}}, "ORA-01722"},
        {"SELECT 0.5 || '' FROM DUAL", {}, ",5"},
        {"SELECT VALOR || '' FROM MERVA.NOTA WHERE ID = 1", {}, "10,1"},
        // || has the precedence of + and -, left to right
        {"SELECT 1 || 2 + 3 FROM DUAL", {}, "15"},
        {"SELECT 1 + 2 || 3 FROM DUAL", {}, "33"},
        {"SELECT 'a' || 1 + 2 FROM DUAL", {}, "ORA-01722"},
        {"SELECT NVL(OBS, 5) || '' FROM MERVA.NOTA WHERE ID = 2", {}, "5"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE NVL(OBS, 5) = '5'", {}, "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE '' IS NULL", {}, "1"},
        // a routine's result compares by what it holds
        {"SELECT COUNT(*) FROM DUAL WHERE MERVA.PKG_TESTE.ECO(7) = '7'", {}, "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE MERVA.PKG_TESTE.ECO('007') = 7", {}, "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE MERVA.PKG_TESTE.ECO('b') IN ('a', 'b')", {}, "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE MERVA.PKG_TESTE.ECO(2) IN ('1', '2')", {}, "1"},
        {"SELECT MERVA.PKG_TESTE.ECO(DATA_EMISSAO) + 1 FROM MERVA.NOTA WHERE ID = 2", {}, "2027-01-01 00:00:00"},
        {"SELECT NVL(TRIM('  '), 'vazio') FROM DUAL", {}, "vazio"},
    });
}

TEST_F(OracleAnswers, GroupingNamesAndJoins)
{
    check({
        {"SELECT SERIE, COUNT(*) FROM MERVA.NOTA GROUP BY SERIE ORDER BY SERIE", {}, "001"},
        {"SELECT SUBSTR(SERIE, 1, 2) S, COUNT(*) FROM MERVA.NOTA GROUP BY SUBSTR(SERIE, 1, 2) ORDER BY 2 DESC", {},
         "00"},
        {"SELECT SERIE, QTD FROM MERVA.NOTA GROUP BY SERIE", {}, "ORA-00979"},
        {"SELECT SERIE, COUNT(*) FROM MERVA.NOTA", {}, "ORA-00937"},
        {"SELECT \"serie\" FROM MERVA.NOTA", {}, "ORA-00904"},
        {"SELECT * FROM (SELECT 1 \"cUF_5\" FROM DUAL) WHERE \"CUF_5\" = 1", {}, "ORA-00904"},
        {"SELECT cUF_5 FROM (SELECT 1 cUF_5 FROM DUAL)", {}, "1"},
        {"SELECT SERIE FROM MERVA.NOTA ORDER BY OBS NULLS FIRST", {}, "002"},
        {"SELECT SERIE FROM MERVA.NOTA ORDER BY OBS", {}, "001"},
        {"SELECT SERIE FROM MERVA.NOTA ORDER BY OBS DESC", {}, "002"},
        {"SELECT COUNT(*) FROM MERVA.NOTA N, MERVA.ITEM I WHERE N.ID = I.ID_NOTA(+)", {}, "4"},
        {"SELECT COUNT(*) FROM MERVA.NOTA N, MERVA.ITEM I WHERE N.ID = I.ID_NOTA(+) AND I.TIPO(+) = 'X'", {}, "3"},
        {"SELECT COUNT(*) FROM MERVA.NOTA N, MERVA.ITEM I WHERE N.ID = I.ID_NOTA", {}, "2"},
        {"SELECT LISTAGG(SERIE, ',') WITHIN GROUP (ORDER BY ID DESC) FROM MERVA.NOTA", {}, "010,002,001"},
        {"SELECT LISTAGG(OBS, '; ') WITHIN GROUP (ORDER BY OBS) FROM MERVA.NOTA", {}, "a; b"},
        {"SELECT TRANSLATE('AÇÃO-1', 'ÇÃ-', 'CA') FROM DUAL", {}, "ACAO1"},
        {"SELECT SERIE FROM MERVA.NOTA WHERE ROWNUM <= 2 ORDER BY SERIE DESC", {}, "002"},
        {"SELECT SERIE FROM (SELECT ROWNUM LINHA, SERIE FROM MERVA.NOTA) WHERE LINHA BETWEEN 2 AND 3 ORDER BY LINHA",
         {},
         "002"},
        {"SELECT GROUP_CONCAT(SERIE) FROM MERVA.NOTA", {}, "ORA-00904"},
        {"SELECT SERIE FROM MERVA.NOTA LIMIT 1", {}, "ORA-00933"},
    });
}

TEST_F(OracleAnswers, UpdateAndDeleteTakeTableAliases)
{
    db::Connection& c = m_db.connection();
    c.execute(QStringLiteral("UPDATE MERVA.NOTA N SET N.OBS = 'z', VALOR = N.VALOR * 2 WHERE N.ID = 1"), {});
    check({{"SELECT OBS || '/' || VALOR FROM MERVA.NOTA WHERE ID = 1", {}, "z/20,2"}});
    c.execute(QStringLiteral("DELETE MERVA.ITEM I WHERE I.TIPO = 'Y'"), {});
    check({{"SELECT COUNT(*) FROM MERVA.ITEM", {}, "1"}});
    EXPECT_THROW(c.execute(QStringLiteral("UPDATE MERVA.NOTA N SET X.OBS = 'z'"), {}), db::DbError);
}

TEST_F(OracleAnswers, MaskedNumbersQuotedLiteralsConcatAndSequencesInFunctions)
{
    m_db.exec(QStringLiteral("CREATE SEQUENCE MERVA.SQ_TESTE"));
    check({
        {"SELECT TO_NUMBER('1.234,56', '9G999D99') FROM DUAL", {}, "1234.56"},
        {"SELECT TO_NUMBER('1,234.56', '9,999.99') FROM DUAL", {}, "1234.56"},
        {"SELECT TO_NUMBER(' -12,5 ', 'FM99D9') FROM DUAL", {}, "-12.5"},
        {"SELECT TO_NUMBER(SERIE, '000') + 1 FROM MERVA.NOTA WHERE ID = 3", {}, "11"},
        {"SELECT TO_NUMBER(:T, '9999') FROM DUAL", {{"T", QStringLiteral("42")}}, "42"},
        {"SELECT TO_NUMBER(NULL, '99') FROM DUAL", {}, "NULL"},
        {"SELECT TO_NUMBER('123', '99') FROM DUAL", {}, "ORA-01722"},
        {"SELECT TO_NUMBER('1,5', '9.9') FROM DUAL", {}, "ORA-01722"},
        {"SELECT TO_NUMBER('1a', '99') FROM DUAL", {}, "ORA-01722"},
        {"SELECT TO_NUMBER('12', 'XX') FROM DUAL", {}, "ORA-01481"},
        {"SELECT TO_NUMBER('1', '9', '9') FROM DUAL", {}, "ORA-00939"},
        {"SELECT q'[it's]' FROM DUAL", {}, "it's"},
        {"SELECT Q'{a}b}' || q'<c>' FROM DUAL", {}, "a}bc"},
        {"SELECT q'!x''y!' FROM DUAL", {}, "x''y"},
        {"SELECT NVL(q'[]', 'vazio') FROM DUAL", {}, "vazio"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE OBS = q'(a)'", {}, "1"},
        {"SELECT q'[aberto' FROM DUAL", {}, "ORA-01756"},
        {"SELECT CONCAT('a', NULL) FROM DUAL", {}, "a"},
        {"SELECT CONCAT(SERIE, VALOR) FROM MERVA.NOTA WHERE ID = 1", {}, "00110,1"},
        {"SELECT CONCAT(CONCAT(1, 2), 3) FROM DUAL", {}, "123"},
        {"SELECT CONCAT('a') FROM DUAL", {}, "ORA-00938"},
        {"SELECT CONCAT('a', 'b', 'c') FROM DUAL", {}, "ORA-00939"},
        {"SELECT LPAD(MERVA.SQ_TESTE.NEXTVAL, 8, '0') FROM DUAL", {}, "00000001"},
        {"SELECT MERVA.SQ_TESTE.NEXTVAL || '-' || LPAD(MERVA.SQ_TESTE.NEXTVAL, 3, '0') FROM DUAL", {}, "2-002"},
        {"SELECT TO_CHAR(MERVA.SQ_TESTE.CURRVAL) FROM DUAL", {}, "2"},
        {"SELECT COUNT(MERVA.SQ_TESTE.NEXTVAL) FROM DUAL", {}, "ORA-02287"},
        {"SELECT ID FROM MERVA.NOTA WHERE ID < ABS(MERVA.SQ_TESTE.NEXTVAL)", {}, "ORA-02287"},
        {"SELECT COALESCE(MERVA.SQ_TESTE.NEXTVAL, 1) FROM DUAL", {}, "ORA-03001"},
        {"SELECT 1 \"a\"\"b\" FROM DUAL", {}, "ORA-00923"},
        {"SELECT \"ID\"\"\" FROM MERVA.NOTA", {}, "ORA-"},
    });
    check({{"SELECT MERVA.SQ_TESTE.NEXTVAL FROM DUAL", {}, "3"}}); // the refusals drew nothing

    // Oracle's limit of an IN list, and a NUL character, which SQLite would take for the text's end.
    const auto inList = [](int values) {
        QStringList list;
        for (int i = 1; i <= values; ++i)
            list << QString::number(i);
        return QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTA WHERE ID IN (%1)").arg(list.join(QLatin1Char(',')));
    };
    const struct
    {
        QString sql;
        const char* answer;
    } built[] = {
        {inList(1000), "3"},
        {inList(1001), "ORA-01795"},
        {QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTA WHERE ID NOT IN (%1)").arg(inList(1001).section(u'(', 2)),
         "ORA-01795"},
        {QStringLiteral("SELECT 'a") + QChar(u'\0') + QStringLiteral("b' FROM DUAL"), "ORA-00911"},
        {QStringLiteral("UPDATE MERVA.NOTA SET OBS = 'x") + QChar(u'\0') + QStringLiteral("' WHERE ID = 1"),
         "ORA-00911"},
    };
    for (const auto& c : built) {
        std::string got;
        try {
            const db::RowSet r = m_db.connection().select(c.sql, {});
            got = r.rows.empty() ? "no row" : r.rows[0][0].toString().toStdString();
        } catch (const db::DbError& e) {
            got = e.message().left(9).toStdString();
        }
        EXPECT_EQ(got, c.answer) << c.sql.left(80).toStdString();
    }
    check({{"SELECT OBS FROM MERVA.NOTA WHERE ID = 1", {}, "a"}});
}

} // namespace

namespace {

TEST_F(OracleAnswers, NumbersKeepOraclesThirtyEightDigits)
{
    check({
        {"SELECT TO_CHAR(9999999999 * 9999999999) FROM DUAL", {}, "99999999980000000001"},
        {"SELECT TO_CHAR(9223372036854775807 + 1) FROM DUAL", {}, "9223372036854775808"},
        {"SELECT 9223372036854775807 + 1 FROM DUAL", {}, "9223372036854775808"},
        {"SELECT TO_CHAR(-9223372036854775808 - 1) FROM DUAL", {}, "-9223372036854775809"},
        {"SELECT TO_CHAR(-(-9223372036854775808)) FROM DUAL", {}, "9223372036854775808"},
        {"SELECT TO_CHAR(12345678901234567890123456789012345678) FROM DUAL", {},
         "12345678901234567890123456789012345678"},
        {"SELECT TO_CHAR(12345678901234567890123456789012345678 + 1) FROM DUAL", {},
         "12345678901234567890123456789012345679"},
        // 20 base-100 digits: 40 decimal digits when the first pair is whole, 39 otherwise
        {"SELECT TO_CHAR(1/3) FROM DUAL", {}, ",3333333333333333333333333333333333333333"},
        {"SELECT TO_CHAR(2/3) FROM DUAL", {}, ",6666666666666666666666666666666666666667"},
        {"SELECT TO_CHAR(10/3) FROM DUAL", {}, "3,33333333333333333333333333333333333333"},
        {"SELECT TO_CHAR(1/3*3) FROM DUAL", {}, ",9999999999999999999999999999999999999999"},
        {"SELECT TO_CHAR(123456789012345678901234567890123456789012) FROM DUAL", {},
         "123456789012345678901234567890123456789000"},
        {"SELECT TO_CHAR(1.23456789 * 9.87654321) FROM DUAL", {}, "12,1932631112635269"},
        {"SELECT TO_CHAR(POWER(2, 100)) FROM DUAL", {}, "1267650600228229401496703205376"},
        {"SELECT TO_CHAR(0.1234567890123456789 * 10) FROM DUAL", {}, "1,234567890123456789"},
        {"SELECT MOD(99999999999999999999, 7) FROM DUAL", {}, "1"},
        {"SELECT TO_CHAR(TRUNC(1234567890.123456789012345, 10)) FROM DUAL", {}, "1234567890,123456789"},
        {"SELECT TO_CHAR(ROUND(99999999999999999999.5)) FROM DUAL", {}, "100000000000000000000"},
        {"SELECT TO_CHAR(ABS(-99999999999999999999)) FROM DUAL", {}, "99999999999999999999"},
        {"SELECT TO_CHAR(CEIL(99999999999999999998.1)) FROM DUAL", {}, "99999999999999999999"},
        {"SELECT TO_CHAR(99999999999999999999, 'FM999G999G999G999G999G999G999') FROM DUAL", {},
         "99.999.999.999.999.999.999"},
        {"SELECT TO_CHAR(TO_NUMBER('99999999999999999999,5') + 0.5) FROM DUAL", {}, "100000000000000000000"},
        {"SELECT COUNT(*) FROM DUAL WHERE 99999999999999999999 > 99999999999999999998", {}, "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE 0.1234567890123456789 < 1", {}, "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE -99999999999999999999 < 1", {}, "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE 99999999999999999999 = 99999999999999999999", {}, "1"},
        {"SELECT GREATEST(99999999999999999999, 5) FROM DUAL", {}, "99999999999999999999"},
        {"SELECT TO_CHAR(1E125 * 10) FROM DUAL", {}, "ORA-01426"},
        {"SELECT 1E126 FROM DUAL", {}, "ORA-01426"},
        {"SELECT TO_CHAR(:N + 1) FROM DUAL", {{"N", QStringLiteral("99999999999999999999")}}, "100000000000000000000"},
        {"SELECT TO_CHAR(:N * 1) FROM DUAL", {{"N", QVariant::fromValue(quint64(18446744073709551615ULL))}},
         "18446744073709551615"},
    });
}

TEST_F(OracleAnswers, NumbersAreStoredAsOracleKeepsThem)
{
    m_db.exec(QStringLiteral("CREATE TABLE MERVA.GRANDE (ID INTEGER, N NUMBER, V NUMBER(5,2), Q INTEGER, R REAL)"));
    db::Connection& c = m_db.connection();
    c.execute(QStringLiteral("INSERT INTO MERVA.GRANDE (ID, N) VALUES (1, 12345678901234567890123456789012345678)"), {});
    db::Params big;
    big.add(QStringLiteral("N")).setValue(QStringLiteral("-98765432109876543210,5"));
    c.execute(QStringLiteral("INSERT INTO MERVA.GRANDE (ID, N) VALUES (2, :N)"), big);
    c.execute(QStringLiteral("INSERT INTO MERVA.GRANDE (ID, N) VALUES (3, 5)"), {});
    c.execute(QStringLiteral("INSERT INTO MERVA.GRANDE (ID, N, V, R) VALUES (4, 1/3, 123.456, 1/3)"), {});
    check({
        {"SELECT TO_CHAR(N) FROM MERVA.GRANDE WHERE ID = 1", {}, "12345678901234567890123456789012345678"},
        {"SELECT N FROM MERVA.GRANDE WHERE ID = 2", {}, "-98765432109876543210.5"},
        {"SELECT TO_CHAR(SUM(N)) FROM MERVA.GRANDE WHERE ID < 4", {}, "12345678901234567791358024679135802472,5"},
        {"SELECT ID FROM MERVA.GRANDE WHERE N = 12345678901234567890123456789012345678", {}, "1"},
        {"SELECT ID FROM MERVA.GRANDE WHERE N < 0", {}, "2"},
        {"SELECT COUNT(*) FROM MERVA.GRANDE WHERE N BETWEEN 0 AND 10", {}, "2"},
        {"SELECT ID FROM MERVA.GRANDE ORDER BY N", {}, "2"},
        {"SELECT ID FROM MERVA.GRANDE ORDER BY N DESC", {}, "1"},
        {"SELECT TO_CHAR(MAX(N)) FROM MERVA.GRANDE", {}, "12345678901234567890123456789012345678"},
        {"SELECT TO_CHAR(MIN(N)) FROM MERVA.GRANDE", {}, "-98765432109876543210,5"},
        {"SELECT ID FROM (SELECT ID, N * 2 D FROM MERVA.GRANDE) WHERE D < 0", {}, "2"},
        // NUMBER(5,2) rounds to its scale; the schema's REAL holds a double
        {"SELECT V FROM MERVA.GRANDE WHERE ID = 4", {}, "123.46"},
        {"SELECT R FROM MERVA.GRANDE WHERE ID = 4", {}, "0.333333333333333"},
    });
    const auto refused = [&](const char* sql) {
        try {
            c.execute(QString::fromUtf8(sql), {});
            return std::string("ran");
        } catch (const db::DbError& e) {
            return e.message().left(9).toStdString();
        }
    };
    EXPECT_EQ(refused("INSERT INTO MERVA.GRANDE (ID, V) VALUES (5, 1234.5)"), "ORA-01438");
    EXPECT_EQ(refused("INSERT INTO MERVA.GRANDE (ID, Q) VALUES (5, 99999999999999999999)"), "ORA-01438");
    check({{"SELECT COUNT(*) FROM MERVA.GRANDE", {}, "4"}});
}

TEST_F(OracleAnswers, TextHoldsOracles4000BytesAndLiteralsCompareBlankPadded)
{
    m_db.exec(QStringLiteral("CREATE TABLE MERVA.CODIGO (C CHAR(3), V VARCHAR2(3))"));
    m_db.exec(QStringLiteral("INSERT INTO MERVA.CODIGO VALUES ('ab', 'ab')"));
    const QString x4000 = QString(4000, QLatin1Char('x'));
    const QString x4001 = QString(4001, QLatin1Char('x'));
    const std::string ok4000 = "SELECT LENGTH('" + x4000.toStdString() + "') FROM DUAL";
    const std::string long4001 = "SELECT LENGTH('" + x4001.toStdString() + "') FROM DUAL";
    check({
        {ok4000.c_str(), {}, "4000"},
        {long4001.c_str(), {}, "ORA-01704"},
        {"SELECT LENGTH(RPAD('a', 4000, 'b') || 'c') FROM DUAL", {}, "ORA-01489"},
        {"SELECT LENGTH(RPAD('a', 4000, 'b') || NULL) FROM DUAL", {}, "4000"},
        {"SELECT LENGTH(RPAD('a', 5000)) FROM DUAL", {}, "4000"},
        {"SELECT LENGTH(LPAD('a', 5000, 'x')) FROM DUAL", {}, "4000"},
        {"SELECT LENGTH(RPAD('a', 3000, 'ç')) FROM DUAL", {}, "2000"},
        {"SELECT COUNT(*) FROM DUAL WHERE 'a ' = 'a'", {}, "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE 'a' < 'a  '", {}, "0"},
        {"SELECT COUNT(*) FROM DUAL WHERE 'a ' IN ('b', 'a')", {}, "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE 'a' || ' ' = 'a'", {}, "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE UPPER('a ') = 'A'", {}, "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE USER = 'MERVA  '", {}, "1"},
        {"SELECT CASE 'a ' WHEN 'b' THEN 2 WHEN 'a' THEN 1 ELSE 0 END FROM DUAL", {}, "1"},
        {"SELECT CASE OBS WHEN 'a ' THEN 1 ELSE 0 END FROM MERVA.NOTA WHERE ID = 1", {}, "0"},
        // a VARCHAR2 on either side: no padding
        {"SELECT COUNT(*) FROM DUAL WHERE TRIM('a ') = 'a '", {}, "0"},
        {"SELECT COUNT(*) FROM MERVA.NOTA WHERE OBS = 'a '", {}, "0"},
        {"SELECT COUNT(*) FROM MERVA.CODIGO WHERE V = 'ab '", {}, "0"},
        // CHAR(n) holds its value filled with blanks, compared padded with literals only
        {"SELECT LENGTH(C) FROM MERVA.CODIGO", {}, "3"},
        {"SELECT COUNT(*) FROM MERVA.CODIGO WHERE C = 'ab'", {}, "1"},
        {"SELECT COUNT(*) FROM MERVA.CODIGO WHERE C = V", {}, "0"},
        {"SELECT COUNT(*) FROM MERVA.CODIGO WHERE C = :V", {{"V", QStringLiteral("ab")}}, "0"},
    });
}

TEST_F(OracleAnswers, StatementsReportWritersTypeRunAsThere)
{
    check({
        // an unqualified column of the outer query, inside a correlated subquery
        {"SELECT (SELECT COUNT(*) FROM MERVA.ITEM I WHERE I.ID_NOTA = ID) FROM MERVA.NOTA WHERE ID = 1", {}, "2"},
        {"SELECT COUNT(*) FROM MERVA.NOTA N WHERE EXISTS (SELECT 1 FROM MERVA.ITEM WHERE ID_NOTA = ID)", {}, "1"},
        {"SELECT (SELECT COUNT(*) FROM MERVA.ITEM WHERE ID_NOTA = N.ID AND TIPO = OBS) FROM MERVA.NOTA N "
         "WHERE ID = 1",
         {},
         "0"},
        {"SELECT (SELECT COUNT(*) FROM MERVA.ITEM I WHERE I.NADA = ID) FROM MERVA.NOTA WHERE ID = 1", {}, "ORA-00904"},
        // scalar subqueries in parentheses inside expressions and conditions
        {"SELECT ((SELECT COUNT(*) FROM MERVA.NOTA) - (SELECT COUNT(*) FROM MERVA.ITEM)) * 3 FROM DUAL", {}, "3"},
        {"SELECT COUNT(*) FROM MERVA.NOTA N WHERE ((SELECT COUNT(*) FROM MERVA.ITEM I WHERE I.ID_NOTA = N.ID) > 0)",
         {},
         "1"},
        {"SELECT COUNT(*) FROM DUAL WHERE ((SELECT 1 FROM DUAL) + 1 = 2)", {}, "1"},
        {"SELECT COUNT(*) FROM ((SELECT ID FROM MERVA.NOTA) UNION (SELECT ID_NOTA FROM MERVA.ITEM))", {}, "3"},
        {"SELECT ((SELECT 2 FROM DUAL)) FROM DUAL", {}, "2"},
        // CHR and ASCII in the database's character set (UTF-8)
        {"SELECT CHR(65) || CHR(66) FROM DUAL", {}, "AB"},
        {"SELECT LENGTH('a' || CHR(10) || 'b') FROM DUAL", {}, "3"},
        {"SELECT CHR(50089) FROM DUAL", {}, "é"},
        {"SELECT ASCII('A') FROM DUAL", {}, "65"},
        {"SELECT ASCII('élan') FROM DUAL", {}, "50089"},
        {"SELECT ASCII(NULL) FROM DUAL", {}, "NULL"},
        {"SELECT CHR(-1) FROM DUAL", {}, "ORA-01426"},
        // TRUNC and ROUND of dates by every unit
        {"SELECT TRUNC(DATA_EMISSAO, 'Q') FROM MERVA.NOTA WHERE ID = 1", {}, "2026-10-01 00:00:00"},
        {"SELECT TRUNC(DATA_EMISSAO, 'HH24') FROM MERVA.NOTA WHERE ID = 1", {}, "2026-12-17 10:00:00"},
        {"SELECT TRUNC(DATA_EMISSAO, 'MI') FROM MERVA.NOTA WHERE ID = 1", {}, "2026-12-17 10:30:00"},
        {"SELECT TRUNC(DATA_EMISSAO, 'IW') FROM MERVA.NOTA WHERE ID = 1", {}, "2026-12-14 00:00:00"},
        {"SELECT TRUNC(DATA_EMISSAO, 'D') FROM MERVA.NOTA WHERE ID = 1", {}, "2026-12-13 00:00:00"},
        {"SELECT ROUND(DATA_EMISSAO, 'YEAR') FROM MERVA.NOTA WHERE ID = 1", {}, "2027-01-01 00:00:00"},
        {"SELECT TRUNC(DATA_EMISSAO, 'XX') FROM MERVA.NOTA WHERE ID = 1", {}, "ORA-01821"},
        // refused with Oracle's code for what the embedded database does not carry
        {"INSERT ALL INTO MERVA.ITEM (ID_NOTA) VALUES (1) SELECT * FROM DUAL", {}, "ORA-03001"},
        {"INSERT FIRST INTO MERVA.ITEM (ID_NOTA) VALUES (1) SELECT * FROM DUAL", {}, "ORA-03001"},
        {"SELECT 2d FROM DUAL", {}, "ORA-03001"},
        {"SELECT 2 d FROM DUAL", {}, "2"},
        // a marker written inside a q-literal is text, and binding it is binding nothing
        {"SELECT q'[:X]' FROM DUAL", {}, ":X"},
    });
    db::Query q(nullptr);
    q.setSqlText(QStringLiteral("SELECT q'[:X]' FROM DUAL"));
    try {
        q.paramByName(QStringLiteral("X")).setValue(1);
        ADD_FAILURE() << "a parameter the statement does not have";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-01006"))) << e.message().toStdString();
    }
}

} // namespace
