/*
 * Looks up the manifests of one document and returns the status description of the first that
 * still holds it.
 */
#include "edoc_frame/manifesto_ativo.h"

#include "edoc_frame/pagina_mdfe_sql.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace edoc {

QString descricaoMDFeAtivo(double id_cte, double id_nota_fiscal)
{
    db::Query manifestos;
    manifestos.setSqlText(sql_mdfe::manifestosDoDocumento());
    manifestos.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    manifestos.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota_fiscal);
    manifestos.open();
    for (manifestos.first(); !manifestos.eof(); manifestos.next()) {
        const QString situacao = manifestos.fieldByName(QStringLiteral("SITUACAO_MDFE")).asString();
        // An empty status, "D" and "C" are passed over, so with rows "C", "D" and "A" the third
        // one's description is returned; the order of the query decides between several that
        // qualify.
        if (!situacao.isEmpty() && situacao != QLatin1String("D") && situacao != QLatin1String("C"))
            return manifestos.fieldByName(QStringLiteral("DESCRICAO_SITUACAO")).asString().trimmed();
    }
    return {};
}

} // namespace edoc
