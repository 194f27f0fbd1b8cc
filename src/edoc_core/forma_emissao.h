#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "platform/kit/componentes.h"

#include <QString>
#include <QStringList>
#include <optional>

// Issue modes as the managers' mode list offers them, and the kit's operation modes they switch to.

// Whether the mode-list entry is the paper contingency FS-DA: the second entry, unless its text
// names an online mode. The mode lists of the NF-e pages put a contingency service (SVC-AN, SVC-RS)
// or EPEC in second place, and those are not FS-DA.
bool entradaFSDA(int indice, const QString& texto);

// The NF-e issue mode of the chosen entry: FS-DA 5, "SVC-AN" 6, "SVC-RS" 7, "EPEC" 4, anything else
// (Normal, SCAN, no entry) 1 "Normal".
TFormaEmissao formaEmissaoNFe(int indice, const QString& texto);
// The MDF-e issue mode of the chosen entry of the list "Normal", "Contingência".
TFormaEmissao formaEmissaoMDFe(int indice);

// The NF-e component's mode for a mode text, compared in upper case: "NORMAL", "EPEC", "SVC-AN",
// "SVC-RS", and "FS-DA", which is issued with the component in normal mode. None for any other text.
std::optional<kit::ModoNFe> modoNFePorTexto(const QString& modo);
// The MDF-e component's mode: "NORMAL" or "CONTINGENCIA"; none for any other text.
std::optional<kit::ModoMDFe> modoMDFePorTexto(const QString& modo);

// The company's contingency reasons, one per ";"-separated piece, trimmed, empty pieces left out.
QStringList separarMotivosContingencia(const QString& motivos);
