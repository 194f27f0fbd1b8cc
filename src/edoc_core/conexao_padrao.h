#pragma once

#include <QString>

// The shared connection of the data module, on which the document writers work unless a caller
// names another (the point of sale's own, for one).
inline const QString kConexaoPadrao = QStringLiteral("Data_Base");
