#pragma once

#include "slip_engine_export.h"

#include "platform/report/document.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace slip {

// The layouts' own unit of position, a screen pixel of 96 per inch; the fills move a few fields by
// these units, the rest of the layouts is drawn in millimetres.
constexpr double MmPorUnidade = 25.4 / 96.0;

// One control of a slip layout: a text (caption or field), a rule, a frame or a picture.
struct SLIP_ENGINE_EXPORT SlipLayoutItem
{
    enum class Kind { Text, Line, Box, Picture };

    QString name; // empty for the design's fixed captions and rules
    Kind kind = Kind::Text;
    QRectF rect; // millimetres from the band's top-left corner; a line runs along its diagonal
    QString text; // a memo holds its lines separated by line breaks
    report::TextStyle style;
    bool visible = true;
    QImage picture;
    QString logo; // a bank's logo picture: the bank's code
    double lineWidth = 0.2; // rules, millimetres
    int z = 0;    // drawing order inside the band; the greater is drawn over the others

    QStringList lines() const { return text.split(QLatin1Char('\n')); }
    void setLines(const QStringList& values) { text = values.join(QLatin1Char('\n')); }

    int top() const;
    void setTop(int units);
    int left() const;
    void setLeft(int units); // the width stays
};

// A horizontal part of the page, printed whole or not at all.
struct SLIP_ENGINE_EXPORT SlipBand
{
    QString name;
    double height = 0; // millimetres
    bool enabled = true;
    std::vector<SlipLayoutItem> items;
};

// A slip report: the four parts in print order (delivery receipt at the top of the page, payer's
// receipt, registration copy, compensation slip after the others) on A4 pages with 5 mm at the top
// and 10 mm at each side. Parts that do not fit on what is left of a page start the next one.
class SLIP_ENGINE_EXPORT SlipLayout
{
public:
    SlipLayout();
    virtual ~SlipLayout();
    SlipLayout(const SlipLayout&) = default;
    SlipLayout& operator=(const SlipLayout&) = default;

    SlipBand QRBandComprovanteEntrega;
    SlipBand QRSubDetail1;
    SlipBand QRFichaRegistro;
    SlipBand bandDetalhe;

    QString ReportTitle; // the preview window's title and the print job's name
    QString PrinterName; // empty: the system's default printer

    // The bar code whose picture the compensation slip shows, kept for the before-print redraw.
    QString CodigoBarras;

    // Every control of the layout has a name of its own across the four parts.
    bool hasItem(const QString& name) const;
    SlipLayoutItem& item(const QString& name);
    const SlipLayoutItem& item(const QString& name) const;
    QList<SlipLayoutItem*> logos(SlipBand& band);

    void bringToFront(const QString& name);
    void sendToBack(const QString& name);

    // Lays the pages out (the report's preparation); runs the compensation slip's before-print
    // handler first.
    report::Document Prepare();

    // Called when a layout's design is complete: indexes the controls by name.
    void indexItems();

protected:
    virtual void bandDetalheBeforePrint() {}
    // Draws imgCodigoBarras3 again from CodigoBarras.
    void redesenharCodigoBarras();

private:
    SlipBand& bandOf(const QString& name);

    struct Where
    {
        int band;
        int index;
    };
    QHash<QString, Where> m_index;
};

// A4 portrait with the slips' margins.
SLIP_ENGINE_EXPORT QPageLayout slipPageLayout();

} // namespace slip
