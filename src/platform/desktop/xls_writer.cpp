#include "platform/desktop/xls_writer.h"

#include "platform/core/error.h"
#include "platform/desktop/compound_file.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>

namespace desktop {

namespace {

constexpr int xlsMaxRows = 65536;
constexpr int xlsMaxColumns = 256;
constexpr int maxRecordData = 8224;

constexpr quint16 recBof = 0x0809;
constexpr quint16 recEof = 0x000A;
constexpr quint16 recCodepage = 0x0042;
constexpr quint16 recDateMode = 0x0022;
constexpr quint16 recWindow1 = 0x003D;
constexpr quint16 recFont = 0x0031;
constexpr quint16 recFormat = 0x041E;
constexpr quint16 recXf = 0x00E0;
constexpr quint16 recStyle = 0x0293;
constexpr quint16 recBoundSheet = 0x0085;
constexpr quint16 recSst = 0x00FC;
constexpr quint16 recContinue = 0x003C;
constexpr quint16 recExtSst = 0x00FF;
constexpr quint16 recDimensions = 0x0200;
constexpr quint16 recWindow2 = 0x023E;
constexpr quint16 recLabelSst = 0x00FD;
constexpr quint16 recNumber = 0x0203;

constexpr quint16 firstCustomFormat = 164;
constexpr quint16 styleXfCount = 15;
constexpr quint16 generalXf = 15;
constexpr quint16 dateXf = 16;
constexpr quint16 dateTimeXf = 17;
constexpr quint16 firstNumberXf = 18;

// Little-endian record body.
class Body
{
public:
    Body& u8(quint8 v)
    {
        m_data.append(char(v));
        return *this;
    }
    Body& u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_data.append(b, 2);
        return *this;
    }
    Body& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
        return *this;
    }
    Body& f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        m_data.append(b, 8);
        return *this;
    }
    Body& bytes(const QByteArray& b)
    {
        m_data.append(b);
        return *this;
    }
    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
};

bool needsWideChars(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return true;
    }
    return false;
}

QByteArray characters(const QString& text, bool wide)
{
    Body b;
    for (const QChar c : text)
        wide ? b.u16(c.unicode()) : b.u8(quint8(c.unicode()));
    return b.data();
}

// Text with an 8-bit length (font and sheet names).
QByteArray shortString(const QString& text)
{
    const QString t = text.left(255);
    const bool wide = needsWideChars(t);
    return Body().u8(quint8(t.size())).u8(wide ? 1 : 0).bytes(characters(t, wide)).data();
}

// Text with a 16-bit length (format codes).
QByteArray longString(const QString& text)
{
    const bool wide = needsWideChars(text);
    return Body().u16(quint16(text.size())).u8(wide ? 1 : 0).bytes(characters(text, wide)).data();
}

class Stream
{
public:
    void add(quint16 type, const QByteArray& body)
    {
        Body header;
        header.u16(type).u16(quint16(body.size()));
        m_data += header.data() + body;
    }
    qsizetype size() const { return m_data.size(); }
    QByteArray& data() { return m_data; }

private:
    QByteArray m_data;
};

QByteArray bof(quint16 kind)
{
    return Body().u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).data();
}

QByteArray xf(quint16 font, quint16 format, bool style, quint8 usedAttributes)
{
    Body b;
    b.u16(font).u16(format);
    b.u16(style ? 0xFFF5 : 0x0001); // locked; a style's parent is none, a cell's is style 0
    b.u8(0x20);                     // general alignment, bottom
    b.u8(0).u8(0).u8(usedAttributes);
    b.u32(0).u32(0);
    b.u16(0x20C0); // automatic pattern colours
    return b.data();
}

// The shared strings, split over CONTINUE records where a record fills up, and the index that
// locates every eighth one.
void writeStrings(Stream& stream, const QStringList& strings, quint32 references)
{
    struct Position
    {
        quint32 inStream;
        quint16 inRecord;
    };
    QList<Position> positions;
    QByteArray record = Body().u32(references).u32(quint32(strings.size())).data();
    quint16 type = recSst;
    const auto flush = [&] {
        stream.add(type, record);
        record.clear();
        type = recContinue;
    };

    for (const QString& text : strings) {
        const bool wide = needsWideChars(text);
        const int charSize = wide ? 2 : 1;
        // A string's header and its first character stay in one record.
        if (record.size() + 3 + charSize > maxRecordData)
            flush();
        positions.append({quint32(stream.size() + 4 + record.size()), quint16(4 + record.size())});
        record += Body().u16(quint16(text.size())).u8(wide ? 1 : 0).data();
        qsizetype done = 0;
        for (;;) {
            const qsizetype room = (maxRecordData - record.size()) / charSize;
            const qsizetype take = qMin(room, text.size() - done);
            record += characters(text.mid(done, take), wide);
            done += take;
            if (done >= text.size())
                break;
            // The rest of the characters continue after a repeated width flag.
            flush();
            record += Body().u8(wide ? 1 : 0).data();
        }
    }
    flush();

    const int perBucket = qMax(8, int((strings.size() + 127) / 128));
    Body index;
    index.u16(quint16(perBucket));
    for (qsizetype i = 0; i < positions.size(); i += perBucket)
        index.u32(positions.at(i).inStream).u16(positions.at(i).inRecord).u16(0);
    stream.add(recExtSst, index.data());
}

} // namespace

