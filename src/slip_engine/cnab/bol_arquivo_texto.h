#pragma once

// Remittance and return files as lists of lines; internal to the engine.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace slip::cnab {

// The text of a file's bytes: as its byte-order mark says (UTF-8, UTF-16), Windows-1252 without one.
QString decodificar(const QByteArray& bytes);

// Lines split at CR LF, LF or CR; a line break at the very end opens no further line.
QStringList separarLinhas(const QString& texto);

// Loads a file as lines; a file that cannot be read raises SlipError.
QStringList lerLinhas(const QString& caminho);

// Saves the lines in Windows-1252, each one ended by CR LF. The file is replaced only once the whole
// content is written, so a failure leaves any earlier file as it was; it raises SlipError.
void gravarLinhas(const QString& caminho, const QStringList& linhas);

} // namespace slip::cnab
