#include "forms/ordena_titulo.h"

#include "forms/wait_cursor.h"
#include "platform/db/query.h"

namespace forms {

namespace {
const QString kWhere = QStringLiteral("/* Clausula WHERE */");
const QString kOrderBy = QStringLiteral("/* Clausula ORDER BY */");
} // namespace

void OrdenaPorTitulo(db::Query& query, const QString& fieldName, WhereMarker where)
{
    const WaitCursor wait;
    QStringList lines = query.sql();
    bool hasWhere = false;
    int orderByLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(kWhere))
            hasWhere = true;
        if (lines.at(i).contains(kOrderBy))
            orderByLine = i;
    }
    // A marker on the first line is the statement itself, never a block of its own.
    const bool orderByFound = orderByLine > 0;
    if (orderByFound)
        lines.erase(lines.begin() + orderByLine, lines.end());
    const bool addWhere = where == WhereMarker::WhenMissing ? !hasWhere : !orderByFound;
    if (addWhere)
        lines << kWhere;
    // The name comes from the query's own fields; quoting keeps its case, as the column delivers it.
    QString quoted = fieldName;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    lines << kOrderBy << QStringLiteral("ORDER BY \"%1\"").arg(quoted);
    query.close();
    query.setSql(lines);
    query.open();
}

} // namespace forms
