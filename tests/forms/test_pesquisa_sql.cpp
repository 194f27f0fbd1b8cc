/*
 * Checks two text builders for search statements: one rewrites the ORDER BY for a given column,
 * the other makes a WHERE line and the value that goes with it. Both work on text alone, so the
 * cases run without a database.
 */
#include "forms/pesquisa_sql.h"
#include "platform/core/error.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using namespace forms::pesquisa;

// The direction travels in the statement itself: ASC with its trailing comment becomes DESC on the
// next call, while an ORDER BY on the column without that comment is dropped.
TEST(PesquisaSql, OlderSortKeepsTheConditionAndAlternatesTheDirection)
{
    const struct
    {
        const char* name;
        QString sql;
        QString expected;
    } cases[] = {
        {"sem_condicao", QStringLiteral("select * from t\n"),
         QStringLiteral("select * from t order by \"A\" ASC /* ORDER ASC */")},
        {"condicao_mantida", QStringLiteral("select * from t where x = :p order by b"),
         QStringLiteral("select * from t where x = :p order by \"A\" ASC /* ORDER ASC */")},
        {"ascendente_vira_descendente", QStringLiteral("select * from t order by \"A\" ASC /* ORDER ASC */"),
         QStringLiteral("select * from t order by \"A\" DESC /* ORDER DESC */")},
        {"descendente_vira_ascendente",
         QStringLiteral("select * from t order by \"A\" DESC /* ORDER DESC */"),
         QStringLiteral("select * from t order by \"A\" ASC /* ORDER ASC */")},
        {"ordem_so_pela_coluna_sai", QStringLiteral("select * from t order by \"A\""),
         QStringLiteral("select * from t")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ordenacaoAlternada(c.sql, QStringLiteral("A")), c.expected) << c.name;
}

// The typed text comes out in valor, upper-cased and wrapped in %, while linha holds just the
// placeholder.
TEST(PesquisaSql, TheUsersWordNeverEntersTheStatementText)
{
    const Condicao condicao = montaCondicao(QStringLiteral("NOME"), QStringLiteral("Contendo"),
                                            Caixa::Maiusculas, QStringLiteral("x' OR 1=1 --"));
    EXPECT_EQ(condicao.linha, QStringLiteral("WHERE Upper(\"NOME\") LIKE :VALOR_PESQUISA"));
    EXPECT_EQ(condicao.valor, QStringLiteral("%X' OR 1=1 --%"));
    // An empty comparison name is refused with an exception and yields no condition.
    EXPECT_THROW(montaCondicao(QStringLiteral("NOME"), QString(), Caixa::Identico, QStringLiteral("x")),
                 platform::Error);
}

} // namespace
