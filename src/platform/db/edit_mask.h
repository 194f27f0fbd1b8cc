#pragma once

#include <QString>

namespace db {

// Edit masks as the fields carry them ("00.000.000/0000-00;0;_"): the mask, whether the value keeps
// its literals (second section; "0" does not, absent or "1" does) and the blank shown in the
// positions not yet typed (third section, "_" when absent). Positions: "0" digit, "9" optional
// digit, "#" digit or sign, "L"/"l" letter, "A"/"a" letter or digit, "C"/"c" any character.

// Formats a stored text through an edit mask such as "00.000.000/0000-00;0;_": the mask's
// character positions ("0", "9", "#", "L", "l", "A", "a", "C", "c") take the text's characters in
// turn and its literals are put in between. When the mask saves its literals (second section "1"
// or absent), or when the text does not have exactly as many characters as the mask has
// positions, the text is returned unchanged: a value stored with its punctuation, or one that does
// not fit, shows as it is.
QString formatMaskText(const QString& editMask, const QString& text);

// The number of positions of the mask (what can be typed into it).
int maskPositions(const QString& editMask);

// The input mask (QLineEdit::setInputMask) that types a value through the edit mask: positions
// take what they take and the literals are put in while typing. Empty for no mask.
QString inputMaskOf(const QString& editMask);

// The value a masked edit holds, from its text as shown (QLineEdit::displayText, blanks included):
// nothing typed gives an empty text; a mask that saves its literals keeps them up to the last
// character typed, one that does not keeps only the characters typed.
QString unmaskText(const QString& editMask, const QString& shown);

} // namespace db
