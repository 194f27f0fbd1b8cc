#pragma once

// Remittance and return files as lists of lines; internal to the engine.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace slip::cnab {

// The lines of a file's bytes, decoded as its byte-order mark says (UTF-8, UTF-16), as Windows-1252
// without one. Lines end at CR LF, LF or CR; a line break at the very end opens no further line.
QStringList linhasDoTexto(QByteArrayView bytes);

// Loads a file as lines; a file that cannot be read raises SlipError.
QStringList lerLinhas(const QString& caminho);

// Saves the lines in Windows-1252, each one ended by CR LF. The file is replaced only once the whole
// content is written, so a failure leaves any earlier file as it was; it raises SlipError.
void gravarLinhas(const QString& caminho, const QStringList& linhas);

} // namespace slip::cnab
