#pragma once

#include <QFlags>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

enum class DialogKind { Information, Warning, Error, Confirmation };

enum class Button { None = 0x0, Ok = 0x1, Yes = 0x2, No = 0x4, Cancel = 0x8 };
Q_DECLARE_FLAGS(Buttons, Button)

struct DialogRequest
{
    DialogKind kind;
    QString caption;
    QString text;
    Buttons buttons;
};

// Every message dialog of the module goes through messageDlg, which hands it to the installed
// responder: the real message box by default, a script in tests (see scripted_ui.h).
using DialogResponder = std::function<Button(const DialogRequest&)>;
void setDialogResponder(DialogResponder responder); // empty: the real message box
DialogResponder dialogResponder();

// The window a message box belongs to: the modal window on top, else the active window, else the
// window of the focused control, else the last visible window; null when none is shown.
QWidget* dialogOwner();
// Moves `dialog` so that it is centred on `owner` (on the screen when there is none).
void centreOn(QWidget& dialog, const QWidget* owner);

// Shows a message box (icon by kind) owned by dialogOwner() and centred on it, gives the focus back
// to the control that had it, and returns the button pressed. An empty caption takes the
// kind's own: "Informação", "Aviso", "Erro", "Confirmação".
Button messageDlg(DialogKind kind, const QString& caption, const QString& text, Buttons buttons);

void information(const QString& text, const QString& caption = {});
void warning(const QString& text, const QString& caption = {});
void error(const QString& text, const QString& caption = {});
Button confirmation(const QString& text, Buttons buttons = Buttons(Button::Yes) | Button::No,
                    const QString& caption = {});

QString defaultCaption(DialogKind kind);

} // namespace ui

Q_DECLARE_OPERATORS_FOR_FLAGS(ui::Buttons)
