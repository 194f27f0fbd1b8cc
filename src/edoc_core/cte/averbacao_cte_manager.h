#pragma once

#include "edoc_core/averbacao_seguro.h"
#include "edoc_core/exibir_log.h"

namespace db {
class DataSet;
class Query;
} // namespace db

// The cargo-insurance endorsement as the server-mode manager runs it after a CT-e send, resolve or
// cancellation and on its "Averbar Seguro" buttons: the insurer's call goes through the logistics
// subsystem's interface (IAverbacaoSeguro); the results are stored here.

// One endorsement call per row of `query` (ID_CTE, SITUACAO, NUMERO_DOCUMENTO): an authorised CT-e
// is endorsed, a cancelled one has its endorsement cancelled; a CT-e in any other status (left in
// process or in typing) is not the insurer's business and is skipped. Each outcome is logged and
// stored (an error other than "001" stores 'P'; "001", an insurer without the web service and a
// CT-e without insurance store and log nothing).
void averbarCTes(IAverbacaoSeguro& seguro, db::DataSet& query, IExibirLog& log);

// Stores one outcome on the CT-e's insurance row and carries an endorsement number over to the
// trip order's insurance of the same insurer and to the manifests that hold the CT-e (or removes it
// from them when the endorsement was cancelled).
void gravarRetornoAverbacao(const TXMLAverbacao& averbacao, bool cancelamento, double id_cte);

// Key list 1 := the cancelled CT-e whose endorsement is still pending although the insurer
// answered it once, for insurers that take pending endorsements, within their day window.
void selecionarCTeAverbacaoPendente();

// The whole endorsement run of both managers after a CT-e send, resolve or cancellation and on
// their "Averbar Seguro" buttons: the CT-e of `selecao` (the CT-e selection over key list 1), then
// the cancelled CT-e still pending (`selecao` is reopened on them). An error ends the run and is
// logged in red; it never reaches the caller, whose own work stands whatever the insurer says.
void averbarSeguroCTe(IAverbacaoSeguro& seguro, db::Query& selecao, IExibirLog& log);
