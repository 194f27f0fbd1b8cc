/*
 * Converts between the values a data set's row holds and the typed values and texts that callers
 * use. Reads fetch the column from the current row and pass through valueOf, which adapts the
 * stored form; writes pass through convert before they reach DataSet::setRowValue. Display and
 * editing texts are built separately, because what setEditText receives has to be readable again.
 * Input that cannot be converted raises DbError with a message for the user.
 */
#include "platform/db/field.h"

#include "platform/core/format_settings.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/edit_mask.h"
#include "platform/db/sqlite_values.h"

namespace db {

namespace {

const platform::FormatSettings& formats()
{
    return platform::FormatSettings::instance();
}

bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Bool is not counted as a number, so valueOf hands a stored bool back unchanged even for a
// numeric field.
bool isNumberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Gives the text without any field format or mask: numbers and dates follow the shared format
// settings, bytes are read as UTF-8, and null becomes an empty text.
QString textOf(const QVariant& v)
{
    if (isNullValue(v))
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formats().formatFloat(v.toDouble());
    case QMetaType::QDate:
        return formats().formatDate(v.toDate());
    case QMetaType::QDateTime:
        return formats().formatDateTime(v.toDateTime());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

// Null and blank text count as 0 here. Callers that must keep null apart from zero, such as
// convert, have to test for it first.
double floatOf(const QVariant& v, const QString& fieldName)
{
    if (isNullValue(v))
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        double d = 0;
        if (!formats().parseFloat(s, d))
            throw DbError(
                QStringLiteral("'%1' não é um valor numérico válido para o campo '%2'").arg(s, fieldName));
        return d;
    }
    // QVariant would quietly turn a date into 0, so dates are refused explicitly.
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        throw DbError(QStringLiteral("O campo '%1' não é numérico").arg(fieldName));
    return v.toDouble();
}

QDateTime dateOf(const QVariant& v, const QString& fieldName)
{
    if (isNullValue(v))
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QString) {
        QDateTime d;
        // The format settings are tried first and the storage form second, so a text readable both
        // ways is taken as the settings read it.
        if (formats().parseDate(v.toString(), d))
            return d;
        if (isStorageDateText(v.toString()))
            return storageDateTime(v.toString());
        throw DbError(
            QStringLiteral("'%1' não é uma data válida para o campo '%2'").arg(v.toString(), fieldName));
    }
    throw DbError(QStringLiteral("O campo '%1' não contém uma data").arg(fieldName));
}

} // namespace

Field::Field(DataSet* dataSet, int index, QString name, FieldType type, int size)
    : m_dataSet(dataSet), m_index(index), m_name(std::move(name)), m_type(type), m_size(size)
{}

// Compares two values as this field would store them, so on a numeric field the text "10" equals
// the number 10, and on a text field an empty text equals null.
bool Field::sameValue(const QVariant& a, const QVariant& b) const
{
    QVariant x, y;
    try {
        x = convert(a);
        y = convert(b);
    } catch (const DbError&) {
        // A value the field cannot hold is compared as it stands instead of letting the comparison
        // fail.
        return a == b;
    }
    // Null matches only null. Without this test a null number would be read as 0 below and equal a
    // real zero.
    if (x.isNull() || y.isNull())
        return x.isNull() && y.isNull();
    if (isNumeric())
        return x.toDouble() == y.toDouble();
    if (isDateKind(m_type))
        return x.toDateTime() == y.toDateTime();
    if (m_type == FieldType::Blob)
        return x.toByteArray() == y.toByteArray();
    // The remaining types, booleans included, are compared through their text.
    return x.toString() == y.toString();
}

// Brings a value to the type the field stores, with an invalid QVariant standing for null. It
// throws DbError for text that is not a number or a date where the field needs one.
QVariant Field::convert(const QVariant& v) const
{
    if (isNullValue(v))
        return {};
    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo: {
        // Oracle keeps no empty text: it is NULL.
        const QString s = textOf(v);
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Integer: {
        // Blank text must be caught before floatOf, which would return 0 and store a zero where
        // the user left nothing.
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return {};
        if (v.typeId() == QMetaType::Bool)
            return qint64(v.toBool() ? 1 : 0);
        // Fractions are rounded to the nearest whole number, not cut off: 2.6 is stored as 3.
        return qint64(qRound64(floatOf(v, displayName())));
    }
    case FieldType::Float: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return {};
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? 1.0 : 0.0;
        return floatOf(v, displayName());
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return {};
        return dateOf(v, displayName());
    }
    case FieldType::Blob:
        return v.typeId() == QMetaType::QByteArray ? v : QVariant(textOf(v).toUtf8());
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::Unknown:
        return v;
    }
    return v;
}

QVariant Field::value() const
{
    return valueOf(m_dataSet->rowValue(m_index));
}

