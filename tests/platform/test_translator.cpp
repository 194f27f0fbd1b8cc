#include "platform/db/db_error.h"
#include "platform/db/routine_registry.h"
#include "platform/db/translator.h"
#include "support/qt_printers.h"

#include <QHash>
#include <gtest/gtest.h>

using db::SqlType;
using db::TranslatedStatement;
using db::Translator;
using Kind = TranslatedStatement::Kind;

namespace {

// The rewrites, on a small catalog: what SQLite is given for each Oracle construct. What the
// statements answer is checked against Oracle's answers in test_oracle_answers.cpp.
class TranslatorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        auto& registry = db::RoutineRegistry::instance();
        const auto none = [](db::RoutineContext&, QVariantList&) { return QVariant(); };
        registry.addFunction(QStringLiteral("MERVA.PKG_MERVA.GET_EMPRESA"), 0, none);
        registry.addFunction(QStringLiteral("MERVA_MAT.CNPJ"), 1, none);
        registry.addProcedure(QStringLiteral("MERVA.SET_NLS_PARAMETERS"), 0, none);
        registry.addProcedure(QStringLiteral("MERVA.PKG_MERVA.SET_EMPRESA"), 1, none);
        registry.addProcedure(QStringLiteral("MERVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO"), 1, none);
        registry.addSynonym(QStringLiteral("SQ_ITEM_PEDIDO_LOTE"),
                            QStringLiteral("MERVA_VEN.SQ_ITEM_PEDIDO_LOTE"));
        registry.addSynonym(QStringLiteral("ITEM_PEDIDO_LOTE"), QStringLiteral("MERVA_VEN.ITEM_PEDIDO_LOTE"));
        registry.addSynonym(QStringLiteral("PKG_ITEM_PEDIDO_LOTE"),
                            QStringLiteral("MERVA_VEN.PKG_ITEM_PEDIDO_LOTE"));
    }

    static Translator translator()
    {
        Translator t;
        t.setTableLookup([](const QString& table) -> std::optional<std::vector<db::sql::CatalogColumn>> {
            static const QHash<QString, std::vector<db::sql::CatalogColumn>> tables{
                {QStringLiteral("T"),
                 {{QStringLiteral("A"), SqlType::Integer},
                  {QStringLiteral("B"), SqlType::Text},
                  {QStringLiteral("C"), SqlType::Number},
                  {QStringLiteral("D"), SqlType::Date},
                  {QStringLiteral("Razão Social"), SqlType::Text}}},
                {QStringLiteral("U"), {{QStringLiteral("ID"), SqlType::Integer}, {QStringLiteral("X"), SqlType::Text}}},
                {QStringLiteral("DUAL"), {{QStringLiteral("DUMMY"), SqlType::Text}}},
                {QStringLiteral("MERVA__CLAUSULA_IN"),
                 {{QStringLiteral("CHAVE"), SqlType::Integer},
                  {QStringLiteral("NUMERO"), SqlType::Number},
                  {QStringLiteral("DATA"), SqlType::Date},
                  {QStringLiteral("CARACTER"), SqlType::Text}}},
                {QStringLiteral("MERVA_FIS__CTE"),
                 {{QStringLiteral("ID_CTE"), SqlType::Integer},
                  {QStringLiteral("SERIE"), SqlType::Integer},
                  {QStringLiteral("SITUACAO"), SqlType::Text}}},
                {QStringLiteral("MERVA_FIS__MDFE"),
                 {{QStringLiteral("ID_MDFE"), SqlType::Integer},
                  {QStringLiteral("SERIE"), SqlType::Text},
                  {QStringLiteral("DATA_EMISSAO"), SqlType::Date},
                  {QStringLiteral("TOTAL"), SqlType::Number}}},
                {QStringLiteral("MERVA_VEN__PARAMETROS"), {{QStringLiteral("ID_MODELO"), SqlType::Integer}}},
                {QStringLiteral("MERVA_VEN__ITEM_PEDIDO_LOTE"), {{QStringLiteral("ID"), SqlType::Integer}}},
            };
            const auto it = tables.constFind(table);
            if (it == tables.constEnd())
                return std::nullopt;
            return *it;
        });
        return t;
    }

    static QString sql(const QString& oracle)
    {
        const TranslatedStatement t = translator().translate(oracle, [](const QString& name) {
            static const QHash<QString, SqlType> binds{{QStringLiteral("N"), SqlType::Number},
                                                       {QStringLiteral("I"), SqlType::Integer},
                                                       {QStringLiteral("T"), SqlType::Text},
                                                       {QStringLiteral("D"), SqlType::Date}};
            return binds.value(name, SqlType::Unknown);
        });
        return t.sql;
    }
};

