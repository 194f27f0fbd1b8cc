#include "platform/net/xml_tree.h"

#include <QXmlStreamReader>

namespace net {

const XmlElement* XmlElement::child(QStringView localName) const
{
    for (const XmlElement& c : children)
        if (c.name == localName)
            return &c;
    return nullptr;
}

std::vector<const XmlElement*> XmlElement::childrenNamed(QStringView localName) const
{
    std::vector<const XmlElement*> found;
    for (const XmlElement& c : children)
        if (c.name == localName)
            found.push_back(&c);
    return found;
}

QString XmlElement::childText(QStringView localName) const
{
    const XmlElement* c = child(localName);
    return c ? c->text : QString();
}

bool XmlElement::isNil() const
{
    const QStringView nil = attributes.value(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                                             QStringLiteral("nil"));
    return nil == QLatin1String("true") || nil == QLatin1String("1");
}

void checkXmlShape(const QString& xml, qint64 maxBytes, int maxDepth)
{
    // A UTF-16 unit is at least one byte of UTF-8: the cheap bound first.
    if (xml.size() > maxBytes || xml.toUtf8().size() > maxBytes)
        throw XmlError(QStringLiteral("O XML recebido excede o limite de %1 bytes.").arg(maxBytes));
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            throw XmlError(QStringLiteral("O XML recebido traz uma DTD, que não é aceita."));
        case QXmlStreamReader::EntityReference:
            throw XmlError(QStringLiteral("O XML recebido traz a entidade \"%1\", que não é aceita.")
                               .arg(reader.name().toString()));
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                throw XmlError(QStringLiteral("O XML recebido tem mais de %1 níveis de elementos.").arg(maxDepth));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
}

XmlElement parseXml(const QByteArray& bytes, qint64 maxBytes)
{
    if (bytes.size() > maxBytes)
        throw XmlError(QStringLiteral("O XML recebido excede o limite de %1 bytes.").arg(maxBytes));
    QXmlStreamReader reader(bytes);
    XmlElement root;
    std::vector<XmlElement*> open; // the chain of elements not yet closed, root first
    bool rootSeen = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            throw XmlError(QStringLiteral("O XML recebido traz uma DTD, que não é aceita."));
        case QXmlStreamReader::EntityReference:
            throw XmlError(QStringLiteral("O XML recebido traz a entidade \"%1\", que não é aceita.")
                               .arg(reader.name().toString()));
        case QXmlStreamReader::StartElement: {
            if (int(open.size()) >= kMaxXmlDepth)
                throw XmlError(QStringLiteral("O XML recebido tem elementos aninhados demais."));
            XmlElement* element;
            if (open.empty()) {
                element = &root;
                rootSeen = true;
            } else {
                // Only the innermost open element grows; the ones above it keep their place.
                open.back()->children.emplace_back();
                element = &open.back()->children.back();
            }
            element->namespaceUri = reader.namespaceUri().toString();
            element->name = reader.name().toString();
            element->attributes = reader.attributes();
            open.push_back(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty())
                open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw XmlError(QStringLiteral("XML malformado na linha %1, coluna %2: %3")
                           .arg(reader.lineNumber())
                           .arg(reader.columnNumber())
                           .arg(reader.errorString()));
    if (!rootSeen)
        throw XmlError(QStringLiteral("O XML recebido está vazio."));
    return root;
}

} // namespace net
