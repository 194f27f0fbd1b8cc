/*
 * Looks up a coupon's document-model code with one query per call, joining the coupon to its
 * model.
 */
#include "edoc_core/modelo_documento.h"

#include "platform/db/field.h"
#include "platform/db/query.h"

QString modeloDocumentoCupom(double id_cupom, const QString& conexao)
{
    db::Query query(nullptr, conexao);
    query.setSqlText(QStringLiteral("SELECT /*PRG#5004*/ M.CODIGO\n"
                                    "  FROM MERVA_PDV.MODELO_DOCUMENTO_EFD M\n"
                                    "  JOIN MERVA_PDV.CUPOM C ON C.ID_MODELO_DOCUMENTO_EFD = M.ID_MODELO_DOCUMENTO_EFD\n"
                                    " WHERE C.ID_CUPOM = :ID_CUPOM"));
    query.paramByName(QStringLiteral("ID_CUPOM")).setAsFloat(id_cupom);
    query.open();
    // The inner join gives no row for an unknown coupon or one without a model, so both answer an
    // empty text.
    return query.isEmpty() ? QString() : query.fields(0).asString();
}