void writeXls(const Sheet& sheet, const QString& path)
{
    if (sheet.rows.size() + 1 > xlsMaxRows || sheet.columns.size() > xlsMaxColumns)
        throw platform::Error(QStringLiteral("O grid é grande demais para uma planilha XLS (%1 linhas e %2 "
                                             "colunas no máximo); exporte em XLSX.")
                                  .arg(xlsMaxRows - 1)
                                  .arg(xlsMaxColumns));
    const int columnCount = int(sheet.columns.size());

    // Formats: the date ones, then one per distinct column number format.
    QStringList formatCodes{dateFormatCode(), dateTimeFormatCode()};
    QList<quint16> columnXf;
    for (const SheetColumn& column : sheet.columns) {
        if (column.numberFormat.isEmpty()) {
            columnXf.append(generalXf);
            continue;
        }
        qsizetype at = formatCodes.indexOf(column.numberFormat, 2);
        if (at < 0) {
            formatCodes.append(column.numberFormat);
            at = formatCodes.size() - 1;
        }
        columnXf.append(quint16(firstNumberXf + at - 2));
    }

    QStringList strings;
    QHash<QString, quint32> stringIndex;
    quint32 references = 0;
    const auto stringId = [&](const QString& text) {
        ++references;
        auto it = stringIndex.constFind(text);
        if (it != stringIndex.cend())
            return *it;
        strings.append(text);
        return *stringIndex.insert(text, quint32(strings.size() - 1));
    };

    // The sheet first, so that the shared strings are known when the globals are written.
    Stream cells;
    cells.add(recBof, bof(0x0010));
    cells.add(
        recDimensions,
        Body().u32(0).u32(quint32(sheet.rows.size() + 1)).u16(0).u16(quint16(columnCount)).u16(0).data());
    cells.add(recWindow2, Body().u16(0x06B6).u16(0).u16(0).u32(0x40).u16(0).u16(0).u32(0).data());
    for (int c = 0; c < columnCount; ++c) {
        const QString title = sheet.columns.at(c).title.left(maxCellText);
        if (!title.isEmpty())
            cells.add(recLabelSst, Body().u16(0).u16(quint16(c)).u16(generalXf).u32(stringId(title)).data());
    }
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList& row = sheet.rows.at(r);
        const auto line = quint16(r + 1);
        for (int c = 0; c < row.size() && c < columnCount; ++c) {
            const QVariant& value = row.at(c);
            const auto column = quint16(c);
            switch (cellKind(value)) {
            case CellKind::Empty:
                break;
            case CellKind::Number:
                cells.add(recNumber,
                          Body().u16(line).u16(column).u16(columnXf.at(c)).f64(value.toDouble()).data());
                break;
            case CellKind::Date:
            case CellKind::DateTime: {
                const quint16 style = cellKind(value) == CellKind::Date ? dateXf : dateTimeXf;
                cells.add(
                    recNumber,
                    Body().u16(line).u16(column).u16(style).f64(dateSerial(cellDateTime(value))).data());
                break;
            }
            case CellKind::Text:
                cells.add(recLabelSst,
                          Body().u16(line).u16(column).u16(generalXf).u32(stringId(cellText(value))).data());
                break;
            }
        }
    }
    cells.add(recEof, {});

    Stream globals;
    globals.add(recBof, bof(0x0005));
    globals.add(recCodepage, Body().u16(1200).data());
    globals.add(
        recWindow1,
        Body().u16(0).u16(0).u16(0x3000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258).data());
    globals.add(recDateMode, Body().u16(0).data());
    // Font index 4 does not exist in this format, so four fonts come before any other.
    const QByteArray font = Body()
                                .u16(200)
                                .u16(0)
                                .u16(0x7FFF)
                                .u16(400)
                                .u16(0)
                                .u8(0)
                                .u8(0)
                                .u8(0)
                                .u8(0)
                                .bytes(shortString(QStringLiteral("Arial")))
                                .data();
    for (int i = 0; i < 4; ++i)
        globals.add(recFont, font);
    for (int i = 0; i < formatCodes.size(); ++i)
        globals.add(recFormat,
                    Body().u16(quint16(firstCustomFormat + i)).bytes(longString(formatCodes.at(i))).data());
    for (int i = 0; i < styleXfCount; ++i)
        globals.add(recXf, xf(0, 0, true, i == 0 ? 0x00 : 0xF4));
    globals.add(recXf, xf(0, 0, false, 0x00));
    for (int i = 0; i < formatCodes.size(); ++i)
        globals.add(recXf, xf(0, quint16(firstCustomFormat + i), false, 0x04));
    globals.add(recStyle, Body().u16(0x8000).u8(0).u8(0xFF).data());
    const qsizetype sheetOffsetAt = globals.size() + 4;
    globals.add(recBoundSheet, Body().u32(0).u8(0).u8(0).bytes(shortString(sheet.name)).data());
    writeStrings(globals, strings, references);
    globals.add(recEof, {});
    qToLittleEndian(quint32(globals.size()), globals.data().data() + sheetOffsetAt);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(compoundFile(QStringLiteral("Workbook"), globals.data() + cells.data())) < 0 ||
        !file.commit())
        throw platform::Error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
}

} // namespace desktop
