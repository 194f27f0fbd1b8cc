#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "support/master_database.h"
#include "support/test_database.h"
#include "test_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DatabaseLinkTest : public ::testing::Test
{
protected:
    QVariant value(const char* sql) { return selectValue(m_local.connection(), QString::fromUtf8(sql)); }
    void exec(const char* sql) { m_local.exec(QString::fromUtf8(sql)); }

    TestDatabase m_local;
    MasterDatabase m_master{m_local};
};

// Tables, sequences and routines named with "@MASTER" are those of the linked database; the
// same names without it stay local.
TEST_F(DatabaseLinkTest, NamesWithTheLinkReachTheMasterDatabase)
{
    exec("INSERT INTO MERVA_VEN.PEDIDO@MASTER (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO) VALUES (9001, 1, 'A')");
    exec("INSERT INTO MERVA_VEN.ITEM_PEDIDO@MASTER (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO) VALUES (91, 9001)");
    exec("INSERT INTO MERVA_VEN.ITEM_PEDIDO_LOTE@MASTER (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, PESO) "
         "SELECT MERVA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL@MASTER, 91, 2, 10.5 FROM DUAL");
    exec("INSERT INTO MERVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) "
         "VALUES (MERVA_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL, 1)");

    EXPECT_EQ(value("SELECT COUNT(*) FROM MERVA_VEN.PEDIDO").toInt(), 0);
    EXPECT_EQ(value("SELECT P.SITUACAO FROM MERVA_VEN.PEDIDO@MASTER P WHERE P.SEQUENCIAL_PEDIDO = 9001").toString(),
              QStringLiteral("A"));
    // Each database draws from its own sequence.
    EXPECT_EQ(value("SELECT ID_ITEM_PEDIDO_LOTE FROM MERVA_VEN.ITEM_PEDIDO_LOTE@MASTER").toInt(), 1000);
    EXPECT_EQ(value("SELECT ID_ITEM_PEDIDO_LOTE FROM MERVA_VEN.ITEM_PEDIDO_LOTE").toInt(), 1000);

    exec("BEGIN MERVA.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER; "
         "MERVA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO@MASTER(91); "
         "MERVA.PKG_RPL.DISABLE_REPLICATION_MODE@MASTER; END;");
    EXPECT_EQ(value("SELECT PESO_EXPEDIDO FROM MERVA_VEN.ITEM_PEDIDO@MASTER WHERE SEQUENCIAL_ITEM_PEDIDO = 91").toDouble(),
              10.5);

    // A join across the two databases, an update and a delete through the link.
    exec("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO) VALUES (9001, 1, 'F')");
    EXPECT_EQ(value("SELECT L.SITUACAO || R.SITUACAO FROM MERVA_VEN.PEDIDO L JOIN MERVA_VEN.PEDIDO@MASTER R "
                    "ON R.SEQUENCIAL_PEDIDO = L.SEQUENCIAL_PEDIDO")
                  .toString(),
              QStringLiteral("FA"));
    exec("UPDATE MERVA_VEN.PEDIDO@MASTER SET SITUACAO = 'C' WHERE SEQUENCIAL_PEDIDO = 9001");
    exec("DELETE MERVA_VEN.ITEM_PEDIDO_LOTE@MASTER L WHERE L.SEQUENCIAL_ITEM_PEDIDO = 91");
    EXPECT_EQ(value("SELECT SITUACAO FROM MERVA_VEN.PEDIDO@MASTER").toString(), QStringLiteral("C"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM MERVA_VEN.ITEM_PEDIDO_LOTE@MASTER").toInt(), 0);
    EXPECT_EQ(value("SELECT SITUACAO FROM MERVA_VEN.PEDIDO").toString(), QStringLiteral("F"));
}

// One transaction of the connection spans both databases.
TEST_F(DatabaseLinkTest, RollbackUndoesBothSides)
{
    m_local.connection().startTransaction();
    exec("INSERT INTO MERVA_VEN.PEDIDO@MASTER (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA) VALUES (9002, 1)");
    exec("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA) VALUES (9002, 1)");
    m_local.connection().rollback();
    EXPECT_EQ(value("SELECT COUNT(*) FROM MERVA_VEN.PEDIDO@MASTER").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MERVA_VEN.PEDIDO").toInt(), 0);
}

TEST_F(DatabaseLinkTest, AnUnknownLinkOrALinkedDefinitionIsRefused)
{
    EXPECT_THROW(value("SELECT COUNT(*) FROM MERVA_VEN.PEDIDO@NENHUM"), db::DbError);
    EXPECT_THROW(value("SELECT MERVA_VEN.SQ_CONTROLE_ETIQUETA.NEXTVAL@NENHUM FROM DUAL"), std::exception);
    EXPECT_THROW(exec("BEGIN MERVA.PKG_RPL.ENABLE_REPLICATION_MODE@NENHUM; END;"), db::DbError);
    EXPECT_THROW(exec("DROP TABLE MERVA_VEN.PEDIDO@MASTER"), db::DbError);
}

// A database file made for the host carries its master beside it, attached on every connection.
TEST(DatabaseFileLink, TheDemoDatabaseReachesItsMaster)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("demo.db"));
    erp::createDatabaseFile(path);
    ASSERT_TRUE(QFileInfo::exists(erp::masterDatabasePath(path)));

    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("link_demo")), path);
    db::Connection connection(sql.database());
    connection.execute(QStringLiteral("INSERT INTO MERVA_FIN.CLIENTE@MASTER (CODIGO_CLIENTE, RAZAO_SOCIAL) "
                                      "VALUES (7, 'Cliente remoto')"),
                       {});
    EXPECT_EQ(selectValue(connection, QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.CLIENTE@MASTER")).toInt(), 1);
    EXPECT_EQ(selectValue(connection, QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 7"))
                  .toInt(),
              0);
}

} // namespace
