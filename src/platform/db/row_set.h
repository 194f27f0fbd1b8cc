#pragma once

#include "platform/db/field_type.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace db {

struct ColumnInfo
{
    QString name; // as the database reports it
    FieldType type;
    int size; // text columns: declared or longest length
};

// The rows a statement returned, all of them.
struct RowSet
{
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<QVariant>> rows;
};

} // namespace db
