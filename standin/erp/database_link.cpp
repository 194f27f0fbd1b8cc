#include "standin/erp/database_link.h"

#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace erp {

namespace {

void execOn(sqlite3* handle, const QString& sql, const QString& argument = QString())
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(handle, text.constData(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK && !argument.isNull()) {
        const QByteArray value = argument.toUtf8();
        sqlite3_bind_text(stmt, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw db::OracleError(QStringLiteral("ORA-02019: connection description for remote database not found (%1)")
                                  .arg(message));
}

} // namespace

void attachDatabaseLink(sqlite3* handle, const QString& link, const QString& file)
{
    const QString name = link.toUpper();
    if (!QFileInfo(file).isFile())
        throw db::OracleError(
            QStringLiteral("ORA-02019: connection description for remote database not found: %1 (%2)").arg(name, file));
    execOn(handle, QStringLiteral("ATTACH DATABASE ?1 AS \"%1\"").arg(name), QFileInfo(file).absoluteFilePath());
    // The linked file is shared by every desktop, as the main one: write-ahead log there too.
    execOn(handle, QStringLiteral("PRAGMA \"%1\".journal_mode = WAL").arg(name));
}

void registerDatabaseLinks(db::RoutineRegistry& registry)
{
    registry.addConnectionSetup([](db::RoutineContext& context) {
        const bool hasLinks = context.queryValue(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' "
                                                                "AND name = 'STANDIN_DB_LINK'"))
                                  .isValid();
        if (!hasLinks)
            return;
        const char* file = sqlite3_db_filename(context.handle(), "main");
        const QDir folder = file && *file ? QFileInfo(QString::fromUtf8(file)).absoluteDir() : QDir::current();
        const QList<QVariantList> links = context.queryRows(QStringLiteral("SELECT NOME, ARQUIVO FROM main.STANDIN_DB_LINK"));
        for (const QVariantList& link : links) {
            const QString name = link.value(0).toString().trimmed();
            const QString path = folder.absoluteFilePath(link.value(1).toString());
            // A link whose file is gone leaves the connection usable; statements through it fail.
            if (name.isEmpty() || !QFileInfo(path).isFile() ||
                sqlite3_db_filename(context.handle(), name.toUpper().toUtf8().constData()))
                continue;
            attachDatabaseLink(context.handle(), name, path);
        }
    });
}

} // namespace erp
