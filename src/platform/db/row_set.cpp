/*
 * Packs the rows of a result into bytes, keeping only values of less common kinds as QVariants on
 * the side. A Writer encodes one row, cell by cell, into a per-thread buffer; finish() hands the
 * bytes to RowStore::store(), which copies them into a small inline area or a chunk and notes
 * where the row starts. Reading goes the other way: value() finds the row's start, skips the cells
 * before the wanted column and decodes the one it reaches. Cells carry no column number, so a row
 * must be written in column order with one cell for each column.
 */
#include "platform/db/row_set.h"

#include <QDateTime>
#include <QMutex>
#include <cstring>
#include <stdexcept>

namespace db {

// ------------------------------------------------------------------------------------------------
// Columns

Columns::Columns(std::vector<ColumnInfo> columns)
    : m_columns(std::make_shared<const std::vector<ColumnInfo>>(std::move(columns)))
{}

std::vector<ColumnInfo>::const_iterator Columns::begin() const
{
    static const std::vector<ColumnInfo> none;
    return m_columns ? m_columns->begin() : none.begin();
}

std::vector<ColumnInfo>::const_iterator Columns::end() const
{
    static const std::vector<ColumnInfo> none;
    return m_columns ? m_columns->end() : none.end();
}

// Gives this object a vector of its own to edit, so that whatever shares the old one does not
// change. Finish the edits before sharing m_columns again, since the returned reference writes
// straight into it.
std::vector<ColumnInfo>& Columns::detach()
{
    auto copy = std::make_shared<std::vector<ColumnInfo>>(m_columns ? *m_columns : std::vector<ColumnInfo>());
    std::vector<ColumnInfo>& ref = *copy;
    m_columns = std::move(copy);
    return ref;
}

// ------------------------------------------------------------------------------------------------
// Encoding: a tag byte, then the value's bytes.

namespace {

// A new tag needs a case in both skip() and value(); without the one in skip(), the cells after it
// in the row cannot be reached.
enum Tag : unsigned char {
    Null,
    Integer,  // zigzag varint
    Real,     // 8 bytes
    Text,     // varint length, UTF-8
    Blob,     // varint length, bytes
    DateTime, // 5 bytes: "YYYY-MM-DD HH:MM:SS" packed
    Date,     // 3 bytes: "YYYY-MM-DD" packed
    Other,    // varint index into the store's side values
};

// Seven bits a byte, lowest first, with the high bit set on each byte but the last: 300 becomes AC
// 02. A 64-bit value needs at most ten bytes, the size of the array.
void putVarint(std::string& out, uint64_t v)
{
    char bytes[10];
    int n = 0;
    while (v >= 0x80) {
        bytes[n++] = char(v | 0x80);
        v >>= 7;
    }
    bytes[n++] = char(v);
    out.append(bytes, size_t(n));
}

uint64_t getVarint(const char*& p)
{
    uint64_t v = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        v |= uint64_t(byte & 0x7f) << shift;
        if (byte < 0x80)
            return v;
        shift += 7;
    }
}

// The bytes after a cell's tag.
const char* skip(const char* p)
{
    switch (static_cast<unsigned char>(*p++)) {
    case Null:
        return p;
    case Integer:
    case Other:
        getVarint(p);
        return p;
    case Real:
        return p + 8;
    case Text:
    case Blob: {
        const uint64_t size = getVarint(p);
        return p + size;
    }
    case DateTime:
        return p + 5;
    case Date:
        return p + 3;
    }
    throw std::logic_error("corrupt row");
}

int digits(const char* p, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char c = p[i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "YYYY-MM-DD[ HH:MM:SS]" as fields; false for anything else.
bool dateFields(const char* s, size_t size, int f[6])
{
    if (size != 10 && size != 19)
        return false;
    static const char shape[] = "0000-00-00 00:00:00";
    for (size_t i = 0; i < size; ++i)
        if (shape[i] != '0' && s[i] != shape[i])
            return false;
    f[0] = digits(s, 4);
    f[1] = digits(s + 5, 2);
    f[2] = digits(s + 8, 2);
    f[3] = size == 19 ? digits(s + 11, 2) : 0;
    f[4] = size == 19 ? digits(s + 14, 2) : 0;
    f[5] = size == 19 ? digits(s + 17, 2) : 0;
    // The day is checked against 31 and not against its month: "2024-02-31" is packed and comes
    // back as the same text, which is all the store needs. The bounds keep each field within the
    // bits that dateText() gives it.
    return f[0] >= 0 && f[1] >= 1 && f[1] <= 12 && f[2] >= 1 && f[2] <= 31 && f[3] >= 0 && f[3] < 24 &&
           f[4] >= 0 && f[4] < 60 && f[5] >= 0 && f[5] < 60 && f[0] < 16384;
}

void putDigits(char* out, int v, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char('0' + v % 10);
        v /= 10;
    }
}

// One buffer per thread, reused by each Writer so that its memory is not asked for again with each
// row. Two Writers filling rows at once on one thread would mix their cells.
std::string& scratchBuffer()
{
    thread_local std::string buffer;
    return buffer;
}

constexpr uint32_t kFirstChunk = 256;
constexpr uint32_t kLargestChunk = 64 * 1024;

} // namespace

// ------------------------------------------------------------------------------------------------
// Writer

RowStore::Writer::Writer(RowStore& store) : m_store(store), m_buffer(scratchBuffer())
{
    m_buffer.clear();
}

void RowStore::Writer::null()
{
    m_buffer += char(Null);
}

void RowStore::Writer::integer(qint64 v)
{
    m_buffer += char(Integer);
    // Zigzag folds the sign into the lowest bit so that small negative numbers stay short too: 1
    // becomes 2, -1 becomes 1, -3 becomes 5.
    putVarint(m_buffer, (uint64_t(v) << 1) ^ uint64_t(v >> 63));
}

void RowStore::Writer::real(double v)
{
    char bytes[9] = {char(Real)};
    std::memcpy(bytes + 1, &v, 8);
    m_buffer.append(bytes, 9);
}

void RowStore::Writer::text(const char* utf8, size_t size)
{
    if (size == 0) { // Oracle keeps no empty text
        null();
        return;
    }
    if (size == 10 || size == 19) { // dates are stored as text of this shape: a few bytes suffice
        dateText(utf8, size);
        return;
    }
    plainText(utf8, size);
}

void RowStore::Writer::plainText(const char* utf8, size_t size)
{
    m_buffer += char(Text);
    putVarint(m_buffer, size);
    m_buffer.append(utf8, size);
}

void RowStore::Writer::dateText(const char* utf8, size_t size)
{
    int f[6];
    if (!dateFields(utf8, size, f)) {
        plainText(utf8, size);
        return;
    }
    // Date and DateTime have separate tags, so the text comes back at its original length, with or
    // without a time. 2024-03-15 packs as 2024<<9 | 3<<5 | 15 = 1036399, stored low byte first as
    // 6F D0 0F.
    if (size == 10) {
        const uint32_t packed = uint32_t(f[0]) << 9 | uint32_t(f[1]) << 5 | uint32_t(f[2]);
        m_buffer += char(Date);
        m_buffer += char(packed & 0xff);
        m_buffer += char(packed >> 8 & 0xff);
        m_buffer += char(packed >> 16 & 0xff);
        return;
    }
    // From the top: 14 bits of year, 4 of month, 5 of day, 5 of hour, 6 of minute and 6 of second.
    // That makes 40, hence five bytes.
    const uint64_t packed = uint64_t(f[0]) << 26 | uint64_t(f[1]) << 22 | uint64_t(f[2]) << 17 |
                            uint64_t(f[3]) << 12 | uint64_t(f[4]) << 6 | uint64_t(f[5]);
    const char bytes[6] = {char(DateTime),          char(packed & 0xff),       char(packed >> 8 & 0xff),
                           char(packed >> 16 & 0xff), char(packed >> 24 & 0xff), char(packed >> 32 & 0xff)};
    m_buffer.append(bytes, 6);
}

void RowStore::Writer::blob(const char* bytes, size_t size)
{
    m_buffer += char(Blob);
    putVarint(m_buffer, size);
    m_buffer.append(bytes, size);
}

void RowStore::Writer::value(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        null();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
        integer(v.toLongLong());
        return;
    case QMetaType::Double:
        real(v.toDouble());
        return;
    case QMetaType::QString: {
        const QByteArray utf8 = v.toString().toUtf8();
        if (utf8.isEmpty())
            break; // an empty QString is not NULL to the caller: keep it as it is
        text(utf8.constData(), size_t(utf8.size()));
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        blob(bytes.constData(), size_t(bytes.size()));
        return;
    }
    default:
        break;
    }
    // Kinds without a case above, such as int, bool or QDateTime, are kept whole so that they
    // return with the same type. The cell holds their index, which is the list's size before the
    // push.
    m_buffer += char(Other);
    putVarint(m_buffer, m_store.m_others.size());
    m_store.m_others.push_back(v);
}

