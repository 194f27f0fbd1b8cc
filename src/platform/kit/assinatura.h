#pragma once

#include <QString>

namespace kit {

// Enveloped XML signatures as the fiscal layouts want them: for every element named `elemento`
// (infMDFe, infCte, infNFe, infEvento) a Signature ends its parent (after the groups outside the
// signed part, such as infMDFeSupl), referencing its "Id" attribute, RSA-SHA1 over inclusive
// C14N, with the signer's X.509 certificate in KeyInfo. The PKCS#12 file and password are those
// of the component; certificate failures raise kit::ErroKit (missing file, wrong password, expired
// certificate). Returns the signed document, compact, without XML declaration.
QString assinarXml(const QString& xml, const QString& elemento, const QString& caminhoPfx, const QString& senha);

// Checks every signature of the elements named `elemento`: each must be present, reference its
// element's Id and verify with the certificate it carries. Returns an empty text when it holds,
// else why not.
QString verificarAssinaturas(const QString& xml, const QString& elemento);

// The document without its XML declaration (for embedding a signed document in another).
QString semDeclaracao(const QString& xml);

} // namespace kit
