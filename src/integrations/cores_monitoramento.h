#pragma once

#include "edoc_core/cores_log.h"

#include <QColor>

// Besides the managers' black, green and red: blue for the risk manager's informational lines and
// the highlight colour for what is already integrated or still pending at the service.
namespace integracoes::cor {
inline QColor informacao() { return QColor(0, 0, 255); }
inline QColor destaque() { return QColor(0, 120, 215); }
} // namespace integracoes::cor
