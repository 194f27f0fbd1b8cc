#include "platform/ui/db_date_edit.h"

#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/ui/calendar_popup.h"
#include "platform/ui/guarded.h"

#include <QAction>
#include <QStyle>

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

void DBDateEdit::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    const QDate digitada = parse(text());
    showCalendarPopup(*this, digitada.isValid() ? digitada : date(), true,
                      [this](const QDate& d) { setDate(d); });
}

} // namespace ui
