#pragma once

#include "platform/db/params.h"
#include "support/test_database.h"

#include <QString>
#include <QVariant>

// Bound parameters for TestDatabase::exec: params({{"n", "x"}, {"v", 1}}).
inline db::Params params(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    db::Params result;
    for (const auto& [name, value] : values)
        result.add(QString::fromLatin1(name)).setValue(value);
    return result;
}

// The first column of the first row of a query on the test database; null without rows.
QVariant scalar(TestDatabase& database, const QString& oracleSql, const db::Params& bound = {});
