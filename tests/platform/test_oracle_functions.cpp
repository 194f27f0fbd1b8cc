#include "platform/db/oracle_functions.h"
#include "platform/db/session_context.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// An expression and what SELECT gives for it: NULL, an INTEGER as digits, a REAL as "real:..",
// text in quotes, or the error message.
struct Case
{
    std::string expression;
    std::string expected;
};

class OracleFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        m_session.user = QStringLiteral("MERVA_USER");
        db::registerOracleFunctions(m_db, &m_session);
    }

    void TearDown() override
    {
        db::ServerClock::setOffsetSeconds(0);
        sqlite3_close(m_db);
    }

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    }

    std::string eval(const std::string& expression, const std::string& from = {})
    {
        const std::string sql = "SELECT " + expression + (from.empty() ? "" : " FROM " + from);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return std::string("prepare failed: ") + sqlite3_errmsg(m_db);
        std::string result;
        if (sqlite3_step(statement) != SQLITE_ROW) {
            result = sqlite3_errmsg(m_db);
        } else {
            switch (sqlite3_column_type(statement, 0)) {
            case SQLITE_NULL:
                result = "NULL";
                break;
            case SQLITE_INTEGER:
                result = std::to_string(sqlite3_column_int64(statement, 0));
                break;
            case SQLITE_FLOAT: {
                char buffer[40];
                std::snprintf(buffer, sizeof buffer, "real:%.15g", sqlite3_column_double(statement, 0));
                result = buffer;
                break;
            }
            default:
                result =
                    "'" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + "'";
            }
        }
        sqlite3_finalize(statement);
        return result;
    }

    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
    }

    sqlite3* m_db = nullptr;
    db::SessionContext m_session;
};

TEST_F(OracleFunctions, EmptyTextIsNull)
{
    check({
        {"NVL('', 'x')", "'x'"},
        {"NVL(NULL, 0)", "0"},
        {"NVL(5, 1)", "5"},
        {"NVL(NULL, '')", "NULL"},
        {"NVL2('', 1, 2)", "2"},
        {"NVL2('a', 1, 2)", "1"},
        {"LENGTH('')", "NULL"},
        {"TRIM('   ')", "NULL"},
        {"UPPER('')", "NULL"},
        {"SUBSTR('', 1)", "NULL"},
        {"REPLACE('abc', 'b', NULL)", "'ac'"},
        {"REPLACE('abc', 'b')", "'ac'"},
        {"REPLACE('abc', NULL, 'x')", "'abc'"},
        {"REPLACE('abc', 'abc', 'x')", "'x'"},
        {"REPLACE('ab', 'ab', '')", "NULL"},
        {"TO_CHAR('')", "NULL"},
        {"TO_NUMBER('')", "NULL"},
        {"TO_DATE('', 'DD/MM/YYYY')", "NULL"},
        {"DECODE(NULL, NULL, 'null', 'other')", "'null'"},
        {"DECODE('', NULL, 'null', 'other')", "'null'"},
        {"DECODE(2, 1, 'a', 2, 'b')", "'b'"},
        {"DECODE(3, 1, 'a')", "NULL"},
        {"DECODE(3, 1, 'a', 'z')", "'z'"},
        {"DECODE('1', 1, 'number')", "'number'"},
        {"DECODE(1.0, 1, 'a')", "'a'"},
        {"DECODE('x', 1, 'a')", "ORA-01722: invalid number"},
        {"DECODE('A', 'a', 'lower', 'A', 'upper')", "'upper'"},
    });
}

