#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

namespace erp::routines {
namespace {

// The note's id as a number; a note of no order or of an unknown customer passes (the package
// only refuses what the financing service refuses).
QVariant notaSupplier(db::RoutineContext& context, const QVariant& argumento)
{
    const QVariant nota = toNumber(argumento, context.session().nls);
    if (nota.isNull())
        throw db::OracleError(QStringLiteral("ORA-20301: Nota fiscal não informada para o Supplier Pay."));
    return nota;
}

// What the financing service refuses the note's customer with; empty when it takes the call.
QString recusaCliente(db::RoutineContext& context, const QVariant& nota)
{
    return context
        .queryValue(QStringLiteral("SELECT MAX(C.SUPPLIER_RECUSA) FROM MERVA_MAT__NOTA_SAIDA NS "
                                   "JOIN MERVA_FIN__CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE "
                                   "WHERE NS.ID_NOTA_FISCAL = ?1"),
                    {nota})
        .toString()
        .trimmed();
}

// One procedure of the package: the customer's refusal raised as the package's ORA-20 text,
// otherwise the call recorded (and, for the cancellation, its date stored on the note).
db::RoutineRegistry::Routine procedimento(const QString& nome)
{
    return [nome](db::RoutineContext& context, QVariantList& args) -> QVariant {
        const QVariant nota = notaSupplier(context, args.value(0));
        const QString recusa = recusaCliente(context, nota);
        if (!recusa.isEmpty())
            throw db::OracleError(QStringLiteral("ORA-20302: Supplier Pay: ") + recusa);
        const QString agora = db::ServerClock::now().toString(QString::fromLatin1(db::kDateTimeStorageFormat));
        context.exec(QStringLiteral("INSERT INTO MERVA_VEN__SUPPLIER_PAY_CHAMADA (ID_CHAMADA, ROTINA, ID_NOTA_FISCAL, "
                                    "DATA) VALUES ((SELECT COALESCE(MAX(ID_CHAMADA), 0) + 1 FROM "
                                    "MERVA_VEN__SUPPLIER_PAY_CHAMADA), ?1, ?2, ?3)"),
                     {nome, nota, agora});
        if (nome == QLatin1String("CANCELARFATURAMENTO"))
            context.exec(QStringLiteral("UPDATE MERVA_NFE__NOTA_FISCAL SET SUPPLIER_PAY_DATA_CANCELADA = ?1 "
                                        "WHERE ID_NOTA_FISCAL = ?2"),
                         {agora, nota});
        return {};
    };
}

} // namespace

// MERVA_VEN.PKG_SUPPLIER_PAY: REVALIDARPREAUTORIZACAO, ENVIARFATURAMENTO, SOLICITARBOLETOS and
// CANCELARFATURAMENTO, each with the note's id.
void registerPkgSupplierPay(db::RoutineRegistry& registry)
{
    for (const char* nome : {"REVALIDARPREAUTORIZACAO", "ENVIARFATURAMENTO", "SOLICITARBOLETOS", "CANCELARFATURAMENTO"})
        registry.addProcedure(QStringLiteral("MERVA_VEN.PKG_SUPPLIER_PAY.") + QLatin1String(nome), 1,
                              procedimento(QLatin1String(nome)));
}

} // namespace erp::routines
