#pragma once

#include "edoc_core/exibir_log.h"

namespace db {
class DataSet;
} // namespace db

// The carriers' e-mail after a send or a re-send on the romaneio page: for every carrier that asks
// for it, one message per romaneio listing the authorised notes of `query` (the page's NF-e
// selection: SITUACAO, ID_NOTA_FISCAL, CODIGO_EMPRESA) that it carries, ten notes a message at most
// ("CONTINUE..." closes a full one and the rest follows in another), from the carrier's template,
// queued in MERVA.NOTIFICACAO for each of its addresses with the company's billing mailbox as the
// sender. Nothing is sent from here. Rebuilds key list 15. Progress and gaps are logged in black.
void EnviarEmailTransportadora(db::DataSet& query, IExibirLog& log);
