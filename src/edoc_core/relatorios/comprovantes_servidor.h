#pragma once

#include "edoc_core/relatorios/comprovante_entrega.h"

#include <QStringList>
#include <vector>

namespace report {
class Document;
}

// The receipts of the server-mode manager over the notes of key list 1: the delivery receipts
// (`Q_ComprovanteQuebra`, `Q_Comprovante`) and the list of the notes' stubs (`Q_Canhotos`).

// The numbers of the selected notes that may not have receipts: neither authorised nor cancelled,
// issued normally, and of an order category that makes documents with fiscal value.
QStringList notasSemComprovante();

// Each note's items in parts of `linhas` lines, with the note's header and, on the last part,
// its totals. The orders of the notes go into key list 13.
std::vector<ReciboComprovante> lerRecibosComprovante(int linhas);

// The stub list of the selected notes (key list 13 is refilled with them): one line per note
// with its customer, romaneio, plate and access key. No page when there is no note.
report::Document relacaoCanhotos();
