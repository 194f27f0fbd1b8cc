#pragma once

#include <QByteArray>
#include <QString>

namespace desktop {

// A compound document (version 3, 512-byte sectors) holding one stream under the root: the
// container of the XLS format. Streams shorter than 4096 bytes are padded with zeros up to it,
// so that no mini stream is needed.
QByteArray compoundFile(const QString& streamName, QByteArray stream);

} // namespace desktop
