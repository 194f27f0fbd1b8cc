#include "platform/db/routine_registry.h"
#include "standin/erp/routines/erp_routines.h"

namespace erp::routines {

// The online accounting posting collects its inconsistencies in the package's session state
// (here the per-connection table MERVA_FIS.INCONSISTENCIA_PENDENTE, which the posting, and tests,
// fill); GRAVA_INCONSISTENCIA records them in MERVA_FIS.INCONSISTENCIA_CONTABILIZACAO and
// ZERA_INCONSISTENCIA forgets them.
void registerPkgInconsistenciaContabil(db::RoutineRegistry& registry)
{
    registry.addConnectionSetup([](db::RoutineContext& context) {
        context.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS MERVA_FIS__INCONSISTENCIA_PENDENTE ("
                                    "CODIGO_EMPRESA INTEGER, DATA DATE, CHAVE TEXT, ESPECIE TEXT, "
                                    "DOCUMENTO TEXT, DESCRICAO_ERRO TEXT)"));
    });

    registry.addProcedure(QStringLiteral("MERVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), 0,
                          [](db::RoutineContext& context, QVariantList&) -> QVariant {
                              context.exec(QStringLiteral(
                                  "INSERT INTO MERVA_FIS__INCONSISTENCIA_CONTABILIZACAO "
                                  "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                                  "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO "
                                  "FROM temp.MERVA_FIS__INCONSISTENCIA_PENDENTE ORDER BY rowid"));
                              return {};
                          });

    registry.addProcedure(QStringLiteral("MERVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), 0,
                          [](db::RoutineContext& context, QVariantList&) -> QVariant {
                              context.exec(
                                  QStringLiteral("DELETE FROM temp.MERVA_FIS__INCONSISTENCIA_PENDENTE"));
                              return {};
                          },
                          db::RoutineRegistry::Access::Reads);
}

} // namespace erp::routines
