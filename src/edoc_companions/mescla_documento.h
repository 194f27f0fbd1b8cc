#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The merge of a text-document template: every placeholder "<<NAME>>" (the name of a column, in
// any letter case) is replaced by the column's value, in the body, headers and footers of a
// word-processor document, DOCX (Office Open XML) or ODT (OpenDocument text). A placeholder may be
// split over several pieces of formatting of one paragraph; the replacement keeps the formatting
// of its first letter. A placeholder that names no column stays as it is.
namespace mescla_documento {

using Campos = QList<QPair<QString, QString>>; // column name, value

// The merged document, of the same kind; fails with an error naming the problem when the bytes are
// neither a DOCX nor an ODT document.
QByteArray mesclar(const QByteArray& documento, const Campos& campos);

// The text of a document's paragraphs, one line each (body, headers, footers), for checks.
QString texto(const QByteArray& documento);

} // namespace mescla_documento
