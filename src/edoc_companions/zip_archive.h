#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The entries of a zip archive (the container of DOCX and ODT documents), read whole and written
// back in their order.
namespace zip_archive {

struct Entry
{
    QString name;
    QByteArray data;
    bool stored = false; // kept uncompressed (an ODT's "mimetype" must be)
};

// Fails with an error when the bytes are no zip archive.
QList<Entry> read(const QByteArray& archive);
QByteArray write(const QList<Entry>& entries);

} // namespace zip_archive
