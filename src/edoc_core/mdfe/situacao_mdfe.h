#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/conexao_padrao.h"
#include "edoc_core/retorno_manager.h"

#include <QString>
#include <QStringList>

// What the MDF-e operations of the kit-mode manager store on the manifest's row of MERVA_FIS.MDFE.
// Each writer is one block with its own commit on the database component `conexao` (the shared
// connection unless told otherwise). A failure is raised again as a plain error whose message is
// the writer's prefix followed by the database's message.

// The issue mode of the send (1 normal, 2 contingency) with, for a contingency issue, the server's
// date and the reason; other modes clear both.
void gravarFormaEmissaoMDFe(const TMDFe& mdfe, int forma_emissao, const QString& justificativa,
                            const QString& conexao = kConexaoPadrao);

// The access key the manifest is sent under (its issue mode's digit and check digit).
void gravarChaveAcessoMDFe(double id_mdfe, const QString& chave, const QString& conexao = kConexaoPadrao);

// Stores a result by its status letter: E closed, A authorised, G denied, C cancelled, P in process,
// D in typing (only with aplicarDigitacao); any other letter stores nothing.
void aplicarSituacaoMDFe(const TRetornoManager& retorno, bool aplicarDigitacao,
                         const QString& conexao = kConexaoPadrao);

// 'P' and the trimmed database user as the transmitting user, for a manifest in typing or in
// process: an answer that leaves a manifest in process never takes back what another answer
// settled (a duplicate's 204 after the first send's authorisation).
void setarSituacaoMDFeProcessamento(double id_mdfe, const QString& conexao = kConexaoPadrao);
// Claims a manifest in typing for a send, in one conditional update ('D' to 'P' where it is still
// 'D', with the transmitting user): of two desktops sending the same manifest at once, one gets
// it. False when it was no longer in typing (the other one has it, or it left typing since it was
// selected): nothing is to be sent then.
bool reservarMDFeParaEnvio(double id_mdfe, const QString& conexao = kConexaoPadrao);
// The same claim of an authorised manifest ('A' to 'P') before its cancellation goes out, so that a
// lost answer is read again by "Resolve"; false when another desktop changed it meanwhile.
bool reservarMDFeParaCancelamento(double id_mdfe, const QString& conexao = kConexaoPadrao);
// Gives a claimed manifest back to typing when nothing was transmitted (the kit refused it, the
// authority was not reached before the send).
void devolverMDFeParaDigitacao(double id_mdfe, const QString& conexao = kConexaoPadrao);
// Whether the manifest was claimed for a send before (it may be known to the authority).
bool mdfeJaTransmitido(double id_mdfe, const QString& conexao = kConexaoPadrao);
// 'A' with the authorisation date ("dd/mm/yyyy hh:mm:ss") and protocol; only for a result in 'A'.
void setarSituacaoMDFeAutorizado(const TRetornoManager& retorno, const QString& conexao = kConexaoPadrao);
// 'G', with the replication mode on around the update.
void setarSituacaoMDFeDenegado(double id_mdfe, const QString& conexao = kConexaoPadrao);
// 'C' with the user, the cancellation reply (the stored one kept when the given one is empty) and
// the cancellation date ("dd/mm/yyyy hh:mm:ss"), with the replication mode on around the update.
void setarSituacaoMDFeCancelado(double id_mdfe, const QString& chave_acesso, const QStringList& pXmlCancelamento,
                                const QString& pDataCancelamento, const QString& conexao = kConexaoPadrao);
// 'D' and the normal issue mode.
void setarSituacaoMDFeDigitacao(double id_mdfe, const QString& conexao = kConexaoPadrao);
// 'E' with the closing date and protocol and the user; only for a result in 'E'.
void setarSituacaoMDFeEncerrado(const TRetornoManager& retorno, const QString& conexao = kConexaoPadrao);

// The authorised XML in ARQUIVO_MDFE; nothing for an empty text.
void gravarXMLMDFe(int id_mdfe, const QStringList& xml, const QString& conexao = kConexaoPadrao);
// The registered closing event (procEventoMDFe) in XML_ENCERRAMENTO; nothing for an empty text.
void gravarXMLEncerramentoMDFe(double id_mdfe, const QString& xml, const QString& conexao = kConexaoPadrao);
