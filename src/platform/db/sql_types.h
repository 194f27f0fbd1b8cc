#pragma once

#include <QChar>
#include <QString>

namespace db {

// What the translator knows of a value's Oracle type. Integer is a NUMBER known to be whole
// (SQLite computes those exactly); Unknown is decided when the statement runs.
enum class SqlType : unsigned char { Unknown, Null, Integer, Number, Text, Clob, Date, Blob };

inline bool isNumberType(SqlType t)
{
    return t == SqlType::Integer || t == SqlType::Number;
}
inline bool isTextType(SqlType t)
{
    return t == SqlType::Text || t == SqlType::Clob;
}

// The Oracle type of a declared column type ("VARCHAR2(30)", "NUMBER(12,2)", "DATE"...).
SqlType typeOfDeclaration(const QString& declared);
// The characters a VARCHAR2(n), CHAR(n), NVARCHAR2(n)... column holds; 0 for other types.
int textSizeOfDeclaration(const QString& declared);

// One letter per type, as view definitions record their column types.
QChar typeCode(SqlType type);
SqlType typeFromCode(QChar code);

// The type name Oracle uses in its messages ("NUMBER", "CHAR", "DATE").
QString oracleTypeName(SqlType type);

} // namespace db
