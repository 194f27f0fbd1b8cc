#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The transaction guard, seen from the desktop that writes and from a second desktop on the same
// database file.

namespace {

class TransactionGuard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QStringList params = {QStringLiteral("SERVER NAME=") + m_dir.filePath(QStringLiteral("erp.db")),
                                    QStringLiteral("USER NAME=merva")};
        m_desktop.setParams(params);
        m_other.setParams(params);
        m_desktop.connection().execute(QStringLiteral("CREATE TABLE MERVA.T (ID INTEGER)"), {});
    }

    static QString ids(db::Database& database)
    {
        QStringList ids;
        for (const auto& row : database.connection().select(QStringLiteral("SELECT ID FROM MERVA.T ORDER BY ID"), {}).rows)
            ids << row.front().toString();
        return ids.join(QLatin1Char(','));
    }

    void insert(int id)
    {
        m_desktop.connection().execute(QStringLiteral("INSERT INTO MERVA.T (ID) VALUES (%1)").arg(id), {});
    }

    QTemporaryDir m_dir;
    db::Database m_desktop{QStringLiteral("Guarda_Mesa")};
    db::Database m_other{QStringLiteral("Guarda_Outra")};
};

TEST_F(TransactionGuard, CommitKeepsTheWorkAndShowsItToAnotherDesktopOnlyThen)
{
    {
        db::Transaction transacao(m_desktop);
        EXPECT_TRUE(transacao.owns());
        insert(1);
        insert(2);
        EXPECT_EQ(ids(m_other), QString()) << "another desktop never sees work in progress";
        transacao.commit();
    }
    EXPECT_FALSE(m_desktop.inTransaction());
    EXPECT_EQ(ids(m_other), QStringLiteral("1,2"));
}

TEST_F(TransactionGuard, AFailureOrAnEarlyEndUndoesEverythingTheGuardBegan)
{
    const auto trabalho = [this](bool falha) {
        db::Transaction transacao(m_desktop);
        insert(1);
        if (falha)
            throw platform::Error(QStringLiteral("falhou no meio"));
        insert(2);
        // No commit: an early return.
    };
    EXPECT_THROW(trabalho(true), platform::Error);
    EXPECT_FALSE(m_desktop.inTransaction()) << "the lock is given back";
    EXPECT_EQ(ids(m_desktop), QString());
    trabalho(false);
    EXPECT_FALSE(m_desktop.inTransaction());
    EXPECT_EQ(ids(m_other), QString());
}

TEST_F(TransactionGuard, AnExplicitRollbackUndoesAtOnceAndACommitAfterItIsNoOp)
{
    db::Transaction transacao(m_desktop);
    insert(1);
    transacao.rollback();
    EXPECT_FALSE(m_desktop.inTransaction());
    insert(2); // on its own, outside any transaction
    transacao.commit();
    EXPECT_EQ(ids(m_other), QStringLiteral("2"));
}

TEST_F(TransactionGuard, JoinedWorkIsEndedByWhoeverBeganTheTransaction)
{
    m_desktop.startTransaction();
    insert(1);
    {
        db::Transaction interna(m_desktop);
        EXPECT_FALSE(interna.owns());
        insert(2);
        interna.commit();
    }
    EXPECT_TRUE(m_desktop.inTransaction()) << "a joined guard commits nothing";
    EXPECT_EQ(ids(m_other), QString());
    EXPECT_THROW(
        [this] {
            db::Transaction interna(m_desktop);
            insert(3);
            throw platform::Error(QStringLiteral("falhou"));
        }(),
        platform::Error);
    EXPECT_TRUE(m_desktop.inTransaction()) << "nor rolls back the opener's work";
    EXPECT_EQ(ids(m_desktop), QStringLiteral("1,2,3"));
    m_desktop.commit();
    EXPECT_EQ(ids(m_other), QStringLiteral("1,2,3"));
}

TEST_F(TransactionGuard, AnAdoptingGuardEndsTheOpenTransactionAsItsOwn)
{
    m_desktop.startTransaction();
    insert(1);
    {
        db::Transaction adotada(m_desktop, db::Transaction::Nesting::Adopt);
        EXPECT_TRUE(adotada.owns());
        insert(2);
    }
    EXPECT_FALSE(m_desktop.inTransaction());
    EXPECT_EQ(ids(m_desktop), QString());

    m_desktop.startTransaction();
    insert(3);
    db::Transaction(m_desktop, db::Transaction::Nesting::Adopt).commit();
    EXPECT_EQ(ids(m_other), QStringLiteral("3"));
}

TEST_F(TransactionGuard, AGuardThatRefusesNestingLeavesTheOpenTransactionAlone)
{
    m_desktop.startTransaction();
    insert(1);
    EXPECT_THROW(db::Transaction(m_desktop, db::Transaction::Nesting::Refuse), db::DbError);
    EXPECT_TRUE(m_desktop.inTransaction());
    EXPECT_EQ(ids(m_desktop), QStringLiteral("1"));
    m_desktop.rollback();
}

} // namespace
