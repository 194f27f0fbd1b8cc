#include "standin/erp/sql_script.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase
{
    const char* name;
    const char* script;
    QStringList statements;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitStatements : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitStatements, SplitsAtTopLevelSemicolons)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(erp::splitStatements(QString::fromUtf8(c.script)), c.statements);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SplitStatements,
    ::testing::Values(
        SplitCase{"TwoStatements",
                  "CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1);",
                  {"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)"}},
        SplitCase{"LastWithoutSemicolon",
                  "SELECT 1 FROM DUAL; SELECT 2 FROM DUAL",
                  {"SELECT 1 FROM DUAL", "SELECT 2 FROM DUAL"}},
        SplitCase{"SemicolonInLiteral",
                  "INSERT INTO A VALUES ('a;b', 'it''s; ok');",
                  {"INSERT INTO A VALUES ('a;b', 'it''s; ok')"}},
        SplitCase{"SemicolonInQuotedName", "SELECT \"a;b\" FROM A;", {"SELECT \"a;b\" FROM A"}},
        SplitCase{"LineComment",
                  "-- first; not a statement\nSELECT 1 FROM DUAL; -- trailing; note\n",
                  {"SELECT 1 FROM DUAL"}},
        SplitCase{"BlockComment", "/* a; b */ SELECT /* c; */ 1 FROM DUAL;", {"SELECT   1 FROM DUAL"}},
        SplitCase{"CommentMarkersInLiteral",
                  "INSERT INTO A VALUES ('--x', '/*y*/');",
                  {"INSERT INTO A VALUES ('--x', '/*y*/')"}},
        SplitCase{"OnlyCommentsAndBlanks", "-- nothing\n/* here */ ;\n ; ", {}},
        SplitCase{"NonAscii",
                  "INSERT INTO A VALUES ('Demonstração; Ltda');",
                  {"INSERT INTO A VALUES ('Demonstração; Ltda')"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
