#include "edoc_core/tx2.h"

#include "frame/U_MERVA.h"
#include "platform/db/dataset.h"

void incluirCamposTX2(QStringList& linhas, const db::DataSet& query)
{
    const int campos = query.fieldCount();
    // The last column of every tag query is the row's key and is never written.
    for (int i = 0; i + 1 < campos; ++i) {
        const db::Field& campo = query.fields(i);
        if (campo.isNull())
            continue;
        linhas.append(campo.fieldName() + QLatin1Char('=') + RemoveQuebrasLinha(campo.asString()).trimmed());
    }
}
