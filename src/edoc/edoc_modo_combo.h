#pragma once

#include <QStyledItemDelegate>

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