TEST_F(OracleFunctions, SubstrCountsCharactersFromOne)
{
    check({
        {"SUBSTR('abcdef', 0, 2)", "'ab'"},
        {"SUBSTR('abcdef', 1, 2)", "'ab'"},
        {"SUBSTR('abcdef', 3)", "'cdef'"},
        {"SUBSTR('abcdef', -2)", "'ef'"},
        {"SUBSTR('abcdef', -3, 2)", "'de'"},
        {"SUBSTR('abc', -5)", "NULL"},
        {"SUBSTR('abc', 4)", "NULL"},
        {"SUBSTR('abc', 2, 0)", "NULL"},
        {"SUBSTR('abc', 2, -1)", "NULL"},
        {"SUBSTR('abc', 2, 100)", "'bc'"},
        {"SUBSTR('ação', 2, 2)", "'çã'"},
        {"SUBSTR('abcdef', '2', 2.9)", "'bc'"},
        {"SUBSTR(12345, 2, 3)", "'234'"},
        {"SUBSTR(0.5, 1, 1)", "','"},
        {"SUBSTR('abc', NULL)", "NULL"},
        {"LENGTH('ação')", "4"},
        {"LENGTH(0.5)", "2"},
        {"LENGTH(TO_CHAR('990.00'))", "6"},
    });
}

TEST_F(OracleFunctions, InstrFindsOccurrencesForwardAndBackward)
{
    check({
        {"INSTR('abcabc', 'b')", "2"},
        {"INSTR('abcabc', 'b', 3)", "5"},
        {"INSTR('abcabc', 'b', 1, 2)", "5"},
        {"INSTR('abcabc', 'b', 1, 3)", "0"},
        {"INSTR('aaa', 'aa', 1, 2)", "2"},
        {"INSTR('abcabc', 'bc', -1)", "5"},
        {"INSTR('abcabc', 'b', -1, 2)", "2"},
        {"INSTR('abcabc', 'b', -3)", "2"},
        {"INSTR('abc', 'a', -4)", "0"},
        {"INSTR('abc', 'z')", "0"},
        {"INSTR('abc', 'b', 0)", "0"},
        {"INSTR('abc', 'c', 10)", "0"},
        {"INSTR('ação', 'o')", "4"},
        {"INSTR('abc', '')", "NULL"},
        {"INSTR('abc', 'b', 1, 0)", "ORA-01428: argument '0' is out of range"},
    });
}

TEST_F(OracleFunctions, PadAndTrim)
{
    check({
        {"LPAD('5', 3, '0')", "'005'"},     {"LPAD('ab', 5, 'xy')", "'xyxab'"},
        {"RPAD('ab', 5, 'xy')", "'abxyx'"}, {"LPAD('abcdef', 3)", "'abc'"},
        {"RPAD('abcdef', 3)", "'abc'"},     {"RPAD('ab', '4')", "'ab  '"},
        {"RPAD('a', 2.7)", "'a '"},         {"LPAD('ção', 5, 'é')", "'ééção'"},
        {"LPAD('ab', 0)", "NULL"},          {"LPAD('ab', -1)", "NULL"},
        {"LPAD('ab', NULL)", "NULL"},       {"RPAD('ab', 4, '')", "NULL"},
        {"RPAD(NULL, 3)", "NULL"},          {"RPAD(1.5, 5, '*')", "'1,5**'"},
        {"TRIM('  a b  ')", "'a b'"},       {"LTRIM('  a ')", "'a '"},
        {"RTRIM(' a  ')", "' a'"},          {"LTRIM('xxaxx', 'x')", "'axx'"},
        {"RTRIM('xxaxx', 'x')", "'xxa'"},   {"RTRIM('ãaã', 'ã')", "'ãa'"},
        {"RTRIM('xx', 'x')", "NULL"},       {"TRIM(USER())", "'MERVA_USER'"},
    });
}

TEST_F(OracleFunctions, CaseFoldingIsUnicodeAware)
{
    check({
        {"UPPER('ação çÃo')", "'AÇÃO ÇÃO'"},
        {"LOWER('AÇÃO çÃo')", "'ação ção'"},
        {"INITCAP('ação çÃo')", "'Ação Ção'"},
        {"INITCAP('SÃO PAULO-sp')", "'São Paulo-Sp'"},
        {"INITCAP('rua 7de setembro')", "'Rua 7de Setembro'"},
        {"INITCAP('d''água')", "'D'Água'"},
        {"UPPER('abc')", "'ABC'"},
        {"INITCAP('hello WORLD')", "'Hello World'"},
        {"UPPER(1.5)", "'1,5'"},
    });
}

