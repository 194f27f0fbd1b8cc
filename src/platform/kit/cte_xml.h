#pragma once

#include "platform/kit/validacao_esquema.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The CT-e's own documents beyond the conversion from TX2: the QR code group and the schema checks
// of a CT-e. Shared by the kit's component and the simulated authority.
namespace kit::cte {

// The CT-e consultation page the QR code points to.
inline const QString kUrlConsulta = QStringLiteral("https://dfe-portal.svrs.rs.gov.br/cte/qrCode");

// The QR code's text: the consultation URL with the key and the environment, and for a CT-e issued
// off-line (EPEC 4, FS-DA 5) "&sign=" with the Base64 of the key's RSA-SHA1 signature.
QString textoQrCode(const QString& chave, int tpAmb, const QByteArray& assinaturaContingencia = {});

// Adds infCTeSupl/qrCodCTe between infCte and its Signature (outside the signed part). Raises
// kit::ErroKit for an XML without infCte.
QString incluirQrCode(const QString& cteAssinado, const QString& caminhoPfx, const QString& senha);

// The schema checks of a CT-e as the authority makes them: the document against cte_v4.00.xsd and
// its road modal (rodo) on its own against cteModalRodoviario_v4.00.xsd. Before signing
// (`assinado` false) the missing Signature and QR code are the failures allowed.
QList<FalhaEsquema> validarCTe(const QString& xml, bool assinado = true);

} // namespace kit::cte
