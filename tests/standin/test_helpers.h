#pragma once

#include "platform/db/connection.h"

#include <QVariant>

// First column of the first row of an Oracle-dialect query.
inline QVariant selectValue(db::Connection& connection, const QString& sql, const db::Params& params = {})
{
    const db::Connection::Result result = connection.select(sql, params);
    if (result.rows.empty() || result.rows.front().empty())
        return {};
    return result.rows.front().front();
}

inline db::Params oneParam(const QString& name, const QVariant& value)
{
    db::Params params;
    params.add(name).setValue(value);
    return params;
}
