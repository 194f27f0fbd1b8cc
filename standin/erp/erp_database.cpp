#include "standin/erp/erp_database.h"

#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/params.h"
#include "standin/erp/sql_connection.h"
#include "standin/erp/sql_script.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace erp {
namespace {

QStringList resourceFiles(const QString& folder, const QString& pattern = QStringLiteral("*.sql"))
{
    const QDir dir(QStringLiteral(":/erp/") + folder);
    QStringList files;
    const QStringList names = dir.entryList({pattern}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        files.append(dir.filePath(name));
    return files;
}

QString readScript(const QString& file)
{
    QFile script(file);
    if (!script.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("Arquivo SQL não encontrado: %1").arg(file));
    return QString::fromUtf8(script.readAll());
}

void runScript(db::Connection& connection, const QString& file)
{
    const QStringList statements = splitStatements(readScript(file));
    for (const QString& statement : statements) {
        try {
            connection.execute(statement, {});
        } catch (const std::exception& e) {
            throw db::DbError(
                QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), platform::messageOf(e)), statement);
        }
    }
}

// SQL has no portable literal for a binary column: the demo's document templates are files,
// "modelo_documento_<id>.<ext>", stored into the template row the demo SQL made for them.
void loadDemoTemplates(db::Connection& connection)
{
    const QString prefix = QStringLiteral("modelo_documento_");
    for (const QString& file : resourceFiles(QStringLiteral("demo"), prefix + QLatin1Char('*'))) {
        const QFileInfo info(file);
        bool numeric = false;
        const qint64 id = info.completeBaseName().mid(prefix.size()).toLongLong(&numeric);
        QFile modelo(file);
        if (!numeric || !modelo.open(QIODevice::ReadOnly))
            throw platform::Error(QStringLiteral("Modelo de documento da demonstração inválido: %1").arg(file));
        db::Params params;
        params.add(QStringLiteral("MODELO")).setAsBlob(modelo.readAll());
        params.add(QStringLiteral("ID")).setAsFloat(double(id));
        const QString sql = QStringLiteral("UPDATE MERVA.MODELO_DOCUMENTO SET MODELO = :MODELO WHERE ID_MODELO_DOCUMENTO = :ID");
        if (connection.execute(sql, params) != 1)
            throw db::DbError(QStringLiteral("%1: o modelo de documento %2 não está cadastrado.")
                                  .arg(info.fileName())
                                  .arg(id),
                              sql);
    }
}

void removeDatabaseFiles(const QString& path)
{
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal"),
          QStringLiteral(".seq"), QStringLiteral(".seq-journal"), QStringLiteral(".seq-wal"), QStringLiteral(".seq-shm")})
        QFile::remove(path + suffix);
}

// The sequences live in a file beside the database (db::SequenceStore) and move with it; a
// sequence file left by an earlier database of that name would hand out its old numbers.
bool renameSequences(const QString& from, const QString& to)
{
    const QString sequences = QStringLiteral(".seq");
    QFile::remove(to + sequences);
    return !QFileInfo::exists(from + sequences) || QFile::rename(from + sequences, to + sequences);
}

} // namespace

QStringList schemaFiles()
{
    return resourceFiles(QStringLiteral("schema"));
}

QStringList demoFiles()
{
    return resourceFiles(QStringLiteral("demo"));
}

QStringList masterDemoFiles()
{
    return resourceFiles(QStringLiteral("master"));
}

QString masterDatabasePath(const QString& path)
{
    return path + QStringLiteral("-master");
}

void createSchema(db::Connection& connection)
{
    // DDL commits on its own, as on Oracle: no transaction around the schema.
    for (const QString& file : schemaFiles())
        runScript(connection, file);
}

void loadDemoData(db::Connection& connection)
{
    connection.startTransaction();
    try {
        for (const QString& file : demoFiles())
            runScript(connection, file);
        loadDemoTemplates(connection);
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

void createDatabaseFile(const QString& path)
{
    if (QFileInfo::exists(path))
        throw platform::Error(QStringLiteral("O banco de dados \"%1\" já existe.").arg(path));
    registerRoutines();

    // Built under another name and renamed at the end, so that a failure never leaves a
    // half-built database where the host would take it for a good one.
    const QString partial = path + QStringLiteral(".partial");
    // The master database the link MASTER reaches: the same schema, with its own orders.
    const QString master = masterDatabasePath(path);
    const QString masterPartial = master + QStringLiteral(".partial");
    auto removePartials = [&] {
        removeDatabaseFiles(partial);
        removeDatabaseFiles(masterPartial);
    };
    removePartials();
    try {
        {
            SqlConnection sql(SqlConnection::uniqueName(QStringLiteral("erp_builder")), masterPartial);
            db::Connection connection(sql.database());
            createSchema(connection);
            connection.startTransaction();
            for (const QString& file : masterDemoFiles())
                runScript(connection, file);
            connection.commit();
        }
        SqlConnection sql(SqlConnection::uniqueName(QStringLiteral("erp_builder")), partial);
        db::Connection connection(sql.database());
        createSchema(connection);
        loadDemoData(connection);
        db::Params link;
        link.add(QStringLiteral("ARQUIVO")).setAsString(QFileInfo(master).fileName());
        connection.execute(QStringLiteral("INSERT INTO STANDIN_DB_LINK (NOME, ARQUIVO) VALUES ('MASTER', :ARQUIVO)"), link);
    } catch (...) {
        removePartials();
        throw;
    }
    if (!renameSequences(masterPartial, master) || !QFile::rename(masterPartial, master) ||
        !renameSequences(partial, path) || !QFile::rename(partial, path)) {
        removePartials();
        removeDatabaseFiles(master);
        throw platform::Error(QStringLiteral("Não foi possível criar o banco de dados \"%1\".").arg(path));
    }
}

} // namespace erp
