#include "impressao/slip_layout.h"

#include "bol_cob_cod_bar.h"
#include "slip_error.h"

#include "platform/report/band_writer.h"

#include <algorithm>
#include <cmath>

namespace slip {

int SlipLayoutItem::top() const
{
    return int(std::lround(rect.top() / MmPorUnidade));
}

void SlipLayoutItem::setTop(int units)
{
    rect.moveTop(units * MmPorUnidade);
}

int SlipLayoutItem::left() const
{
    return int(std::lround(rect.left() / MmPorUnidade));
}

void SlipLayoutItem::setLeft(int units)
{
    rect.moveLeft(units * MmPorUnidade);
}

QPageLayout slipPageLayout()
{
    return report::a4Layout(QPageLayout::Portrait, QMarginsF(10, 5, 10, 0));
}

SlipLayout::SlipLayout()
{
    QRBandComprovanteEntrega.name = QStringLiteral("QRBandComprovanteEntrega");
    QRSubDetail1.name = QStringLiteral("QRSubDetail1");
    QRFichaRegistro.name = QStringLiteral("QRFichaRegistro");
    bandDetalhe.name = QStringLiteral("bandDetalhe");
}

SlipLayout::~SlipLayout() = default;

void SlipLayout::indexItems()
{
    m_index.clear();
    SlipBand* bands[] = {&QRBandComprovanteEntrega, &QRSubDetail1, &QRFichaRegistro, &bandDetalhe};
    for (int b = 0; b < 4; ++b) {
        for (int i = 0; i < int(bands[b]->items.size()); ++i) {
            const QString& name = bands[b]->items[size_t(i)].name;
            if (!name.isEmpty())
                m_index.insert(name, {b, i});
        }
    }
}

bool SlipLayout::hasItem(const QString& name) const
{
    return m_index.contains(name);
}

SlipLayoutItem& SlipLayout::item(const QString& name)
{
    const auto found = m_index.constFind(name);
    // A name outside the design is a fault of the fill, not of the slip's data.
    if (found == m_index.constEnd())
        throw SlipError(QStringLiteral("O layout do boleto não tem o controle %1").arg(name));
    SlipBand* bands[] = {&QRBandComprovanteEntrega, &QRSubDetail1, &QRFichaRegistro, &bandDetalhe};
    return bands[found->band]->items[size_t(found->index)];
}

const SlipLayoutItem& SlipLayout::item(const QString& name) const
{
    return const_cast<SlipLayout*>(this)->item(name);
}

SlipBand& SlipLayout::bandOf(const QString& name)
{
    SlipBand* bands[] = {&QRBandComprovanteEntrega, &QRSubDetail1, &QRFichaRegistro, &bandDetalhe};
    item(name); // fails for an unknown name
    return *bands[m_index.value(name).band];
}

QList<SlipLayoutItem*> SlipLayout::logos(SlipBand& band)
{
    QList<SlipLayoutItem*> result;
    for (SlipLayoutItem& i : band.items)
        if (!i.logo.isEmpty())
            result << &i;
    return result;
}

void SlipLayout::bringToFront(const QString& name)
{
    SlipBand& band = bandOf(name);
    int highest = 0;
    for (const SlipLayoutItem& i : band.items)
        highest = std::max(highest, i.z);
    item(name).z = highest + 1;
}

void SlipLayout::sendToBack(const QString& name)
{
    SlipBand& band = bandOf(name);
    int lowest = 0;
    for (const SlipLayoutItem& i : band.items)
        lowest = std::min(lowest, i.z);
    item(name).z = lowest - 1;
}

void SlipLayout::redesenharCodigoBarras()
{
    if (!CodigoBarras.isEmpty())
        item(QStringLiteral("imgCodigoBarras3")).picture = TBolCobCodBar(CodigoBarras).Imagem();
}

namespace {

void drawBand(const SlipBand& band, report::Page& page, const QRectF& area)
{
    std::vector<const SlipLayoutItem*> order;
    order.reserve(band.items.size());
    for (const SlipLayoutItem& i : band.items)
        if (i.visible)
            order.push_back(&i);
    std::stable_sort(order.begin(), order.end(),
                     [](const SlipLayoutItem* a, const SlipLayoutItem* b) { return a->z < b->z; });
    const QPointF origin = area.topLeft();
    for (const SlipLayoutItem* i : order) {
        const QRectF r = i->rect.translated(origin);
        switch (i->kind) {
        case SlipLayoutItem::Kind::Text:
            if (!i->text.isEmpty())
                page.addText(r, i->text, i->style);
            break;
        case SlipLayoutItem::Kind::Line:
            page.addLine(r.topLeft(), r.bottomRight(), i->lineWidth, i->style.color);
            break;
        case SlipLayoutItem::Kind::Box:
            page.addBox(r, QColor(), i->style.color);
            break;
        case SlipLayoutItem::Kind::Picture:
            if (!i->picture.isNull())
                page.addImage(r, i->picture);
            break;
        }
    }
}

} // namespace

report::Document SlipLayout::Prepare()
{
    report::Document document(slipPageLayout());
    document.title = ReportTitle;
    document.printerName = PrinterName;
    report::BandWriter writer(document);
    const auto add = [&writer](const SlipBand& band) {
        if (band.enabled)
            writer.addBand(band.height, [&band](report::Page& page, const QRectF& area) {
                drawBand(band, page, area);
            });
    };
    add(QRBandComprovanteEntrega);
    add(QRSubDetail1);
    add(QRFichaRegistro);
    bandDetalheBeforePrint();
    add(bandDetalhe);
    writer.finish();
    return document;
}

} // namespace slip
