/*
 * Draws the entries of the issue-mode list and adapts a QComboBox to the interface the manager
 * works with. The delegate paints a row itself or leaves it to Qt, depending on its switch. The
 * adapter keeps no copy of items, index or tag: it passes each call to the widget, which must
 * outlive it.
 */
#include "edoc_frame/edoc_modo_combo.h"

#include "edoc_core/forma_emissao.h"

#include <QComboBox>
#include <QPainter>

namespace edoc {

void ComboModoDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_desenhoProprio) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString texto = index.data(Qt::DisplayRole).toString();
    const bool selecionada = option.state.testFlag(QStyle::State_Selected);
    const bool desabilitada = entradaFSDA(index.row(), texto);
    QColor fundo = option.palette.color(QPalette::Base);
    QColor tinta = QColor(Qt::black);
    if (desabilitada) {
        fundo = QColor(Qt::white);
        tinta = QColor(Qt::gray);
    } else if (selecionada) {
        fundo = option.palette.color(QPalette::Highlight);
        tinta = QColor(Qt::white);
    }
    // The painter also draws other rows, so its pen and font are put back after this one.
    painter->save();
    painter->fillRect(option.rect, fundo);
    painter->setPen(tinta);
    painter->setFont(option.font);
    // Three pixels of margin on each side: a row 100 wide leaves 94 for the text.
    const QRect area = option.rect.adjusted(3, 0, -3, 0);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, texto);
    painter->restore();
}

} // namespace edoc

void ComboModoQt::clear()
{
    // Removes the items with their attached values; the tag belongs to the combo itself and stays.
    m_combo.clear();
}

void ComboModoQt::addItem(const QString& texto)
{
    m_combo.addItem(texto);
}

int ComboModoQt::count() const
{
    return m_combo.count();
}

QString ComboModoQt::itemText(int indice) const
{
    return m_combo.itemText(indice);
}

void ComboModoQt::setItemText(int indice, const QString& texto)
{
    m_combo.setItemText(indice, texto);
}

int ComboModoQt::itemData(int indice) const
{
    // An item without an attached value gives 0, since an invalid QVariant converts to 0.
    return m_combo.itemData(indice, Qt::UserRole).toInt();
}

void ComboModoQt::setItemData(int indice, int valor)
{
    m_combo.setItemData(indice, valor, Qt::UserRole);
}

int ComboModoQt::currentIndex() const
{
    return m_combo.currentIndex();
}

void ComboModoQt::setCurrentIndex(int indice)
{
    m_combo.setCurrentIndex(indice);
}

int ComboModoQt::tag() const
{
    // Gives 0 while the property is unset.
    return m_combo.property("tag").toInt();
}

void ComboModoQt::setTag(int tag)
{
    m_combo.setProperty("tag", tag);
}