int RowStore::Writer::finish()
{
    m_store.store(m_buffer);
    m_buffer.clear();
    return m_store.size() - 1;
}

// ------------------------------------------------------------------------------------------------
// Store

// Full-size chunks freed by one result serve the next: a list reopened over and over would
// otherwise have its memory handed back and asked for again, page by page, each time.
namespace {

class ChunkPool
{
public:
    char* take()
    {
        QMutexLocker lock(&m_mutex);
        if (m_free.empty())
            return nullptr;
        char* p = m_free.back();
        m_free.pop_back();
        return p;
    }
    bool give(char* p)
    {
        QMutexLocker lock(&m_mutex);
        if (m_free.size() >= kKept)
            return false;
        m_free.push_back(p);
        return true;
    }

private:
    static constexpr size_t kKept = 64; // 4 MB
    QMutex m_mutex;
    std::vector<char*> m_free;
};

ChunkPool& pool()
{
    static ChunkPool* p = new ChunkPool; // never destroyed: chunks may be freed at exit
    return *p;
}

} // namespace

// Chunks that come out of the pool were made with new char[] as well, so delete[] fits them all.
void RowStore::ChunkDeleter::operator()(char* p) const
{
    if (size == kLargestChunk && pool().give(p))
        return;
    delete[] p;
}

