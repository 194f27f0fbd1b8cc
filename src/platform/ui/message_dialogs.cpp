#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

namespace {

DialogResponder& responder()
{
    static DialogResponder installed;
    return installed;
}

struct ButtonPair
{
    Button button;
    QMessageBox::StandardButton standard;
};
constexpr ButtonPair kButtons[] = {
    {Button::Ok, QMessageBox::Ok},
    {Button::Yes, QMessageBox::Yes},
    {Button::No, QMessageBox::No},
    {Button::Cancel, QMessageBox::Cancel},
};

Button showMessageBox(const DialogRequest& request)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (request.kind) {
    case DialogKind::Information:
        icon = QMessageBox::Information;
        break;
    case DialogKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case DialogKind::Error:
        icon = QMessageBox::Critical;
        break;
    case DialogKind::Confirmation:
        icon = QMessageBox::Question;
        break;
    }
    QMessageBox::StandardButtons standard;
    for (const auto& pair : kButtons) {
        if (request.buttons.testFlag(pair.button))
            standard |= pair.standard;
    }
    if (standard == QMessageBox::NoButton)
        standard = QMessageBox::Ok;
    QMessageBox box(icon, request.caption, request.text, standard, QApplication::activeWindow());
    const int pressed = box.exec();
    for (const auto& pair : kButtons) {
        if (pressed == pair.standard)
            return pair.button;
    }
    // Closed with Esc or the window's close button.
    return request.buttons.testFlag(Button::Cancel) ? Button::Cancel
           : request.buttons.testFlag(Button::No)   ? Button::No
                                                    : Button::Ok;
}

} // namespace

void setDialogResponder(DialogResponder newResponder)
{
    responder() = std::move(newResponder);
}

DialogResponder dialogResponder()
{
    return responder();
}

QString defaultCaption(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Information:
        return QStringLiteral("Informação");
    case DialogKind::Warning:
        return QStringLiteral("Aviso");
    case DialogKind::Error:
        return QStringLiteral("Erro");
    case DialogKind::Confirmation:
        return QStringLiteral("Confirmação");
    }
    return {};
}

Button messageDlg(DialogKind kind, const QString& caption, const QString& text, Buttons buttons)
{
    const DialogRequest request{kind, caption.isEmpty() ? defaultCaption(kind) : caption, text, buttons};
    // A copy: the responder may replace itself while it runs.
    const DialogResponder current = responder();
    return current ? current(request) : showMessageBox(request);
}

void information(const QString& text, const QString& caption)
{
    messageDlg(DialogKind::Information, caption, text, Button::Ok);
}

void warning(const QString& text, const QString& caption)
{
    messageDlg(DialogKind::Warning, caption, text, Button::Ok);
}

void error(const QString& text, const QString& caption)
{
    messageDlg(DialogKind::Error, caption, text, Button::Ok);
}

Button confirmation(const QString& text, Buttons buttons, const QString& caption)
{
    return messageDlg(DialogKind::Confirmation, caption, text, buttons);
}

} // namespace ui
