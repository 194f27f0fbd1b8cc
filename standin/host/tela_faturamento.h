#pragma once

#include <QList>
#include <QString>

namespace host {

// The ERP's invoicing screens handing documents to the company's document manager, as they do:
// `pagina` "romaneio" writes the romaneios into key list 14 and opens the manager on its romaneio
// page; "nfe" opens it on the NF-e page for the first id (a note); "dfe" does so as the entry-note
// screen does, so that a note imported from a supplier's document opens on the received-documents
// page; "ordem-compra" on the
// purchase-order page for the first id (a cattle purchase order). Needs the module synchronised
// (DBSync); the factory chooses the manager by the company's MENSAGEIRO.
void abrirGerenciadorFaturamento(int codigoEmpresa, const QString& pagina, const QList<qint64>& ids);

} // namespace host
