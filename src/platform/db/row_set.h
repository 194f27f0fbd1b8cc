#pragma once

#include "platform/db/field_type.h"

#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace db {

struct ColumnInfo
{
    QString name; // as the database reports it
    FieldType type;
    int size; // text columns: declared or longest length
};

// The columns of a result, shared by every result of the same statement.
class Columns
{
public:
    Columns() = default;
    Columns(std::vector<ColumnInfo> columns); // NOLINT: a list of columns is a Columns

    size_t size() const { return m_columns ? m_columns->size() : 0; }
    bool empty() const { return size() == 0; }
    const ColumnInfo& operator[](size_t i) const { return (*m_columns)[i]; }
    const ColumnInfo& at(size_t i) const { return m_columns->at(i); }
    std::vector<ColumnInfo>::const_iterator begin() const;
    std::vector<ColumnInfo>::const_iterator end() const;
    // A copy of its own to change (the shared one stays as it is).
    std::vector<ColumnInfo>& detach();

private:
    std::shared_ptr<const std::vector<ColumnInfo>> m_columns;
};

// Rows held compactly: each value a tag byte and its own bytes in a shared arena, numbers, short
// texts and dates without any heap object of their own. Values are decoded when read; a row is
// never changed in place (a changed row is appended and the old one stays addressable).
class RowStore
{
public:
    class Row
    {
    public:
        // Walks the row's values (decoded one by one).
        class const_iterator
        {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = QVariant;
            using difference_type = std::ptrdiff_t;
            using pointer = const QVariant*;
            using reference = QVariant;
            const_iterator(const RowStore* store, int row, int column) : m_store(store), m_row(row), m_column(column) {}
            QVariant operator*() const { return m_store->value(m_row, m_column); }
            const_iterator& operator++()
            {
                ++m_column;
                return *this;
            }
            const_iterator operator++(int)
            {
                const_iterator before = *this;
                ++m_column;
                return before;
            }
            bool operator==(const const_iterator& other) const { return m_column == other.m_column; }
            bool operator!=(const const_iterator& other) const { return m_column != other.m_column; }

        private:
            const RowStore* m_store;
            int m_row;
            int m_column;
        };

        Row(const RowStore* store, int index) : m_store(store), m_index(index) {}
        QVariant operator[](int column) const { return m_store->value(m_index, column); }
        QVariant at(int column) const { return m_store->value(m_index, column); }
        QVariant front() const { return at(0); }
        int size() const { return m_store->columnCount(); }
        bool empty() const { return size() == 0; }
        int index() const { return m_index; }
        const_iterator begin() const { return const_iterator(m_store, m_index, 0); }
        const_iterator end() const { return const_iterator(m_store, m_index, size()); }

    private:
        const RowStore* m_store;
        int m_index;
    };

    class const_iterator
    {
    public:
        const_iterator(const RowStore* store, int index) : m_store(store), m_index(index) {}
        Row operator*() const { return Row(m_store, m_index); }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const RowStore* m_store;
        int m_index;
    };

    // Appends one row cell by cell; `finish` stores it and gives its index.
    class Writer
    {
    public:
        // One writer may write many rows, one after the other.
        explicit Writer(RowStore& store);
        void null();
        void integer(qint64 v);
        void real(double v);
        // Text of the storage shape of dates ("YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD") packs into a
        // few bytes and reads back the same.
        void text(const char* utf8, size_t size);
        void blob(const char* bytes, size_t size);
        void value(const QVariant& v);
        int finish();

    private:
        void plainText(const char* utf8, size_t size);
        void dateText(const char* utf8, size_t size);
        RowStore& m_store;
        std::string& m_buffer;
    };

    RowStore() = default;
    explicit RowStore(int columnCount) : m_columnCount(columnCount) {}
    RowStore(RowStore&&) noexcept = default;
    RowStore& operator=(RowStore&&) noexcept = default;

    int size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    int columnCount() const { return m_columnCount; }
    void setColumnCount(int count) { m_columnCount = count; }
    Row operator[](int i) const { return Row(this, i); }
    Row at(int i) const;
    Row front() const { return at(0); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    QVariant value(int row, int column) const;
    int append(const std::vector<QVariant>& values);
    void clear();

private:
    const char* cell(int row, int column) const;
    void store(const std::string& encoded);

    const char* rowStart(int row) const;

    struct ChunkDeleter
    {
        uint32_t size;
        void operator()(char* p) const;
    };
    struct Chunk
    {
        std::unique_ptr<char[], ChunkDeleter> data;
        uint32_t size = 0;
        uint32_t used = 0;
    };
    // A one-row result (the common lookup) needs no allocation: its row lives in `m_first`.
    static constexpr uint32_t kInline = 112;
    int m_columnCount = 0;
    int m_count = 0;
    uint32_t m_firstUsed = 0;
    char m_first[kInline];
    std::vector<Chunk> m_chunks;    // chunk k + 1 of the positions below
    std::vector<uint32_t> m_rows;   // rows after the first: chunk << 16 | offset (chunk 0: m_first)
    uint32_t m_firstRow = 0;
    std::vector<QVariant> m_others; // values of kinds without an encoding of their own
};

// The rows a statement returned, all of them.
struct RowSet
{
    Columns columns;
    RowStore rows;
};

} // namespace db
