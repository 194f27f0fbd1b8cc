#pragma once

#include <QString>

class QWidget;

namespace edoc {

// The folder the XML files of "Exporta" go to; empty when the user gives up.
QString escolherPasta(QWidget* dono);

} // namespace edoc
