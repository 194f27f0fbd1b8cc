#include "memory_database.h"
#include "platform/db/db_error.h"
#include "platform/db/oracle_functions.h"
#include "platform/db/query.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "support/qt_printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

const char* const kNomeDe = "SELECT NOME FROM MERVA__T WHERE ID = ?1";

// How many statements of this text are prepared on the handle, and how often they have run.
std::pair<int, int> preparados(sqlite3* handle, const char* sql)
{
    std::pair<int, int> contagem;
    for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s)) {
        if (qstrcmp(sqlite3_sql(s), sql) != 0)
            continue;
        ++contagem.first;
        contagem.second = std::max(contagem.second, sqlite3_stmt_status(s, SQLITE_STMTSTATUS_RUN, 0));
    }
    return contagem;
}

// What the routine below saw of its own statement while the calling statement ran.
struct
{
    int maisPreparados = 0;
    int execucoes = 0;
} g_nomeDe;

class ConnectionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        auto& registry = db::RoutineRegistry::instance();
        registry.addFunction(
            QStringLiteral("MERVA.PKG_TESTE.DOBRO"), 1,
            [](db::RoutineContext&, QVariantList& a) { return QVariant(a[0].toDouble() * 2); });
        registry.addFunction(QStringLiteral("MERVA.PKG_TESTE.NOME_DE"), 1,
                             [](db::RoutineContext& context, QVariantList& a) {
                                 const QVariant nome = context.queryValue(QString::fromLatin1(kNomeDe), {a[0]});
                                 const auto [quantos, execucoes] = preparados(context.handle(), kNomeDe);
                                 g_nomeDe.maisPreparados = std::max(g_nomeDe.maisPreparados, quantos);
                                 g_nomeDe.execucoes = execucoes;
                                 return nome;
                             });
        registry.addProcedure(QStringLiteral("MERVA.PKG_TESTE.FALHA"), 0,
                              [](db::RoutineContext&, QVariantList&) -> QVariant {
                                  throw db::OracleError(QStringLiteral("ORA-20001: Falha proposital"));
                              });
        registry.addProcedure(QStringLiteral("MERVA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS"), 2,
                              [](db::RoutineContext&, QVariantList& a) {
                                  const QString letter = a[0].toString();
                                  a[0] = letter == QLatin1String("A") ? QStringLiteral("Autorizado")
                                                                      : QStringLiteral("?");
                                  a[1] = QStringLiteral("clGreen");
                                  return QVariant();
                              });
    }
    void SetUp() override
    {
        m_db.exec(
            QStringLiteral("CREATE TABLE MERVA.T (ID INTEGER PRIMARY KEY, NOME VARCHAR2(30), VALOR REAL, "
                           "DATA DATE)"));
        m_db.exec(QStringLiteral("CREATE SEQUENCE MERVA.SQ_T"));
    }
    QVariant value(const QString& sql, const db::Params& params = {})
    {
        const auto result = m_db.connection().select(sql, params);
        return result.rows.empty() ? QVariant() : result.rows.front().front();
    }
    void exec(const QString& sql, const db::Params& params = {}) { m_db.connection().execute(sql, params); }

    MemoryDatabase m_db;
};

db::Params params(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    db::Params p;
    for (const auto& [name, v] : values)
        p.add(QString::fromUtf8(name)).setValue(v);
    return p;
}

