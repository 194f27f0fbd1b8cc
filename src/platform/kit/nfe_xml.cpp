#include "platform/kit/nfe_xml.h"

namespace kit::nfe {

QList<FalhaEsquema> validarLoteNFe(const QString& xml, bool assinado)
{
    QList<FalhaEsquema> falhas;
    for (const FalhaEsquema& falha : validarEsquema(xml, esquema::kEnviNFe))
        if (assinado || !falha.motivo.contains(QLatin1String("Signature")))
            falhas.append(falha);
    return falhas;
}

} // namespace kit::nfe
