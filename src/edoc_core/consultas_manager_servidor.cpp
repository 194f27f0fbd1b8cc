/*
 * Two independent lookups that each run one aggregate without GROUP BY. Such a query answers
 * exactly one row even when nothing matches, which is why both read field 0 straight after
 * opening, with no test for an empty result.
 */
#include "edoc_core/consultas_manager_servidor.h"

#include "platform/db/field.h"
#include "platform/db/query.h"

// The joins are inner, so an item without an entry account, or whose product has no material,
// drops out of the count. The lots are tested with EXISTS rather than joined: an item with five
// lots still counts once.
bool verificarReclassificacaoRomaneio(double sequencial_romaneio)
{
    db::Query q;
    q.setSql({
        QStringLiteral("SELECT /*PRG#5195*/ COUNT(*) QTD"),
        QStringLiteral("  FROM MERVA_VEN.PEDIDO P"),
        QStringLiteral("  JOIN MERVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
        QStringLiteral("  JOIN MERVA_VEN.CONTA_CORRENTE_PRODUTO C ON C.SEQUENCIAL_CONTA_CORRENTE = "
                       "I.SEQUENCIAL_CC_ENTRADA"),
        QStringLiteral("  JOIN MERVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO"),
        QStringLiteral("  JOIN MERVA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL"),
        QStringLiteral(" WHERE P.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
        QStringLiteral("   AND M.ID_TIPO_ITEM_EFD IS NOT NULL"),
        QStringLiteral("   AND EXISTS (SELECT 1 FROM MERVA_VEN.ITEM_PEDIDO_LOTE L"),
        QStringLiteral("                WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO"),
        QStringLiteral("                  AND L.SEQUENCIAL_PRODUTO IS NOT NULL)"),
    });
    q.paramByName(QStringLiteral("sequencial_romaneio")).setAsFloat(sequencial_romaneio);
    q.open();
    return q.fields(0).asInteger() > 0;
}

// MAX folds the note's several possible orders into one value: categories holding 0 and 1 give 1.
// NVL stands outside MAX, so it covers both no matching row and flags that are all null.
int buscarGeraDocSemValidadeFiscal(int id_nota_fiscal)
{
    db::Query q;
    q.setSql({
        QStringLiteral("SELECT /*PRG#5196*/ NVL(MAX(C.GERA_DOC_SEM_VALIDADE_FISCAL), 0) GERA"),
        QStringLiteral("  FROM MERVA_MAT.NOTA_SAIDA S"),
        QStringLiteral("  JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO"),
        QStringLiteral("  JOIN MERVA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = "
                       "P.SEQUENCIAL_CATEGORIA_PEDIDO"),
        QStringLiteral(" WHERE S.ID_NOTA_FISCAL = :id_nota_fiscal"),
    });
    q.paramByName(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
    q.open();
    return int(q.fields(0).asInteger());
}
