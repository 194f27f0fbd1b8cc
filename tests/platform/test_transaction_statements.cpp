#include "memory_database.h"
#include "platform/db/db_error.h"
#include "support/qt_printers.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

// Transaction statements in Oracle's forms only: a careless one is refused and undoes nothing.
// Binds that are no number Oracle keeps are refused and write nothing.

namespace {

class TransactionStatements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db.exec(QStringLiteral("CREATE TABLE MERVA_FIN.BANCO (CODIGO_BANCO INTEGER PRIMARY KEY, VALOR NUMBER)"));
        m_db.exec(QStringLiteral("INSERT INTO MERVA_FIN.BANCO (CODIGO_BANCO) VALUES (1)"));
        m_db.exec(QStringLiteral("INSERT INTO MERVA_FIN.BANCO (CODIGO_BANCO) VALUES (2)"));
    }

    QString banks()
    {
        QStringList codes;
        for (const auto& row :
             m_db.connection().select(QStringLiteral("SELECT CODIGO_BANCO FROM MERVA_FIN.BANCO ORDER BY 1"), {}).rows)
            codes << row.front().toString();
        return codes.join(QLatin1Char(','));
    }

    static QString insert(int code)
    {
        return QStringLiteral("INSERT INTO MERVA_FIN.BANCO (CODIGO_BANCO) VALUES (%1)").arg(code);
    }

    MemoryDatabase m_db;
};

struct Step
{
    QString sql;       // "<begin>": the connection starts a transaction
    const char* error; // "": runs
    const char* rows;  // what the session sees after the step
};

struct TransactionCase
{
    const char* what;
    std::vector<Step> steps;
    const char* committed; // what stays once the session rolls back what is left open
};

TEST_F(TransactionStatements, RunInOraclesFormsOnlyAndUndoNothingWhenRefused)
{
    const QString begin = QStringLiteral("<begin>");
    const std::vector<TransactionCase> cases = {
        {"unknown savepoint",
         {{begin, "", "1,2"},
          {insert(3), "", "1,2,3"},
          {QStringLiteral("ROLLBACK TO SAVEPOINT NUNCA"), "ORA-01086", "1,2,3"},
          {QStringLiteral("ROLLBACK TO x"), "ORA-01086", "1,2,3"},
          {QStringLiteral("rollback work to \"x\""), "ORA-01086", "1,2,3"}},
         "1,2"},
        {"rollback with garbage",
         {{begin, "", "1,2"},
          {insert(3), "", "1,2,3"},
          {QStringLiteral("ROLLBACK garbage"), "ORA-02181", "1,2,3"},
          {QStringLiteral("ROLLBACK TO"), "ORA-02181", "1,2,3"},
          {QStringLiteral("ROLLBACK TO A B"), "ORA-02181", "1,2,3"},
          {QStringLiteral("ROLLBACK FORCE '1.2.3'"), "ORA-03001", "1,2,3"}},
         "1,2"},
        {"commit with garbage",
         {{begin, "", "1,2"},
          {insert(3), "", "1,2,3"},
          {QStringLiteral("COMMIT garbage"), "ORA-02185", "1,2,3"},
          {QStringLiteral("COMMIT WORK AGORA"), "ORA-02185", "1,2,3"},
          {QStringLiteral("COMMIT COMMENT 'fim'"), "ORA-03001", "1,2,3"}},
         "1,2"},
        {"commit and rollback in their forms",
         {{begin, "", "1,2"},
          {insert(3), "", "1,2,3"},
          {QStringLiteral("commit work;"), "", "1,2,3"},
          {begin, "", "1,2,3"},
          {insert(4), "", "1,2,3,4"},
          {QStringLiteral("ROLLBACK WORK"), "", "1,2,3"}},
         "1,2,3"},
        {"savepoints",
         {{begin, "", "1,2"},
          {insert(3), "", "1,2,3"},
          {QStringLiteral("SAVEPOINT A"), "", "1,2,3"},
          {insert(4), "", "1,2,3,4"},
          {QStringLiteral("SAVEPOINT B"), "", "1,2,3,4"},
          {insert(5), "", "1,2,3,4,5"},
          {QStringLiteral("ROLLBACK TO SAVEPOINT a"), "", "1,2,3"},
          {QStringLiteral("ROLLBACK TO B"), "ORA-01086", "1,2,3"},
          {insert(6), "", "1,2,3,6"},
          {QStringLiteral("ROLLBACK TO A"), "", "1,2,3"}},
         "1,2"},
        {"a savepoint named again moves",
         {{begin, "", "1,2"},
          {QStringLiteral("SAVEPOINT A"), "", "1,2"},
          {insert(3), "", "1,2,3"},
          {QStringLiteral("SAVEPOINT B"), "", "1,2,3"},
          {QStringLiteral("SAVEPOINT A"), "", "1,2,3"},
          {insert(4), "", "1,2,3,4"},
          {QStringLiteral("ROLLBACK TO B"), "", "1,2,3"},
          {QStringLiteral("ROLLBACK TO A"), "ORA-01086", "1,2,3"}},
         "1,2"},
        {"savepoints end with the transaction",
         {{begin, "", "1,2"},
          {QStringLiteral("SAVEPOINT A"), "", "1,2"},
          {insert(3), "", "1,2,3"},
          {QStringLiteral("COMMIT"), "", "1,2,3"},
          {begin, "", "1,2,3"},
          {insert(4), "", "1,2,3,4"},
          {QStringLiteral("ROLLBACK TO A"), "ORA-01086", "1,2,3,4"}},
         "1,2,3"},
        {"outside a transaction every statement commits, which erases a savepoint",
         {{QStringLiteral("SAVEPOINT A"), "", "1,2"},
          {insert(3), "", "1,2,3"},
          {QStringLiteral("ROLLBACK TO A"), "ORA-01086", "1,2,3"}},
         "1,2,3"},
        {"savepoint statements refused",
         {{begin, "", "1,2"},
          {insert(3), "", "1,2,3"},
          {QStringLiteral("SAVEPOINT"), "ORA-00931", "1,2,3"},
          {QStringLiteral("SAVEPOINT A B"), "ORA-00933", "1,2,3"},
          {QStringLiteral("SAVEPOINT A; ROLLBACK"), "ORA-00911", "1,2,3"}},
         "1,2"},
        {"blocks: a refused rollback undoes the block only",
         {{begin, "", "1,2"},
          {insert(3), "", "1,2,3"},
          {QStringLiteral("BEGIN ") + insert(4) + QStringLiteral("; ROLLBACK TO SAVEPOINT NUNCA; END;"), "ORA-01086",
           "1,2,3"},
          {QStringLiteral("BEGIN ") + insert(4) + QStringLiteral("; ROLLBACK garbage; END;"), "ORA-02181", "1,2,3"},
          {QStringLiteral("BEGIN ") + insert(4) + QStringLiteral("; COMMIT garbage; END;"), "ORA-02185", "1,2,3"}},
         "1,2"},
        {"blocks: savepoints inside and before",
         {{begin, "", "1,2"},
          {insert(3), "", "1,2,3"},
          {QStringLiteral("SAVEPOINT A"), "", "1,2,3"},
          {insert(4), "", "1,2,3,4"},
          {QStringLiteral("BEGIN ") + insert(5) + QStringLiteral("; SAVEPOINT S; ") + insert(6) +
               QStringLiteral("; ROLLBACK TO S; END;"),
           "", "1,2,3,4,5"},
          {QStringLiteral("BEGIN ") + insert(7) + QStringLiteral("; ROLLBACK TO A; ") + insert(8) +
               QStringLiteral("; END;"),
           "", "1,2,3,8"},
          {QStringLiteral("BEGIN ") + insert(9) + QStringLiteral("; ROLLBACK TO A; ") + insert(3) +
               QStringLiteral("; END;"),
           "ORA-00001", "1,2,3"},
          {QStringLiteral("ROLLBACK TO A"), "", "1,2,3"}},
         "1,2"},
    };
    for (const TransactionCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_db.exec(QStringLiteral("DROP TABLE MERVA_FIN.BANCO"));
        SetUp();
        for (const Step& step : c.steps) {
            const std::string shown = step.sql.toStdString();
            try {
                if (step.sql == begin)
                    m_db.connection().startTransaction();
                else
                    m_db.connection().execute(step.sql, {});
                EXPECT_STREQ(step.error, "") << shown << " ran";
            } catch (const db::DbError& e) {
                EXPECT_TRUE(*step.error && e.message().startsWith(QString::fromLatin1(step.error)))
                    << shown << "\n  gave: " << e.message().toStdString();
            }
            EXPECT_EQ(banks(), QString::fromLatin1(step.rows)) << shown;
        }
        m_db.connection().rollback();
        EXPECT_EQ(banks(), QString::fromLatin1(c.committed));
    }
}

