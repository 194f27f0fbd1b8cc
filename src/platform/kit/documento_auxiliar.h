#pragma once

#include "platform/kit/arquivos_kit.h"
#include "platform/report/document.h"

#include <QString>

namespace kit {

// The printed auxiliary document of a fiscal document's XML (signed document or with its
// protocol): DAMDFE, DANFE or DACTE on one A4 page, with the emitter, the access key with its
// Code 128 bar code, the protocol, the document's main groups and totals, the state the kit knows
// ("CANCELADO", "ENCERRADO", "DENEGADO", "EMITIDO EM CONTINGÊNCIA") and "SEM VALOR FISCAL" in
// homologation. Raises kit::ErroKit "XML vazio" or for an XML that is not of the kind.
report::Document documentoAuxiliar(TipoDocumento tipo, const QString& xml, const EstadoLocal& estado,
                                   const QString& logotipo);

// The access key inside a fiscal document's XML, empty when there is none.
QString chaveDoXml(TipoDocumento tipo, const QString& xml);

} // namespace kit
