#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

namespace erp::routines {
namespace {

// The package variable that holds the session's company.
const QString kEmpresa = QStringLiteral("MERVA.PKG_MERVA.EMPRESA");

} // namespace

const QString& chaveUsuarioPkgMerva()
{
    static const QString chave = QStringLiteral("MERVA.PKG_MERVA.USUARIO");
    return chave;
}

QVariant usuarioPkgMerva(db::RoutineContext& context)
{
    return context.session().packageState.value(chaveUsuarioPkgMerva());
}

namespace {

} // namespace

void registerPkgMerva(db::RoutineRegistry& registry)
{
    registry.addFunction(QStringLiteral("MERVA.PKG_MERVA.GET_EMPRESA"), 0,
                         [](db::RoutineContext& context, QVariantList&) -> QVariant {
                             const auto& state = context.session().packageState;
                             const auto it = state.constFind(kEmpresa);
                             return it == state.cend() ? QVariant(qint64(1)) : it.value();
                         });

    registry.addProcedure(QStringLiteral("MERVA.PKG_MERVA.SET_EMPRESA"), 1,
                          [](db::RoutineContext& context, QVariantList& args) -> QVariant {
                              db::SessionContext& session = context.session();
                              session.packageState.insert(kEmpresa, toNumber(args.value(0), session.nls));
                              return {};
                          },
                          db::RoutineRegistry::Access::Reads);

    // The user the ERP's routines of the session act for (their audit columns).
    registry.addProcedure(QStringLiteral("MERVA.PKG_MERVA.SET_USUARIO"), 1,
                          [](db::RoutineContext& context, QVariantList& args) -> QVariant {
                              const QString usuario = args.value(0).toString().trimmed();
                              if (usuario.isEmpty())
                                  throw db::OracleError(QStringLiteral("ORA-20001: Usuário deve ser informado."));
                              context.session().packageState.insert(chaveUsuarioPkgMerva(), usuario);
                              return {};
                          },
                          db::RoutineRegistry::Access::Reads);

    registry.addProcedure(QStringLiteral("MERVA.SET_NLS_PARAMETERS"), 0,
                          [](db::RoutineContext& context, QVariantList&) -> QVariant {
                              db::NlsSettings& nls = context.session().nls;
                              nls.decimalSeparator = QLatin1Char(',');
                              nls.groupSeparator = QLatin1Char('.');
                              nls.dateFormat = QStringLiteral("DD/MM/YYYY");
                              return {};
                          },
                          db::RoutineRegistry::Access::Reads);
}

} // namespace erp::routines
