// Many desktops on one database file: each desktop has its own connection (another process where
// the lock or the numbering is what matters).

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/sqlite_errors.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "power_cut.h"
#include "test_helpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

const QString kSalvaTudo = QStringLiteral(
    "UPDATE MERVA_FIS.MDFE SET INFORMACAO_FISCO = :INFORMACAO_FISCO, "
    "INFORMACAO_COMPLEMENTAR = :INFORMACAO_COMPLEMENTAR WHERE ID_MDFE = :OLD_ID_MDFE");

// One user's desktop: its own connection to the file and the manifest it opened.
class Desktop
{
public:
    Desktop(const QString& nome, const QString& caminho)
        : m_sql(erp::SqlConnection::uniqueName(nome), caminho), m_base(m_sql.name())
    {
        m_base.attachHandle(m_sql.name());
        connection().execute(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"), {});
    }

    db::Connection& connection() { return m_base.connection(); }

    // The manifest as the editor holds it: cached, written back by the statement that sets every
    // column it shows.
    db::Query& abre(int id)
    {
        m_manifesto = std::make_unique<db::Query>(nullptr, m_sql.name());
        m_manifesto->setSqlText(QStringLiteral("SELECT ID_MDFE, INFORMACAO_FISCO, INFORMACAO_COMPLEMENTAR "
                                               "FROM MERVA_FIS.MDFE WHERE ID_MDFE = %1")
                                    .arg(id));
        m_manifesto->setCachedUpdates(true);
        m_manifesto->setUpdateObject(
            {kSalvaTudo, QString(), QStringLiteral("DELETE FROM MERVA_FIS.MDFE WHERE ID_MDFE = :OLD_ID_MDFE")});
        m_manifesto->open();
        return *m_manifesto;
    }

    // The editor's save: the pending changes in one transaction.
    void grava()
    {
        connection().startTransaction();
        try {
            m_manifesto->applyUpdates();
            connection().commit();
        } catch (...) {
            connection().rollback();
            throw;
        }
        m_manifesto->commitUpdates();
    }

    void altera(const char* campo, const QString& valor)
    {
        m_manifesto->edit();
        m_manifesto->fieldByName(QLatin1String(campo)).setAsString(valor);
        m_manifesto->post();
        grava();
    }

    void exclui()
    {
        m_manifesto->remove();
        grava();
    }

private:
    erp::SqlConnection m_sql;
    db::Database m_base;
    std::unique_ptr<db::Query> m_manifesto;
};

class ManyUsersTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { erp::registerRoutines(); }

    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        caminho = pasta.filePath(QStringLiteral("erp.db"));
        erp::createDatabaseFile(caminho);
        a = std::make_unique<Desktop>(QStringLiteral("a"), caminho);
        b = std::make_unique<Desktop>(QStringLiteral("b"), caminho);
    }

    void TearDown() override
    {
        b.reset();
        a.reset();
    }

    void manifesto(int id, char situacao)
    {
        db::Params p;
        p.add(QStringLiteral("ID")).setValue(id);
        p.add(QStringLiteral("S")).setValue(QString(QLatin1Char(situacao)));
        a->connection().execute(
            QStringLiteral("INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO_MDFE, INFORMACAO_FISCO, "
                           "INFORMACAO_COMPLEMENTAR) VALUES (:ID, 1, :S, 'fisco', 'complementar')"),
            p);
        a->connection().execute(
            QStringLiteral("INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO) "
                           "VALUES (:ID, :ID, 3)"),
            oneParam(QStringLiteral("ID"), id));
        a->connection().execute(QStringLiteral("INSERT INTO MERVA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE) "
                                               "VALUES (:ID, :ID)"),
                                oneParam(QStringLiteral("ID"), id));
    }

    QVariant valor(const QString& sql) { return selectValue(a->connection(), sql); }

    QString userText(const QString& mensagem)
    {
        return selectValue(a->connection(), QStringLiteral("SELECT MERVA.PKG_ERRO.MENSAGEM_ERRO(:m) FROM DUAL"),
                           oneParam(QStringLiteral("m"), mensagem))
            .toString();
    }

    QString worker() const { return QStringLiteral(MANY_USERS_WORKER_FILE); }

    QTemporaryDir pasta;
    QString caminho;
    std::unique_ptr<Desktop> a, b;
};