TEST_F(OracleFunctions, ConcatenationFollowsOracle)
{
    check({
        {"ORA_CONCAT('a', NULL, 'b')", "'ab'"},
        {"ORA_CONCAT(NULL, '')", "NULL"},
        {"ORA_CONCAT()", "NULL"},
        {"ORA_CONCAT('x', 0.5)", "'x,5'"},
        {"ORA_CONCAT(5.0, '|', -1.25, '|', 12, '|', 1e20)", "'5|-1,25|12|100000000000000000000'"},
        // Dates arrive converted (the translator wraps them); ORA_TEXT converts a value of unknown type.
        {"ORA_CONCAT('Em ', '2024-03-05 10:11:12')", "'Em 2024-03-05 10:11:12'"},
        {"ORA_CONCAT('Em ', ORA_TEXT('2024-03-05 10:11:12'))", "'Em 05/03/2024'"},
        {"ORA_CONCAT('Em ', ORA_TEXT(ORA_CONCAT('2024-03-05 10:11:12')))", "'Em 2024-03-05 10:11:12'"},
        // Text that a function produced stays text, even in the shape of a date.
        {"ORA_CONCAT('2024-03-05', 'T', '10:11:12')", "'2024-03-05T10:11:12'"},
        {"ORA_CONCAT(TO_CHAR('2024-03-05 10:11:12', 'YYYY-MM-DD HH24:MI:SS'), ' UTC')",
         "'2024-03-05 10:11:12 UTC'"},
        {"ORA_CONCAT(NVL(TO_CHAR('2024-03-05 10:11:12', 'YYYY-MM-DD HH24:MI:SS'), 'x'), ' UTC')",
         "'2024-03-05 10:11:12 UTC'"},
    });
}

TEST_F(OracleFunctions, DateColumnsConcatenateInTheNlsFormat)
{
    exec("CREATE TABLE T (D TEXT); INSERT INTO T VALUES ('2024-03-05 10:11:12')");
    EXPECT_EQ(eval("ORA_CONCAT('Data: ', TO_CHAR(D))", "T"), "'Data: 05/03/2024'");
    EXPECT_EQ(eval("ORA_CONCAT(TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS'), ' UTC')", "T"),
              "'2024-03-05 10:11:12 UTC'");
    EXPECT_EQ(eval("TO_CHAR(D)", "T"), "'05/03/2024'");
}

TEST_F(OracleFunctions, RoundTruncAndModAreDecimal)
{
    check({
        {"ROUND(2.675, 2)", "real:2.68"},
        {"ROUND(1.005, 2)", "real:1.01"},
        {"ROUND(2.5)", "3"},
        {"ROUND(-2.5)", "-3"},
        {"ROUND(0.4)", "0"},
        {"ROUND(1234.5678, -2)", "1200"},
        {"ROUND(-15, -1)", "-20"},
        {"ROUND(5, 2)", "5"},
        {"ROUND(9.996, 2)", "10"},
        {"ROUND('2,5')", "3"},
        {"ROUND(NULL)", "NULL"},
        {"ROUND(1.5, NULL)", "NULL"},
        {"ROUND('abc')", "ORA-01722: invalid number"},
        {"TRUNC(5.9)", "5"},
        {"TRUNC(-5.9)", "-5"},
        {"TRUNC(1.239, 2)", "real:1.23"},
        {"TRUNC(123.456, 1.9)", "real:123.4"},
        {"TRUNC(1999, -2)", "1900"},
        {"TRUNC(4.35 * 100)", "435"},
        {"MOD(7, 2)", "1"},
        {"MOD(-7, 2)", "-1"},
        {"MOD(7, -2)", "1"},
        {"MOD(7, 0)", "7"},
        {"MOD(5.5, 2)", "real:1.5"},
        {"MOD(0.3, 0.1)", "0"},
        {"MOD('7', 2)", "1"},
        {"MOD(NULL, 2)", "NULL"},
        {"GREATEST(1, 3, 2)", "3"},
        {"LEAST(1, 3, 2)", "1"},
        {"GREATEST(1.5, 2)", "2"},
        {"GREATEST(2, '10')", "10"},
        {"GREATEST('2', '10')", "'2'"},
        {"GREATEST(1, NULL)", "NULL"},
        {"LEAST('2024-01-02 00:00:00', '2023-12-31 00:00:00')", "'2023-12-31 00:00:00'"},
    });
}

