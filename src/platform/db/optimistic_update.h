#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace db {

// What the writer of a changed row knows of the values its update statement binds (":NAME").
struct ChangedRow
{
    // Whether the row's value NAME changed since it was read; nullopt when NAME is not a value of
    // the row (the statement takes it from elsewhere).
    std::function<std::optional<bool>(const QString& name)> changed;
    // Whether NAME was NULL when read (what :OLD_NAME binds).
    std::function<bool(const QString& name)> wasNull;
    // Whether NAME's column can be compared (CLOB and BLOB cannot, as on Oracle).
    std::function<bool(const QString& name)> comparable;
};

// Optimistic concurrency for the update of one row, as the ERP's data-access layer wrote it: the
// statement "UPDATE t SET c1 = :C1, c2 = :C2 ... WHERE key = :OLD_KEY" is rewritten to set only
// the columns whose values changed, and to find the row only while each of those columns still
// holds the value that was read ("AND c1 = :OLD_C1"), so that another user's change is never
// overwritten unseen: no row matches, and the caller reports it. Columns a data set reads through
// an expression (NVL(VALOR, 0) VALOR) are compared through it: `readAs` maps the column, upper
// case, to that expression over the table's columns. Assignments of values that are not the
// row's (SYSDATE, a constant) are kept whenever something is written.
//
// Returns an empty text when none of the values the statement writes changed (nothing to write),
// and the text unchanged when it is not a plain "UPDATE ... SET ... [WHERE ...]".
QString optimisticUpdate(const QString& updateSql, const ChangedRow& row,
                         const QHash<QString, QString>& readAs = {});

// The same for the delete of a row: "DELETE FROM t WHERE key = :OLD_KEY" finds the row only while
// every column that the modify statement of the same table writes from the row still holds what
// was read, so that a row another user changed is not deleted unseen. The text unchanged when
// the statements are not of those plain forms or name different tables.
QString optimisticDelete(const QString& deleteSql, const QString& modifySql, const ChangedRow& row,
                         const QHash<QString, QString>& readAs = {});

} // namespace db
