#pragma once

#include "platform/db/field_type.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db {

enum class ParamDirection { Input, Output, InputOutput };

// One bound parameter of a statement (":NAME"). A statement run with a parameter that was never
// given a value (setValue, clear...) fails with ORA-01008, as on Oracle; clear() binds NULL.
class Param
{
public:
    Param() = default;
    Param(QString name, FieldType type = FieldType::Unknown) : m_name(std::move(name)), m_type(type) {}

    const QString& name() const { return m_name; }
    FieldType dataType() const { return m_type; }
    void setDataType(FieldType type) { m_type = type; }
    ParamDirection direction() const { return m_direction; }
    void setDirection(ParamDirection d) { m_direction = d; }

    const QVariant& value() const { return m_value; }
    void setValue(const QVariant& value); // keeps the declared type; Unknown takes the value's kind
    bool isNull() const;
    bool isBound() const { return m_bound; }
    void clear(); // NULL, still bound

    void setAsString(const QString& v);
    void setAsInteger(qint64 v);
    void setAsFloat(double v);
    void setAsDate(const QDate& v);
    void setAsDateTime(const QDateTime& v);
    void setAsMemo(const QString& v);
    void setAsBlob(const QByteArray& v);
    void setAsBoolean(bool v);

    QString asString() const;
    double asFloat() const;
    qint64 asInteger() const;
    QDateTime asDateTime() const;

private:
    QString m_name;
    FieldType m_type = FieldType::Unknown;
    ParamDirection m_direction = ParamDirection::Input;
    QVariant m_value;
    bool m_bound = false;
};

// The parameters of a statement, in the order of their first appearance in its text. Names are
// matched without regard to case; a name used twice is one parameter.
class Params
{
public:
    int count() const { return int(m_items.size()); }
    Param& operator[](int i) { return m_items[size_t(i)]; }
    const Param& operator[](int i) const { return m_items[size_t(i)]; }
    Param* findParam(const QString& name);
    const Param* findParam(const QString& name) const;
    Param& paramByName(const QString& name); // throws DbError when absent
    Param& add(const QString& name, FieldType type = FieldType::Unknown);
    void clear() { m_items.clear(); }
    QStringList names() const;
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Rebuilds the list from a statement text, keeping the values and types of parameters whose
    // names survive (so a reworded text reopens with the same bindings).
    void parseFrom(const QString& sql);

private:
    std::vector<Param> m_items;
};

// Parameter names (":NAME", ":1") in a statement, in order, without repeats. "::" is a literal
// colon; markers inside string literals and quoted identifiers are not parameters, but markers
// inside comments are (switched-off blocks hide theirs as "::").
QStringList parameterNames(const QString& sql);

} // namespace db
