#include "sheet_readers.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QXmlStreamReader>
#include <QtEndian>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

quint16 u16(const QByteArray& b, qsizetype at)
{
    if (at + 2 > b.size())
        throw std::runtime_error("read past the end");
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 u32(const QByteArray& b, qsizetype at)
{
    if (at + 4 > b.size())
        throw std::runtime_error("read past the end");
    return qFromLittleEndian<quint32>(b.constData() + at);
}

QByteArray chain(const QByteArray& file, const std::vector<quint32>& fat, quint32 start)
{
    QByteArray out;
    int guard = 0;
    for (quint32 s = start; s != 0xFFFFFFFE; s = fat.at(s)) {
        if (s >= fat.size() || ++guard > 1000000)
            throw std::runtime_error("broken sector chain");
        out += file.mid(512 + qsizetype(s) * 512, 512);
    }
    return out;
}

struct Record
{
    quint16 type;
    QByteArray data;
};

std::vector<Record> records(const QByteArray& stream, qsizetype from)
{
    std::vector<Record> out;
    for (qsizetype at = from; at + 4 <= stream.size();) {
        const quint16 type = u16(stream, at);
        const quint16 size = u16(stream, at + 2);
        out.push_back({type, stream.mid(at + 4, size)});
        at += 4 + size;
        if (type == 0x000A)
            break;
    }
    return out;
}

// Reads the shared strings from an SST record and the CONTINUE records after it.
QStringList sharedStrings(const std::vector<Record>& all, size_t sstAt)
{
    std::vector<QByteArray> parts{all[sstAt].data};
    for (size_t i = sstAt + 1; i < all.size() && all[i].type == 0x003C; ++i)
        parts.push_back(all[i].data);
    size_t part = 0;
    qsizetype at = 8;
    const quint32 count = u32(parts[0], 4);
    QStringList strings;
    for (quint32 n = 0; n < count; ++n) {
        if (at >= parts[part].size()) {
            ++part;
            at = 0;
        }
        const QByteArray* p = &parts.at(part);
        const quint16 length = u16(*p, at);
        quint8 flags = quint8(p->at(at + 2));
        if (flags & ~0x01)
            throw std::runtime_error("rich or extended strings are not expected");
        at += 3;
        QString text;
        while (text.size() < length) {
            if (at >= p->size()) {
                p = &parts.at(++part);
                flags = quint8(p->at(0));
                at = 1;
            }
            if (flags & 1) {
                text += QChar(u16(*p, at));
                at += 2;
            } else {
                text += QChar(quint8(p->at(at)));
                at += 1;
            }
        }
        strings << text;
    }
    return strings;
}

QString unzip(const QString& path, const QString& member)
{
    QProcess process;
    process.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, member});
    if (!process.waitForFinished() || process.exitCode() != 0)
        throw std::runtime_error("unzip failed");
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QByteArray compoundStream(const QByteArray& file, const QString& name)
{
    if (!file.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) || u16(file, 30) != 9)
        throw std::runtime_error("not a compound document with 512-byte sectors");
    const quint32 fatCount = u32(file, 44);
    std::vector<quint32> fatSectors;
    for (quint32 i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(file, 76 + i * 4));
    for (quint32 d = u32(file, 68); fatSectors.size() < fatCount && d != 0xFFFFFFFE;) {
        const qsizetype base = 512 + qsizetype(d) * 512;
        for (int i = 0; i < 127 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(file, base + i * 4));
        d = u32(file, base + 127 * 4);
    }
    std::vector<quint32> fat;
    for (const quint32 s : fatSectors) {
        for (int i = 0; i < 128; ++i)
            fat.push_back(u32(file, 512 + qsizetype(s) * 512 + i * 4));
    }
    const QByteArray directory = chain(file, fat, u32(file, 48));
    for (qsizetype e = 0; e + 128 <= directory.size(); e += 128) {
        const int nameBytes = u16(directory, e + 64);
        QString entryName;
        for (int i = 0; i + 2 < nameBytes; i += 2)
            entryName += QChar(u16(directory, e + i));
        if (entryName == name && directory.at(e + 66) == 2)
            return chain(file, fat, u32(directory, e + 116)).left(u32(directory, e + 120));
    }
    throw std::runtime_error("stream not found");
}