// Reading is more lenient than convert: a stored value of an unexpected type is returned as it is,
// and an error appears only when asFloat or asDateTime asks for it. Numbers are brought to the
// field's own type, so a double 3.0 in an Integer field reads as a qint64 3.
QVariant Field::valueOf(const QVariant& raw) const
{
    if (isNullValue(raw))
        return {};
    switch (m_type) {
    case FieldType::Date:
    case FieldType::DateTime:
        // Rows keep dates in their stored text; they become date-times only when read.
        if (raw.typeId() == QMetaType::QString && isStorageDateText(raw.toString()))
            return storageDateTime(raw.toString());
        return raw;
    case FieldType::Float:
        return raw.typeId() == QMetaType::Double ? raw : (isNumberType(raw) ? QVariant(raw.toDouble()) : raw);
    case FieldType::Integer:
        return raw.typeId() == QMetaType::LongLong
                   ? raw
                   : (isNumberType(raw) ? QVariant(qint64(qRound64(raw.toDouble()))) : raw);
    default:
        return raw;
    }
}

void Field::setValue(const QVariant& value)
{
    // The conversion runs before the data set is called, so a value that is refused leaves the row
    // untouched.
    m_dataSet->setRowValue(m_index, convert(value));
}

bool Field::isNull() const
{
    return isNullValue(m_dataSet->rowValue(m_index));
}

// Works on the value as read from the database, not the edited one. Floats and stored date texts
// are adapted as in valueOf, while an Integer field's old value keeps whatever type the row holds.
QVariant Field::oldValue() const
{
    const QVariant raw = m_dataSet->originalValue(m_index);
    if (isNullValue(raw))
        return {};
    if (m_type == FieldType::Float && isNumberType(raw))
        return raw.toDouble();
    if (isDateKind(m_type) && raw.typeId() == QMetaType::QString && isStorageDateText(raw.toString()))
        return storageDateTime(raw.toString());
    return raw;
}

QString Field::asString() const
{
    return textOf(value());
}
double Field::asFloat() const
{
    return floatOf(value(), displayName());
}
// Goes through asFloat, so null gives 0, numeric text is parsed and a fraction is rounded.
qint64 Field::asInteger() const
{
    return qRound64(asFloat());
}
QDateTime Field::asDateTime() const
{
    return dateOf(value(), displayName());
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return false;
    // Text is true only as "true" in any case or as "1". QVariant's own rule would also accept
    // texts such as "no" or "2".
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    return v.toBool();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : asString().toUtf8();
}

void Field::setDisplayFormat(const QString& format)
{
    m_displayFormat = format;
}

QString Field::displayText() const
{
    return displayTextOf(m_dataSet->rowValue(m_index));
}

// Takes the stored value as an argument, so a row other than the current one can be formatted
// without moving to it. The display format is tried first, for numbers and date-times only; the
// edit mask then applies to text, and anything else falls to textOf.
QString Field::displayTextOf(const QVariant& stored) const
{
    const QVariant v = valueOf(stored);
    if (isNullValue(v))
        return {};
    if (!m_displayFormat.isEmpty()) {
        if (isNumberType(v))
            return formats().formatFloat(m_displayFormat, v.toDouble());
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(platform::delphiToQtDateTimePattern(m_displayFormat));
    }
    if (!m_editMask.isEmpty() && v.typeId() == QMetaType::QString)
        return formatMaskText(m_editMask, v.toString());
    return textOf(v);
}

QString Field::editText() const
{
    return editTextOf(m_dataSet->rowValue(m_index));
}

// Differs from displayTextOf for date-times: the display format is ignored, since the text has to
// fit the edit mask the user types into.
QString Field::editTextOf(const QVariant& stored) const
{
    const QVariant v = valueOf(stored);
    if (isNullValue(v))
        return {};
    if (isNumberType(v) && !m_displayFormat.isEmpty())
        return formats().formatFloat(m_displayFormat, v.toDouble());
    if (v.typeId() == QMetaType::QDateTime && !m_editMask.isEmpty()) {
        // Every position of the mask is filled, midnight included.
        const int positions = maskPositions(m_editMask);
        // The pattern follows the number of positions: "00/00/0000 00:00" has 12 and gets hours
        // and minutes, 14 adds seconds, and fewer than 12 shows the date alone.
        const QString pattern = positions >= 14   ? QStringLiteral("dd/MM/yyyy HH:mm:ss")
                                : positions >= 12 ? QStringLiteral("dd/MM/yyyy HH:mm")
                                                  : QStringLiteral("dd/MM/yyyy");
        return v.toDateTime().toString(pattern);
    }
    if (!m_editMask.isEmpty() && v.typeId() == QMetaType::QString)
        return formatMaskText(m_editMask, v.toString());
    return textOf(v);
}

void Field::setEditText(const QString& text)
{
    // Blank text clears fields of other types, but in String and Memo fields spaces are kept as
    // typed; there only a truly empty text becomes null, through convert.
    if (text.trimmed().isEmpty() && m_type != FieldType::String && m_type != FieldType::Memo) {
        clear();
        return;
    }
    if (isNumeric()) {
        double number = 0;
        // editText may have written the number through a display format, so the grouped parser is
        // used to read back digits with group separators.
        if (!formats().parseGroupedFloat(text, number))
            throw DbError(QStringLiteral("'%1' não é um valor numérico válido para o campo '%2'")
                              .arg(text.trimmed(), displayName()));
        // Passing the parsed number, not the text, keeps convert from parsing it again without
        // grouping.
        setValue(number);
        return;
    }
    setValue(text);
}

bool Field::modified() const
{
    return m_dataSet->columnModified(m_index);
}

} // namespace db
