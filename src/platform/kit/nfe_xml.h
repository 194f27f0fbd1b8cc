#pragma once

#include "platform/kit/validacao_esquema.h"

class QDomElement;

#include <QList>
#include <QString>

namespace kit {

namespace esquema {
inline const QString kEnviNFe = QStringLiteral("nfe-4.00/enviNFe_v4.00.xsd");
inline const QString kNFe = QStringLiteral("nfe-4.00/nfe_v4.00.xsd");
} // namespace esquema

namespace nfe {

// What the layout fixes beyond the placement by field code, on one note's infNFe: each tax's
// situation group (ICMS00 ... ICMSSN900, IPITrib or IPINT, PISAliq ... COFINSOutr) holding the
// fields its situation code calls for, the invoice apart from its instalments, and every group's
// fields in the layout's order and spelling. Fields a situation group has no place for are left out,
// as the layout has no element for them.
void ajustarLayoutNFe(QDomElement& infNFe);

// An NF-e batch (enviNFe) against the official schema; before signing, the missing signatures are
// not failures.
QList<FalhaEsquema> validarLoteNFe(const QString& xml, bool assinado = true);

} // namespace nfe

} // namespace kit
