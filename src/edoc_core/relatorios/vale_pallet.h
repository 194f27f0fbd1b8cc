#pragma once

#include <QString>

namespace db {
class DataSet;
} // namespace db
namespace report {
class Document;
} // namespace report

// The pallet voucher of a note: the pallets of its order (MERVA_VEN.CONTROLE_PALLET) in four
// copies, "1º Via: Cliente", "2º Via: Cliente", "1º Via: Transportadora", "2º Via: Transportadora",
// each with the declaration its signer makes.

// The text of `Q_ValePallet`, parameter P_ID_NOTA_FISCAL: one row per copy, in that order; none
// when the note's order left no pallets.
QString sqlValePallet();

// Lays the report `ValePallet` out from the query's rows, two copies a page.
report::Document relatorioValePallet(db::DataSet& Q_ValePallet);
