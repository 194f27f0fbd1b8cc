#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"

#include <QString>

// Stores an NF-e's issue mode and contingency reason (merva_nfe.pkg_nota_fiscal.setarformaemissao)
// and commits. A failure raises "Problemas ao setar a forma de Emissão para Contingência! " and its
// message.
void setarFormaEmissaoNFe(int id_nota, int forma_emissao, const QString& justificativa);

// Records the issue mode chosen now on a note about to be sent: the note carries the mode's
// description, and the database its code with the current contingency reason.
void aplicarFormaEmissaoNFe(TNFe& nota, const TFormaEmissao& forma, const QString& motivo);

// NF-e of the company issued in EPEC contingency (issue mode 4) and still in process ('P').
int contarNFeEpecNaoAutorizadas(double codigoEmpresa);

// Whether the note waits, issued in EPEC or FS-DA, for its signed document to reach the authority:
// in process, of issue mode 4 or 5, its stored XML (ARQUIVO_NFE) that signed note of its key.
bool nfeContingenciaPendente(double id_nota);

