#pragma once

#include <QSqlDatabase>
#include <QString>

namespace erp {

// The database user of the host's session and of the tests' sessions.
inline constexpr char kUserName[] = "MERVA";

// An open QtSql connection of the SQLite driver, removed again when this object goes: what the
// host hands to the module, and what tests and the database builder open for themselves.
// Destroy every db::Connection and db::Database that uses it first.
class SqlConnection
{
public:
    // Throws platform::Error when the file cannot be opened. ":memory:" gives a private
    // in-memory database.
    SqlConnection(const QString& connectionName, const QString& databasePath,
                  const QString& userName = QString::fromLatin1(kUserName));
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    const QString& name() const { return m_name; }
    QSqlDatabase database() const;

    // A connection name not used before in this process ("prefix_1", "prefix_2"...).
    static QString uniqueName(const QString& prefix);

private:
    QString m_name;
};

} // namespace erp
