#include "forms/enter_key_rule.h"

#include "forms/form_keys.h"
#include "platform/ui/db_grid.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace forms {

namespace {

// The grid itself, or a cell editor inside it (which commits the cell on Enter).
bool inDataAwareGrid(QWidget* control)
{
    for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<ui::DBGrid*>(w))
            return true;
    return false;
}

bool isMemo(QWidget* control)
{
    return qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QTextEdit*>(control);
}

} // namespace

void EnterKeyRule(QWidget& form, QWidget* activeControl, QChar& key, MemoEnter memo)
{
    if (key != QChar(13))
        return;
    if (inDataAwareGrid(activeControl))
        return;
    if (memo == MemoEnter::Keeps && isMemo(activeControl))
        return;
    key = QChar();
    if (QWidget* next = nextControl(form, activeControl))
        next->setFocus(Qt::TabFocusReason);
}

} // namespace forms