TEST_F(TransactionStatements, NumbersOracleCannotKeepAreRefusedNamingTheParameter)
{
    const struct
    {
        db::Param param;
        const char* error;
    } cases[] = {
        {db::Param(QStringLiteral("valor"), db::FieldType::Float), "ORA-01722"},
        {db::Param(QStringLiteral("valor"), db::FieldType::Float), "ORA-01426"},
        {db::Param(QStringLiteral("valor"), db::FieldType::Float), "ORA-01426"},
        {db::Param(QStringLiteral("valor"), db::FieldType::Unknown), "ORA-01722"},
        {db::Param(QStringLiteral("valor"), db::FieldType::String), "ORA-01426"},
    };
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::nan(""),
                             std::numeric_limits<double>::infinity()};
    for (size_t k = 0; k < std::size(cases); ++k) {
        for (const char* sql : {"INSERT INTO MERVA_FIN.BANCO (CODIGO_BANCO, VALOR) VALUES (3, :VALOR)",
                                "UPDATE MERVA_FIN.BANCO SET VALOR = :VALOR",
                                "BEGIN UPDATE MERVA_FIN.BANCO SET VALOR = 1; UPDATE MERVA_FIN.BANCO SET VALOR = "
                                ":VALOR; END;"}) {
            db::Params params;
            db::Param& p = params.add(cases[k].param.name(), cases[k].param.dataType());
            p.setValue(values[k]);
            try {
                m_db.connection().execute(QString::fromLatin1(sql), params);
                ADD_FAILURE() << sql << " ran with " << values[k];
            } catch (const db::DbError& e) {
                EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(cases[k].error)) &&
                            e.message().contains(QLatin1String(":VALOR")))
                    << sql << " gave " << e.message().toStdString();
            }
            EXPECT_EQ(banks(), QStringLiteral("1,2"));
            EXPECT_EQ(m_db.connection()
                          .select(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.BANCO WHERE VALOR IS NOT NULL"), {})
                          .rows[0][0]
                          .toInt(),
                      0);
        }
    }
}

} // namespace