TEST_F(OracleFunctions, ImplicitNumberConversionUsesTheDecimalComma)
{
    check({
        {"TO_NUMBER('1,5')", "real:1.5"},
        {"TO_NUMBER('12')", "12"},
        {"TO_NUMBER(' -3 ')", "-3"},
        {"TO_NUMBER('12,0')", "12"},
        {"TO_NUMBER(2.5)", "real:2.5"},
        {"TO_NUMBER('1.5')", "ORA-01722: invalid number"},
        {"ORA_NLS_NUMBER('1,5')", "real:1.5"},
        {"ORA_NLS_NUMBER('-,25')", "real:-0.25"},
        {"ORA_NLS_NUMBER(7)", "7"},
        {"ORA_NLS_NUMBER('')", "NULL"},
        {"ORA_NLS_NUMBER('12abc')", "ORA-01722: invalid number"},
        {"ORA_NLS_NUMBER('1.234,5')", "ORA-01722: invalid number"},
    });
}

TEST_F(OracleFunctions, ToCharOfNumbers)
{
    struct MaskCase
    {
        const char* value;
        const char* mask;
        const char* expected;
    };
    const MaskCase cases[] = {
        {"1234.5", "FM99990.0000", "1234.5000"},
        {"0.5", "FM999999999999990.00", "0.50"},
        {"1234.5678", "FM99999999990.0000", "1234.5678"},
        {"1.5", "FM99999999990.0000000000", "1.5000000000"},
        {"12.345", "FM99990.00", "12.35"},
        {"2.675", "FM990.0000", "2.6750"},
        {"-1234.5", "FM9999999999990.00", "-1234.50"},
        {"0", "FM999999999990.0000", "0.0000"},
        {"0.5", "999999990.0000", "         0.5000"},
        {"1.5", "fm999999990.00", "1.50"},
        {"1234.5", "FM999999990D00", "1234,50"},
        {"0.5", "FM990D00", "0,50"},
        {"12", "FM999990D00", "12,00"},
        {"1.23456", "FM999990D00000", "1,23456"},
        {"1234.5", "9G990D000", " 1.234,500"},
        {"-1234.5", "9G990D000", "-1.234,500"},
        {"5", "09", " 05"},
        {"-5", "09", "-05"},
        {"123", "09", "###"},
        {"1000", "999", "####"},
        {"5", "00000000", " 00000005"},
        {"0", "999", "   0"},
        {"0.5", "999.99", "    .50"},
        {"1.5", "999.99", "   1.50"},
        {"1", "FM999.99", "1."},
        {"0.5", "FM999.99", ".5"},
        {"1234567", "9,999,999", " 1,234,567"},
        {"123", "9,999", "   123"},
        {"'1,5'", "FM990.00", "1.50"},
    };
    for (const MaskCase& c : cases) {
        const std::string expression = std::string("TO_CHAR(") + c.value + ", '" + c.mask + "')";
        EXPECT_EQ(eval(expression), "'" + std::string(c.expected) + "'") << expression;
    }
    check({
        {"TO_CHAR(0.5)", "',5'"},
        {"TO_CHAR(5.0)", "'5'"},
        {"TO_CHAR(-1.25)", "'-1,25'"},
        {"TO_CHAR(100)", "'100'"},
        {"TO_CHAR(0.1 + 0.2)", "',3'"},
        {"TO_CHAR('abc')", "'abc'"},
        {"TO_CHAR(5, NULL)", "NULL"},
        {"TO_CHAR(1.5, '99X')", "ORA-01481: invalid number format model"},
        {"TO_CHAR(1.5, '9.9.9')", "ORA-01481: invalid number format model"},
        {"TO_CHAR(1.5, 'DD/MM/YYYY')", "ORA-01481: invalid number format model"},
        {"TO_CHAR('abc', '999')", "ORA-01722: invalid number"},
    });
}