TEST_F(ManyUsersTest, ASaveNeverOverwritesAnotherUsersChangeUnseen)
{
    enum class Acao { AlteraFisco, AlteraComplementar, Exclui };
    const struct
    {
        const char* nome;
        Acao deA, deB;
        bool bGrava;
    } casos[] = {
        {"campos diferentes", Acao::AlteraFisco, Acao::AlteraComplementar, true},
        {"o mesmo campo", Acao::AlteraFisco, Acao::AlteraFisco, false},
        {"A exclui, B grava", Acao::Exclui, Acao::AlteraComplementar, false},
        {"A altera, B exclui", Acao::AlteraComplementar, Acao::Exclui, false},
    };
    int id = 9000;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        manifesto(++id, 'D');
        a->abre(id);
        db::Query& deB = b->abre(id);
        const auto faz = [](Desktop& d, Acao acao, const QString& texto) {
            if (acao == Acao::Exclui)
                d.exclui();
            else
                d.altera(acao == Acao::AlteraFisco ? "INFORMACAO_FISCO" : "INFORMACAO_COMPLEMENTAR", texto);
        };
        faz(*a, caso.deA, QStringLiteral("de A"));
        const QString antes = valor(QStringLiteral("SELECT COUNT(*) || INFORMACAO_FISCO || '|' || "
                                                   "INFORMACAO_COMPLEMENTAR FROM MERVA_FIS.MDFE WHERE ID_MDFE = %1 "
                                                   "GROUP BY INFORMACAO_FISCO, INFORMACAO_COMPLEMENTAR")
                                                .arg(id))
                                  .toString();
        if (caso.bGrava) {
            faz(*b, caso.deB, QStringLiteral("de B"));
            EXPECT_EQ(valor(QStringLiteral("SELECT INFORMACAO_FISCO || '|' || INFORMACAO_COMPLEMENTAR "
                                           "FROM MERVA_FIS.MDFE WHERE ID_MDFE = %1")
                                .arg(id))
                          .toString(),
                      QStringLiteral("de A|de B"));
            continue;
        }
        try {
            faz(*b, caso.deB, QStringLiteral("de B"));
            ADD_FAILURE() << "B's save went through";
        } catch (const db::StaleRowError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Outro usuário"))) << e.message().toStdString();
        }
        // Nothing written, and B's typed values still there to be seen.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) || INFORMACAO_FISCO || '|' || INFORMACAO_COMPLEMENTAR "
                                       "FROM MERVA_FIS.MDFE WHERE ID_MDFE = %1 "
                                       "GROUP BY INFORMACAO_FISCO, INFORMACAO_COMPLEMENTAR")
                            .arg(id))
                      .toString(),
                  antes);
        EXPECT_TRUE(deB.updatesPending());
        if (caso.deB != Acao::Exclui) {
            EXPECT_EQ(deB.fieldByName(QStringLiteral("INFORMACAO_FISCO")).asString() +
                          deB.fieldByName(QStringLiteral("INFORMACAO_COMPLEMENTAR")).asString(),
                      caso.deB == Acao::AlteraFisco ? QStringLiteral("de Bcomplementar")
                                                    : QStringLiteral("fiscode B"));
        }
    }
}

TEST_F(ManyUsersTest, ASaveAndTheNumberDrawWaitForAnotherDesktopsWriteInsteadOfFailing)
{
    manifesto(9100, 'D');
    b->abre(9100);
    QProcess outro;
    outro.start(worker(), {caminho, QStringLiteral("segura"), QStringLiteral("1500")});
    ASSERT_TRUE(outro.waitForReadyRead(30000)) << outro.readAllStandardError().toStdString();
    ASSERT_EQ(outro.readLine().trimmed(), QByteArray("bloqueado"));

    // Both begin while the other desktop holds the write lock, and wait for it.
    EXPECT_NO_THROW(b->altera("INFORMACAO_FISCO", QStringLiteral("depois da espera")));
    db::Params draw;
    draw.add(QStringLiteral("e")).setValue(10);
    draw.add(QStringLiteral("s")).setValue(QStringLiteral("88"));
    EXPECT_EQ(selectValue(b->connection(),
                          QStringLiteral("SELECT MERVA_FIS.PKG_MDFE.GERAR_NUMERO_MDFE(:e, :s, 'MDF') FROM DUAL"), draw)
                  .toInt(),
              1);
    ASSERT_TRUE(outro.waitForFinished(30000));
    EXPECT_EQ(outro.exitCode(), 0) << outro.readAllStandardError().toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT INFORMACAO_FISCO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9100")).toString(),
              QStringLiteral("depois da espera"));
}

