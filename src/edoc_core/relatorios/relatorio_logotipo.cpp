/*
 * Loads a report's company logo at most once per image holder, and rebinds an NFS-e's detail
 * queries to its current invoice.
 */
#include "edoc_core/relatorios/relatorio_logotipo.h"

#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <exception>

void carregarLogotipoRelatorio(ImagemLogotipoRelatorio& imagem)
{
    if (!imagem.visivel || imagem.tag != 0)
        return;
    // Set before the load, so a failed load is not tried again on later prints.
    imagem.tag = 1;
    try {
        imagem.imagem = BuscaLogotipoEmpresa();
    } catch (const std::exception&) {
        // A report without its logo still prints.
    }
}

void reabrirDetalhesConferenciaNFSe(const db::DataSet& nfse, db::Query& faturas, db::Query& itens)
{
    const QVariant id = nfse.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).value();
    for (db::Query* q : {&faturas, &itens}) {
        q->close();
        q->paramByName(QStringLiteral("ID_NOTA_FISCAL")).setValue(id);
        q->open();
    }
}
