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

// What a declared numeric column holds, as a value written into it is fitted (ORA_FIT).
struct NumberShape
{
    // NUMBER(p,s): p and s. The schema's own SQLite declarations: INTEGER (kIntegerColumn) holds
    // 64-bit whole numbers, REAL (kRealColumn) binary doubles. kAnyNumber: NUMBER without a
    // precision (38 digits), nothing fitted.
    static constexpr int kAnyNumber = -2;
    static constexpr int kIntegerColumn = -1;
    static constexpr int kRealColumn = 0;
    int precision = kAnyNumber;
    int scale = 0;
    // Never holds a number beyond 64-bit integers and 15-digit decimals (a "wide" one): compared
    // and ordered as SQLite compares numbers.
    bool narrow() const { return precision == kIntegerColumn || precision == kRealColumn || (precision > 0 && precision <= 15); }
};
NumberShape numberShapeOfDeclaration(const QString& declared);
// CHAR(n) and NCHAR(n): Oracle compares their values blank-padded.
bool isBlankPaddedDeclaration(const QString& declared);

// One letter per type, as view definitions record their column types; a number that may be
// wide has letters of its own.
QChar typeCode(SqlType type, bool narrow = true);
SqlType typeFromCode(QChar code);
bool narrowFromCode(QChar code);

// The type name Oracle uses in its messages ("NUMBER", "CHAR", "DATE").
QString oracleTypeName(SqlType type);

} // namespace db
