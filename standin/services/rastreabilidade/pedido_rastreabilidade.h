#pragma once

#include "platform/net/xml_tree.h"

#include <QString>

namespace standin::rastreabilidade {

// What the traceability service finds wrong in an order document (its root element): the first
// fault, said for the user who reads the failure notification; an empty text when it takes it.
QString motivoRecusa(const net::XmlElement& pedido);

} // namespace standin::rastreabilidade
