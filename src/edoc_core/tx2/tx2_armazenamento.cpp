#include "edoc_core/tx2/tx2_armazenamento.h"

#include "platform/db/query.h"

#include <exception>

namespace {

void gravarTX2(const char* tabela, const char* chave, int id, const QStringList& linhas)
{
    try {
        db::Query query;
        query.setSqlText(QStringLiteral("BEGIN UPDATE /*PRG#5023*/ %1 SET ARQUIVO_TX2 = :ARQUIVO_TX2 WHERE %2 = :ID; "
                                        "COMMIT; END;")
                             .arg(QLatin1String(tabela), QLatin1String(chave)));
        query.paramByName(QStringLiteral("ARQUIVO_TX2")).setAsMemo(textoTX2(linhas));
        query.paramByName(QStringLiteral("ID")).setAsInteger(id);
        query.execSql();
    } catch (const std::exception&) {
        // The stored TX2 is a copy for the record; the document is sent all the same.
    }
}

} // namespace

QString textoTX2(const QStringList& linhas)
{
    return linhas.join(QStringLiteral("\r\n"));
}

void gravarTX2NFe(const TNFe& nota)
{
    gravarTX2("MERVA_NFE.NOTA_FISCAL", "ID_NOTA_FISCAL", nota.id_nota, nota.NFe);
}

void gravarTX2CTe(const TCTe& cte)
{
    gravarTX2("MERVA_FIS.CTE", "ID_CTE", cte.id_cte, cte.CTe);
}

void gravarTX2MDFe(const TMDFe& mdfe)
{
    gravarTX2("MERVA_FIS.MDFE", "ID_MDFE", mdfe.id_mdfe, mdfe.MDFe);
}
