#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

namespace erp::routines {
namespace {

// The package variable that holds the session's current screen.
const QString kTela = QStringLiteral("MERVA.PKG_MERVA.TELA");

// One right of the session's user (1 = forbidden): the row of the current screen, else the
// user's row without a screen, else 0.
QVariant screenRight(db::RoutineContext& context, const QString& column)
{
    const db::SessionContext& session = context.session();
    const QVariant screen = session.packageState.value(kTela);
    const QList<QVariantList> rows =
        context.queryRows(QStringLiteral("SELECT %1 FROM MERVA__PERMISSAO_TELA WHERE UPPER(USUARIO) = ?1 "
                                         "AND (UPPER(TELA) = UPPER(?2) OR TELA IS NULL) "
                                         "ORDER BY TELA IS NULL")
                              .arg(column),
                          {session.user, screen});
    if (rows.isEmpty() || rows.front().value(0).isNull())
        return QVariant(qint64(0));
    return QVariant(rows.front().value(0).toLongLong());
}

} // namespace

void registerPermissoes(db::RoutineRegistry& registry)
{
    // 1 when the session's user may work with the company, 0 otherwise.
    registry.addFunction(QStringLiteral("MERVA.PERMISSAO_EMPRESA"), 1,
                         [](db::RoutineContext& context, QVariantList& args) -> QVariant {
                             const QVariant company = toNumber(args.value(0), context.session().nls);
                             if (company.isNull())
                                 return QVariant(qint64(0));
                             const qint64 rows =
                                 context
                                     .queryValue(
                                         QStringLiteral("SELECT COUNT(*) FROM MERVA__USUARIO_EMPRESA "
                                                        "WHERE UPPER(USUARIO) = ?1 AND CODIGO_EMPRESA = ?2"),
                                         {context.session().user, company})
                                     .toLongLong();
                             return QVariant(qint64(rows > 0 ? 1 : 0));
                         });

    for (const char* right : {"NO_INSERT", "NO_UPDATE", "NO_DELETE"}) {
        const QString column = QString::fromLatin1(right);
        registry.addFunction(
            QStringLiteral("MERVA.PKG_MERVA.GET_") + column, 0,
            [column](db::RoutineContext& context, QVariantList&) { return screenRight(context, column); });
    }

    // Names the screen whose rights the session reads; null goes back to the user's general row.
    registry.addProcedure(QStringLiteral("MERVA.PKG_MERVA.SET_TELA"), 1,
                          [](db::RoutineContext& context, QVariantList& args) -> QVariant {
                              context.session().packageState.insert(kTela, args.value(0));
                              return {};
                          },
                          db::RoutineRegistry::Access::Reads);
}

} // namespace erp::routines