// Places a row in the inline area while no chunk exists, then in the last chunk, or in a new one
// when that has no room. A position holds the chunk number in its upper 16 bits and the offset in
// the lower; number 0 means the inline area, so chunks count from 1. Offset 40 in the second chunk
// is 2<<16 | 40 = 131112.
void RowStore::store(const std::string& encoded)
{
    const auto size = uint32_t(encoded.size());
    uint32_t position;
    if (m_chunks.empty() && kInline - m_firstUsed >= size) {
        std::memcpy(m_first + m_firstUsed, encoded.data(), size);
        position = m_firstUsed;
        m_firstUsed += size;
    } else {
        if (m_chunks.empty() || m_chunks.back().size - m_chunks.back().used < size) {
            // Chunks double up to 64 KB; a row that does not fit gets one of its own, so that an
            // offset always fits in 16 bits.
            uint32_t capacity = m_chunks.empty() ? kFirstChunk : std::min(m_chunks.back().size * 2, kLargestChunk);
            // If the first chunk is opened for a 300-byte row it gets 300 bytes, not 256, and the
            // next one starts from twice that, 600.
            if (size > capacity)
                capacity = size;
            if (m_chunks.size() >= 0xffff)
                throw std::length_error("too many rows for one result");
            char* memory = capacity == kLargestChunk ? pool().take() : nullptr;
            Chunk chunk;
            chunk.data = std::unique_ptr<char[], ChunkDeleter>(memory ? memory : new char[capacity],
                                                                ChunkDeleter{capacity});
            chunk.size = capacity;
            m_chunks.push_back(std::move(chunk));
        }
        Chunk& chunk = m_chunks.back();
        std::memcpy(chunk.data.get() + chunk.used, encoded.data(), size);
        position = uint32_t(m_chunks.size()) << 16 | chunk.used;
        chunk.used += size;
    }
    // The first row has a field of its own, so a result of one row leaves m_rows empty. Row i,
    // from 1 on, is at m_rows[i - 1].
    if (m_count == 0)
        m_firstRow = position;
    else
        m_rows.push_back(position);
    ++m_count;
}

