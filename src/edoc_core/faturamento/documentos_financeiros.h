#pragma once

#include "edoc_core/impressao_boleto.h"

#include <QString>

namespace db {
class DataSet;
} // namespace db
namespace report {
class Document;
} // namespace report

// What the documents button of both managers reads besides the slips: the financial documents of
// the notes in key list 7, and the return vouchers of a note.

// `Q_Documentos_Financeiros`: per outbound note of the notes in key list 7 (newest first) its
// CODIGO_EMPRESA, SEQUENCIAL_NOTA_SAIDA and DUPLICATA ("S" when its order's collection kind is of
// type 'CA', the note then settled by duplicate; "N" otherwise).
// Also the load list's SEQUENCIAL_ROMANEIO, its dealer MARCHANT (0 without one) and DISTRIBUIR.
QString sqlDocumentosFinanceiros();

// The duplicate query for the financial documents' current row: the standard one unless the row's
// company is a meat packer or soap maker (business branch "FRIG" or "SOAP"); then the dealer's
// (a dealer's load or distribution "C"), else one bill per note when the load list has notes of
// dealer customers (`Q_VerificaMarchant`), else "MetodoC".
ConsultaDuplicata consultaDuplicata(const db::DataSet& Q_Documentos_Financeiros);

// `QVoucher`, parameter ID_NOTAFISCAL: the unused return vouchers (OPCAO_DEVOLUCAO 'C') of the
// note's customer: inbound and outbound numbers and series, value and inbound sequential.
QString sqlVoucher();

// Lays the report `ppVoucher` out from the query's rows: one voucher a band.
report::Document relatorioVoucher(db::DataSet& QVoucher);