TEST_F(OracleFunctions, LayoutFieldFormattingWithAUserMask)
{
    // What a layout field does with its value and mask: FM prefixed, padded to the mask's
    // length and trimmed.
    const char* expression = "TRIM(LPAD(TO_CHAR(%s, ORA_CONCAT('FM', '%s')), LENGTH(TO_CHAR('%s'))))";
    const Case cases[] = {
        {"1.5|990.00", "'1.50'"},
        {"7|000", "'007'"},
        {"12345|990.00", "'######'"},
        {"NULL|990.00", "NULL"},
    };
    for (const Case& c : cases) {
        const std::string value = c.expression.substr(0, c.expression.find('|'));
        const std::string mask = c.expression.substr(c.expression.find('|') + 1);
        char sql[256];
        std::snprintf(sql, sizeof sql, expression, value.c_str(), mask.c_str(), mask.c_str());
        EXPECT_EQ(eval(sql), c.expected) << sql;
    }
}

TEST_F(OracleFunctions, ToCharOfDates)
{
    const std::string date = "'2024-03-05 14:07:09'";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DD/MM/YYYY", "'05/03/2024'"},
        {"YYYY-MM-DD", "'2024-03-05'"},
        {"HH24:MI:SS", "'14:07:09'"},
        {"dd/mm/yyyy hh24:mi:ss", "'05/03/2024 14:07:09'"},
        {"DD/MM/RRRR", "'05/03/2024'"},
        {"YY", "'24'"},
        {"DDDY", "'0654'"},
        {"HH:MI AM", "'02:07 PM'"},
        {"hh12 am", "'02 pm'"},
        {"YYYY-MM-DD\"T\"HH24:MI:SS", "'2024-03-05T14:07:09'"},
        {"FMDD/MM/YYYY", "'5/3/2024'"},
        {"DD.MM;YYYY, HH24", "'05.03;2024, 14'"},
        {"DD MON YYYY", "ORA-01821: date format not recognized"},
        {"DAY", "ORA-01821: date format not recognized"},
        {"YYY", "ORA-01821: date format not recognized"},
        {"999", "ORA-01821: date format not recognized"},
    };
    for (const auto& [mask, expected] : cases)
        EXPECT_EQ(eval("TO_CHAR(" + date + ", '" + mask + "')"), expected) << mask;
    check({
        {"TO_CHAR('2024-03-05 14:07:09')", "'05/03/2024'"},
        {"TO_CHAR('2024-03-05', 'YYYY-MM-DD HH24:MI')", "'2024-03-05 00:00'"},
        {"TO_CHAR(TO_DATE('01/01/2005', 'DD/MM/YYYY'), 'YY')", "'05'"},
    });
}

