#pragma once

#include "platform/db/field_type.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {

class DataSet;

// One column of a data set, read and written on the data set's current row (or its edit buffer).
// Values convert across kinds on assignment, as the screens rely on: text into a number field,
// a number into a text field, "1"/"0" into a numeric tick column.
class Field
{
public:
    Field(DataSet* dataSet, int index, QString name, FieldType type, int size);

    DataSet* dataSet() const { return m_dataSet; }
    int index() const { return m_index; }
    const QString& fieldName() const { return m_name; }
    // The caption the user knows the field by (the label or grid title where it is typed), its
    // name while it has none; messages about its value name it so.
    QString displayName() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    const QString& displayLabel() const { return m_displayLabel; }
    void setDisplayLabel(const QString& label) { m_displayLabel = label; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; }
    bool isBlob() const { return isBlobKind(m_type); }
    bool isNumeric() const { return db::isNumeric(m_type); }

    QVariant value() const; // null QVariant when null; typed by the field's kind
    void setValue(const QVariant& value);
    bool isNull() const;
    void clear() { setValue(QVariant()); }

    QVariant oldValue() const; // as stored in the database (null for a row not yet written)
    QVariant newValue() const { return value(); }

    // Typed reads: null gives 0, "", an invalid date or false.
    QString asString() const;
    double asFloat() const;
    qint64 asInteger() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;
    QByteArray asBytes() const;

    void setAsString(const QString& v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsInteger(qint64 v) { setValue(v); }
    void setAsDateTime(const QDateTime& v) { setValue(v); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsBytes(const QByteArray& v) { setValue(v); }

    // "#,0.00"-style format used for the display text; empty: the plain text.
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format);
    // Edit mask ("00000-000;1;_"); its literals are stored with the value.
    const QString& editMask() const { return m_editMask; }
    void setEditMask(const QString& mask) { m_editMask = mask; }
    QString displayText() const;
    // The text a value is typed over: numbers in their display format (a value shown "7.100,00"
    // is edited as "7.100,00"), masked texts with the mask's literals, dates whole when a mask
    // types them; otherwise the plain text.
    QString editText() const;
    // Takes the text typed: numbers also with thousands separators, dates as the short date
    // format with an optional time; an empty text clears the value.
    void setEditText(const QString& text);
    // The value and display text that a stored value of this column has (grids read rows that
    // are not the current one through these).
    QVariant valueOf(const QVariant& stored) const;
    QString displayTextOf(const QVariant& stored) const;
    QString editTextOf(const QVariant& stored) const;

    // Blob fields: set when the value was assigned since the row was read.
    bool modified() const;

    // Converts any value to this field's kind (used for assignments and comparisons).
    QVariant convert(const QVariant& value) const;
    // Whether two values of this column are one value: NULL and empty text alike, numbers by
    // value, dates by their moment.
    bool sameValue(const QVariant& a, const QVariant& b) const;

private:
    friend class DataSet;
    void setSize(int size) { m_size = size; }
    void setDataType(FieldType type) { m_type = type; }

    DataSet* m_dataSet;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    QString m_displayFormat;
    QString m_editMask;
    QString m_displayLabel;
};

} // namespace db
