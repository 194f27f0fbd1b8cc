#pragma once

#include "platform/core/error.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace net {

// A JSON value that keeps the members of its objects in document order, for services whose
// documents are specified key by key and for searches that take "the first pair" of a reply
// (QJsonObject sorts its keys). Written with every text escaped, read with a depth limit.
class OrderedJson
{
public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    using Member = std::pair<QString, OrderedJson>;

    OrderedJson() = default; // null
    static OrderedJson object();
    static OrderedJson array();
    static OrderedJson string(const QString& text);
    // A number as written ("12", "-1.5e3"); raises platform::Error when the text is not a number.
    static OrderedJson number(const QString& text);
    static OrderedJson number(qint64 value);
    static OrderedJson boolean(bool value);

    Kind kind() const { return m_kind; }
    bool isObject() const { return m_kind == Kind::Object; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isNull() const { return m_kind == Kind::Null; }

    // Objects: members in the order added or read; a repeated key is kept as read.
    OrderedJson& add(const QString& key, const OrderedJson& value);
    const std::vector<Member>& members() const { return m_members; }
    // The first member of that key (compared exactly); nullptr when absent.
    const OrderedJson* member(const QString& key) const;
    // Arrays.
    OrderedJson& append(const OrderedJson& value);
    const std::vector<OrderedJson>& items() const { return m_items; }

    // A scalar's text: a string without its quotes, a number or Boolean as written, null as an
    // empty text; an array's or object's compact JSON.
    QString text() const;

    // Compact, or indented by two blanks a level; characters are written as they are (only quotes,
    // backslashes and control characters escaped).
    QString toJson(bool indented = false) const;

    // Reads a whole JSON text (any value at the top); std::nullopt when it is not JSON.
    static std::optional<OrderedJson> parse(const QString& text);

private:
    void write(QString& out, bool indented, int level) const;

    Kind m_kind = Kind::Null;
    QString m_scalar;
    std::vector<Member> m_members;
    std::vector<OrderedJson> m_items;
};

} // namespace net
