#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Windows-1252, the single-byte code page of the desktops the outside services were written for:
// Latin-1 with typographic characters (the euro sign, dashes, curly quotes...) at 0x80-0x9F.
// A character the code page cannot hold becomes "?".
QByteArray toWindows1252(const QString& text);
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their value
// as a character, as Windows does.
QString fromWindows1252(const QByteArray& bytes);

} // namespace platform
