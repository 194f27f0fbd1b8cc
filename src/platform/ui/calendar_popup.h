#pragma once

#include <QDate>
#include <QDateEdit>
#include <functional>

class QFrame;
class QWidget;

namespace ui {

// Opens a calendar under `anchor` on `current` (today when null) with the button "Hoje" and, when
// `clearable`, "Limpar". A day picked, today or clearing (a null date) goes to `chosen`, and the
// calendar closes. The pop-up is a child of `anchor` named "popupCalendario"; its calendar is
// "calendario", its buttons "btnHoje" and "btnLimpar".
QFrame* showCalendarPopup(QWidget& anchor, const QDate& current, bool clearable,
                          std::function<void(const QDate&)> chosen);

// A date that is always given (a period's ends): typed day by day as Qt's date edit is, and picked
// from the module's calendar with Alt+Down, F4 or a click on its arrow. It offers "Hoje" only.
class DateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);
    void showCalendar();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// Whether a key opens a date's calendar: Alt+Down or F4.
bool opensCalendar(const QKeyEvent& event);

} // namespace ui
