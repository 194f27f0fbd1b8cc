#include "platform/desktop/compound_file.h"

#include <QtEndian>
#include <vector>

namespace desktop {

namespace {

constexpr quint32 sectorSize = 512;
constexpr quint32 entriesPerSector = sectorSize / 4;
constexpr quint32 headerDifatEntries = 109;
constexpr quint32 miniStreamCutoff = 4096;
constexpr quint32 freeSector = 0xFFFFFFFF;
constexpr quint32 endOfChain = 0xFFFFFFFE;
constexpr quint32 fatSector = 0xFFFFFFFD;
constexpr quint32 difatSector = 0xFFFFFFFC;
constexpr quint32 noStream = 0xFFFFFFFF;

void put16(QByteArray& data, qsizetype at, quint16 value)
{
    qToLittleEndian(value, data.data() + at);
}

void put32(QByteArray& data, qsizetype at, quint32 value)
{
    qToLittleEndian(value, data.data() + at);
}

QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry(128, '\0');
    for (qsizetype i = 0; i < name.size() && i < 31; ++i)
        put16(entry, i * 2, name.at(i).unicode());
    put16(entry, 64, name.isEmpty() ? 0 : quint16((qMin<qsizetype>(name.size(), 31) + 1) * 2));
    entry[66] = char(type);
    entry[67] = type ? 1 : 0; // black
    put32(entry, 68, noStream);
    put32(entry, 72, noStream);
    put32(entry, 76, child);
    put32(entry, 116, start);
    put32(entry, 120, size);
    return entry;
}

} // namespace

QByteArray compoundFile(const QString& streamName, QByteArray stream)
{
    if (stream.size() < qsizetype(miniStreamCutoff))
        stream.append(QByteArray(miniStreamCutoff - stream.size(), '\0'));
    const auto streamSize = quint32(stream.size());
    const quint32 streamSectors = (streamSize + sectorSize - 1) / sectorSize;
    stream.append(QByteArray(streamSectors * sectorSize - streamSize, '\0'));

    // Sectors: the stream, one directory sector, the allocation table, then its overflow index.
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    for (;;) {
        difatSectors = fatSectors > headerDifatEntries
                           ? (fatSectors - headerDifatEntries + entriesPerSector - 2) / (entriesPerSector - 1)
                           : 0;
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        if (fatSectors * entriesPerSector >= total)
            break;
        ++fatSectors;
    }
    const quint32 directoryAt = streamSectors;
    const quint32 fatAt = directoryAt + 1;
    const quint32 difatAt = fatAt + fatSectors;

    std::vector<quint32> fat(fatSectors * entriesPerSector, freeSector);
    for (quint32 s = 0; s < streamSectors; ++s)
        fat[s] = s + 1 < streamSectors ? s + 1 : endOfChain;
    fat[directoryAt] = endOfChain;
    for (quint32 s = 0; s < fatSectors; ++s)
        fat[fatAt + s] = fatSector;
    for (quint32 s = 0; s < difatSectors; ++s)
        fat[difatAt + s] = difatSector;

    QByteArray header(sectorSize, '\0');
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    header.replace(0, 8, QByteArray(signature, 8));
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9); // 512-byte sectors
    put16(header, 32, 6); // 64-byte mini sectors
    put32(header, 44, fatSectors);
    put32(header, 48, directoryAt);
    put32(header, 56, miniStreamCutoff);
    put32(header, 60, endOfChain);
    put32(header, 68, difatSectors ? difatAt : endOfChain);
    put32(header, 72, difatSectors);
    for (quint32 i = 0; i < headerDifatEntries; ++i)
        put32(header, 76 + i * 4, i < fatSectors ? fatAt + i : freeSector);

    QByteArray directory;
    directory += directoryEntry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0);
    directory += directoryEntry(streamName, 2, noStream, 0, streamSize);
    for (int i = 0; i < 2; ++i)
        directory += directoryEntry({}, 0, noStream, 0, 0);

    QByteArray fatBytes(fatSectors * sectorSize, '\0');
    for (quint32 i = 0; i < fat.size(); ++i)
        put32(fatBytes, i * 4, fat[i]);

    QByteArray difatBytes(difatSectors * sectorSize, '\0');
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 i = 0; i < entriesPerSector - 1; ++i) {
            const quint32 index = headerDifatEntries + d * (entriesPerSector - 1) + i;
            put32(difatBytes, d * sectorSize + i * 4, index < fatSectors ? fatAt + index : freeSector);
        }
        put32(difatBytes, d * sectorSize + (entriesPerSector - 1) * 4,
              d + 1 < difatSectors ? difatAt + d + 1 : endOfChain);
    }

    return header + stream + directory + fatBytes + difatBytes;
}

} // namespace desktop
