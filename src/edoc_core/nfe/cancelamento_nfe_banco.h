#pragma once

#include "edoc_core/dados_cancelamento.h"

#include <QDateTime>
#include <QString>
#include <functional>

// What both managers' NF-e cancellations (through the kit, through the server, of a note printed on
// a form) do in the ERP around the authority's or the server's part.

// The checks before a note is cancelled: authorised (`situacao` "A"), and listed by no manifest
// that is neither in typing nor cancelled (`manifesto`, its status description). The refusal's
// warning goes to `avisar`; false when refused.
bool verificarNotaCancelavel(const QString& situacao, const QString& manifesto,
                             const std::function<void(const QString&)>& avisar);

// The note's justification as the ERP and the server get it: `informada`, else the note's stored
// one, else "Erro na Digitação da Nota Fiscal".
QString justificativaCancelamento(double id_nota, const QString& informada);

namespace db {
class DataSet;
} // namespace db

// The ERP's cancellation of a note (MERVA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE, its arguments in the
// package's order) for the session's user (MERVA.PKG_MERVA.SET_USUARIO), in the caller's
// transaction: the justification as above; the reception and the destination order are the note's
// own when the dialog read several documents by scanner, else the dialog's, null when below 1.
// Raised again with the database's translated message.
void cancelarNFeBanco(double id_nota, const QDateTime& dataCancelamento, const TDadosCancelamento& dados);

// `dados` with the reception and destination order of the selection's current note (its columns
// ID_RECEPCAO_PRODUTO and SEQUENCIAL_PEDIDO_DESTINO, 0 when absent).
TDadosCancelamento dadosCancelamentoDaNota(const TDadosCancelamento& dados, const db::DataSet& nota);
