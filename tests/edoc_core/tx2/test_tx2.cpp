#include "edoc_core/tx2/tx2.h"

#include "platform/db/query.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

QStringList linhasDe(db::Query& query)
{
    QStringList linhas;
    incluirCamposTX2(linhas, query);
    return linhas;
}

} // namespace

// Keys are the field names as the database reports them: unquoted aliases in upper case.
TEST(IncluirCamposTX2, WritesEveryFieldButTheKeyColumnAsOneTrimmedLine)
{
    TestDatabase banco;
    db::Query query;
    query.setSqlText(QStringLiteral("SELECT :MULTI AS xObs_80, :NULO AS xCpl_33, :BRANCO AS xFant_29, "
                                    ":NUMERO AS nMDF_10, :CHAVE AS ID_MDFE FROM DUAL"));
    query.paramByName(QStringLiteral("MULTI")).setAsString(QStringLiteral("  primeira linha  \r\n   segunda\tlinha \n terceira "));
    query.paramByName(QStringLiteral("NULO")).clear();
    query.paramByName(QStringLiteral("BRANCO")).setAsString(QStringLiteral("   "));
    query.paramByName(QStringLiteral("NUMERO")).setAsString(QStringLiteral("101"));
    query.paramByName(QStringLiteral("CHAVE")).setAsInteger(77);
    query.open();
    QStringList linhas{QStringLiteral("incluirenviMDFe")};
    incluirCamposTX2(linhas, query);
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("incluirenviMDFe"),
                                   QStringLiteral("XOBS_80=primeira linha segunda\tlinha terceira"),
                                   QStringLiteral("XFANT_29="), QStringLiteral("NMDF_10=101")}));
}

TEST(IncluirCamposTX2, QueriesOfFewerThanTwoFieldsWriteNothingAndTheRowStays)
{
    TestDatabase banco;
    db::Query soChave;
    soChave.setSqlText(QStringLiteral("SELECT 5 AS ID_MDFE FROM DUAL"));
    soChave.open();
    EXPECT_TRUE(linhasDe(soChave).isEmpty());

    banco.exec(QStringLiteral("INSERT INTO MERVA_MAT.ESTADO (UF, NOME) VALUES ('PR', 'Paraná')"));
    banco.exec(QStringLiteral("INSERT INTO MERVA_MAT.ESTADO (UF, NOME) VALUES ('SP', 'São Paulo')"));
    db::Query estados;
    estados.setSqlText(QStringLiteral("SELECT UF AS UFPer_24, 0 AS CHAVE FROM MERVA_MAT.ESTADO ORDER BY UF"));
    estados.open();
    estados.next();
    EXPECT_EQ(linhasDe(estados), QStringList{QStringLiteral("UFPER_24=SP")});
    EXPECT_EQ(estados.recNo(), 1);
}
