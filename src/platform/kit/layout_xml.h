#pragma once

#include "platform/kit/tx2_texto.h"

#include <QString>
#include <QStringList>

namespace kit {

inline const QString kNamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
inline const QString kNamespaceCTe = QStringLiteral("http://www.portalfiscal.inf.br/cte");
inline const QString kNamespaceMDFe = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");

// TX2 documents as the tax authority's XML: each key becomes the layout's element named by the key
// (the text before its field number), placed in the layout's group by its field number (MDF-e,
// CT-e) or its field code (NF-e); each TX2 group becomes its layout group. Keys without a field
// number are the kit's own settings and stay out of the XML. The text is compact UTF-8 (no
// indentation, no prefixes), without XML declaration.

// One "incluirenviMDFe" group with its sibling groups; raises "TX2 inválido" otherwise.
QString converterMDFe(const DocumentoTx2& tx2);
// One "incluirCTe" group with its sibling groups.
QString converterCTe(const DocumentoTx2& tx2);
// 1 to 50 "INCLUIR" ... "SALVAR" notes as one batch "enviNFe".
QString converterLoteNFe(const DocumentoTx2& tx2, const QString& idLote);

} // namespace kit
