#pragma once

#include <QList>
#include <QString>

namespace kit {

// One way a document fails its official schema: where (the element's path from the document
// element, "MDFe/infMDFe/ide/serie") and why, in Portuguese.
struct FalhaEsquema
{
    QString elemento;
    QString motivo;
    int linha = 0;

    // "elemento <path>: <motivo>"
    QString texto() const;
};

// The schemas the kit carries (src/platform/kit/schemas): a file of a package, as
// "mdfe-3.00/mdfe_v3.00.xsd".
namespace esquema {
inline const QString kMDFe = QStringLiteral("mdfe-3.00/mdfe_v3.00.xsd");
inline const QString kModalRodoviario = QStringLiteral("mdfe-3.00/mdfeModalRodoviario_v3.00.xsd");
inline const QString kProcMDFe = QStringLiteral("mdfe-3.00/procMDFe_v3.00.xsd");
inline const QString kRetMDFe = QStringLiteral("mdfe-3.00/retMDFe_v3.00.xsd");
inline const QString kEventoMDFe = QStringLiteral("mdfe-3.00/eventoMDFe_v3.00.xsd");
inline const QString kProcEventoMDFe = QStringLiteral("mdfe-3.00/procEventoMDFe_v3.00.xsd");
inline const QString kRetEventoMDFe = QStringLiteral("mdfe-3.00/retEventoMDFe_v3.00.xsd");
inline const QString kEvCancMDFe = QStringLiteral("mdfe-3.00/evCancMDFe_v3.00.xsd");
inline const QString kEvEncMDFe = QStringLiteral("mdfe-3.00/evEncMDFe_v3.00.xsd");
inline const QString kEvIncCondutorMDFe = QStringLiteral("mdfe-3.00/evIncCondutorMDFe_v3.00.xsd");
inline const QString kRetConsSitMDFe = QStringLiteral("mdfe-3.00/retConsSitMDFe_v3.00.xsd");
inline const QString kRetConsStatServMDFe = QStringLiteral("mdfe-3.00/retConsStatServMDFe_v3.00.xsd");
inline const QString kConsSitMDFe = QStringLiteral("mdfe-3.00/consSitMDFe_v3.00.xsd");
inline const QString kConsStatServMDFe = QStringLiteral("mdfe-3.00/consStatServMDFe_v3.00.xsd");
inline const QString kConsMDFeNaoEnc = QStringLiteral("mdfe-3.00/consMDFeNaoEnc_v3.00.xsd");
inline const QString kRetConsMDFeNaoEnc = QStringLiteral("mdfe-3.00/retConsMDFeNaoEnc_v3.00.xsd");
inline const QString kCTe = QStringLiteral("cte-4.00/cte_v4.00.xsd");
inline const QString kCTeModalRodoviario = QStringLiteral("cte-4.00/cteModalRodoviario_v4.00.xsd");
inline const QString kProcCTe = QStringLiteral("cte-4.00/procCTe_v4.00.xsd");
inline const QString kRetCTe = QStringLiteral("cte-4.00/retCTe_v4.00.xsd");
inline const QString kEventoCTe = QStringLiteral("cte-4.00/eventoCTe_v4.00.xsd");
inline const QString kEvCancCTe = QStringLiteral("cte-4.00/evCancCTe_v4.00.xsd");
inline const QString kProcEventoCTe = QStringLiteral("cte-4.00/procEventoCTe_v4.00.xsd");
inline const QString kRetEventoCTe = QStringLiteral("cte-4.00/retEventoCTe_v4.00.xsd");
inline const QString kConsSitCTe = QStringLiteral("cte-4.00/consSitCTe_v4.00.xsd");
inline const QString kRetConsSitCTe = QStringLiteral("cte-4.00/retConsSitCTe_v4.00.xsd");
inline const QString kConsStatServCTe = QStringLiteral("cte-4.00/consStatServCTe_v4.00.xsd");
inline const QString kConsStatServNFe = QStringLiteral("nfe-4.00/consStatServ_v4.00.xsd");
inline const QString kConsSitNFe = QStringLiteral("nfe-4.00/consSitNFe_v4.00.xsd");
inline const QString kConsReciNFe = QStringLiteral("nfe-4.00/consReciNFe_v4.00.xsd");
inline const QString kInutNFe = QStringLiteral("nfe-4.00/inutNFe_v4.00.xsd");
inline const QString kEnvEventoCancNFe = QStringLiteral("nfe-4.00/envEventoCancNFe_v1.00.xsd");
inline const QString kEnvEpecNFe = QStringLiteral("nfe-4.00/envEPEC_v1.00.xsd");
inline const QString kRetEnvEpecNFe = QStringLiteral("nfe-4.00/retEnvEPEC_v1.00.xsd");
inline const QString kEvEpecCTe = QStringLiteral("cte-4.00/evEPECCTe_v4.00.xsd");
} // namespace esquema

// Validates a whole document against a schema of the kit, as the tax authority does (libxml2).
// Returns the failures in document order, empty when the document is valid. A text that is not
// XML gives one failure naming the document. The schemas are read once per process.
QList<FalhaEsquema> validarEsquema(const QString& xml, const QString& arquivoEsquema);

// Validates the first element named `elemento` inside the document (the modal part of a
// manifest, "rodo"; the event's own group, "evCancMDFe") on its own against a schema: the main
// schemas type those parts `xs:any`, and the authority validates them separately. A document
// without that element gives one failure naming it.
QList<FalhaEsquema> validarParte(const QString& xml, const QString& elemento, const QString& arquivoEsquema);

// The Portuguese name of a field of the layouts ("serie" -> "Série"); empty for one the kit does
// not name.
QString nomeDoCampo(const QString& elemento);

// The text of the first failure, prefixed "Falha no schema XML: ", with the field's Portuguese name
// after its path when the kit names it ("elemento inutNFe/infInut/serie (Série): ..."); empty for
// none.
QString descreverFalhas(const QList<FalhaEsquema>& falhas);

} // namespace kit
