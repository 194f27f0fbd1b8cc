#pragma once

#include <QStringList>

namespace ui {
class DBGrid;
}

namespace edoc {

// Shows the DATE fields `campos` of a grid's rows on the clock of each row's emitter state (its
// EMITENTE_UF and FUSO_HORARIO_EMITENTE columns, edoc_core/horario_mdfe.h), as the lists of the
// managers do; the stored values, sorting and filtering are the data set's, unchanged.
void horariosDaGradeNoEstado(ui::DBGrid& grade, const QStringList& campos);

} // namespace edoc
