#pragma once

#include "edoc_core/relatorios/comprovante_entrega.h"

#include <QVariantMap>
#include <vector>

namespace db {
class DataSet;
}

namespace report {
class Document;
}

// The traceability summary that closes the delivery receipts of both managers: the traceability
// lines of the orders whose receipts were just read (key list 13), after the receipts.

// `Q_ComprovanteRastreabilidade`: the lines of the orders of key list 13, by order and line
// (upper-case columns: SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, DESCRICAO, LOTE, SIF, DATA_PRODUCAO,
// DATA_VALIDADE, QUANTIDADE, PESO).
std::vector<QVariantMap> lerRastreabilidadeComprovante();

// The receipts and what closes them: with traceability lines the summary follows on pages of its
// own (`ppSummaryBand5`, the company logo in its header) and no page carries the payment receipt;
// without them every page ends with the payment receipt when the company prints it
// (`ppFooterBand4`: IMPRIME_RECIBO_PGTO_ENTREGA 1 in `parametrosVendas`).
report::Document documentoComprovantesRastreados(const std::vector<ReciboComprovante>& recibos, int linhas,
                                                 const db::DataSet* parametrosVendas,
                                                 const std::vector<QVariantMap>& rastreabilidade);
