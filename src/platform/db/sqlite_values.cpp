#include "platform/db/sqlite_values.h"

#include "platform/db/oracle_arithmetic.h"
#include "platform/db/session_context.h"

#include <QByteArray>
#include <QDateTime>
#include <limits>
#include <sqlite3.h>
#include <string>

namespace db {

QString storageText(const QDateTime& dateTime)
{
    return dateTime.toString(QLatin1String(kDateTimeStorageFormat));
}

namespace {

template <typename Text, typename Blob, typename Int, typename Double, typename Null>
void dispatch(const QVariant& value, Text text, Blob blob, Int integer, Double real, Null null)
{
    if (!value.isValid() || value.isNull()) {
        null();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        integer(value.toBool() ? 1 : 0);
        return;
    case QMetaType::ULongLong:
        // Past 63 bits: Oracle's NUMBER holds it, exactly.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
            blob(ora::orderKey(*ora::parseDecimal(std::to_string(value.toULongLong()), ".")));
            return;
        }
        integer(value.toLongLong());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        integer(value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        real(value.toDouble());
        return;
    case QMetaType::QDate:
        text(storageText(value.toDate().startOfDay()));
        return;
    case QMetaType::QDateTime:
        text(storageText(value.toDateTime()));
        return;
    case QMetaType::QByteArray:
        blob(value.toByteArray());
        return;
    default: {
        const QString s = value.toString();
        if (s.isEmpty())
            null();
        else
            text(s);
    }
    }
}

} // namespace

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    dispatch(
        value,
        [&](const QString& s) {
            const QByteArray utf8 = s.toUtf8();
            sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        },
        [&](const QByteArray& b) {
            sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        },
        [&](qint64 v) { sqlite3_bind_int64(stmt, index, v); },
        [&](double v) { sqlite3_bind_double(stmt, index, v); }, [&] { sqlite3_bind_null(stmt, index); });
}

void resultValue(sqlite3_context* context, const QVariant& value)
{
    dispatch(
        value,
        [&](const QString& s) {
            const QByteArray utf8 = s.toUtf8();
            sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        },
        [&](const QByteArray& b) {
            sqlite3_result_blob(context, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        },
        [&](qint64 v) { sqlite3_result_int64(context, v); },
        [&](double v) { sqlite3_result_double(context, v); }, [&] { sqlite3_result_null(context); });
}

QVariant wideNumberValue(const void* bytes, int size)
{
    const auto decimal = ora::decodeWideBlob(bytes, size);
    if (!decimal)
        return {};
    return QString::fromStdString(ora::plainText(*decimal));
}

// A BLOB, or a number wider than SQLite's own, which reaches the program as its exact text.
QVariant blobValue(const void* bytes, int size)
{
    if (ora::isWideBlob(bytes, size)) {
        const QVariant number = wideNumberValue(bytes, size);
        if (number.isValid())
            return number;
    }
    return QByteArray(static_cast<const char*>(bytes), size);
}

QVariant columnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB:
        return blobValue(sqlite3_column_blob(stmt, column), sqlite3_column_bytes(stmt, column));
    default:
        return QVariant();
    }
}

QVariant argumentValue(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                          sqlite3_value_bytes(value)));
    case SQLITE_BLOB:
        return blobValue(sqlite3_value_blob(value), sqlite3_value_bytes(value));
    default:
        return QVariant();
    }
}

bool isStorageDateText(const QString& s)
{
    if (s.size() != 19 && s.size() != 10)
        return false;
    static const char shape[] = "0000-00-00 00:00:00";
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (shape[i] == '0' ? !c.isDigit() : c != QLatin1Char(shape[i]))
            return false;
    }
    return true;
}

// Called for every date of every row read: parse by position rather than through a format.
QDateTime storageDateTime(const QString& s)
{
    auto number = [&](int from, int length) {
        int n = 0;
        for (int i = from; i < from + length; ++i)
            n = n * 10 + s[i].digitValue();
        return n;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    if (s.size() == 10)
        return date.startOfDay();
    return QDateTime(date, QTime(number(11, 2), number(14, 2), number(17, 2)));
}

} // namespace db