TEST_F(ManyUsersTest, ALockHeldPastTheTimeoutIsResourceBusyInTheUsersWordsAndNothingIsWritten)
{
    manifesto(9150, 'D');
    b->abre(9150);
    // The wait is shortened here; the desktop's own is 10 s.
    sqlite3_busy_timeout(b->connection().handle(), 200);
    QProcess outro;
    outro.start(worker(), {caminho, QStringLiteral("segura"), QStringLiteral("3000")});
    ASSERT_TRUE(outro.waitForReadyRead(30000)) << outro.readAllStandardError().toStdString();
    ASSERT_EQ(outro.readLine().trimmed(), QByteArray("bloqueado"));
    try {
        b->altera("INFORMACAO_FISCO", QStringLiteral("sem esperar tanto"));
        ADD_FAILURE() << "saved under another desktop's lock";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-00054"))) << e.message().toStdString();
        EXPECT_TRUE(userText(e.message()).startsWith(QStringLiteral("O registro está em uso por outro usuário")));
    }
    ASSERT_TRUE(outro.waitForFinished(30000));
    EXPECT_EQ(valor(QStringLiteral("SELECT INFORMACAO_FISCO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9150")).toString(),
              QStringLiteral("fisco"));
    // Once the lock is gone, the same typed value saves.
    EXPECT_NO_THROW(b->grava());
    EXPECT_EQ(valor(QStringLiteral("SELECT INFORMACAO_FISCO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9150")).toString(),
              QStringLiteral("sem esperar tanto"));
}

TEST_F(ManyUsersTest, TwoDesktopsCreatingFiveHundredManifestsEachStoreThemAllWithUniqueIdsAndNumbers)
{
    // The desktops' connections of this process are closed: the two others are alone.
    b.reset();
    QProcess primeiro, segundo;
    for (QProcess* p : {&primeiro, &segundo})
        p->start(worker(), {caminho, QStringLiteral("cria"), QStringLiteral("500"), QStringLiteral("10")});
    QStringList linhas;
    for (QProcess* p : {&primeiro, &segundo}) {
        ASSERT_TRUE(p->waitForFinished(600000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        linhas += QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    ASSERT_EQ(linhas.size(), 1000);
    QSet<QString> ids, numeros;
    for (const QString& linha : linhas) {
        ids.insert(linha.section(QLatin1Char(' '), 0, 0));
        numeros.insert(linha.section(QLatin1Char(' '), 1, 1));
    }
    EXPECT_EQ(ids.size(), 1000);
    EXPECT_EQ(numeros.size(), 1000);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(DISTINCT NUMERO_MDFE) FROM MERVA_FIS.MDFE WHERE SERIE = '77'")).toInt(),
              1000);
}

TEST_F(ManyUsersTest, ASequenceWhoseFileWasLostRefusesToDrawInsteadOfStartingAgain)
{
    const qint64 antes = valor(QStringLiteral("SELECT MERVA_FIS.SQ_MDFE.NEXTVAL FROM DUAL")).toLongLong();
    a.reset();
    b.reset();
    ASSERT_TRUE(QFile::remove(caminho + QStringLiteral(".seq")));
    a = std::make_unique<Desktop>(QStringLiteral("a"), caminho);
    try {
        valor(QStringLiteral("SELECT MERVA_FIS.SQ_MDFE.NEXTVAL FROM DUAL"));
        ADD_FAILURE() << "a value after " << antes;
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-01116"))) << e.message().toStdString();
        EXPECT_FALSE(userText(e.message()).contains(QLatin1String("ORA-")));
    }
}

// A power cut takes the store's writes that were never synced: its file is put back as it was
// before the draws of a committed transaction (and of one outside it, synced at once).
TEST_F(ManyUsersTest, AStoreLeftBehindByAPowerCutNeverDrawsANumberACommittedRowHolds)
{
    const QString store = caminho + QStringLiteral(".seq");
    const QString log = store + QStringLiteral("-wal");
    QHash<QString, QByteArray> copia;
    for (const QString& arquivo : {store, log}) {
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly))
            copia.insert(arquivo, f.readAll());
    }

    const QString grava = QStringLiteral(
        "INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO_MDFE) VALUES (MERVA_FIS.SQ_MDFE.NEXTVAL, 1, 'D')");
    a->connection().startTransaction();
    for (int i = 0; i < 3; ++i)
        a->connection().execute(grava, {});
    a->connection().commit();
    const qint64 maior = valor(QStringLiteral("SELECT MAX(ID_MDFE) FROM MERVA_FIS.MDFE")).toLongLong();
    // Rolled back: a number that no row holds.
    a->connection().startTransaction();
    a->connection().execute(grava, {});
    a->connection().rollback();

    a.reset();
    b.reset();
    for (const QString& arquivo : {store, log, store + QStringLiteral("-shm")}) {
        QFile::remove(arquivo);
        if (copia.contains(arquivo)) {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(copia.value(arquivo));
        }
    }
    a = std::make_unique<Desktop>(QStringLiteral("a"), caminho);
    b = std::make_unique<Desktop>(QStringLiteral("b"), caminho);

    const qint64 fora = valor(QStringLiteral("SELECT MERVA_FIS.SQ_MDFE.NEXTVAL FROM DUAL")).toLongLong();
    EXPECT_GT(fora, maior) << "outside a transaction";
    b->connection().startTransaction();
    EXPECT_NO_THROW(b->connection().execute(grava, {})) << "inside one, on another desktop";
    b->connection().commit();
    EXPECT_GT(valor(QStringLiteral("SELECT MAX(ID_MDFE) FROM MERVA_FIS.MDFE")).toLongLong(), fora);
}

