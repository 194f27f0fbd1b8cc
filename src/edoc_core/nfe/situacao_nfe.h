#pragma once

#include "edoc_core/conexao_padrao.h"
#include "edoc_core/retorno_manager.h"

#include <QString>
#include <QStringList>
#include <functional>

// What the NF-e operations of the kit-mode manager store on the note's row of
// MERVA_NFE.NOTA_FISCAL. Each writer is one block with its own commit on the shared connection
// (validarRegraTransportadora excepted: the database's check commits nothing); a failure is raised
// again as a plain error whose message is the writer's prefix, a line break and the database's.

// 'P' and the trimmed database user as the transmitting user, for a note in typing or in process:
// an answer that leaves a note in process never takes back what another answer settled.
void setarSituacaoNFeProcessamento(double id_nota, const QString& conexao = kConexaoPadrao);
// The claims of a note before it goes out (reserva_documento.h): from typing for a send, from
// authorised for a cancellation; false when another desktop has it. A claimed note nothing was
// transmitted for goes back to typing.
bool reservarNFeParaEnvio(double id_nota, const QString& conexao = kConexaoPadrao);
bool reservarNFeParaCancelamento(double id_nota, const QString& conexao = kConexaoPadrao);
// What the user is told when that claim fails, in both managers.
QString avisoNFeAlteradaAntesDoCancelamento();
void devolverNFeParaDigitacao(double id_nota, const QString& conexao = kConexaoPadrao);
// 'P' whatever the note's status, with the transmitting user: the ERP's own mark of a note whose
// billing at Supplier Pay failed, to be looked at again (never an answer of the authority).
void marcarNFeEmProcessamento(double id_nota, const QString& conexao = kConexaoPadrao);
// 'A' with the authorisation date ("dd/mm/yyyy hh:mm:ss") and protocol; only when `situacao` is "A".
void setarSituacaoNFeAutorizada(double id_nota, const QString& protocolo, const QString& dataAutorizacao,
                                const QString& situacao, const QString& conexao = kConexaoPadrao);
void setarSituacaoNFeDigitacao(double id_nota, const QString& conexao = kConexaoPadrao);
// The database's denial routine (it keeps the note as denied).
void setarSituacaoNFeDenegada(double id_nota, const QString& conexao = kConexaoPadrao);
// 'C' with the cancellation protocol, date ("dd/mm/yyyy hh:mm:ss") and registered event, in
// replication mode. The ERP's cancellation routine is the caller's: it runs once, before the event.
void setarSituacaoNFeCancelada(double id_nota, const QString& protocoloCancelamento,
                               const QString& dataCancelamento, const QString& xmlDestinatario,
                               const QString& conexao = kConexaoPadrao);
// The note's XML (the authorised nfeProc); nothing for an empty text.
void gravarXmlNFe(double id_nota, const QStringList& xml, const QString& conexao = kConexaoPadrao);
// The batch receipt, in replication mode.
void gravarReciboNFe(double id_nota, const QString& recibo, const QString& conexao = kConexaoPadrao);
// The database's check of the note's carrier.
void validarRegraTransportadora(double id_nota, const QString& conexao = kConexaoPadrao);

// Writes one interpreted result by its letter: A authorised, G denied, C cancelled, P in process
// (then, for an EPEC note with `reenviarEPEC`, `reenviarEpec` sends it alone), D typing with the
// issue mode back to normal (`voltarModoNormal`, the frame's issue-mode setter); any other letter
// writes nothing.
struct AcoesSituacaoNFe
{
    std::function<void(double id_nota)> reenviarEpec;
    std::function<void(double id_nota)> voltarModoNormal;
};
void aplicarSituacaoNFe(const TRetornoManager& resultado, bool reenviarEPEC, const AcoesSituacaoNFe& acoes);
