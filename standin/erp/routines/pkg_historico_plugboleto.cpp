#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"

namespace erp::routines {

// INSERIR_LOG(p_sequencial_titulo_receber, p_json, p_json_retorno, p_resultado, p_mensagem): one row
// of MERVA_FIN.HISTORICO_PLUGBOLETO with the session's user and the server's clock; the id is the
// next of the table.
void registerPkgHistoricoPlugBoleto(db::RoutineRegistry& registry)
{
    registry.addProcedure(
        QStringLiteral("MERVA_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG"), 5,
        [](db::RoutineContext& context, QVariantList& args) -> QVariant {
            context.exec(
                QStringLiteral("INSERT INTO MERVA_FIN__HISTORICO_PLUGBOLETO (ID_HISTORICO_PLUGBOLETO, "
                               "SEQUENCIAL_TITULO_RECEBER, JSON_ENVIO, JSON_RETORNO, RESULTADO, MENSAGEM, "
                               "USUARIO, DATA) VALUES ((SELECT COALESCE(MAX(ID_HISTORICO_PLUGBOLETO), 0) + 1 "
                               "FROM MERVA_FIN__HISTORICO_PLUGBOLETO), ?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
                {args.value(0), args.value(1), args.value(2), args.value(3), args.value(4),
                 context.session().user,
                 db::ServerClock::now().toString(QString::fromLatin1(db::kDateTimeStorageFormat))});
            return {};
        });
}

} // namespace erp::routines
