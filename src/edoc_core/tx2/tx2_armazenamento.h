#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"

#include <QString>
#include <QStringList>

// The TX2 text of a document as stored on its row (ARQUIVO_TX2): the lines joined by line breaks.
QString textoTX2(const QStringList& linhas);

// Each stores the record's TX2 on its document's row and commits; a database failure is swallowed,
// leaving the column as it was, so that the send goes on.
void gravarTX2NFe(const TNFe& nota);
void gravarTX2CTe(const TCTe& cte);
void gravarTX2MDFe(const TMDFe& mdfe);
