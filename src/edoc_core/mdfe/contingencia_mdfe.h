#pragma once

#include "edoc_core/retorno_manager.h"
#include "edoc_core/mdfe/situacao_mdfe.h"

#include <QString>
#include <optional>

namespace kit {
class IKitMDFe;
} // namespace kit

class IExibirLog;

// A manifest issued in offline contingency that the authority has not authorised yet: in process,
// issued in mode 2, its printed document (signed, tpEmis 2, QR code with its signature) stored in
// ARQUIVO_MDFE. That very document is what the authority must receive when its service answers
// again: the truck travels with it.
struct ContingenciaPendenteMDFe
{
    QString chave;
    QString documento;
};
std::optional<ContingenciaPendenteMDFe> contingenciaPendenteMDFe(double id_mdfe,
                                                                 const QString& conexao = kConexaoPadrao);

// Transmits the printed document unchanged and stores what the authority answers: its
// authorisation (protocol, date, the mdfeProc) with the manifest, under its printed key. A
// rejection leaves the manifest in process in contingency, never back in typing: it is the
// document that was printed. `numeroDocumento` names the manifest in the log line.
TRetornoManager transmitirContingenciaMDFe(kit::IKitMDFe& spdMDFe, IExibirLog& log, double id_mdfe,
                                           const ContingenciaPendenteMDFe& pendente, const QString& numeroDocumento,
                                           const QString& delimitador, const QString& conexao = kConexaoPadrao);

// A manifest never transmitted takes the code of its emitter's current state into its stored key
// (the emitter may have moved since the release): the authority refuses a key whose state is not
// the emitter's. A manifest transmitted before keeps its key.
void atualizarUFChaveMDFe(double id_mdfe, const QString& conexao = kConexaoPadrao);
