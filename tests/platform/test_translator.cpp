#include "platform/db/db_error.h"
#include "platform/db/routine_registry.h"
#include "platform/db/translator.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using db::TranslatedStatement;
using db::Translator;
using Kind = TranslatedStatement::Kind;

namespace {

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

    static QString sql(const QString& oracle)
    {
        const Translator translator([](const QString& table, const QString& column) -> QString {
            if (table == QLatin1String("MERVA__CLAUSULA_IN")) {
                if (column == QLatin1String("DATA"))
                    return QStringLiteral("DATE");
                if (column == QLatin1String("CARACTER"))
                    return QStringLiteral("TEXT");
                return QStringLiteral("REAL");
            }
            return {};
        });
        const TranslatedStatement t = translator.translate(oracle);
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
        // schema names, routines with and without parentheses, session values
        {"select MERVA.PKG_MERVA.Get_Empresa EMPRESA from dual",
         R"(SELECT "MERVA.PKG_MERVA.GET_EMPRESA"() EMPRESA FROM DUAL)"},
        {"select /*PRG#4370*/ merva_mat.cnpj(:cnpj) \"valido\" from dual",
         R"(SELECT /*PRG#4370*/ "MERVA_MAT.CNPJ"(:CNPJ) "valido" FROM DUAL)"},
        {"select user from dual", "SELECT USER() FROM DUAL"},
        {"SELECT SYSDATE \"Data\" FROM DUAL", R"(SELECT SYSDATE() "Data" FROM DUAL)"},
        {"select trunc(sysdate), sessiontimezone from dual",
         "SELECT TRUNC(SYSDATE()), SESSIONTIMEZONE() FROM DUAL"},
        {"SELECT c.serie FROM MERVA_FIS.CTE C WHERE C.ID_CTE = :1\nAND (C.SITUACAO = 'A')",
         "SELECT C.SERIE FROM MERVA_FIS__CTE C WHERE C.ID_CTE = :1\nAND (C.SITUACAO = 'A')"},
        {"select merva_ven.parametros.id_modelo from merva_ven.parametros",
         "SELECT MERVA_VEN__PARAMETROS.ID_MODELO FROM MERVA_VEN__PARAMETROS"},
        // sequences, qualified or through a synonym
        {"SELECT merva_fis.sq_mdfe.NEXTVAL SEQUENCIAL FROM DUAL",
         "SELECT NEXTVAL('MERVA_FIS.SQ_MDFE') SEQUENCIAL FROM DUAL"},
        {"select SQ_ITEM_PEDIDO_LOTE.nextval from dual",
         "SELECT NEXTVAL('MERVA_VEN.SQ_ITEM_PEDIDO_LOTE') FROM DUAL"},
        {"select MERVA.SQ_X.CURRVAL from dual", "SELECT CURRVAL('MERVA.SQ_X') FROM DUAL"},
        {"select * from item_pedido_lote i, merva.dual2 d",
         "SELECT * FROM MERVA_VEN__ITEM_PEDIDO_LOTE I, MERVA__DUAL2 D"},
        // DELETE without FROM, '' as NULL, literals and quoted names untouched
        {"DELETE MERVA.CLAUSULA_IN WHERE CHAVE = :Chave",
         "DELETE FROM MERVA__CLAUSULA_IN WHERE CHAVE = :CHAVE"},
        {"update t set a = '' where b = 'merva.x || y'", "UPDATE T SET A = NULL WHERE B = 'merva.x || y'"},
        {"select \"Razão Social\" from t order by \"Razão Social\"",
         R"(SELECT "Razão Social" FROM T ORDER BY "Razão Social" NULLS LAST)"},
        // concatenation keeps Oracle's precedence (|| like + and -)
        {"select a || b || 'x' nome from t", "SELECT ORA_CONCAT(A, B, 'x') NOME FROM T"},
        {"select 'FM'||:MASCARA from dual", "SELECT ORA_CONCAT('FM', :MASCARA) FROM DUAL"},
        {"select x * 2 || upper(y) from t", "SELECT ORA_CONCAT(X * 2, UPPER(Y)) FROM T"},
        {"select case when a = 1 then 'S' else 'N' end || '-' from t",
         "SELECT ORA_CONCAT(CASE WHEN A = 1 THEN 'S' ELSE 'N' END, '-') FROM T"},
        {"select a from t where a || b = :x", "SELECT A FROM T WHERE ORA_CONCAT(A, B) = :X"},
        {"select e.cidade || ' - ' || merva_fis.empresa.uf from merva_fis.empresa e",
         "SELECT ORA_CONCAT(E.CIDADE, ' - ', MERVA_FIS__EMPRESA.UF) FROM MERVA_FIS__EMPRESA E"},
        // ordering of NULLs as on Oracle, markers kept
        {"select a from t order by \"F\" DESC /* ORDER DESC */",
         R"(SELECT A FROM T ORDER BY "F" DESC NULLS FIRST /* ORDER DESC */)"},
        {"select a from t order by a, b desc", "SELECT A FROM T ORDER BY A NULLS LAST, B DESC NULLS FIRST"},
        // limits
        {"select a from t fetch first 5 rows only", "SELECT A FROM T LIMIT 5"},
        {"select a from t where b = 1 and rownum <= 4", "SELECT A FROM T WHERE B = 1  LIMIT 4"},
        {"select a from t where rownum = 1", "SELECT A FROM T  LIMIT 1"},
        {"select a from t where rownum < 3 and b = 2 order by t.a desc",
         "WITH ORA__ROWNUM1 AS MATERIALIZED (SELECT A FROM T WHERE  B = 2  LIMIT 2) SELECT * FROM "
         "ORA__ROWNUM1 "
         "ORDER BY A DESC NULLS FIRST"},
        {"select rownum linha, a from t", "SELECT ROW_NUMBER() OVER () LINHA, A FROM T"},
        {"SELECT count(1)over() qtde FROM t", "SELECT COUNT(1)OVER() QTDE FROM T"},
        // text bound to DATE and NUMBER columns converts under the session's NLS
        {"INSERT INTO MERVA.CLAUSULA_IN ( CHAVE , DATA ) VALUES ( :CHAVE , :DADOS )",
         "INSERT INTO MERVA__CLAUSULA_IN ( CHAVE , DATA ) VALUES ( ORA_NLS_NUMBER(:CHAVE) , "
         "ORA_NLS_DATE(:DADOS) )"},
        {"INSERT INTO MERVA.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( :CHAVE , :DADOS )",
         "INSERT INTO MERVA__CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( ORA_NLS_NUMBER(:CHAVE) , :DADOS )"},
        {"update merva.clausula_in set numero = :n, caracter = :c where chave = :k",
         "UPDATE MERVA__CLAUSULA_IN SET NUMERO = ORA_NLS_NUMBER(:N), CARACTER = :C WHERE CHAVE = :K"},
        // binds hidden in a switched-off block stay inside the comment
        {"select 1 from dual /*CRITERIO-00(R) AND x in (::P) CRITERIO-00(R)*/",
         "SELECT 1 FROM DUAL /*CRITERIO-00(R) AND x in (::P) CRITERIO-00(R)*/"},
        {"select a from t minus select a from u", "SELECT A FROM T EXCEPT SELECT A FROM U"},
        {"select 1 from dual;", "SELECT 1 FROM DUAL"},
    };
    for (const TranslationCase& c : cases)
        EXPECT_EQ(sql(QString::fromUtf8(c.oracle)).toStdString(), c.sqlite) << c.oracle;
}

