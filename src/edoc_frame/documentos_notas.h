#pragma once

class IGerenciadorDocumentosCTe;
class QWidget;

namespace db {
class DataSet;
class Query;
} // namespace db

namespace edoc {

struct ServicosVizinhos;

// The notes of the first query row on may have their documents printed only when authorised or
// issued in contingency: otherwise, and for an empty query, warns and aborts silently.
void verificaSelecaoAutorizada(db::DataSet& query);

// "Documentos" on the notes' pages of both managers, over the working selection: the slips through
// the bank-slip API when the company's remittance kind asks for it; otherwise, once the notes pass
// the authorisation check, their duplicates by the configured layout, their slips through the
// billing subsystem's slip form, the return vouchers, the pending stubs of the romaneios' customers
// and the pallet voucher of the current note.
void imprimirDocumentosNotas(db::Query& selecao, const ServicosVizinhos& servicos, QWidget* dono);

// The pallet voucher of a note in the preview window; nothing when the note's order left no
// pallets. Both managers show it after a send and in "Documentos".
bool visualizarValePallet(double id_nota, QWidget* dono);

// "Certificados": the sanitary certificate dialog once per selected note, each told its note.
void imprimirCertificadosNotas(db::Query& selecao, QWidget* dono);

// "Documentos" on the CT-e, trip and MDF-e pages: the CT-e of the selection (`id_cte`; a selection
// that cannot be read gives none) into key list 16 and the document-printing dialog ("Impressão de
// Documentos") shown, its freight letter and fuel report printed through `gerenciador`.
void imprimirDocumentosCTe(db::Query* selecaoCTe, IGerenciadorDocumentosCTe& gerenciador, QWidget* dono);

} // namespace edoc
