#pragma once

#include <QPointer>

namespace db {

class Database;

// The transaction of one piece of work: begun when the guard is made, rolled back when the guard
// goes out of scope without commit() (a failure, an early return), so that nothing is left
// half-written. Beginning waits for another desktop's write lock as every transaction does
// (ORA-00054 once the wait is over).
//
// Work started inside a transaction already open on the connection joins it (Nesting::Join): the
// guard then neither commits nor rolls back, since whoever began that transaction ends it.
// Nesting::Adopt makes the guard end an open transaction as if it had begun it, for the screens
// whose saving has always committed whatever was open on their connection. Nesting::Refuse is for
// work that must stand on its own: an open transaction is then the connection's error.
class Transaction
{
public:
    enum class Nesting { Join, Adopt, Refuse };

    explicit Transaction(Database& database, Nesting nesting = Nesting::Join);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether this guard ends the transaction (it began or adopted it).
    bool owns() const { return m_owns; }
    // Commits when the guard owns the transaction. A failed commit raises, and the transaction is
    // still rolled back when the guard goes.
    void commit();
    // Rolls back now when the guard owns the transaction.
    void rollback();

private:
    QPointer<Database> m_database;
    bool m_owns = false;
    bool m_ended = false;
};

} // namespace db
