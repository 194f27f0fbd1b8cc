#pragma once

class QChar;
class QWidget;

namespace forms {

// What a memo does with Enter on a base form: keeps it (a new line) or passes it on.
enum class MemoEnter { Keeps, MovesOn };

// The Enter key on the base forms (their key preview): in a data-aware grid the key goes on to the
// grid, which selects its next column (from the last back to the first); in a memo it stays there
// when the form keeps it for memos; otherwise the key is taken and the focus moves to the next
// control in tab order. Any other key passes unchanged.
void EnterKeyRule(QWidget& form, QWidget* activeControl, QChar& key, MemoEnter memo);

} // namespace forms
