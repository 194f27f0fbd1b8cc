#pragma once

#include <QString>

namespace db {

// Formats a stored text through an edit mask such as "00.000.000/0000-00;0;_": the mask's
// character positions ("0", "9", "#", "L", "l", "A", "a", "C", "c") take the text's characters in
// turn and its literals are put in between. When the mask saves its literals (second section "1"
// or absent), or when the text does not have exactly as many characters as the mask has
// positions, the text is returned unchanged: a value stored with its punctuation, or one that does
// not fit, shows as it is.
QString formatMaskText(const QString& editMask, const QString& text);

} // namespace db
