#include "platform/net/ordered_json.h"

#include <QRegularExpression>

namespace net {
namespace {

constexpr int kMaxDepth = 256;

bool isJsonNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    return number.match(text).hasMatch();
}

void writeString(QString& out, const QString& text)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

// A recursive-descent reader of RFC 8259 text.
class Reader
{
public:
    explicit Reader(const QString& text) : m_text(text) {}

    std::optional<OrderedJson> document()
    {
        std::optional<OrderedJson> value = read(0);
        skipBlanks();
        if (!value || m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    void skipBlanks()
    {
        while (m_at < m_text.size()) {
            const QChar c = m_text.at(m_at);
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                break;
            ++m_at;
        }
    }

    bool take(QLatin1String word)
    {
        if (QStringView(m_text).mid(m_at).startsWith(word)) {
            m_at += word.size();
            return true;
        }
        return false;
    }

    std::optional<QString> string()
    {
        if (m_at >= m_text.size() || m_text.at(m_at) != QLatin1Char('"'))
            return std::nullopt;
        ++m_at;
        QString out;
        while (m_at < m_text.size()) {
            const QChar c = m_text.at(m_at++);
            if (c == QLatin1Char('"'))
                return out;
            if (c.unicode() < 0x20)
                return std::nullopt;
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return std::nullopt;
            const QChar e = m_text.at(m_at++);
            switch (e.unicode()) {
            case '"': out += QLatin1Char('"'); break;
            case '\\': out += QLatin1Char('\\'); break;
            case '/': out += QLatin1Char('/'); break;
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'u': {
                if (m_at + 4 > m_text.size())
                    return std::nullopt;
                bool ok = false;
                const ushort code = m_text.mid(m_at, 4).toUShort(&ok, 16);
                if (!ok)
                    return std::nullopt;
                out += QChar(code);
                m_at += 4;
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<OrderedJson> read(int depth)
    {
        if (depth > kMaxDepth)
            return std::nullopt;
        skipBlanks();
        if (m_at >= m_text.size())
            return std::nullopt;
        const QChar c = m_text.at(m_at);
        if (c == QLatin1Char('{')) {
            ++m_at;
            OrderedJson object = OrderedJson::object();
            skipBlanks();
            if (take(QLatin1String("}")))
                return object;
            for (;;) {
                skipBlanks();
                const std::optional<QString> key = string();
                skipBlanks();
                if (!key || !take(QLatin1String(":")))
                    return std::nullopt;
                const std::optional<OrderedJson> value = read(depth + 1);
                if (!value)
                    return std::nullopt;
                object.add(*key, *value);
                skipBlanks();
                if (take(QLatin1String("}")))
                    return object;
                if (!take(QLatin1String(",")))
                    return std::nullopt;
            }
        }
        if (c == QLatin1Char('[')) {
            ++m_at;
            OrderedJson array = OrderedJson::array();
            skipBlanks();
            if (take(QLatin1String("]")))
                return array;
            for (;;) {
                const std::optional<OrderedJson> value = read(depth + 1);
                if (!value)
                    return std::nullopt;
                array.append(*value);
                skipBlanks();
                if (take(QLatin1String("]")))
                    return array;
                if (!take(QLatin1String(",")))
                    return std::nullopt;
            }
        }
        if (c == QLatin1Char('"')) {
            const std::optional<QString> text = string();
            return text ? std::optional<OrderedJson>(OrderedJson::string(*text)) : std::nullopt;
        }
        if (take(QLatin1String("true")))
            return OrderedJson::boolean(true);
        if (take(QLatin1String("false")))
            return OrderedJson::boolean(false);
        if (take(QLatin1String("null")))
            return OrderedJson();
        qsizetype end = m_at;
        while (end < m_text.size() && QStringLiteral("+-.0123456789eE").contains(m_text.at(end)))
            ++end;
        const QString number = m_text.mid(m_at, end - m_at);
        if (!isJsonNumber(number))
            return std::nullopt;
        m_at = end;
        return OrderedJson::number(number);
    }

    const QString& m_text;
    qsizetype m_at = 0;
};

} // namespace

OrderedJson OrderedJson::object()
{
    OrderedJson v;
    v.m_kind = Kind::Object;
    return v;
}

OrderedJson OrderedJson::array()
{
    OrderedJson v;
    v.m_kind = Kind::Array;
    return v;
}

OrderedJson OrderedJson::string(const QString& text)
{
    OrderedJson v;
    v.m_kind = Kind::String;
    v.m_scalar = text;
    return v;
}

OrderedJson OrderedJson::number(const QString& text)
{
    if (!isJsonNumber(text))
        throw platform::Error(QStringLiteral("\"%1\" não é um número JSON.").arg(text));
    OrderedJson v;
    v.m_kind = Kind::Number;
    v.m_scalar = text;
    return v;
}

OrderedJson OrderedJson::number(qint64 value)
{
    return number(QString::number(value));
}

OrderedJson OrderedJson::boolean(bool value)
{
    OrderedJson v;
    v.m_kind = Kind::Boolean;
    v.m_scalar = value ? QStringLiteral("true") : QStringLiteral("false");
    return v;
}

OrderedJson& OrderedJson::add(const QString& key, const OrderedJson& value)
{
    m_members.emplace_back(key, value);
    return m_members.back().second;
}

const OrderedJson* OrderedJson::member(const QString& key) const
{
    for (const Member& m : m_members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

OrderedJson& OrderedJson::append(const OrderedJson& value)
{
    m_items.push_back(value);
    return m_items.back();
}

QString OrderedJson::text() const
{
    switch (m_kind) {
    case Kind::Null: return {};
    case Kind::Array:
    case Kind::Object: return toJson();
    default: return m_scalar;
    }
}

QString OrderedJson::toJson(bool indented) const
{
    QString out;
    write(out, indented, 0);
    return out;
}

void OrderedJson::write(QString& out, bool indented, int level) const
{
    const auto newLine = [&](int at) {
        if (indented)
            out += QLatin1Char('\n') + QString(at * 2, QLatin1Char(' '));
    };
    switch (m_kind) {
    case Kind::Null: out += QLatin1String("null"); return;
    case Kind::Boolean:
    case Kind::Number: out += m_scalar; return;
    case Kind::String: writeString(out, m_scalar); return;
    case Kind::Array:
        out += QLatin1Char('[');
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (i)
                out += QLatin1Char(',');
            newLine(level + 1);
            m_items[i].write(out, indented, level + 1);
        }
        if (!m_items.empty())
            newLine(level);
        out += QLatin1Char(']');
        return;
    case Kind::Object:
        out += QLatin1Char('{');
        for (size_t i = 0; i < m_members.size(); ++i) {
            if (i)
                out += QLatin1Char(',');
            newLine(level + 1);
            writeString(out, m_members[i].first);
            out += indented ? QLatin1String(": ") : QLatin1String(":");
            m_members[i].second.write(out, indented, level + 1);
        }
        if (!m_members.empty())
            newLine(level);
        out += QLatin1Char('}');
        return;
    }
}

std::optional<OrderedJson> OrderedJson::parse(const QString& text)
{
    return Reader(text).document();
}

} // namespace net
