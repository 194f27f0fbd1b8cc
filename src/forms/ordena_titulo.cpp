#include "forms/ordena_titulo.h"

#include "forms/wait_cursor.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"

#include <QHeaderView>

namespace forms {

void OrdenaPorTitulo(ui::DBGrid& grid, int column, WhereMarker where, bool alterna)
{
    using namespace filtro;
    auto* query = grid.dataSource() ? qobject_cast<db::Query*>(grid.dataSource()->dataSet()) : nullptr;
    const QString campo = grid.dataModel()->fieldNameAt(column);
    if (!query || campo.isEmpty())
        return;

    const WaitCursor espera;
    const QStringList anterior = query->sql();
    const Direcao direcao = alterna ? proximaDirecao(anterior, campo) : Direcao::Nenhuma;
    query->close();
    query->setSql(ordenaPor(anterior, campo, direcao, where));
    try {
        query->open();
    } catch (const platform::Error&) {
        query->setSql(anterior);
        query->open();
        throw;
    }
    if (alterna) {
        grid.horizontalHeader()->setSortIndicatorShown(true);
        grid.horizontalHeader()->setSortIndicator(
            column, direcao == Direcao::Descendente ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

} // namespace forms
