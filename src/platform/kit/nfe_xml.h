#pragma once

#include "platform/kit/validacao_esquema.h"

#include <QList>
#include <QString>

namespace kit {

namespace esquema {
inline const QString kEnviNFe = QStringLiteral("nfe-4.00/enviNFe_v4.00.xsd");
inline const QString kNFe = QStringLiteral("nfe-4.00/nfe_v4.00.xsd");
} // namespace esquema

namespace nfe {

// An NF-e batch (enviNFe) against the official schema; before signing, the missing signatures are
// not failures.
QList<FalhaEsquema> validarLoteNFe(const QString& xml, bool assinado = true);

} // namespace nfe

} // namespace kit