// Two desktops draw ids in work that is undone and then store them with the key they kept: a
// rolled-back transaction, a savepoint rolled back to, a save refused and retried. Each round both
// are killed (kill -9) at a different point and the power is cut (power_cut.h): what was never
// synced is lost. No id is ever drawn again afterwards, whatever was lost.
TEST_F(ManyUsersTest, ANumberDrawnInUndoneWorkIsNeverDrawnAgainAfterKillsAndPowerCuts)
{
    a.reset();
    b.reset();
    const QString pasta = QFileInfo(caminho).absolutePath();
    power_cut::settle(pasta);
    const QStringList modos{QStringLiteral("rollback"), QStringLiteral("savepoint"), QStringLiteral("falha")};
    int guardados = 0;
    for (int rodada = 0; rodada < 18; ++rodada) {
        QProcess desktops[2];
        for (int d = 0; d < 2; ++d)
            desktops[d].start(worker(), {caminho, QStringLiteral("desfeito"), modos[(rodada + d) % 3]});
        // Each stores a few manifests (a different number each round) before the power goes.
        const int quantos = 1 + rodada % 5;
        for (QProcess& p : desktops) {
            int linhas = 0;
            while (linhas < quantos) {
                ASSERT_TRUE(p.waitForReadyRead(120000)) << p.readAllStandardError().toStdString();
                while (p.canReadLine())
                    linhas += p.readLine().trimmed().isEmpty() ? 0 : 1;
            }
            guardados += linhas;
        }
        for (QProcess& p : desktops) {
            p.kill();
            p.waitForFinished(120000);
        }
        power_cut::cut(pasta);

        Desktop depois(QStringLiteral("depois"), caminho);
        const qint64 maior =
            selectValue(depois.connection(), QStringLiteral("SELECT MAX(ID_MDFE) FROM MERVA_FIS.MDFE")).toLongLong();
        EXPECT_GT(selectValue(depois.connection(), QStringLiteral("SELECT MERVA_FIS.SQ_MDFE.NEXTVAL FROM DUAL"))
                      .toLongLong(),
                  maior)
            << "round " << rodada;
        depois.connection().startTransaction();
        EXPECT_NO_THROW(depois.connection().execute(
            QStringLiteral("INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO_MDFE) "
                           "VALUES (MERVA_FIS.SQ_MDFE.NEXTVAL, 1, 'D')"),
            {}))
            << "round " << rodada;
        depois.connection().commit();
        power_cut::settle(pasta);
    }
    EXPECT_GE(guardados, 18 * 2);
}

