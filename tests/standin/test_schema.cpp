#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "support/test_database.h"
#include "test_helpers.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The tables that the shared routines and the module's start-up read.
const QStringList kTables = {
    QStringLiteral("MERVA.MERVA_SESSION"),      QStringLiteral("MERVA.PARAMETERS"),
    QStringLiteral("MERVA.CONFIG_MERVA"),       QStringLiteral("MERVA.CLAUSULA_IN"),
    QStringLiteral("MERVA_FIS.EMPRESA"),        QStringLiteral("MERVA_RH.FUNCIONARIO"),
    QStringLiteral("MERVA_VEN.ENTIDADE"),       QStringLiteral("MERVA_FIN.HOMOLOGACAO_BOLETO"),
    QStringLiteral("MERVA_MAT.INTEGRACAO_API"), QStringLiteral("MERVA_MAT.INTEGRACAO_RECURSO"),
};

qint64 countRows(db::Connection& connection, const QString& table)
{
    return selectValue(connection, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

TEST(Schema, FilesRunInNameOrderStartingWithMerva)
{
    const QStringList files = erp::schemaFiles();
    ASSERT_FALSE(files.isEmpty());
    EXPECT_TRUE(files.front().endsWith(QStringLiteral("/merva.sql"))) << files.front().toStdString();
    QStringList sorted = files;
    sorted.sort();
    EXPECT_EQ(files, sorted);
}

TEST(Schema, CreatesEveryTableEmptyAndDualWithOneRow)
{
    TestDatabase database;
    for (const QString& table : kTables)
        EXPECT_EQ(countRows(database.connection(), table), 0) << table.toStdString();

    const auto dual = database.connection().select(QStringLiteral("SELECT DUMMY FROM DUAL"), {});
    ASSERT_EQ(dual.rows.size(), 1u);
    EXPECT_EQ(dual.rows[0][0].toString(), QStringLiteral("X"));
}

TEST(Schema, ReportsTextSizesAndKeepsInsertionOrder)
{
    TestDatabase database;
    database.exec(QStringLiteral("INSERT INTO MERVA.MERVA_SESSION (NAME, C_VALUE) VALUES ('B', 'primeiro')"));
    database.exec(QStringLiteral("INSERT INTO MERVA.MERVA_SESSION (NAME, C_VALUE) VALUES ('A', 'segundo')"));

    const auto result =
        database.connection().select(QStringLiteral("SELECT NAME, C_VALUE FROM MERVA.MERVA_SESSION"), {});
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0][0].toString(), QStringLiteral("B"));
    EXPECT_EQ(result.rows[1][0].toString(), QStringLiteral("A"));
    EXPECT_EQ(result.columns[0].size, 100);
}

TEST(DemoData, HoldsACompanyWithValidCnpjConfigurationAndTheHostUser)
{
    TestDatabase database;
    db::Connection& connection = database.connection();
    erp::loadDemoData(connection);

    EXPECT_EQ(selectValue(connection, QStringLiteral("SELECT MERVA_MAT.CNPJ(CGC) FROM MERVA_FIS.EMPRESA "
                                                     "WHERE CODIGO_EMPRESA = 1"))
                  .toString(),
              QStringLiteral("S"));
    EXPECT_EQ(countRows(connection, QStringLiteral("MERVA.CONFIG_MERVA")), 1);
    EXPECT_EQ(
        selectValue(connection, QStringLiteral("SELECT CODIGO_PAIS_EMPRESA FROM MERVA.CONFIG_MERVA")).toInt(),
        1058);
    EXPECT_FALSE(selectValue(connection, QStringLiteral("SELECT MIN(NAME) FROM MERVA.PARAMETERS")).isNull());
    EXPECT_EQ(
        selectValue(connection, QStringLiteral("SELECT F.CTE_PERMITIR_FATURAR FROM MERVA_RH.FUNCIONARIO F "
                                               "WHERE F.USERNAME = TRIM(USER)"))
            .toInt(),
        1);
    EXPECT_EQ(
        selectValue(connection, QStringLiteral("SELECT E.ATIVA FROM MERVA_VEN.ENTIDADE E "
                                               "JOIN MERVA_RH.FUNCIONARIO F ON F.ID_ENTIDADE = E.ID_ENTIDADE "
                                               "WHERE F.USERNAME = 'MERVA'"))
            .toInt(),
        1);
}

TEST(DatabaseFile, IsCreatedWithSchemaAndDemoDataAndNeverOverwritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("erp.db"));

    erp::createDatabaseFile(path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".partial")));
    {
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("check")), path);
        db::Connection connection(sql.database());
        TestDatabase memory;
        erp::loadDemoData(memory.connection());
        for (const QString& table : {QStringLiteral("MERVA_FIS.EMPRESA"), QStringLiteral("MERVA_FIS.MDFE")}) {
            EXPECT_GT(countRows(connection, table), 0) << table.toStdString();
            EXPECT_EQ(countRows(connection, table), countRows(memory.connection(), table))
                << table.toStdString();
        }
    }

    EXPECT_THROW(erp::createDatabaseFile(path), std::exception);
}

} // namespace
