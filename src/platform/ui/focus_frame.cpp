#include "platform/ui/focus_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace ui {

namespace {

class FocusFrameStyle : public QProxyStyle
{
public:
    FocusFrameStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
        setObjectName(QStringLiteral("FocusFrameStyle"));
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control != CC_ComboBox || !option->state.testFlag(State_HasFocus))
            return;
        painter->save();
        QPen pen(option->palette.color(QPalette::Active, QPalette::Highlight));
        pen.setWidth(1);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

} // namespace

void showFocusFrame(QComboBox& combo)
{
    if (combo.style()->objectName() == QLatin1String("FocusFrameStyle"))
        return;
    // Owned by the combo: a style is not owned by the widgets that use it.
    auto* style = new FocusFrameStyle;
    style->setParent(&combo);
    combo.setStyle(style);
}

} // namespace ui
