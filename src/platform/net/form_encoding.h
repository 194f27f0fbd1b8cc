#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace net {

using FormField = QPair<QString, QString>;
using FormFields = QList<FormField>;

// The one form encoder of the module (application/x-www-form-urlencoded): the UTF-8 bytes of the
// text, with A-Z a-z 0-9 "*" "-" "." "_" kept, a blank sent as "+" and every other byte as "%XX"
// in capitals.
QByteArray formEncode(const QString& text);
// "name=value" pairs joined by "&", names and values encoded.
QByteArray formBody(const FormFields& fields);
// The reverse, for servers and tests: "+" is a blank, "%XX" a byte, the bytes read as UTF-8.
QString formDecode(const QByteArray& encoded);
// Splits a body or a query at "&" and each pair at its first "=", decoding both; order kept.
FormFields formDecodeFields(const QByteArray& encoded);

} // namespace net
