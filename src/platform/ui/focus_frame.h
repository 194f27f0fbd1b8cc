#pragma once

class QComboBox;

namespace ui {

// Draws a frame in the highlight colour around a combo box while it has the focus: the desktop's
// style marks a focused edit but not a focused drop-down list, and a clerk moving with Tab or
// Enter must see where the keys go. The combo keeps its style otherwise.
void showFocusFrame(QComboBox& combo);

} // namespace ui
