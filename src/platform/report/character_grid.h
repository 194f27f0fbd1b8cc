#pragma once

#include "platform/report/document.h"

#include <QObject>
#include <QString>
#include <vector>

namespace report {

// The page of a dot-matrix form: lines per page and characters per line, and their pitch.
// Margins are millimetres on every side.
struct GridGeometry
{
    int lines = 44;
    int columns = 142;
    int linesPerInch = 6;
    int charsPerInch = 17;
    double marginMm = 10;
};

// The printer's fonts: the page's own pitch (the compressed font of the data) or the normal one
// of 10 characters per inch.
enum class GridFont { Page, Normal };

// A text-mode report on a grid of character cells, as a dot-matrix printer prints a pre-printed
// form: texts are placed at a line and a column (both from 1) of the current page. Characters
// past the last column or line of the page are not printed (the form ends there). Accents are
// removed when asked, as such printers print plain letters.
//
// The pages are kept as text (lineText) and drawn in a monospaced font at the geometry's pitch:
// close() shows them in a preview window or hands them to the printer (printDocument), and
// document() gives them for a PDF. Each character of a text in the normal font takes one cell of
// the text (lineText) and a wider place on paper.
class CharacterGrid : public QObject
{
    Q_OBJECT
public:
    explicit CharacterGrid(QObject* parent = nullptr);

    GridGeometry geometry;
    bool removeAccents = false;
    bool preview = false; // close() previews instead of printing
    QString title;        // the print job's and the PDF's title
    QString previewCaption = QStringLiteral("Preview");

    // Starts a new document at its first page, with the geometry as it is now.
    void open();
    bool isOpen() const { return m_open; }
    void print(int line, int column, const QString& text, GridFont font = GridFont::Page);
    void newPage();
    // Ends the document and previews or prints it (nothing when nothing was printed); its pages
    // stay readable until the next open().
    void close();

    int pageCount() const { return int(m_pages.size()); }
    // The text of a line of a page (both from 1): each character in its column, blanks between,
    // trailing blanks dropped.
    QString lineText(int page, int line) const;
    // The pages as drawn: page size from the geometry, characters in their cells.
    Document document() const;

    // A text without accents (ç as c, ã as a...).
    static QString withoutAccents(const QString& text);

private:
    struct Cell
    {
        QChar character;
        GridFont font = GridFont::Page;
    };
    struct GridPage
    {
        GridGeometry geometry;
        std::vector<std::vector<Cell>> lines; // [line][column], blanks as null characters
    };

    bool m_open = false;
    bool m_printed = false;
    std::vector<GridPage> m_pages;
};

} // namespace report
