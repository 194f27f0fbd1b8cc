#include "platform/ui/masked_typing.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {

// Qt's input-mask characters that stand for a position the user types (the others are literals,
// case switches or the escape).
bool isEditablePosition(QChar c)
{
    static const QString editable = QStringLiteral("AaNnXx9D0dHhBb#");
    return editable.contains(c);
}

// One flag per position of the mask: true where the user types.
QList<bool> editablePositions(const QString& inputMask)
{
    QString mask = inputMask;
    // ";c" at the end names the blank character.
    const int separator = mask.lastIndexOf(QLatin1Char(';'));
    if (separator >= 0 && separator == mask.size() - 2)
        mask.truncate(separator);
    QList<bool> positions;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('\\')) {
            if (++i < mask.size())
                positions << false;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!') ||
                   c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('{') ||
                   c == QLatin1Char('}')) {
            continue;
        } else {
            positions << isEditablePosition(c);
        }
    }
    return positions;
}

QChar blankOf(const QString& inputMask)
{
    const int separator = inputMask.lastIndexOf(QLatin1Char(';'));
    return separator >= 0 && separator == inputMask.size() - 2 ? inputMask.at(separator + 1) : QLatin1Char(' ');
}

class MaskedTyping : public QObject
{
public:
    explicit MaskedTyping(QLineEdit& edit) : QObject(&edit) { setObjectName(QStringLiteral("MaskedTyping")); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* edit = static_cast<QLineEdit*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (edit->inputMask().isEmpty() || edit->isReadOnly() || text.isEmpty() || !text.at(0).isPrint() ||
            key->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const int blank = firstBlankPosition(*edit);
        const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        if (blank >= 0 && start > blank) {
            edit->deselect();
            edit->setCursorPosition(blank);
        }
        return false;
    }
};

} // namespace

int firstBlankPosition(const QLineEdit& edit)
{
    const QString mask = edit.inputMask();
    if (mask.isEmpty())
        return -1;
    const QList<bool> positions = editablePositions(mask);
    const QChar blank = blankOf(mask);
    const QString shown = edit.displayText();
    for (int i = 0; i < positions.size() && i < shown.size(); ++i)
        if (positions.at(i) && shown.at(i) == blank)
            return i;
    return -1;
}

void fillFromFirstBlank(QLineEdit& edit)
{
    if (edit.findChild<QObject*>(QStringLiteral("MaskedTyping"), Qt::FindDirectChildrenOnly))
        return;
    edit.installEventFilter(new MaskedTyping(edit));
}

void placeCursorForTyping(QLineEdit& edit)
{
    if (edit.inputMask().isEmpty())
        return;
    const int blank = firstBlankPosition(edit);
    edit.deselect();
    edit.setCursorPosition(blank >= 0 ? blank : 0);
}

} // namespace ui