TEST_F(ManyUsersTest, ADrawInATransactionThatOnlyReadWaitsForNoLock)
{
    b->connection().startTransaction(); // holds the write lock past the draw's busy wait
    sqlite3* handle = a->connection().handle();
    ASSERT_EQ(sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE"));
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_NO_THROW(valor(QStringLiteral("SELECT MERVA_FIS.SQ_MDFE.NEXTVAL FROM DUAL")));
    EXPECT_LT(relogio.elapsed(), 5000);
    EXPECT_EQ(sqlite3_txn_state(handle, "main"), SQLITE_TXN_READ);
    sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    b->connection().rollback();
}

TEST_F(ManyUsersTest, ASequenceCreatedAgainStartsWhereItsStatementSays)
{
    a->connection().execute(QStringLiteral("CREATE SEQUENCE MERVA_FIS.SQ_REFEITA START WITH 500"), {});
    a->connection().startTransaction();
    EXPECT_EQ(valor(QStringLiteral("SELECT MERVA_FIS.SQ_REFEITA.NEXTVAL FROM DUAL")).toLongLong(), 500);
    a->connection().commit();
    a->connection().execute(QStringLiteral("CREATE SEQUENCE MERVA_FIS.SQ_REFEITA START WITH 10"), {});
    a->connection().startTransaction();
    EXPECT_EQ(valor(QStringLiteral("SELECT MERVA_FIS.SQ_REFEITA.NEXTVAL FROM DUAL")).toLongLong(), 10);
    a->connection().commit();
    EXPECT_EQ(valor(QStringLiteral("SELECT MERVA_FIS.SQ_REFEITA.NEXTVAL FROM DUAL")).toLongLong(), 11);
}

TEST_F(ManyUsersTest, DeletingATypedManifestTakesItsDetailsAndASentOneIsRefused)
{
    manifesto(9200, 'D');
    manifesto(9201, 'A');
    a->connection().execute(QStringLiteral("DELETE FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9200"), {});
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = 9200")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 9200")).toInt(), 0);

    b->abre(9201);
    try {
        b->exclui();
        ADD_FAILURE() << "an authorised manifest was deleted";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("ORA-20105"))) << e.message().toStdString();
        EXPECT_TRUE(userText(e.message()).startsWith(QStringLiteral("O MDF-e já foi enviado ao fisco")));
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = 9201")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9201")).toInt(), 1);
}

TEST_F(ManyUsersTest, TextLongerThanItsColumnIsRefusedNamingTheField)
{
    manifesto(9300, 'D');
    b->abre(9300);
    try {
        b->altera("INFORMACAO_COMPLEMENTAR", QString(10000, QLatin1Char('x')));
        ADD_FAILURE() << "10,000 characters stored";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-12899"))) << e.message().toStdString();
        EXPECT_EQ(userText(e.message()),
                  QStringLiteral("O campo INFORMACAO_COMPLEMENTAR aceita no máximo 5000 caracteres e recebeu "
                                 "10000. Nada foi gravado."));
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT INFORMACAO_COMPLEMENTAR FROM MERVA_FIS.MDFE WHERE ID_MDFE = 9300")),
              QVariant(QStringLiteral("complementar")));
}

TEST_F(ManyUsersTest, TheEnginesFailuresReachTheUserInPortugueseWithTheirCause)
{
    const struct
    {
        int codigo;
        const char* sqlite;
        const char* oracle;
        const char* usuario;
    } casos[] = {
        {SQLITE_BUSY, "database is locked", "ORA-00054", "O registro está em uso por outro usuário"},
        {SQLITE_FULL, "database or disk is full", "ORA-01653", "Não há espaço livre no disco"},
        {SQLITE_IOERR_WRITE, "disk I/O error", "ORA-01114", "Falha de leitura ou gravação"},
        {SQLITE_READONLY, "attempt to write a readonly database", "ORA-16000", "somente para leitura"},
    };
    for (const auto& c : casos) {
        const QString mensagem = db::oracleMessage(c.codigo, QString::fromLatin1(c.sqlite));
        EXPECT_TRUE(mensagem.startsWith(QLatin1String(c.oracle))) << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(QLatin1String(c.sqlite))) << "the engine's words kept for the details";
        EXPECT_TRUE(userText(mensagem).contains(QString::fromUtf8(c.usuario))) << userText(mensagem).toStdString();
    }
}

} // namespace
