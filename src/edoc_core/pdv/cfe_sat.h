#pragma once

#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/retorno_manager.h"
#include "edoc_core/tipos_pdv.h"

#include <QString>

class IExibirLog;

// The CF-e SAT coupons of the point of sale (MERVA_PDV.CUPOM, on the point-of-sale connection):
// consult and resend, cancel, and the status reset of a coupon not transmitted. The tape `mmFita`
// is the caller's log (none: no lines). `tipoConexao` chooses how the SAT settings are read.

// The coupon consulted at the SAT: authorised or cancelled there, the row follows and the answer
// is true; otherwise (unknown or neither) a coupon in process goes back to typing and is sent
// again; the answer is whether the SAT then authorised it. Consult errors other than "not found"
// are raised.
bool ReenviarCFe(double idCupom, IExibirLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                 const QString& UserName, TTipoEnvioNFCe TipoEnvio, TTipoConexao tipoConexao = TTipoConexao::tcDBE);

// Cancels an authorised coupon at the SAT; the row becomes "C" only when the SAT confirms. A
// failure is shown, logged and ends in a silent abort, the row unchanged.
void CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, IExibirLog* mmFita,
                 const QString& UserName, TTipoEnvioNFCe TipoEnvio, TTipoConexao tipoConexao = TTipoConexao::tcDBE);

// Sends the coupon to the SAT as CF-e: in process first, then TX2, send, consult (which writes the
// coupon's letter) and print, the progress on the tape. The SAT settings' refusals are raised
// before anything changes; a failure of the send itself is written in red and returned in
// `descricaoRetorno`, the coupon left in process.
TRetornoManager EnviarCFeSAT(double id_Cupom, IExibirLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                             TTipoEnvioNFCe TipoEnvio, TTipoConexao tipoConexao = TTipoConexao::tcDBE);

// "B" (not transmitted) in its own committed block.
void setarCupomNaoTransmitido(double id_cupom);
// "D" (typing) in its own committed block.
void setarSituacaoCupomDigitacao(double id_cupom);

// One line of the coupon's tape: "   " + the text.
void RegistrarLogNFCe(const QString& Ocorrencia, IExibirLog* mmFita, double idCupom);
