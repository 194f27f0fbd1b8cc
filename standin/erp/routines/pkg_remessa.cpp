#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

#include <QHash>

namespace erp::routines {
namespace {

// The beneficiary code (its digit last) as the bank writes it: the code zero-padded to the bank's
// width, "-", the digit. Banks without a width keep the code's digits as they are. Null when the
// code has no digit.
QVariant formataCodigoCedente(db::RoutineContext& context, QVariantList& args)
{
    static const QHash<int, int> larguras{{1, 8}, {104, 6}, {237, 7}, {341, 5}, {756, 7}};
    const QVariant banco = toNumber(args.value(0), context.session().nls);
    const QString codigo = digitos(args.value(1));
    if (codigo.isEmpty())
        return {};
    QString corpo = codigo.left(codigo.size() - 1);
    const int largura = banco.isNull() ? 0 : larguras.value(int(banco.toLongLong()), 0);
    if (largura > 0)
        corpo = corpo.rightJustified(largura, QLatin1Char('0'));
    return corpo + u'-' + codigo.right(1);
}

} // namespace

void registerPkgRemessa(db::RoutineRegistry& registry)
{
    registry.addFunction(QStringLiteral("MERVA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE"), 2,
                         formataCodigoCedente);
}

} // namespace erp::routines
