#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Single-byte encodings: the Windows ANSI code page of Brazilian installations (Windows-1252), which outside files and
// libraries of the ERP's world expect. Qt's converters do not carry it.
namespace platform {

// Every byte decodes; the five places the code page leaves empty keep their own value.
QString deWindows1252(QByteArrayView bytes);
// One character; what the code page cannot hold becomes '?'.
char paraWindows1252(char16_t caractere);
QByteArray paraWindows1252(QStringView texto);

// Text of an XML document in ISO-8859-1 bytes: what Latin-1 cannot hold travels as a character
// reference ("&#8364;"), which reads back as the same character wherever the text was escaped
// (element content, attribute values).
QByteArray latin1ComReferencias(QStringView xml);

} // namespace platform
