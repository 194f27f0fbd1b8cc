#pragma once

#include <QColor>
#include <QString>

class QTextEdit;

namespace ui {

// Appends one line to a coloured progress log: bold unless black, the cursor left at the end and
// in view, so long work shows its progress line by line.
void appendLogLine(QTextEdit& log, const QString& text, const QColor& color);

} // namespace ui
