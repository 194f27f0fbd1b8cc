#include "platform/db/params.h"

#include "platform/core/format_settings.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_tokenizer.h"

namespace db {

void Param::setValue(const QVariant& value)
{
    m_value = value;
    m_bound = true;
    if (m_type != FieldType::Unknown || !value.isValid())
        return;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        m_type = FieldType::Integer;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        m_type = FieldType::Float;
        break;
    case QMetaType::QDate:
        m_type = FieldType::Date;
        break;
    case QMetaType::QDateTime:
        m_type = FieldType::DateTime;
        break;
    case QMetaType::QByteArray:
        m_type = FieldType::Blob;
        break;
    case QMetaType::Bool:
        m_type = FieldType::Boolean;
        break;
    default:
        m_type = FieldType::String;
    }
}

bool Param::isNull() const
{
    return !m_value.isValid() || m_value.isNull() ||
           (m_value.typeId() == QMetaType::QString && m_value.toString().isEmpty());
}

void Param::clear()
{
    m_value = QVariant();
    m_bound = true;
}

void Param::setAsString(const QString& v)
{
    m_type = FieldType::String;
    setValue(v);
}
void Param::setAsInteger(qint64 v)
{
    m_type = FieldType::Integer;
    setValue(v);
}
void Param::setAsFloat(double v)
{
    m_type = FieldType::Float;
    setValue(v);
}
void Param::setAsDate(const QDate& v)
{
    m_type = FieldType::Date;
    setValue(v);
}
void Param::setAsDateTime(const QDateTime& v)
{
    m_type = FieldType::DateTime;
    setValue(v);
}
void Param::setAsMemo(const QString& v)
{
    m_type = FieldType::Memo;
    setValue(v);
}
void Param::setAsBlob(const QByteArray& v)
{
    m_type = FieldType::Blob;
    setValue(v);
}
void Param::setAsBoolean(bool v)
{
    m_type = FieldType::Boolean;
    setValue(v);
}

QString Param::asString() const
{
    if (isNull())
        return {};
    const auto& fs = platform::FormatSettings::instance();
    switch (m_value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fs.formatFloat(m_value.toDouble());
    case QMetaType::QDate:
        return fs.formatDate(m_value.toDate());
    case QMetaType::QDateTime:
        return fs.formatDateTime(m_value.toDateTime());
    default:
        return m_value.toString();
    }
}

double Param::asFloat() const
{
    if (isNull())
        return 0;
    if (m_value.typeId() == QMetaType::QString) {
        double v = 0;
        platform::FormatSettings::instance().parseFloat(m_value.toString(), v);
        return v;
    }
    return m_value.toDouble();
}

qint64 Param::asInteger() const
{
    return qRound64(asFloat());
}

QDateTime Param::asDateTime() const
{
    if (isNull())
        return {};
    if (m_value.typeId() == QMetaType::QDate)
        return m_value.toDate().startOfDay();
    if (m_value.typeId() == QMetaType::QString) {
        QDateTime v;
        platform::FormatSettings::instance().parseDate(m_value.toString(), v);
        return v;
    }
    return m_value.toDateTime();
}

Param* Params::findParam(const QString& name)
{
    for (Param& p : m_items)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const Param* Params::findParam(const QString& name) const
{
    return const_cast<Params*>(this)->findParam(name);
}

Param& Params::paramByName(const QString& name)
{
    if (Param* p = findParam(name))
        return *p;
    // Oracle's answer to a value bound to a placeholder the statement does not have (one written
    // inside a literal or a comment is no placeholder).
    throw DbError(QStringLiteral("ORA-01006: bind variable does not exist (parâmetro '%1' não encontrado)").arg(name));
}

Param& Params::add(const QString& name, FieldType type)
{
    m_items.emplace_back(name, type);
    return m_items.back();
}

QStringList Params::names() const
{
    QStringList result;
    for (const Param& p : m_items)
        result << p.name();
    return result;
}

void Params::parseFrom(const QString& sql)
{
    std::vector<Param> previous = std::move(m_items);
    m_items.clear();
    for (const QString& name : parameterNames(sql)) {
        auto it = std::find_if(previous.begin(), previous.end(), [&](const Param& p) {
            return p.name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it != previous.end()) {
            Param kept = *it;
            m_items.push_back(Param(name, kept.dataType()));
            if (kept.isBound())
                m_items.back().setValue(kept.value());
            m_items.back().setDirection(kept.direction());
        } else {
            m_items.emplace_back(name);
        }
    }
}

QStringList parameterNames(const QString& sql)
{
    QStringList names;
    auto addName = [&](const QString& name) {
        for (const QString& n : names)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return;
        names << name;
    };
    for (const SqlToken& t : tokenizeSql(sql)) {
        if (t.kind == SqlToken::Kind::Bind) {
            addName(t.text.mid(1));
        } else if (t.kind == SqlToken::Kind::Comment) {
            // Markers inside comments count; "::" is a literal colon.
            const QString& c = t.text;
            for (qsizetype i = 0; i < c.size(); ++i) {
                if (c[i] != QLatin1Char(':'))
                    continue;
                if (i + 1 < c.size() && c[i + 1] == QLatin1Char(':')) {
                    ++i;
                    continue;
                }
                qsizetype j = i + 1;
                while (j < c.size() && (c[j].isLetterOrNumber() || c[j] == QLatin1Char('_')))
                    ++j;
                if (j > i + 1)
                    addName(c.mid(i + 1, j - i - 1));
                i = j - 1;
            }
        }
    }
    return names;
}

} // namespace db
