#include "platform/ui/db_date_edit.h"

#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/ui/guarded.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {

namespace {
const QString kFormato = QStringLiteral("dd/MM/yyyy");
}

DBDateEdit::DBDateEdit(QWidget* parent) : DBEdit(parent)
{
    setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    QAction* calendario = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendario->setObjectName(QStringLiteral("actCalendario"));
    calendario->setToolTip(QStringLiteral("Calendário (Alt+Seta para baixo)"));
    connect(calendario, &QAction::triggered, this, [this] { runGuarded([this] { showCalendar(); }); });
}

QDate DBDateEdit::parse(const QString& text)
{
    QDate d = QDate::fromString(text.trimmed(), kFormato);
    if (!d.isValid())
        d = QDate::fromString(text.trimmed(), QStringLiteral("d/M/yyyy"));
    return d;
}

QDate DBDateEdit::date() const
{
    const db::Field* f = link().field();
    return !f || f->isNull() ? QDate() : f->asDateTime().date();
}

void DBDateEdit::setDate(const QDate& date)
{
    if (isReadOnly() || !isEnabled())
        return;
    FieldLink& l = link();
    db::Field* f = l.field();
    if (!f || !l.beginUserEdit())
        return;
    if (date.isValid())
        f->setValue(QDateTime(date, QTime(0, 0)));
    else
        f->clear();
    l.setModified(false);
    refresh();
}

void DBDateEdit::refresh()
{
    if (link().modified())
        return;
    const QDate d = date();
    showText(d.isValid() ? d.toString(kFormato) : QString());
}

void DBDateEdit::write()
{
    db::Field* f = link().field();
    if (!f)
        return;
    const QString typed = text().trimmed();
    if (typed.isEmpty()) {
        f->clear();
        return;
    }
    const QDate d = parse(typed);
    if (!d.isValid())
        throw platform::Error(QStringLiteral("'%1' não é uma data válida.").arg(typed));
    f->setValue(QDateTime(d, QTime(0, 0)));
}

void DBDateEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier)) {
        runGuarded([this] { showCalendar(); });
        return;
    }
    DBEdit::keyPressEvent(event);
}

void DBDateEdit::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    // Owned by the edit and deleted when it closes.
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("popupCalendario"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* coluna = new QVBoxLayout(popup);
    auto* calendario = new QCalendarWidget(popup);
    calendario->setObjectName(QStringLiteral("calendario"));
    calendario->setGridVisible(true);
    const QDate digitada = parse(text());
    const QDate atual = digitada.isValid() ? digitada : date();
    calendario->setSelectedDate(atual.isValid() ? atual : QDate::currentDate());
    coluna->addWidget(calendario);
    auto* botoes = new QHBoxLayout;
    auto* hoje = new QPushButton(QStringLiteral("Hoje"), popup);
    hoje->setObjectName(QStringLiteral("btnHoje"));
    auto* limpar = new QPushButton(QStringLiteral("Limpar"), popup);
    limpar->setObjectName(QStringLiteral("btnLimpar"));
    botoes->addWidget(hoje);
    botoes->addStretch(1);
    botoes->addWidget(limpar);
    coluna->addLayout(botoes);

    const auto escolhe = [this, popup](const QDate& d) {
        runGuarded([&] { setDate(d); });
        popup->close();
    };
    connect(calendario, &QCalendarWidget::activated, popup, escolhe);
    connect(calendario, &QCalendarWidget::clicked, popup, escolhe);
    connect(hoje, &QPushButton::clicked, popup, [escolhe] { escolhe(QDate::currentDate()); });
    connect(limpar, &QPushButton::clicked, popup, [escolhe] { escolhe(QDate()); });

    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    calendario->setFocus();
}

} // namespace ui