TEST_F(ConnectionTest, KeepsOracleSemanticsOnTheEmbeddedDatabase)
{
    exec(QStringLiteral("INSERT INTO MERVA.T (ID, NOME) VALUES (1, 'Ação')"));
    // LIKE is case-sensitive; UPPER knows accents; an unknown "COLUMN" is an error, not a text.
    EXPECT_EQ(value(QStringLiteral("select count(*) from merva.t where nome like 'a%'")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from merva.t where nome like 'A%'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("select upper(nome) from merva.t")).toString(), QStringLiteral("AÇÃO"));
    EXPECT_THROW(value(QStringLiteral("select \"NAO_EXISTE\" from merva.t")), db::DbError);
    // '' is NULL, as a literal and as a bound value
    EXPECT_EQ(value(QStringLiteral("select count(*) from dual where '' is null")).toInt(), 1);
    exec(QStringLiteral("update merva.t set nome = :n"), params({{"n", QString()}}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from merva.t where nome is null")).toInt(), 1);
    // USER is the connection's user, as Oracle reports it
    EXPECT_EQ(value(QStringLiteral("select user from dual")).toString(), QStringLiteral("MERVA"));
}

TEST_F(ConnectionTest, StoresDatesAsTextAndConvertsBoundTextUnderTheSessionNls)
{
    exec(QStringLiteral("INSERT INTO MERVA.T (ID, DATA, VALOR) VALUES (:ID, :DATA, :VALOR)"),
         params({{"ID", 1}, {"DATA", QDate(2026, 12, 17)}, {"VALOR", 2.5}}));
    exec(QStringLiteral("INSERT INTO MERVA.T (ID, DATA, VALOR) VALUES (:ID, :DATA, :VALOR)"),
         params({{"ID", 2}, {"DATA", QStringLiteral("18/12/2026")}, {"VALOR", QStringLiteral("1,5")}}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from merva.t where data in ('17/12/2026', '18/12/2026')"))
                  .toInt(),
              2);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select valor from merva.t where id = 2")).toDouble(), 1.5);

    const auto result =
        m_db.connection().select(QStringLiteral("select data, trunc(data) d2 from merva.t order by id"), {});
    EXPECT_EQ(result.columns[0].type, db::FieldType::DateTime);
    EXPECT_EQ(result.columns[1].type, db::FieldType::DateTime)
        << "expression columns take their kind from the translator";
    EXPECT_EQ(result.rows[0][0].toString(), QStringLiteral("2026-12-17 00:00:00"));

    EXPECT_THROW(
        exec(QStringLiteral("UPDATE MERVA.T SET DATA = :D"), params({{"D", QStringLiteral("31/02/2026")}})),
        db::DbError);
}

TEST_F(ConnectionTest, SysdateFollowsTheServerClock)
{
    db::ServerClock::setOffsetSeconds(3 * 3600);
    const QDateTime server = value(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")).toDateTime();
    db::ServerClock::setOffsetSeconds(0);
    EXPECT_NEAR(QDateTime::currentDateTime().secsTo(server), 3 * 3600, 5);
}

TEST_F(ConnectionTest, SequencesAreNotRolledBack)
{
    EXPECT_EQ(value(QStringLiteral("SELECT merva.sq_t.NEXTVAL SEQUENCIAL FROM DUAL")).toInt(), 1);
    m_db.connection().startTransaction();
    EXPECT_EQ(value(QStringLiteral("SELECT merva.sq_t.NEXTVAL SEQUENCIAL FROM DUAL")).toInt(), 2);
    m_db.connection().rollback();
    EXPECT_EQ(value(QStringLiteral("SELECT merva.sq_t.NEXTVAL FROM DUAL")).toInt(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT merva.sq_t.CURRVAL FROM DUAL")).toInt(), 3);
    try {
        value(QStringLiteral("SELECT merva.sq_nao_existe.NEXTVAL FROM DUAL"));
        ADD_FAILURE();
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-02289"))) << e.message().toStdString();
    }
}

// A routine called for every row of a list runs its own statement prepared once, not once a row,
// and nothing of it stays prepared once the list's statement is done (the host may close the handle).
TEST_F(ConnectionTest, RoutinesPrepareTheirStatementsOncePerCallingStatement)
{
    for (int id = 1; id <= 50; ++id)
        exec(QStringLiteral("INSERT INTO MERVA.T (ID, NOME) VALUES (%1, 'n%1')").arg(id));
    const auto names = m_db.connection().select(QStringLiteral("SELECT MERVA.PKG_TESTE.NOME_DE(ID) FROM MERVA.T"), {});
    ASSERT_EQ(names.rows.size(), 50);
    EXPECT_EQ(names.rows[49][0].toString(), QStringLiteral("n50"));
    EXPECT_EQ(g_nomeDe.maisPreparados, 1);
    EXPECT_EQ(g_nomeDe.execucoes, 50) << "one statement ran for every row";
    EXPECT_EQ(preparados(m_db.connection().handle(), kNomeDe).first, 0) << "finalized with the list's statement";
}

TEST_F(ConnectionTest, BlocksRunAsOneStatementAndCommitWhenTheySaySo)
{
    const QString failing =
        QStringLiteral("BEGIN INSERT INTO MERVA.T (ID) VALUES (10); MERVA.PKG_TESTE.FALHA; END;");
    try {
        exec(failing);
        ADD_FAILURE();
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-20001: Falha proposital"));
        EXPECT_EQ(e.statement(), failing);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from merva.t")).toInt(), 0)
        << "the failed block left nothing";

    m_db.connection().startTransaction();
    exec(QStringLiteral("INSERT INTO MERVA.T (ID) VALUES (1)"));
    exec(QStringLiteral("BEGIN INSERT INTO MERVA.T (ID) VALUES (2); COMMIT; END;"));
    EXPECT_FALSE(m_db.connection().inTransaction()) << "COMMIT in a block commits the caller's work too";
    m_db.connection().rollback();
    EXPECT_EQ(value(QStringLiteral("select count(*) from merva.t")).toInt(), 2);
}

TEST_F(ConnectionTest, ReportsDatabaseErrorsInOracleTerms)
{
    exec(QStringLiteral("INSERT INTO MERVA.T (ID) VALUES (1)"));
    const std::pair<const char*, const char*> cases[] = {
        {"INSERT INTO MERVA.T (ID) VALUES (1)", "ORA-00001"},
        {"select x from merva.nao_existe", "ORA-00942"},
        {"select nao_existe from merva.t", "ORA-00904"},
        {"select merva.pkg_teste.dobro(1, 2) from dual", "ORA-"},
    };
    for (const auto& [sql, code] : cases) {
        try {
            exec(QString::fromUtf8(sql));
            ADD_FAILURE() << sql;
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(code)))
                << sql << ": " << e.message().toStdString();
            EXPECT_EQ(e.statement(), QString::fromUtf8(sql));
        }
    }
}

TEST_F(ConnectionTest, RunsTheLiteralStatementsTheScreensSend)
{
    exec(QStringLiteral("INSERT INTO MERVA.T (ID, NOME, VALOR) VALUES (1, 'Ação', 2.5)"));
    exec(QStringLiteral("INSERT INTO MERVA.T (ID, NOME) VALUES (2, 'beta')"));
    const struct
    {
        const char* sql;
        std::initializer_list<std::pair<const char*, QVariant>> binds;
        QVariant expected;
    } cases[] = {
        {"SELECT TRIM(LPAD(TO_CHAR(:VALOR,'FM'||:MASCARA),LENGTH(TO_CHAR(:MASCARA)))) FROM DUAL",
         {{"VALOR", 12.5}, {"MASCARA", QStringLiteral("9990.00")}},
         QStringLiteral("12.50")},
        {"SELECT TO_CHAR(TO_DATE(:VALOR,'DD/MM/YYYY HH24:MI:SS'),:MASCARA) FROM DUAL",
         {{"VALOR", QStringLiteral("17/12/2026 10:30:00")}, {"MASCARA", QStringLiteral("HH24:MI")}},
         QStringLiteral("10:30")},
        {"SELECT  RPAD(:VALOR, :TAMANHO) as RESULTADO FROM DUAL",
         {{"VALOR", QStringLiteral("ab")}, {"TAMANHO", 4}},
         QStringLiteral("ab  ")},
        {"SELECT count(1)over() qtde, nome FROM MERVA.T WHERE ID = :P_ID", {{"P_ID", 2}}, 1},
        {"select t.nome || ' - ' || t.valor from merva.t t where t.id = 1", {}, QStringLiteral("Ação - 2,5")},
        {"select MAX(NVL(t.valor, 0)) from merva.t t", {}, 2.5},
        {"SELECT * FROM (\nselect nome \"Nome\", id from merva.t\n)\n/* Clausula WHERE */\n"
         "WHERE Upper(\"Nome\") LIKE :p\n/* Clausula ORDER BY */\nORDER BY \"Nome\"",
         {{"p", QStringLiteral("AÇ%")}},
         QStringLiteral("Ação")},
        {"select id from merva.t where rownum <= 1 order by id desc", {}, 1},
    };
    for (const auto& c : cases) {
        db::Params p;
        for (const auto& [name, v] : c.binds)
            p.add(QString::fromUtf8(name)).setValue(v);
        EXPECT_EQ(value(QString::fromUtf8(c.sql), p).toString(), c.expected.toString()) << c.sql;
    }
}

TEST_F(ConnectionTest, StoredProcedureHandsBackInOutParameters)
{
    db::StoredProc sp(nullptr, QStringLiteral("data_base"));
    sp.setStoredProcName(QStringLiteral("MERVA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS"));
    sp.params()
        .add(QStringLiteral("SITUACAO"), db::FieldType::String)
        .setDirection(db::ParamDirection::InputOutput);
    sp.params()
        .add(QStringLiteral("COR_LABEL"), db::FieldType::String)
        .setDirection(db::ParamDirection::Output);
    sp.paramByName(QStringLiteral("SITUACAO")).setValue(QStringLiteral("A"));
    sp.execProc();
    EXPECT_EQ(sp.paramByName(QStringLiteral("SITUACAO")).asString(), QStringLiteral("Autorizado"));
    EXPECT_EQ(sp.paramByName(QStringLiteral("COR_LABEL")).asString(), QStringLiteral("clGreen"));
}

TEST(DatabaseTest, OwnConnectionRunsAfterConnectAndHostHandleDoesNot)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("erp.db"));
    db::Database database(QStringLiteral("Teste_Base"));
    EXPECT_EQ(db::Database::find(QStringLiteral("TESTE_base")), &database);
    int connects = 0;
    database.afterConnect = [&](db::Database& d) {
        ++connects;
        d.connection().execute(QStringLiteral("SET ROLE MERVA_USER IDENTIFIED BY segredo"), {});
    };
    database.setParams({QStringLiteral("SERVER NAME=") + file, QStringLiteral("USER NAME=joao")});
    db::Query q(nullptr, QStringLiteral("Teste_Base"));
    q.setSqlText(QStringLiteral("select user from dual"));
    database.connection().execute(QStringLiteral("CREATE TABLE DUAL (DUMMY TEXT)"), {});
    database.connection().execute(QStringLiteral("INSERT INTO DUAL VALUES ('X')"), {});
    q.open();
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(q.fields(0).asString(), QStringLiteral("JOAO"));

    database.close();
    EXPECT_FALSE(q.active()) << "closing the component closes its data sets";

    MemoryDatabase host(QStringLiteral("Host_Base"));
    database.attachHandle(host.connectionName());
    EXPECT_EQ(connects, 1);
    EXPECT_THROW(database.setParams({}), db::DbError);
}

} // namespace
