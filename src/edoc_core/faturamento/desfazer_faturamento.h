#pragma once

class IExibirLog;

namespace db {
class DataSet;
} // namespace db

// Undoing the invoicing of load lists while their documents are still in typing: the sales
// module's routine takes each order back out of invoicing, the retained ICMS-ST control rows the
// note consumed are given back, and the stock reclassification webhook is told. Both document
// managers' romaneio pages and the trip pages' CT-e undo use these routines.

// Which page the selection is from; it only chooses the messages' words.
enum class PaginaFaturamento { MDFe, CTe, Notas };

// From the query's first row: every row must be in typing ("D"), or have an outbound note of an
// invoiced order, or be a CT-e imported from a third party (`cte_importado_terceiro` 1), or a
// re-delivery (`REENTREGA` "Sim"). Otherwise, and for an empty query, warns and aborts silently.
void verificaSelecaoFaturamento(db::DataSet& query, PaginaFaturamento pagina);

// The two questions before undoing: the confirmation, and, when the load list has re-delivery
// orders (`qtdeReentrega`) other than those ticked, whether to go on. False when either is
// answered no.
bool confirmarDesfazerFaturamento(int qtdeReentrega, int qtdeReentregaSelecionada);

// Undoes every row of `romaneio` ticked (`sel` 1), each in a transaction of its own: the
// routine PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO for the row's load list and order; for a row that is
// not a re-delivery, the note's own retained ICMS-ST rows released and deleted; then the
// reclassification webhook (operation "D"); then the commit. A failure rolls that row back and
// raises: the rows before it stay undone, the rest are not touched. The row's columns:
// Sequencial_romaneio, sequencial_pedido, REENTREGA, SEQUENCIAL_NOTA_SAIDA.
void desfazerFaturamentoRomaneio(db::DataSet& romaneio);
