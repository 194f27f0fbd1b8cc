#pragma once

#include <QColor>

// The colours of the managers' progress log: black for progress, green for success, red for
// failure (coloured lines are bold).
namespace edoc::cor {
inline QColor progresso() { return QColor(Qt::black); }
inline QColor sucesso() { return QColor(0, 128, 0); }
inline QColor falha() { return QColor(255, 0, 0); }
} // namespace edoc::cor