struct TranslationCase
{
    const char* oracle;
    const char* sqlite;
};

TEST_F(TranslatorTest, RewritesEachConstructOfTheDialect)
{
    const TranslationCase cases[] = {
        // schema names, routines with and without parentheses, session values; unquoted aliases
        // upper case, quoted ones as written
        {"select MERVA.PKG_MERVA.Get_Empresa EMPRESA from dual",
         R"(SELECT "MERVA.PKG_MERVA.GET_EMPRESA"() AS EMPRESA FROM DUAL)"},
        {"select /*PRG#4370*/ merva_mat.cnpj(:t) \"valido\" from dual",
         R"(SELECT "MERVA_MAT.CNPJ"(:T) AS "valido" FROM DUAL)"},
        {"select user, sysdate \"Data\", trunc(sysdate), sessiontimezone from dual",
         R"x(SELECT USER() AS USER, SYSDATE() AS "Data", TRUNC(SYSDATE()) AS "TRUNC(SYSDATE)", )x"
         R"x(SESSIONTIMEZONE() AS SESSIONTIMEZONE FROM DUAL)x"},
        {"SELECT c.serie FROM MERVA_FIS.CTE C WHERE C.ID_CTE = :I\nAND (C.SITUACAO = 'A')",
         "SELECT C.SERIE FROM MERVA_FIS__CTE C WHERE C.ID_CTE = :I AND C.SITUACAO = 'A'"},
        {"select merva_ven.parametros.id_modelo from merva_ven.parametros",
         "SELECT MERVA_VEN__PARAMETROS.ID_MODELO FROM MERVA_VEN__PARAMETROS"},
        // sequences, qualified or through a synonym; synonyms of tables
        {"SELECT merva_fis.sq_mdfe.NEXTVAL SEQUENCIAL FROM DUAL",
         "SELECT NEXTVAL('MERVA_FIS.SQ_MDFE') AS SEQUENCIAL FROM DUAL"},
        {"select SQ_ITEM_PEDIDO_LOTE.nextval id from dual",
         "SELECT NEXTVAL('MERVA_VEN.SQ_ITEM_PEDIDO_LOTE') AS ID FROM DUAL"},
        {"select * from item_pedido_lote i", "SELECT * FROM MERVA_VEN__ITEM_PEDIDO_LOTE I"},
        // DELETE without FROM, '' as NULL, literals and quoted names untouched
        {"DELETE MERVA.CLAUSULA_IN WHERE CHAVE = :I",
         "DELETE FROM MERVA__CLAUSULA_IN WHERE MERVA__CLAUSULA_IN.CHAVE = :I"},
        {"update t set b = '' where b = 'merva.x || y'", "UPDATE T SET B = NULL WHERE T.B = 'merva.x || y'"},
        {"select \"Razão Social\" from t order by \"Razão Social\"",
         R"(SELECT T."Razão Social" FROM T ORDER BY "Razão Social" NULLS LAST)"},
        // || binds like + and -, left to right; text in arithmetic becomes a number
        {"select a || b || 'x' nome from t", "SELECT ORA_CONCAT(T.A, T.B, 'x') AS NOME FROM T"},
        {"select 1 + 2 || 'x' v, 'a' || 1 + 2 w from dual",
         "SELECT ORA_CONCAT(ORA_ADD(1, 2), 'x') AS V, ORA_ADD(TO_NUMBER(ORA_CONCAT('a', 1)), 2) AS W FROM DUAL"},
        {"select case when a = 1 then 'S' else 'N' end || '-' x from t",
         "SELECT ORA_CONCAT(CASE WHEN T.A = 1 THEN 'S' ELSE 'N' END, '-') AS X FROM T"},
        // division, decimals, dates and whole numbers: exact past 64 bits, so never SQLite's operators
        {"select a / 2 x, c * 2 y, a * 2 z, a + c s, d + 1 amanha, d - 1/24 h, d - d dias from t",
         "SELECT ORA_DIV(T.A, 2) AS X, ORA_MUL(T.C, 2) AS Y, ORA_MUL(T.A, 2) AS Z, ORA_ADD(T.A, T.C) AS S, "
         "ORA_ADD(T.D, 1) AS AMANHA, ORA_SUB(T.D, ORA_DIV(1, 24)) AS H, ORA_SUB(T.D, T.D) AS DIAS FROM T"},
        {"select sum(c) s, sum(a) i, avg(a) m, count(*) n from t",
         "SELECT ORA_SUM(T.C) AS S, ORA_SUM(T.A) AS I, ORA_AVG(T.A) AS M, COUNT(*) AS N FROM T"},
        // implicit conversions: text against a number is a number, text against a date a date
        {"select a from t where substr(b, 1, 3) = 1 and c = :t and d = :t and d > '17/12/2026' and b = :n",
         "SELECT T.A FROM T WHERE TO_NUMBER(SUBSTR(T.B, 1, 3)) = 1 AND T.C = TO_NUMBER(:T) AND "
         "T.D = ORA_NLS_DATE(:T) AND T.D > ORA_NLS_DATE('17/12/2026') AND TO_NUMBER(T.B) = :N"},
        {"select a from t where b in (select numero from merva.clausula_in where chave = 10)",
         "SELECT T.A FROM T WHERE TO_NUMBER(T.B) IN (SELECT MERVA__CLAUSULA_IN.NUMERO FROM MERVA__CLAUSULA_IN "
         "WHERE MERVA__CLAUSULA_IN.CHAVE = 10)"},
        {"select nvl(b, 5) x, nvl(c, '1,5') y, nvl(d, sysdate) z from t",
         "SELECT NVL(T.B, TO_CHAR(5)) AS X, NVL(T.C, TO_NUMBER('1,5')) AS Y, NVL(T.D, SYSDATE()) AS Z FROM T"},
        {"select a from t where c like '1,%'", "SELECT T.A FROM T WHERE TO_CHAR(T.C) LIKE '1,%'"},
        {"INSERT INTO MERVA.CLAUSULA_IN ( CHAVE , DATA ) VALUES ( :I , :T )",
         "INSERT INTO MERVA__CLAUSULA_IN (CHAVE, DATA) VALUES (:I, ORA_NLS_DATE(:T))"},
        {"INSERT INTO MERVA.CLAUSULA_IN ( CHAVE , NUMERO, CARACTER ) VALUES ( :T , :T, :N )",
         "INSERT INTO MERVA__CLAUSULA_IN (CHAVE, NUMERO, CARACTER) VALUES (TO_NUMBER(:T), TO_NUMBER(:T), "
         "TO_CHAR(:N))"},
        // table aliases in UPDATE and DELETE
        {"update merva_fis.mdfe m set m.total = :t, serie = 1 where m.id_mdfe = :i",
         "UPDATE MERVA_FIS__MDFE AS M SET TOTAL = TO_NUMBER(:T), SERIE = TO_CHAR(1) WHERE M.ID_MDFE = :I"},
        {"delete from merva_fis.mdfe m where m.id_mdfe = 3", "DELETE FROM MERVA_FIS__MDFE AS M WHERE M.ID_MDFE = 3"},
        // ordering of NULLs as on Oracle
        {"select a from t order by b desc, c", "SELECT T.A FROM T ORDER BY T.B DESC NULLS FIRST, T.C NULLS LAST"},
        // limits and numbering
        {"select a from t where rownum <= 4", "SELECT T.A FROM T LIMIT 4"},
        {"select a from t where rownum < 3 and a = 2 order by t.a desc",
         "WITH ORA__ROWNUM1 AS MATERIALIZED (SELECT T.A FROM T WHERE T.A = 2 LIMIT 2) SELECT * FROM ORA__ROWNUM1 "
         "ORDER BY A DESC NULLS FIRST"},
        {"select rownum linha, a from t", "SELECT ROW_NUMBER() OVER () AS LINHA, T.A FROM T"},
        {"select a, count(1) over () qtde from t", "SELECT T.A, COUNT(1) OVER () AS QTDE FROM T"},
        {"select a from t fetch first 5 rows only", "SELECT T.A FROM T LIMIT 5"},
        // outer joins written with (+), LISTAGG, set operators
        {"select t.a, u.x from t, u where t.a = u.id(+) and u.x(+) = 'S'",
         "SELECT T.A, U.X FROM T LEFT JOIN U ON (T.A = U.ID) AND (U.X = 'S')"},
        {"select listagg(b, ', ') within group (order by a desc) l from t",
         "SELECT ORA_LISTAGG(T.B, ', ', T.A, 1) AS L FROM T"},
        {"select a from t minus select id from u", "SELECT T.A FROM T EXCEPT SELECT U.ID FROM U"},
        // binds hidden in a switched-off block stay in the comment, which SQLite never sees
        {"select 1 x from dual /*CRITERIO-00(R) AND x in (::P) CRITERIO-00(R)*/", "SELECT 1 AS X FROM DUAL"},
        {"select 1 x from dual;", "SELECT 1 AS X FROM DUAL"},
    };
    for (const TranslationCase& c : cases)
        EXPECT_EQ(sql(QString::fromUtf8(c.oracle)).toStdString(), c.sqlite) << c.oracle;
}

