// Measures what the embedded backend costs over bare SQLite, in one run:
//  (a) a cached one-row lookup through db::Connection against the same statement prepared once
//      with the sqlite3 API (bound, stepped, its cells read into Qt values, reset);
//  (b) opening a data set of 100,000 rows and reading every cell of it as a Qt value, against a
//      bare sqlite3 loop that reads every cell of the same rows into Qt values (equal work: the
//      data set decodes its cells when they are read, so the open alone would compare a part);
//  (c) the memory each held row takes against its values' own size (text as UTF-16, numbers and
//      dates 8 bytes).
// Times are the measuring thread's CPU time, medians of runs that alternate the two sides.
// Targets: (a) at most 1.5, (b) at most 2, (c) at most twice the values' size plus 48 bytes.
#include "bench_support.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/sqlite_values.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

using bench::allocatedBytes;
using bench::pairedCpuMedians;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = 100000;
    const int lookups = 50000;
    const int runs = 9;

    QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    sql.setDatabaseName(QStringLiteral(":memory:"));
    sql.setUserName(QStringLiteral("MERVA"));
    sql.open();
    db::Database database(QStringLiteral("Data_Base"));
    database.attachHandle(QStringLiteral("bench"));
    db::Connection& connection = database.connection();
    connection.execute(
        QStringLiteral("CREATE TABLE MERVA_FIS.DOC (ID INTEGER PRIMARY KEY, NOME VARCHAR2(40), "
                       "VALOR NUMBER(12,2), EMISSAO DATE, SITUACAO VARCHAR2(1))"),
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
    sqlite3* handle = db::Connection::sqliteHandle(sql);
    const QString all = QStringLiteral("select id, nome, valor, emissao, situacao from merva_fis.doc");

    // (c) memory per held row, measured first: nothing freed earlier is at hand for reuse
    const size_t before = allocatedBytes();
    auto held = std::make_unique<db::Query>();
    held->setSqlText(all);
    held->open();
    const size_t after = allocatedBytes();
    const int heldRows = held->recordCount();
    double values = 0;
    for (int r = 0; r < held->recordCount(); ++r) {
        const QString name = held->rowValueAt(r, 1).toString();
        values += 8 + 2.0 * double(name.size()) + 8 + 8 + 2;
    }
    values /= heldRows;
    const double perRow = double(after - before) / heldRows;
    held.reset();



    // (a) one-row lookups
    const QString oracle = QStringLiteral("select nome, valor from merva_fis.doc where id = :id");
    const QByteArray sqlite = "SELECT NOME, VALOR FROM MERVA_FIS__DOC WHERE ID = ?1";
    db::Params params;
    params.add(QStringLiteral("id"));
    sqlite3_stmt* lookup = nullptr;
    sqlite3_prepare_v2(handle, sqlite.constData(), int(sqlite.size()), &lookup, nullptr);
    const auto [layer, bare] = pairedCpuMedians(
        runs,
        [&] {
            for (int i = 1; i <= lookups; ++i) {
                params[0].setValue(i);
                const db::RowSet result = connection.select(oracle, params);
                QVariant name = result.rows[0][0];
                QVariant value = result.rows[0][1];
                (void)name;
                (void)value;
            }
        },
        [&] {
            for (int i = 1; i <= lookups; ++i) {
                sqlite3_bind_int64(lookup, 1, i);
                while (sqlite3_step(lookup) == SQLITE_ROW) {
                    QVariant name = db::columnValue(lookup, 0);
                    QVariant value = db::columnValue(lookup, 1);
                    (void)name;
                    (void)value;
                }
                sqlite3_reset(lookup);
            }
        });
    sqlite3_finalize(lookup);

    // (b) 100,000 rows
    const QByteArray allSqlite = "SELECT ID, NOME, VALOR, EMISSAO, SITUACAO FROM MERVA_FIS__DOC";
    const auto [dataSet, bareLoop] = pairedCpuMedians(
        runs,
        [&] {
            db::Query q;
            q.setSqlText(all);
            q.open();
            for (int r = 0; r < q.recordCount(); ++r)
                for (int c = 0; c < 5; ++c) {
                    QVariant v = q.rowValueAt(r, c);
                    (void)v;
                }
        },
        [&] {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(handle, allSqlite.constData(), int(allSqlite.size()), &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                for (int c = 0; c < 5; ++c) {
                    QVariant v = db::columnValue(stmt, c);
                    (void)v;
                }
            sqlite3_finalize(stmt);
        });

    std::printf("(a) %d cached one-row lookups: db::Connection %.1f ms, bare sqlite3 prepared once %.1f ms, "
                "ratio %.2f (target 1.5)\n",
                lookups, layer * 1e3, bare * 1e3, layer / bare);
    std::printf("(b) %d rows: data set open and every cell read %.1f ms, bare sqlite3 loop into Qt values %.1f ms, "
                "ratio %.2f "
                "(target 2)\n",
                heldRows, dataSet * 1e3, bareLoop * 1e3, dataSet / bareLoop);
    std::printf("(c) held row %.0f bytes; its values %.0f bytes; limit 2 x %.0f + 48 = %.0f (ratio to limit %.2f)\n",
                perRow, values, values, 2 * values + 48, perRow / (2 * values + 48));
    return 0;
}
