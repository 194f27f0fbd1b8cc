#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace standin {

// A PDF with one page per slip, each page the slip's lines of text (Helvetica, the text in
// Windows-1252), as the print host hands out for a protocol. Small and self-contained: the
// stand-in draws nothing else.
QByteArray pdfBoletos(const QList<QStringList>& paginas);

} // namespace standin
