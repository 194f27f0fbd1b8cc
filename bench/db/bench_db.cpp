// Measures what the embedded backend costs over plain SQLite:
//  (a) a translated, cached statement against the same statement sent to SQLite directly;
//  (b) opening a data set of 100,000 rows against iterating them with a bare QSqlQuery,
//      with the memory each held row takes.
#include "bench_support.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <sqlite3.h>
#include <vector>

namespace {

using bench::allocatedBytes;
using bench::medianSeconds;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = 100000;
    const int lookups = 20000;

    QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    sql.setDatabaseName(QStringLiteral(":memory:"));
    sql.setUserName(QStringLiteral("MERVA"));
    sql.open();
    db::Database database(QStringLiteral("Data_Base"));
    database.attachHandle(QStringLiteral("bench"));
    db::Connection& connection = database.connection();
    connection.execute(
        QStringLiteral("CREATE TABLE MERVA_FIS.DOC (ID INTEGER PRIMARY KEY, NOME VARCHAR2(40), "
                       "VALOR REAL, EMISSAO DATE, SITUACAO VARCHAR2(1))"),
        {});
    connection.startTransaction();
    {
        QSqlQuery insert(sql);
        insert.prepare(QStringLiteral("INSERT INTO MERVA_FIS__DOC VALUES (?, ?, ?, ?, ?)"));
        for (int i = 1; i <= rows; ++i) {
            insert.addBindValue(i);
            insert.addBindValue(QStringLiteral("Documento número %1").arg(i));
            insert.addBindValue(i * 1.25);
            insert.addBindValue(QStringLiteral("2026-12-17 10:00:00"));
            insert.addBindValue(QStringLiteral("A"));
            insert.exec();
        }
    }
    connection.commit();

    // (a) one-row lookups
    const QString oracle = QStringLiteral("select nome, valor from merva_fis.doc where id = :id");
    const QByteArray sqlite = "SELECT NOME, VALOR FROM MERVA_FIS__DOC WHERE ID = :ID";
    db::Params params;
    params.add(QStringLiteral("id"));
    const double translated = medianSeconds(5, [&] {
        for (int i = 1; i <= lookups; ++i) {
            params[0].setValue(i);
            connection.select(oracle, params);
        }
    });
    sqlite3* handle = db::Connection::sqliteHandle(sql);
    const double direct = medianSeconds(5, [&] {
        for (int i = 1; i <= lookups; ++i) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(handle, sqlite.constData(), int(sqlite.size()), &stmt, nullptr);
            sqlite3_bind_int(stmt, 1, i);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                double value = sqlite3_column_double(stmt, 1);
                (void)name;
                (void)value;
            }
            sqlite3_finalize(stmt);
        }
    });
    const double viaQt = medianSeconds(5, [&] {
        for (int i = 1; i <= lookups; ++i) {
            QSqlQuery q(sql);
            q.prepare(QString::fromLatin1(sqlite));
            q.bindValue(0, i);
            q.exec();
            while (q.next()) {
                QVariant a = q.value(0), b = q.value(1);
            }
        }
    });
    std::printf("(a) %d one-row lookups: translated+cached %.1f ms, SQLite direct %.1f ms (ratio %.2f), "
                "QSqlQuery %.1f ms (ratio %.2f)\n",
                lookups, translated * 1e3, direct * 1e3, translated / direct, viaQt * 1e3,
                translated / viaQt);

    // (b) 100,000 rows
    const QString all = QStringLiteral("select id, nome, valor, emissao, situacao from merva_fis.doc");
    const double bare = medianSeconds(5, [&] {
        QSqlQuery q(sql);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT ID, NOME, VALOR, EMISSAO, SITUACAO FROM MERVA_FIS__DOC"));
        while (q.next())
            for (int c = 0; c < 5; ++c) {
                QVariant v = q.value(c);
            }
    });
    const double dataSet = medianSeconds(5, [&] {
        db::Query q;
        q.setSqlText(all);
        q.open();
    });
    const size_t before = allocatedBytes();
    auto held = std::make_unique<db::Query>();
    held->setSqlText(all);
    held->open();
    const size_t after = allocatedBytes();
    std::printf("(b) %d rows: data set open %.1f ms, bare QSqlQuery %.1f ms (ratio %.2f); "
                "memory %.0f bytes per row held\n",
                held->recordCount(), dataSet * 1e3, bare * 1e3, dataSet / bare,
                double(after - before) / held->recordCount());
    return 0;
}
