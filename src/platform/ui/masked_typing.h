#pragma once

class QLineEdit;

namespace ui {

// The first position of a masked edit that holds no character yet; -1 when the edit has no mask or
// every position is filled.
int firstBlankPosition(const QLineEdit& edit);

// Typing into the edit while it has a mask fills its first blank position, wherever the cursor
// stands: a clerk who arrives with Enter or Tab, or clicks into the middle of "_____-___", and
// types the digits gets all of them, in order. A filled edit is typed over where the cursor is.
// The rule lives as long as the edit; installing it twice does nothing more.
void fillFromFirstBlank(QLineEdit& edit);

// Puts the cursor where typing would start: the first blank position, or the beginning of a filled
// edit. For an edit entered from the keyboard.
void placeCursorForTyping(QLineEdit& edit);

} // namespace ui
