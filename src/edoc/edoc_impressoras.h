#pragma once

#include <QStringList>
#include <functional>

namespace edoc {

// The names of the installed printers, in the system's order. Tests install their own list.
QStringList impressorasInstaladas();
void definirImpressorasInstaladas(std::function<QStringList()> fonte); // empty: the system's
} // namespace edoc