TEST_F(TranslatorTest, SplitsAnonymousBlocksIntoTheirStatements)
{
    const Translator translator;
    TranslatedStatement t = translator.translate(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"));
    ASSERT_EQ(t.kind, Kind::Block);
    ASSERT_EQ(t.parts.size(), 1u);
    EXPECT_EQ(t.parts[0].sql, QStringLiteral(R"(SELECT "MERVA.SET_NLS_PARAMETERS"())"));

    t = translator.translate(QStringLiteral(
        "BEGIN\n  MERVA.PKG_MERVA.SET_EMPRESA(:empresa);\n  pkg_item_pedido_lote.atualiza_item_pedido(:i);\n"
        "  DELETE MERVA_FIS.INCONSISTENCIA_CONTABILIZACAO;\n  COMMIT;\nEND;"));
    ASSERT_EQ(t.parts.size(), 4u);
    EXPECT_EQ(t.parts[0].sql, QStringLiteral(R"(SELECT "MERVA.PKG_MERVA.SET_EMPRESA"(:EMPRESA))"));
    EXPECT_EQ(t.parts[1].sql,
              QStringLiteral(R"(SELECT "MERVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO"(:I))"));
    EXPECT_EQ(t.parts[2].sql, QStringLiteral("DELETE FROM MERVA_FIS__INCONSISTENCIA_CONTABILIZACAO"));
    EXPECT_EQ(t.parts[3].kind, Kind::Commit);

    EXPECT_EQ(translator.translate(QStringLiteral("SET ROLE MERVA_USER IDENTIFIED BY segredo")).kind,
              Kind::SetRole);
    EXPECT_EQ(translator.translate(QStringLiteral("/* inserido para permitir inserir */")).kind,
              Kind::Nothing);
    t = translator.translate(
        QStringLiteral("CREATE SEQUENCE merva_fis.sq_mdfe START WITH 10 INCREMENT BY 2"));
    EXPECT_EQ(t.kind, Kind::CreateSequence);
    EXPECT_EQ(t.sequenceName, QStringLiteral("MERVA_FIS.SQ_MDFE"));
    EXPECT_EQ(t.sequenceStart, 10);
    EXPECT_EQ(t.sequenceIncrement, 2);
}

TEST_F(TranslatorTest, RefusesWhatItDoesNotKnowNamingTheStatement)
{
    const char* refused[] = {
        "select a from t, u where t.id = u.id(+)",
        "select a from t connect by prior id = pai",
        "merge into t using u on (1 = 1) when matched then update set a = 1",
        "select a from t@MASTER",
        "select a from t for update",
        "with x as (select 1 from dual) select * from x",
        "BEGIN IF 1 = 1 THEN NULL; END IF; END;",
        "BEGIN x := 1; END;",
        "BEGIN MERVA.PKG_NAO_EXISTE.ROTINA(1); END;",
        "select 1 from dual; select 2 from dual",
        "select a from t where rownum between 2 and 4",
    };
    const Translator translator;
    for (const char* text : refused) {
        try {
            translator.translate(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.statement(), QString::fromUtf8(text));
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

} // namespace
