#pragma once

#include "edoc_core/paineis_manager.h"

#include <QStyledItemDelegate>

class QComboBox;

namespace edoc {

// How the issue-mode list draws its entries. Owner-drawn (when the company does not allow FS-DA):
// the FS-DA entry in grey (on white, also when it is the selected one), the others in black, or
// white on the selection's colour when selected. Otherwise as any list.
class ComboModoDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setDesenhoProprio(bool ativo) { m_desenhoProprio = ativo; }
    bool desenhoProprio() const { return m_desenhoProprio; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool m_desenhoProprio = false;
};

} // namespace edoc

// IComboModo over a QComboBox: the attached value is the item's Qt::UserRole data, the tag the
// combo's dynamic property "tag".
class ComboModoQt final : public IComboModo
{
public:
    explicit ComboModoQt(QComboBox& combo) : m_combo(combo) {}

    void clear() override;
    void addItem(const QString& texto) override;
    int count() const override;
    QString itemText(int indice) const override;
    void setItemText(int indice, const QString& texto) override;
    int itemData(int indice) const override;
    void setItemData(int indice, int valor) override;
    int currentIndex() const override;
    void setCurrentIndex(int indice) override;
    int tag() const override;
    void setTag(int tag) override;

private:
    QComboBox& m_combo;
};
