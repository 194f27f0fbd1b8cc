#include "master_database.h"

#include "platform/db/connection.h"
#include "standin/erp/database_link.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "test_database.h"

#include <QFile>
#include <QTemporaryDir>

// The schema is built once per test program and copied for each test (with its sequences); the
// builder's connection is closed first, so that its write-ahead log is in the file.
QString emptySchemaDatabase()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        erp::registerRoutines();
        const QString file = folder.filePath(QStringLiteral("master.db"));
        erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("test_master")), file);
        db::Connection connection(sql.database());
        erp::createSchema(connection);
        return file;
    }();
    return path;
}

MasterDatabase::MasterDatabase(TestDatabase& database, const QString& link)
{
    const QString model = emptySchemaDatabase();
    m_path = m_folder.filePath(QStringLiteral("master.db"));
    QFile::copy(model, m_path);
    QFile::copy(model + QStringLiteral(".seq"), m_path + QStringLiteral(".seq"));
    erp::attachDatabaseLink(database.connection().handle(), link, m_path);
}