TEST_F(OracleFunctions, ToDateReadsMasksAndRaisesOracleErrors)
{
    check({
        {"TO_DATE('05/03/2024 14:07:09', 'DD/MM/YYYY HH24:MI:SS')", "'2024-03-05 14:07:09'"},
        {"TO_DATE('05/03/2024 14:07:09', 'dd/mm/yyyy hh24:mi:ss')", "'2024-03-05 14:07:09'"},
        {"TO_DATE('05/03/2024', 'DD/MM/YYYY HH24:MI:SS')", "'2024-03-05 00:00:00'"},
        {"TO_DATE('5/3/2024 4:07', 'dd/MM/YYYY HH24:MI:ss')", "'2024-03-05 04:07:00'"},
        {"TO_DATE('05-03-2024', 'DD/MM/YYYY')", "'2024-03-05 00:00:00'"},
        {"TO_DATE('20240305', 'YYYYMMDD')", "'2024-03-05 00:00:00'"},
        {"TO_DATE('05/03/24', 'DD/MM/RRRR')", "'2024-03-05 00:00:00'"},
        {"TO_DATE('05/03/99', 'DD/MM/RRRR')", "'1999-03-05 00:00:00'"},
        {"TO_DATE('05/03/2024', 'DD/MM/YY')", "'2024-03-05 00:00:00'"},
        {"TO_DATE('05/03/2024')", "'2024-03-05 00:00:00'"},
        {"TO_DATE('2024-03-05 14:07:09')", "ORA-01843: not a valid month"},
        {"TO_DATE('05/03/2024', NULL)", "NULL"},
        {"TO_DATE('32/01/2024', 'DD/MM/YYYY')",
         "ORA-01847: day of month must be between 1 and last day of month"},
        {"TO_DATE('00/01/2024', 'DD/MM/YYYY')",
         "ORA-01847: day of month must be between 1 and last day of month"},
        {"TO_DATE('31/02/2024', 'DD/MM/YYYY')", "ORA-01839: date not valid for month specified"},
        {"TO_DATE('05/13/2024', 'DD/MM/YYYY')", "ORA-01843: not a valid month"},
        {"TO_DATE('05/03/2024 10:00', 'DD/MM/YYYY')",
         "ORA-01830: date format picture ends before converting entire input string"},
        {"TO_DATE('aa/03/2024', 'DD/MM/YYYY')",
         "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"TO_DATE('05/03/2024T10', 'DD/MM/YYYY HH24')", "ORA-01861: literal does not match format string"},
        {"TO_DATE('05/03/2024 25:00', 'DD/MM/YYYY HH24:MI')", "ORA-01850: hour must be between 0 and 23"},
        {"TO_DATE('05/03/2024 10:60', 'DD/MM/YYYY HH24:MI')", "ORA-01851: minutes must be between 0 and 59"},
        {"TO_DATE('05/03/2024', 'DD/MON/YYYY')", "ORA-01821: date format not recognized"},
        {"TO_DATE('05/03/2024 10', 'DD/MM/YYYY HH')", "ORA-01821: date format not recognized"},
        {"TO_DATE('05/03/2024', 'DD/MM/YYYY DD')", "ORA-01810: format code appears twice"},
    });
}

TEST_F(OracleFunctions, DateArithmeticFunctions)
{
    check({
        {"TRUNC('2024-03-05 14:07:09')", "'2024-03-05 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'MM')", "'2024-03-01 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'yyyy')", "'2024-01-01 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'DD')", "'2024-03-05 00:00:00'"},
        {"TRUNC('2024-03-05', 'MM')", "'2024-03-01 00:00:00'"},
        // every unit Oracle truncates a date to (a Tuesday; weeks of the session start on Sunday)
        {"TRUNC('2024-03-05 14:07:09', 'Q')", "'2024-01-01 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'hh24')", "'2024-03-05 14:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'HH')", "'2024-03-05 14:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'MI')", "'2024-03-05 14:07:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'IW')", "'2024-03-04 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'D')", "'2024-03-03 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'DAY')", "'2024-03-03 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'WW')", "'2024-03-04 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'W')", "'2024-03-01 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'CC')", "'2001-01-01 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'MONTH')", "'2024-03-01 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'J')", "'2024-03-05 00:00:00'"},
        {"TRUNC('2021-01-02 10:00:00', 'IYYY')", "'2019-12-30 00:00:00'"},
        {"TRUNC('2024-03-05 14:07:09', 'XX')", "ORA-01821: date format not recognized"},
        {"ROUND('2024-02-15 23:00:00', 'Q')", "'2024-01-01 00:00:00'"},
        {"ROUND('2024-02-16 00:00:00', 'Q')", "'2024-04-01 00:00:00'"},
        {"ROUND('2024-03-05 14:29:59', 'HH24')", "'2024-03-05 14:00:00'"},
        {"ROUND('2024-03-05 23:30:00', 'HH24')", "'2024-03-06 00:00:00'"},
        {"ROUND('2024-03-05 14:07:30', 'MI')", "'2024-03-05 14:08:00'"},
        {"ROUND('2024-03-06 11:59:59', 'D')", "'2024-03-03 00:00:00'"},
        {"ROUND('2024-03-06 12:00:00', 'D')", "'2024-03-10 00:00:00'"},
        {"ROUND('2050-12-31 00:00:00', 'CC')", "'2001-01-01 00:00:00'"},
        {"ROUND('2051-01-01 00:00:00', 'CC')", "'2101-01-01 00:00:00'"},
        {"ROUND('2024-03-05 14:07:09')", "'2024-03-06 00:00:00'"},
        {"ROUND('2024-12-31 12:00:00')", "'2025-01-01 00:00:00'"},
        {"ROUND('2024-03-15 23:00:00', 'MM')", "'2024-03-01 00:00:00'"},
        {"ROUND('2024-03-16 00:00:00', 'MM')", "'2024-04-01 00:00:00'"},
        {"ROUND('2024-07-01 00:00:00', 'YYYY')", "'2025-01-01 00:00:00'"},
        {"ADD_MONTHS('2024-01-31 10:00:00', 1)", "'2024-02-29 10:00:00'"},
        {"ADD_MONTHS('2024-02-29 00:00:00', 1)", "'2024-03-31 00:00:00'"},
        {"ADD_MONTHS('2024-03-15 00:00:00', -3)", "'2023-12-15 00:00:00'"},
        {"ADD_MONTHS('31/01/2024', 1)", "'2024-02-29 00:00:00'"},
        {"ADD_MONTHS(NULL, 1)", "NULL"},
        {"LAST_DAY('2024-02-10 08:00:00')", "'2024-02-29 08:00:00'"},
        {"LAST_DAY('2023-02-10')", "'2023-02-28 00:00:00'"},
        {"LAST_DAY('32/01/2024')", "ORA-01847: day of month must be between 1 and last day of month"},
    });
}

TEST_F(OracleFunctions, ImplicitDateConversionOfBoundText)
{
    check({
        // Text becomes a date under the session's format only, as on Oracle...
        {"ORA_NLS_DATE('05/03/2024')", "'2024-03-05 00:00:00'"},
        {"ORA_NLS_DATE('05/03/2024 14:07:09')",
         "ORA-01830: date format picture ends before converting entire input string"},
        {"ORA_NLS_DATE('2024-03-05 14:07:09')", "ORA-01843: not a valid month"},
        // ...while a value of unknown type that holds a date stays that date.
        {"ORA_AS_DATE('2024-03-05 14:07:09')", "'2024-03-05 14:07:09'"},
        {"ORA_AS_DATE('2024-03-05')", "'2024-03-05 00:00:00'"},
        {"ORA_AS_DATE('2024-03-05 14:07:09.123')", "'2024-03-05 14:07:09'"},
        {"ORA_AS_DATE('05/03/2024')", "'2024-03-05 00:00:00'"},
        {"ORA_AS_DATE(5)", "ORA-00932: inconsistent datatypes: expected DATE got NUMBER"},
        {"ORA_NLS_DATE('')", "NULL"},
        {"ORA_NLS_DATE(NULL)", "NULL"},
        {"ORA_NLS_DATE('2024-03-05T10:00:00')", "ORA-01843: not a valid month"},
        {"ORA_NLS_DATE('05/03/2024T10:00')", "ORA-01830: date format picture ends before converting entire input string"},
        {"ORA_NLS_DATE('abc')", "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"ORA_NLS_DATE(5)", "ORA-00932: inconsistent datatypes: expected DATE got NUMBER"},
    });
}

TEST_F(OracleFunctions, SessionValues)
{
    check({
        {"USER()", "'MERVA_USER'"},
        {"SESSIONTIMEZONE()", "'-03:00'"},
    });
    m_session.nls.decimalSeparator = QLatin1Char('.');
    m_session.nls.groupSeparator = QLatin1Char(',');
    m_session.nls.dateFormat = QStringLiteral("YYYY-MM-DD");
    check({
        {"TO_CHAR(0.5)", "'.5'"},
        {"TO_CHAR(1234.5, '9G990D00')", "' 1,234.50'"},
        {"TO_NUMBER('1.5')", "real:1.5"},
        {"TO_CHAR('2024-03-05 14:07:09')", "'2024-03-05'"},
    });
}

TEST_F(OracleFunctions, SysdateFollowsTheServerClock)
{
    const qint64 ahead = 400 * 86400 + 3600;
    db::ServerClock::setOffsetSeconds(ahead);
    const QDateTime expected = QDateTime::currentDateTime().addSecs(ahead);
    exec("CREATE TABLE NOW AS SELECT SYSDATE() D, SYSTIMESTAMP() T");

    const std::string sysdate = eval("D", "NOW");
    ASSERT_EQ(sysdate.size(), 21u) << sysdate; // whole seconds
    const auto read = db::parseStorageDateTime(QString::fromStdString(sysdate.substr(1, 19)));
    ASSERT_TRUE(read.has_value()) << sysdate;
    EXPECT_LE(std::abs(read->secsTo(expected)), 5) << sysdate;
    EXPECT_EQ(eval("TRUNC(D)", "NOW"), "'" + sysdate.substr(1, 10) + " 00:00:00'");
    EXPECT_EQ(eval("TO_CHAR(D, 'YY')", "NOW"), "'" + sysdate.substr(3, 2) + "'");

    const std::string timestamp = eval("T", "NOW");
    ASSERT_EQ(timestamp.size(), 25u) << timestamp; // with milliseconds
    EXPECT_EQ(eval("ORA_AS_DATE(T)", "NOW"), "'" + timestamp.substr(1, 19) + "'");
}

TEST(OracleHelpers, FormatAndParseLikeTheDatabase)
{
    const db::NlsSettings nls;
    EXPECT_EQ(db::oracleNumberText(0.5, nls), QStringLiteral(",5"));
    EXPECT_EQ(db::oracleNumberText(-1.25, nls), QStringLiteral("-1,25"));
    EXPECT_EQ(db::oracleToCharNumber(1234.5, QStringLiteral("9G990D000"), nls), QStringLiteral(" 1.234,500"));
    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(db::oracleToCharDate(moment, QStringLiteral("DD/MM/YYYY HH24:MI:SS"), nls),
              QStringLiteral("05/03/2024 14:07:09"));
    EXPECT_EQ(db::oracleToCharDate(moment, {}, nls), QStringLiteral("05/03/2024"));

    EXPECT_EQ(db::oracleToChar(QVariant(qlonglong(5)), QStringLiteral("09"), nls), QStringLiteral(" 05"));
    EXPECT_EQ(db::oracleToChar(QVariant(QDate(2024, 3, 5)), {}, nls), QStringLiteral("05/03/2024"));
    EXPECT_EQ(
        db::oracleToChar(QVariant(QStringLiteral("2024-03-05 14:07:09")), QStringLiteral("HH24:MI"), nls),
        QStringLiteral("14:07"));
    EXPECT_EQ(db::oracleToChar(QVariant(QStringLiteral("abc")), {}, nls), QStringLiteral("abc"));
    EXPECT_TRUE(db::oracleToChar(QVariant(), {}, nls).isNull());

    EXPECT_EQ(db::oracleToDate(QStringLiteral("05/03/2024 14:07"), QStringLiteral("DD/MM/YYYY HH24:MI")),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    EXPECT_EQ(db::oracleToDate(QStringLiteral("05/03/2024"), {}), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    try {
        db::oracleToDate(QStringLiteral("05/13/2024"), QStringLiteral("DD/MM/YYYY"));
        ADD_FAILURE() << "no error";
    } catch (const db::OracleError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01843: not a valid month"));
    }
    EXPECT_THROW(db::oracleToCharNumber(1, QStringLiteral("9X"), nls), db::OracleError);

    EXPECT_EQ(db::parseStorageDateTime(QStringLiteral("2024-03-05 14:07:09")), moment);
    EXPECT_EQ(db::parseStorageDateTime(QStringLiteral("2024-03-05")),
              QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_FALSE(db::parseStorageDateTime(QStringLiteral("2024-02-30 00:00:00")).has_value());
    EXPECT_FALSE(db::parseStorageDateTime(QStringLiteral("2024-03-05T14:07:09")).has_value());
}

} // namespace
