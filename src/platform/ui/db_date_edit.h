#pragma once

#include "platform/ui/db_controls.h"

#include <QDate>

namespace ui {

// Data-aware date edit (date only): typed as "dd/mm/yyyy", or picked from a calendar that also
// offers today and clearing. A date picked, today or clearing is written into the field at once.
class DBDateEdit : public DBEdit
{
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);

    // The field's date; a null date while it is empty.
    QDate date() const;
    // Writes a date into the field at once; a null date clears it.
    void setDate(const QDate& date);
    void setToday() { setDate(QDate::currentDate()); }
    void clearDate() { setDate(QDate()); }
    // Opens the calendar under the edit (also Alt+Down or F4), with "Hoje" and "Limpar".
    void showCalendar() override;

protected:
    void refresh() override;
    void write() override;

private:
    static QDate parse(const QString& text);
};

} // namespace ui
