#include "memory_database.h"
#include "platform/db/db_error.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

// Sequences as Oracle hands them out: within one statement, every NEXTVAL of a sequence in a row
// gives that row one new value and its CURRVAL in the same row gives the same; a statement without
// NEXTVAL reads the session's last value, and there is none before the session's first NEXTVAL.

namespace {

class Sequences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* sql : {"CREATE SEQUENCE MERVA.SQ_LOTE START WITH 100",
                                "CREATE TABLE MERVA.LOTE (ID INTEGER PRIMARY KEY, GRUPO INTEGER, "
                                "ROTULO VARCHAR2(20), OUTRO INTEGER)",
                                "CREATE TABLE MERVA.ORIGEM (GRUPO INTEGER)", "INSERT INTO MERVA.ORIGEM VALUES (1)",
                                "INSERT INTO MERVA.ORIGEM VALUES (2)", "INSERT INTO MERVA.ORIGEM VALUES (3)"})
            m_db.exec(QString::fromUtf8(sql));
    }

    // Each row of the answer as its values joined by "|", or the error's code.
    QStringList rows(const char* sql)
    {
        QStringList out;
        try {
            for (const auto& row : m_db.connection().select(QString::fromUtf8(sql), {}).rows) {
                QStringList values;
                for (const QVariant& v : row)
                    values << v.toString();
                out << values.join(QLatin1Char('|'));
            }
        } catch (const db::DbError& e) {
            out << e.message().left(9);
        }
        return out;
    }

    MemoryDatabase m_db;
};

TEST_F(Sequences, EveryReferenceOfARowSharesOneValue)
{
    EXPECT_EQ(rows("SELECT MERVA.SQ_LOTE.CURRVAL FROM DUAL"), QStringList{u"ORA-08002"_qs})
        << "no value before the session's first NEXTVAL";
    // A fresh session's insert reading CURRVAL beside NEXTVAL: no ORA-08002, the label carries the key.
    m_db.exec(QStringLiteral("INSERT INTO MERVA.LOTE (ID, GRUPO, ROTULO) VALUES "
                             "(MERVA.SQ_LOTE.NEXTVAL, 1, 'L-' || MERVA.SQ_LOTE.CURRVAL)"));
    EXPECT_EQ(rows("SELECT ID, ROTULO FROM MERVA.LOTE"), QStringList{u"100|L-100"_qs});
    EXPECT_EQ(rows("SELECT MERVA.SQ_LOTE.CURRVAL FROM DUAL"), QStringList{u"100"_qs}) << "CURRVAL after";
    EXPECT_EQ(rows("SELECT MERVA.SQ_LOTE.CURRVAL || '/' || MERVA.SQ_LOTE.NEXTVAL FROM DUAL"),
              QStringList{u"101/101"_qs})
        << "CURRVAL written before NEXTVAL reads the row's new value";
    EXPECT_EQ(rows("SELECT MERVA.SQ_LOTE.NEXTVAL, MERVA.SQ_LOTE.NEXTVAL FROM DUAL"), QStringList{u"102|102"_qs})
        << "NEXTVAL twice in one row";
    EXPECT_EQ(rows("SELECT MERVA.SQ_LOTE.NEXTVAL FROM DUAL"), QStringList{u"103"_qs});
    EXPECT_EQ(rows("SELECT MERVA.SQ_LOTE.NEXTVAL, MERVA.SQ_LOTE.CURRVAL, GRUPO FROM MERVA.ORIGEM"),
              (QStringList{u"104|104|1"_qs, u"105|105|2"_qs, u"106|106|3"_qs}))
        << "one value per row";
    EXPECT_EQ(rows("SELECT MERVA.SQ_LOTE.CURRVAL FROM DUAL"), QStringList{u"106"_qs});
}

TEST_F(Sequences, InsertSelectAndUpdateDrawOncePerRow)
{
    m_db.exec(QStringLiteral("INSERT INTO MERVA.LOTE (ID, GRUPO, ROTULO) SELECT MERVA.SQ_LOTE.NEXTVAL, GRUPO, "
                             "'L-' || MERVA.SQ_LOTE.CURRVAL FROM MERVA.ORIGEM"));
    EXPECT_EQ(rows("SELECT ID, GRUPO, ROTULO FROM MERVA.LOTE ORDER BY ID"),
              (QStringList{u"100|1|L-100"_qs, u"101|2|L-101"_qs, u"102|3|L-102"_qs}));
    m_db.exec(QStringLiteral("UPDATE MERVA.LOTE SET OUTRO = MERVA.SQ_LOTE.NEXTVAL, "
                             "ROTULO = 'M-' || MERVA.SQ_LOTE.CURRVAL"));
    EXPECT_EQ(rows("SELECT OUTRO || ROTULO FROM MERVA.LOTE ORDER BY OUTRO"),
              (QStringList{u"103M-103"_qs, u"104M-104"_qs, u"105M-105"_qs}));
    // A block's call draws once for its two arguments, like a row.
    EXPECT_EQ(rows("SELECT MERVA.SQ_LOTE.CURRVAL FROM DUAL"), QStringList{u"105"_qs});
}

TEST_F(Sequences, AreRefusedWhereOracleDrawsNone)
{
    for (const char* sql : {"SELECT DISTINCT MERVA.SQ_LOTE.NEXTVAL FROM DUAL",
                            "SELECT MERVA.SQ_LOTE.NEXTVAL FROM MERVA.ORIGEM ORDER BY 1",
                            "SELECT MERVA.SQ_LOTE.NEXTVAL FROM DUAL UNION ALL SELECT 1 FROM DUAL",
                            "SELECT COUNT(*), MERVA.SQ_LOTE.NEXTVAL FROM MERVA.ORIGEM GROUP BY GRUPO",
                            "SELECT 1 FROM DUAL WHERE MERVA.SQ_LOTE.NEXTVAL > 0",
                            "SELECT NVL(MAX(MERVA.SQ_LOTE.NEXTVAL), 0) FROM DUAL",
                            "SELECT (SELECT MERVA.SQ_LOTE.NEXTVAL FROM DUAL) FROM DUAL"})
        EXPECT_EQ(rows(sql), QStringList{u"ORA-02287"_qs}) << sql;
    // CASE evaluates one branch here, where Oracle draws for every row: refused, not half drawn.
    EXPECT_EQ(rows("SELECT CASE WHEN 1 = 1 THEN MERVA.SQ_LOTE.NEXTVAL END FROM DUAL"), QStringList{u"ORA-03001"_qs});
    EXPECT_EQ(rows("SELECT MERVA.SQ_LOTE.CURRVAL FROM DUAL"), QStringList{u"ORA-08002"_qs}) << "nothing was drawn";
}

} // namespace
