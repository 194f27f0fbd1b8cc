#include "edoc_companions/horarios_grade.h"

#include "edoc_core/horario_mdfe.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_grid.h"

#include <QHash>

namespace edoc {

void horariosDaGradeNoEstado(ui::DBGrid& grade, const QStringList& campos)
{
    ui::DataSetModel* modelo = grade.dataModel();
    QHash<int, QString> colunas;
    for (int coluna = 0; coluna < modelo->columnCount(); ++coluna)
        if (campos.contains(modelo->fieldNameAt(coluna)))
            colunas.insert(coluna, modelo->fieldNameAt(coluna));
    modelo->setDisplayRule(horariosDaListaNoEstado([modelo] { return modelo->dataSet(); }, colunas));
}

} // namespace edoc
