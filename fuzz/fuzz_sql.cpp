// Any text as an Oracle statement: tokenized, parsed, checked and written for SQLite against the
// ERP schema's tables. A statement may be refused with DbError; it must never crash, hang or read
// outside its memory.

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_tokenizer.h"
#include "platform/db/sql_types.h"
#include "platform/db/translator.h"
#include "standin/erp/erp_database.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <sqlite3.h>
#include <cstddef>
#include <cstdint>

namespace {

using Tables = QHash<QString, std::vector<db::sql::CatalogColumn>>;

// The columns of every table and view of the ERP schema, read once from an in-memory database.
Tables erpTables()
{
    erp::registerRoutines();
    const QString name = QStringLiteral("fuzz");
    Tables tables;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(QStringLiteral(":memory:"));
        database.open();
        db::Connection connection(database);
        erp::createSchema(connection);
        sqlite3* handle = connection.handle();
        QStringList names;
        sqlite3_stmt* list = nullptr;
        sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')", -1, &list, nullptr);
        while (sqlite3_step(list) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        sqlite3_finalize(list);
        for (const QString& table : names) {
            sqlite3_stmt* stmt = nullptr;
            const QByteArray pragma = QStringLiteral("PRAGMA table_xinfo(\"%1\")").arg(table).toUtf8();
            if (sqlite3_prepare_v2(handle, pragma.constData(), -1, &stmt, nullptr) != SQLITE_OK)
                continue;
            std::vector<db::sql::CatalogColumn> columns;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const QString declared = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
                columns.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))),
                                   db::typeOfDeclaration(declared), db::textSizeOfDeclaration(declared)});
            }
            sqlite3_finalize(stmt);
            tables.insert(table, columns);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return tables;
}

// Binds take a type from their first letter, so that the conversions of each kind are reached.
db::SqlType bindType(const QString& name)
{
    switch (name.isEmpty() ? u'?' : name.front().unicode()) {
    case u'N': return db::SqlType::Number;
    case u'I': return db::SqlType::Integer;
    case u'D': return db::SqlType::Date;
    case u'T': return db::SqlType::Text;
    case u'C': return db::SqlType::Clob;
    default: return db::SqlType::Unknown;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Tables tables = erpTables();
    static const db::Translator translator = [] {
        db::Translator t;
        t.setTableLookup([](const QString& table) -> std::optional<std::vector<db::sql::CatalogColumn>> {
            const auto it = tables.constFind(table);
            if (it == tables.constEnd())
                return std::nullopt;
            return *it;
        });
        return t;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        QString joined;
        for (const db::SqlToken& token : db::tokenizeSql(text))
            joined += token.text;
        if (joined != text)
            __builtin_trap(); // the tokenizer lost or invented a character
        translator.translate(text, bindType);
    } catch (const db::DbError&) {
    }
    return 0;
}