const char* RowStore::rowStart(int row) const
{
    const uint32_t position = row == 0 ? m_firstRow : m_rows[size_t(row - 1)];
    const uint32_t chunk = position >> 16;
    return (chunk == 0 ? m_first : m_chunks[chunk - 1].data.get()) + (position & 0xffff);
}

RowStore::Row RowStore::at(int i) const
{
    if (i < 0 || i >= size())
        throw std::out_of_range("row index out of range");
    return Row(this, i);
}

// Cells differ in length, so the walk starts at the row's first cell and its cost grows with the
// column number. Neither index is checked here; value() does that before calling.
const char* RowStore::cell(int row, int column) const
{
    const char* p = rowStart(row);
    for (int c = 0; c < column; ++c)
        p = skip(p);
    return p;
}

// An index outside the store gives an invalid QVariant, where at() throws.
QVariant RowStore::value(int row, int column) const
{
    if (row < 0 || row >= size() || column < 0 || column >= m_columnCount)
        return {};
    const char* p = cell(row, column);
    switch (static_cast<unsigned char>(*p++)) {
    case Null:
        return {};
    case Integer: {
        const uint64_t z = getVarint(p);
        // Undoes the zigzag: 5 gives 2 ^ -1 = -3.
        return QVariant(qlonglong(int64_t(z >> 1) ^ -int64_t(z & 1)));
    }
    case Real: {
        double v;
        // Copied byte by byte because a cell may start at any address, while a double read in
        // place needs an aligned one.
        std::memcpy(&v, p, 8);
        return QVariant(v);
    }
    case Text: {
        const uint64_t size = getVarint(p);
        return QVariant(QString::fromUtf8(p, qsizetype(size)));
    }
    case Blob: {
        const uint64_t size = getVarint(p);
        return QVariant(QByteArray(p, qsizetype(size)));
    }
    case DateTime: {
        // Each byte goes through unsigned char; where char is signed, a byte above 7F would
        // otherwise spread its sign over the higher bits.
        uint64_t packed = 0;
        for (int i = 0; i < 5; ++i)
            packed |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
        char s[19] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0', ' ', '0', '0', ':', '0', '0', ':', '0', '0'};
        putDigits(s, int(packed >> 26), 4);
        putDigits(s + 5, int(packed >> 22 & 0xf), 2);
        putDigits(s + 8, int(packed >> 17 & 0x1f), 2);
        putDigits(s + 11, int(packed >> 12 & 0x1f), 2);
        putDigits(s + 14, int(packed >> 6 & 0x3f), 2);
        putDigits(s + 17, int(packed & 0x3f), 2);
        return QVariant(QString::fromLatin1(s, 19));
    }
    case Date: {
        const uint32_t packed = uint32_t(static_cast<unsigned char>(p[0])) |
                                uint32_t(static_cast<unsigned char>(p[1])) << 8 |
                                uint32_t(static_cast<unsigned char>(p[2])) << 16;
        char s[10] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0'};
        putDigits(s, int(packed >> 9), 4);
        putDigits(s + 5, int(packed >> 5 & 0xf), 2);
        putDigits(s + 8, int(packed & 0x1f), 2);
        return QVariant(QString::fromLatin1(s, 10));
    }
    case Other:
        return m_others[size_t(getVarint(p))];
    }
    return {};
}

int RowStore::append(const std::vector<QVariant>& values)
{
    Writer writer(*this);
    // Missing trailing values are stored as null and surplus ones are dropped, so the row gets
    // exactly m_columnCount cells.
    for (int c = 0; c < m_columnCount; ++c)
        writer.value(size_t(c) < values.size() ? values[size_t(c)] : QVariant());
    return writer.finish();
}

// Emptying m_chunks and zeroing m_firstUsed together send the next row back to the inline area.
// m_firstRow needs no reset, since a count of 0 makes the next row overwrite it.
void RowStore::clear()
{
    m_chunks.clear();
    m_rows.clear();
    m_others.clear();
    m_count = 0;
    m_firstUsed = 0;
}

} // namespace db