TEST_F(TranslatorTest, SplitsAnonymousBlocksIntoTheirStatements)
{
    const Translator t = translator();
    TranslatedStatement s = t.translate(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"));
    ASSERT_EQ(s.kind, Kind::Block);
    ASSERT_EQ(s.parts.size(), 1u);
    EXPECT_EQ(s.parts[0].sql, QStringLiteral(R"(SELECT "MERVA.SET_NLS_PARAMETERS"())"));

    s = t.translate(QStringLiteral(
        "BEGIN\n  MERVA.PKG_MERVA.SET_EMPRESA(:empresa);\n  pkg_item_pedido_lote.atualiza_item_pedido(:i);\n"
        "  DELETE MERVA_FIS.INCONSISTENCIA_CONTABILIZACAO;\n  COMMIT;\nEND;"));
    ASSERT_EQ(s.parts.size(), 4u);
    EXPECT_EQ(s.parts[0].sql, QStringLiteral(R"(SELECT "MERVA.PKG_MERVA.SET_EMPRESA"(:EMPRESA))"));
    EXPECT_EQ(s.parts[1].sql,
              QStringLiteral(R"(SELECT "MERVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO"(:I))"));
    EXPECT_EQ(s.parts[2].sql, QStringLiteral("DELETE FROM MERVA_FIS__INCONSISTENCIA_CONTABILIZACAO"));
    EXPECT_EQ(s.parts[3].kind, Kind::Commit);

    EXPECT_EQ(t.translate(QStringLiteral("SET ROLE MERVA_USER IDENTIFIED BY segredo")).kind, Kind::SetRole);
    EXPECT_EQ(t.translate(QStringLiteral("/* inserido para permitir inserir */")).kind, Kind::Nothing);
    s = t.translate(QStringLiteral("CREATE SEQUENCE merva_fis.sq_mdfe START WITH 10 INCREMENT BY 2"));
    EXPECT_EQ(s.kind, Kind::CreateSequence);
    EXPECT_EQ(s.sequenceName, QStringLiteral("MERVA_FIS.SQ_MDFE"));
    EXPECT_EQ(s.sequenceStart, 10);
    EXPECT_EQ(s.sequenceIncrement, 2);
    // A view keeps its columns' types for the statements that read it.
    EXPECT_EQ(t.translate(QStringLiteral("create view merva.v as select a, b || 'x' bx, d + 1 dd from t")).sql,
              QStringLiteral("CREATE VIEW MERVA__V /*ORA-TYPES:ITD*/ AS SELECT T.A, ORA_CONCAT(T.B, 'x') AS BX, "
                             "ORA_ADD(T.D, 1) AS DD FROM T"));
}

// What Oracle refuses is refused here, with Oracle's code; what the embedded database does not
// carry is refused naming the construct. Both name the statement.
TEST_F(TranslatorTest, RefusesWhatOracleRefuses)
{
    const std::pair<const char*, const char*> refused[] = {
        // grouping
        {"select a, count(*) from t group by b", "ORA-00979"},
        {"select a, count(*) from t", "ORA-00937"},
        {"select b, (select count(*) from u where u.id = t.a) from t group by b", "ORA-00979"},
        {"select a from t where count(*) > 1", "ORA-00934"},
        // names: exact case for quoted ones, no select-list aliases outside ORDER BY
        {"select \"a\" from t", "ORA-00904"},
        {"select a from t order by \"a\"", "ORA-00904"},
        {"select a x from t group by x", "ORA-00904"},
        {"select a x from t where x = 1", "ORA-00904"},
        {"select t.zz from t", "ORA-00904"},
        {"select a from t t1, t t2", "ORA-00918"},
        // SQLite's own dialect
        {"select group_concat(b) from t", "ORA-00904"},
        {"select ifnull(b, 'x') from t", "ORA-00904"},
        {"select a from t limit 5", "ORA-00933"},
        {"select a from t as x", "ORA-00933"},
        {"select a from t where a == 1", "ORA-00936"},
        {"select a from t where b", "ORA-00920"},
        {"select a from t where a = 1 is null", "ORA-00933"},
        // types
        {"select d + d from t", "ORA-00975"},
        {"select 1 - d from t", "ORA-00932"},
        {"select d * 2 from t", "ORA-00932"},
        {"select a from t where d = 1", "ORA-00932"},
        {"select case when a = 1 then 1 else 'x' end from t", "ORA-00932"},
        {"select coalesce(a, 'x') from t", "ORA-00932"},
        {"select 1 from dual union select 'a' from dual", "ORA-01790"},
        {"select a, b from t union select id from u", "ORA-01789"},
        {"select distinct a from t order by b", "ORA-01791"},
        {"select a from t where a in (select id from u order by id)", "ORA-00907"},
        {"select (select max(id) from u order by 1) from dual", "ORA-00907"},
        // DML
        {"insert into t (a, b) values (1)", "ORA-00947"},
        {"insert into t (a) values (1, 2)", "ORA-00913"},
        {"insert into t (zz) values (1)", "ORA-00904"},
        {"update t set zz = 1", "ORA-00904"},
        {"select a from t where a = merva_fis.sq_mdfe.nextval", "ORA-02287"},
        // outer joins
        {"select t.a from t, u where t.a(+) = u.id(+)", "ORA-01468"},
        {"select t.a from t join u on t.a = u.id where t.b = u.x(+)", "ORA-25156"},
        {"select t.a from t, u where t.a = u.id(+) or u.x = 'a'", "ORA-01719"},
        {"select a(+) from t", "ORA-30563"},
        // constructs the embedded database does not carry: Oracle's code for an unimplemented
        // feature, and the construct named
        {"select a from t connect by prior a = a", "ORA-03001: Comando não suportado pela base de dados embutida (CONNECT BY)"},
        {"merge into t using u on (1 = 1) when matched then update set a = 1", "ORA-03001: Comando não suportado pela base de dados embutida (MERGE)"},
        {"select a from t for update", "(FOR UPDATE)"},
        {"with x as (select 1 from dual) select * from x", "(WITH)"},
        {"BEGIN IF 1 = 1 THEN NULL; END IF; END;", "(bloco com IF)"},
        {"BEGIN x := 1; END;", "(bloco com atribuição)"},
        {"select current_date from dual", "ORA-03001: Comando não suportado pela base de dados embutida (CURRENT_DATE)"},
        {"select current_timestamp, d from t", "(CURRENT_TIMESTAMP)"},
        {"select a from t where rownum between 2 and 4", "ORA-03001"},
        {"select months_between(d, d) from t", "(função MONTHS_BETWEEN)"},
        {"BEGIN MERVA.PKG_NAO_EXISTE.ROTINA(1); END;", "PLS-00201"},
        {"BEGIN MERVA_MAT.CNPJ(1); END;", "PLS-00221"},
        {"BEGIN MERVA.SET_NLS_PARAMETERS;", "PLS-00103"},
        // two statements: Oracle reads the second ';' as a character it does not take
        {"select 1 from dual; select 2 from dual", "ORA-00911"},
    };
    const Translator t = translator();
    for (const auto& [text, code] : refused) {
        try {
            t.translate(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.statement(), QString::fromUtf8(text));
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(code))) << text << ": " << e.message().toStdString();
        }
    }
}

} // namespace
