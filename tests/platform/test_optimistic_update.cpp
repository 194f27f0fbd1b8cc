#include "platform/db/optimistic_update.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// A row whose values are A (was 1), B (was NULL) and BLOB_COL; `mudados` changed since read.
db::ChangedRow linha(const QSet<QString>& mudados)
{
    db::ChangedRow row;
    row.changed = [mudados](const QString& name) -> std::optional<bool> {
        static const QSet<QString> campos{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("K"),
                                          QStringLiteral("BLOB_COL")};
        if (!campos.contains(name.toUpper()))
            return std::nullopt;
        return mudados.contains(name.toUpper());
    };
    row.wasNull = [](const QString& name) { return name.toUpper() == QLatin1String("B"); };
    row.comparable = [](const QString& name) { return name.toUpper() != QLatin1String("BLOB_COL"); };
    return row;
}

TEST(OptimisticUpdate, WritesOnlyWhatChangedAndFindsTheRowOnlyAsItWasRead)
{
    const QString update = QStringLiteral("UPDATE T SET A = :A, B = :B, BLOB_COL = :BLOB_COL, D = SYSDATE "
                                          "WHERE K = :OLD_K");
    const struct
    {
        const char* nome;
        QSet<QString> mudados;
        QHash<QString, QString> lidoComo;
        const char* esperado;
    } casos[] = {
        {"nada mudou", {}, {}, ""},
        {"um campo", {QStringLiteral("A")}, {}, "UPDATE T SET A = :A, D = SYSDATE WHERE (K = :OLD_K) AND A = :OLD_A"},
        {"antes nulo", {QStringLiteral("B")}, {}, "UPDATE T SET B = :B, D = SYSDATE WHERE (K = :OLD_K) AND B IS NULL"},
        {"lido por expressao",
         {QStringLiteral("A")},
         {{QStringLiteral("A"), QStringLiteral("NVL(A, 'X')")}},
         "UPDATE T SET A = :A, D = SYSDATE WHERE (K = :OLD_K) AND NVL(A, 'X') = :OLD_A"},
        {"blob nao se compara",
         {QStringLiteral("BLOB_COL")},
         {},
         "UPDATE T SET BLOB_COL = :BLOB_COL, D = SYSDATE WHERE (K = :OLD_K)"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(db::optimisticUpdate(update, linha(c.mudados), c.lidoComo), QString::fromUtf8(c.esperado)) << c.nome;
    // Forms it does not take apart stay as written.
    const QString outro = QStringLiteral("UPDATE T SET (A, B) = (SELECT 1, 2 FROM DUAL) WHERE K = :OLD_K");
    EXPECT_EQ(db::optimisticUpdate(outro, linha({QStringLiteral("A")})), outro);
}

TEST(OptimisticUpdate, ADeleteFindsTheRowOnlyWhileWhatTheModifyWritesIsAsRead)
{
    const QString modify = QStringLiteral("UPDATE T SET A = :A, B = :B WHERE K = :OLD_K");
    EXPECT_EQ(db::optimisticDelete(QStringLiteral("DELETE FROM T WHERE K = :OLD_K"), modify, linha({})),
              QStringLiteral("DELETE FROM T WHERE (K = :OLD_K) AND A = :OLD_A AND B IS NULL"));
    // Another table's modify, or none, leaves the delete by its key.
    const QString outra = QStringLiteral("DELETE FROM U WHERE K = :OLD_K");
    EXPECT_EQ(db::optimisticDelete(outra, modify, linha({})), outra);
    EXPECT_EQ(db::optimisticDelete(outra, QString(), linha({})), outra);
}

} // namespace
