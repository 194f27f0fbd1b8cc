#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"

#include <QString>

// The CT-e as TX2 text, built from one tag query per group, each bound to the CT-e's id. Each CT-e
// is built in the layout of its VERSAO_MODAL: "3.00", "4.00", or any other value for the 2.00
// layout; the differences between them live in the queries.

// Builds the CT-e `cte.id_cte` into a new `cte.CTe` (no "Formato=tx2" line: the send puts it in
// front), sets `cte.chave_acesso` from the main group's id_3 and stores the text in ARQUIVO_TX2 (a
// failing store is ignored). `cte.chave_acesso` as handed in is the key the hashCSRT covers.
// Raises "Atenção! A Chave de acesso não foi gerada corretamente!" for a CT-e without an access key,
// and when the company sends the CSRT hash but no CSRT is configured; database errors propagate.
// Every group query is closed again, also after an error.
void montarTX2CTe(TCTe& cte);

// The hashCSRT the company's parameters ask for the CT-e (its company's envia_hash_resp_tecnico),
// over `chave`; empty when they ask for none.
QString hashCSRTCTe(int id_cte, const QString& chave);
