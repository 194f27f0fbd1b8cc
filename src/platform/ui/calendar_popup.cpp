#include "platform/ui/calendar_popup.h"

#include "platform/ui/guarded.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

namespace ui {

QFrame* showCalendarPopup(QWidget& anchor, const QDate& current, bool clearable,
                          std::function<void(const QDate&)> chosen)
{
    // Owned by the anchor and deleted when it closes.
    auto* popup = new QFrame(&anchor, Qt::Popup);
    popup->setObjectName(QStringLiteral("popupCalendario"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* coluna = new QVBoxLayout(popup);
    auto* calendario = new QCalendarWidget(popup);
    calendario->setObjectName(QStringLiteral("calendario"));
    calendario->setGridVisible(true);
    calendario->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    coluna->addWidget(calendario);
    auto* botoes = new QHBoxLayout;
    auto* hoje = new QPushButton(QStringLiteral("Hoje"), popup);
    hoje->setObjectName(QStringLiteral("btnHoje"));
    botoes->addWidget(hoje);
    botoes->addStretch(1);
    if (clearable) {
        auto* limpar = new QPushButton(QStringLiteral("Limpar"), popup);
        limpar->setObjectName(QStringLiteral("btnLimpar"));
        botoes->addWidget(limpar);
        QObject::connect(limpar, &QPushButton::clicked, popup, [popup, chosen] {
            runGuarded([&] { chosen(QDate()); });
            popup->close();
        });
    }
    coluna->addLayout(botoes);

    const auto escolhe = [popup, chosen](const QDate& d) {
        runGuarded([&] { chosen(d); });
        popup->close();
    };
    QObject::connect(calendario, &QCalendarWidget::activated, popup, escolhe);
    QObject::connect(calendario, &QCalendarWidget::clicked, popup, escolhe);
    QObject::connect(hoje, &QPushButton::clicked, popup, [escolhe] { escolhe(QDate::currentDate()); });

    popup->move(anchor.mapToGlobal(QPoint(0, anchor.height())));
    popup->show();
    calendario->setFocus();
    return popup;
}

bool opensCalendar(const QKeyEvent& event)
{
    return (event.key() == Qt::Key_Down && event.modifiers().testFlag(Qt::AltModifier)) ||
           (event.key() == Qt::Key_F4 && !event.modifiers().testAnyFlags(Qt::AltModifier | Qt::ControlModifier));
}

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Drawn with its drop-down arrow; the module's calendar opens there instead of Qt's.
    setCalendarPopup(true);
    setDate(QDate::currentDate());
}

void DateEdit::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    showCalendarPopup(*this, date(), false, [this](const QDate& d) {
        if (d.isValid())
            setDate(d);
    });
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    if (opensCalendar(*event)) {
        runGuarded([this] { showCalendar(); });
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DateEdit::mousePressEvent(QMouseEvent* event)
{
    QStyleOptionComboBox combo;
    combo.initFrom(this);
    combo.editable = true;
    combo.subControls = QStyle::SC_All;
    const QRect seta = style()->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow, this);
    if (event->button() == Qt::LeftButton && seta.contains(event->position().toPoint())) {
        runGuarded([this] { showCalendar(); });
        return;
    }
    QDateEdit::mousePressEvent(event);
}

} // namespace ui