ReadSheet readXls(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open");
    const QByteArray stream = compoundStream(f.readAll(), QStringLiteral("Workbook"));
    const std::vector<Record> globals = records(stream, 0);

    QHash<int, QString> formats{{0, QStringLiteral("General")}};
    QList<int> xfFormats;
    QStringList strings;
    qsizetype sheetAt = -1;
    for (size_t i = 0; i < globals.size(); ++i) {
        const Record& r = globals[i];
        if (r.type == 0x041E) {
            const quint16 length = u16(r.data, 2);
            QString code;
            const bool wide = r.data.at(4) & 1;
            for (int c = 0; c < length; ++c)
                code += wide ? QChar(u16(r.data, 5 + c * 2)) : QChar(quint8(r.data.at(5 + c)));
            formats.insert(u16(r.data, 0), code);
        } else if (r.type == 0x00E0) {
            xfFormats << u16(r.data, 2);
        } else if (r.type == 0x00FC) {
            strings = sharedStrings(globals, i);
        } else if (r.type == 0x0085) {
            sheetAt = u32(r.data, 0);
        }
    }
    if (sheetAt < 0)
        throw std::runtime_error("no sheet");

    ReadSheet sheet;
    for (const Record& r : records(stream, sheetAt)) {
        if (r.type != 0x00FD && r.type != 0x0203)
            continue;
        ReadCell cell;
        const int xf = u16(r.data, 4);
        cell.format = formats.value(xfFormats.value(xf, 0), QStringLiteral("?"));
        if (r.type == 0x00FD) {
            cell.isText = true;
            cell.text = strings.value(int(u32(r.data, 6)));
        } else {
            const quint64 bits = qFromLittleEndian<quint64>(r.data.constData() + 6);
            std::memcpy(&cell.number, &bits, sizeof bits);
        }
        sheet.insert({u16(r.data, 0), u16(r.data, 2)}, cell);
    }
    return sheet;
}

ReadSheet readXlsx(const QString& path)
{
    QStringList strings;
    QXmlStreamReader sst(unzip(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!sst.atEnd()) {
        sst.readNext();
        if (sst.isStartElement() && sst.name() == QLatin1String("si"))
            strings << QString();
        else if (sst.isStartElement() && sst.name() == QLatin1String("t") && !strings.isEmpty())
            strings.last() += sst.readElementText();
    }

    QHash<int, QString> formats{{0, QStringLiteral("General")}};
    QList<int> xfFormats;
    QXmlStreamReader styles(unzip(path, QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        if (styles.isStartElement() && styles.name() == QLatin1String("numFmt"))
            formats.insert(styles.attributes().value(QLatin1String("numFmtId")).toInt(),
                           styles.attributes().value(QLatin1String("formatCode")).toString());
        else if (styles.isStartElement() && styles.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (styles.isEndElement() && styles.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        else if (inCellXfs && styles.isStartElement() && styles.name() == QLatin1String("xf"))
            xfFormats << styles.attributes().value(QLatin1String("numFmtId")).toInt();
    }

    ReadSheet sheet;
    QXmlStreamReader xml(unzip(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("c"))
            continue;
        const QString ref = xml.attributes().value(QLatin1String("r")).toString();
        const bool text = xml.attributes().value(QLatin1String("t")) == QLatin1String("s");
        const int style = xml.attributes().value(QLatin1String("s")).toInt();
        QString value;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v"))
                value = xml.readElementText();
            else
                xml.skipCurrentElement();
        }
        int column = 0;
        qsizetype i = 0;
        for (; i < ref.size() && ref.at(i).isLetter(); ++i)
            column = column * 26 + (ref.at(i).unicode() - 'A' + 1);
        ReadCell cell;
        cell.isText = text;
        cell.format = formats.value(xfFormats.value(style, 0), QStringLiteral("?"));
        if (text)
            cell.text = strings.value(value.toInt());
        else
            cell.number = value.toDouble();
        sheet.insert({ref.mid(i).toInt() - 1, column - 1}, cell);
    }
    return sheet;
}
