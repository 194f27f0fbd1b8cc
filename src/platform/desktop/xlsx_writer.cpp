#include "platform/desktop/xlsx_writer.h"

#include "platform/core/error.h"

#include <QFile>
#include <QHash>
#include <xlsxwriter.h>

namespace desktop {

namespace {

constexpr int xlsxMaxRows = 1048576;
constexpr int xlsxMaxColumns = 16384;

// Writes the workbook beside the target and puts it in the target's place only once it is
// complete, so that a failed export neither leaves half a file nor costs the file it would replace.
class Workbook
{
public:
    explicit Workbook(const QString& path) : m_path(path), m_partial(path + QStringLiteral(".partial"))
    {
        m_workbook = workbook_new(QFile::encodeName(m_partial).constData());
        if (!m_workbook)
            throw platform::Error(QStringLiteral("Não foi possível criar o arquivo %1.").arg(path));
    }
    ~Workbook()
    {
        if (m_workbook)
            workbook_close(m_workbook);
        if (!m_done)
            QFile::remove(m_partial);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return m_workbook; }

    void close()
    {
        const lxw_error error = workbook_close(m_workbook);
        m_workbook = nullptr;
        if (error != LXW_NO_ERROR)
            throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                      .arg(m_path, QString::fromUtf8(lxw_strerror(error))));
        if ((QFile::exists(m_path) && !QFile::remove(m_path)) || !QFile::rename(m_partial, m_path))
            throw platform::Error(QStringLiteral("Não foi possível substituir o arquivo %1.").arg(m_path));
        m_done = true;
    }

private:
    QString m_path;
    QString m_partial;
    lxw_workbook* m_workbook = nullptr;
    bool m_done = false;
};

void check(lxw_error error, const QString& path)
{
    if (error != LXW_NO_ERROR)
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                  .arg(path, QString::fromUtf8(lxw_strerror(error))));
}

} // namespace

void writeXlsx(const Sheet& sheet, const QString& path)
{
    if (sheet.rows.size() + 1 > xlsxMaxRows || sheet.columns.size() > xlsxMaxColumns)
        throw platform::Error(QStringLiteral("O grid é grande demais para uma planilha XLSX (%1 linhas e %2 "
                                             "colunas no máximo).")
                                  .arg(xlsxMaxRows - 1)
                                  .arg(xlsxMaxColumns));
    Workbook workbook(path);
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook.get(), sheet.name.toUtf8().constData());
    if (!worksheet)
        throw platform::Error(QStringLiteral("Não foi possível criar a planilha em %1.").arg(path));

    // Formats belong to the workbook, which frees them.
    QHash<QString, lxw_format*> formats;
    const auto format = [&](const QString& code) -> lxw_format* {
        if (code.isEmpty())
            return nullptr;
        lxw_format*& f = formats[code];
        if (!f) {
            f = workbook_add_format(workbook.get());
            format_set_num_format(f, code.toUtf8().constData());
        }
        return f;
    };

    for (int c = 0; c < sheet.columns.size(); ++c)
        if (sheet.columns.at(c).width > 0)
            check(worksheet_set_column(worksheet, lxw_col_t(c), lxw_col_t(c), sheet.columns.at(c).width,
                                       nullptr),
                  path);
    for (int c = 0; c < sheet.columns.size(); ++c)
        check(worksheet_write_string(worksheet, 0, lxw_col_t(c),
                                     sheet.columns.at(c).title.left(maxCellText).toUtf8().constData(),
                                     nullptr),
              path);

    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList& row = sheet.rows.at(r);
        const auto line = lxw_row_t(r + 1);
        for (int c = 0; c < row.size() && c < sheet.columns.size(); ++c) {
            const QVariant& value = row.at(c);
            const auto column = lxw_col_t(c);
            switch (cellKind(value)) {
            case CellKind::Empty:
                break;
            case CellKind::Number:
                check(worksheet_write_number(worksheet, line, column, value.toDouble(),
                                             format(sheet.columns.at(c).numberFormat)),
                      path);
                break;
            case CellKind::Date:
                check(worksheet_write_number(worksheet, line, column, dateSerial(cellDateTime(value)),
                                             format(dateFormatCode())),
                      path);
                break;
            case CellKind::DateTime:
                check(worksheet_write_number(worksheet, line, column, dateSerial(cellDateTime(value)),
                                             format(dateTimeFormatCode())),
                      path);
                break;
            case CellKind::Text:
                check(worksheet_write_string(worksheet, line, column, cellText(value).toUtf8().constData(),
                                             nullptr),
                      path);
                break;
            }
        }
    }
    workbook.close();
}

} // namespace desktop
