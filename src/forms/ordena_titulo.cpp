#include "forms/ordena_titulo.h"

#include "forms/wait_cursor.h"
#include "platform/db/query.h"

namespace forms {

void OrdenaPorTitulo(db::Query& query, const QString& fieldName, WhereMarker where)
{
    const WaitCursor wait;
    const QStringList sql = filtro::ordenaPor(query.sql(), fieldName, filtro::Direcao::Nenhuma, where);
    query.close();
    query.setSql(sql);
    query.open();
}

} // namespace forms
