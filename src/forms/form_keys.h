#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QKeyEvent;
class QKeySequence;
class QMenu;
class QWidget;

namespace forms {

// Routes the keys typed on a form the way its users know them. A key goes first to the shortcuts
// of the popup menus: the menu of the control with the focus, then of each control around it, the
// form's own menu last; an enabled item whose shortcut matches runs and takes the key. Then, when
// the form previews keys, the form sees the key as a character before the control does and may
// take it (set it to null). Whatever is left reaches the control as usual.
class FormKeys : public QObject
{
    Q_OBJECT
public:
    explicit FormKeys(QWidget& form);
    ~FormKeys() override;

    // The owner shows `menu` as its context menu, and its items' shortcuts work while the focus is
    // in the owner or in a control inside it. Pass the form itself for the form's menu.
    void setPopupMenu(QWidget* owner, QMenu* menu);
    QMenu* popupMenu(QWidget* owner) const;

    // Enter arrives as '\r' and Esc as '\x1b'; keys without a character are not previewed.
    using Preview = std::function<void(QChar& key)>;
    void setKeyPreview(Preview preview) { m_preview = std::move(preview); }

    // The control that has the focus on the form (the one typed keys go to), or the form.
    QWidget* activeControl() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool runShortcut(const QKeyEvent& event);
    bool preview(const QKeyEvent& event);
    void watchKeys(bool on);

    QWidget& m_form;
    QHash<QWidget*, QPointer<QMenu>> m_menus;
    Preview m_preview;
    bool m_watching = false;
};

// An item of a form's popup menu, known by its name, with its shortcut (none when empty).
QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut);

// The next control in tab order after `from` that can take the focus, on the same form.
QWidget* nextControl(QWidget& form, QWidget* from);

} // namespace forms
