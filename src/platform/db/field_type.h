#pragma once

namespace db {

// Kinds of fields and parameters, as the screens decide on them (text, number, date, blob...).
enum class FieldType {
    Unknown,
    String,
    Integer, // whole-number table columns
    Float,   // NUMBER: what Oracle delivers for numeric expressions and columns
    Date,
    DateTime,
    Memo, // long text (CLOB)
    Blob,
    Boolean,
};

inline bool isNumeric(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Float;
}
inline bool isDateKind(FieldType t)
{
    return t == FieldType::Date || t == FieldType::DateTime;
}
inline bool isBlobKind(FieldType t)
{
    return t == FieldType::Memo || t == FieldType::Blob;
}

} // namespace db
