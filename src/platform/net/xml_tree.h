#pragma once

#include "platform/core/error.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>
#include <vector>

namespace net {

// XML that could not be read: malformed, too large, too deep, or carrying a DTD or an entity
// reference (replies from outside are read without either).
class XmlError : public platform::Error
{
public:
    using platform::Error::Error;
};

// One element of a document read whole: its qualified name, attributes, the character data
// directly inside it and its child elements in document order.
struct XmlElement
{
    QString namespaceUri;
    QString name; // local name
    QXmlStreamAttributes attributes;
    QString text;
    std::vector<XmlElement> children;

    // The first child of that local name (any namespace); nullptr when there is none.
    const XmlElement* child(QStringView localName) const;
    std::vector<const XmlElement*> childrenNamed(QStringView localName) const;
    // The text of the first child of that local name; a null string when there is none.
    QString childText(QStringView localName) const;
    // xsi:nil="true"
    bool isNil() const;
};

inline constexpr qint64 kDefaultMaxXmlBytes = 4 * 1024 * 1024;
inline constexpr int kMaxXmlDepth = 256;

// Checks in one linear pass, building nothing, that a text may be read: within maxBytes (of its
// UTF-8), no deeper than maxDepth, without DTD or entity references. Raises XmlError naming what is
// wrong; a text that is not well formed is left to the reader's own parser to report. For readers
// that go on to build a DOM, whose cost grows faster than the text.
void checkXmlShape(const QString& xml, qint64 maxBytes, int maxDepth);

// Reads a whole document into its root element. Refuses, with XmlError, a document larger than
// maxBytes, one with a DTD (and so with entity declarations), a reference to any entity beyond
// the five predefined ones, nesting deeper than kMaxXmlDepth, and anything not well formed.
XmlElement parseXml(const QByteArray& bytes, qint64 maxBytes = kDefaultMaxXmlBytes);

} // namespace net
