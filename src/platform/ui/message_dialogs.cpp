#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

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
    QWidget* owner = dialogOwner();
    // The key the user was typing into gets the keys again once the box is answered.
    const QPointer<QWidget> focused =
        QApplication::focusWidget() ? QApplication::focusWidget() : owner ? owner->focusWidget() : nullptr;
    const QPointer<QWidget> window = owner;
    QMessageBox box(icon, request.caption, request.text, standard, owner);
    // Shown first, so that it is centred at the size it takes.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    centreOn(box, owner);
    const int pressed = box.exec();
    if (window && window->isVisible()) {
        window->activateWindow();
        if (focused && focused->window() == window && focused->isVisible() && focused->isEnabled())
            focused->setFocus(Qt::ActiveWindowFocusReason);
    }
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

QWidget* dialogOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* focus = QApplication::focusWidget())
        return focus->window();
    // No window is active (the desktop gave the activation elsewhere): the last visible window.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto i = windows.crbegin(); i != windows.crend(); ++i) {
        QWidget* w = *i;
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            return w;
    }
    return nullptr;
}

void centreOn(QWidget& dialog, const QWidget* owner)
{
    const QRect area = owner ? owner->frameGeometry()
                             : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                 : QRect());
    if (area.isEmpty())
        return;
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(area.center());
    dialog.move(frame.topLeft());
}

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
