#pragma once

#include "standin/services/manager_edoc/manager_edoc.h"

#include <QList>
#include <QString>

// The fiscal-document server keeps its documents in its own database between runs; the stand-in
// keeps them in a JSON file, written whole and atomically.
namespace standin::manager {

// The documents of the file; none when it does not exist. An unreadable file raises
// platform::Error naming it, rather than start empty and lose them at the next write.
QList<DocumentoManager> lerDocumentosGuardados(const QString& arquivo);
void guardarDocumentos(const QString& arquivo, const QList<DocumentoManager>& documentos);

} // namespace standin::manager
