#include "platform/db/routine_registry.h"
#include "standin/erp/routines/erp_routines.h"

namespace erp::routines {
namespace {

struct StatusCaption
{
    const char* letter;
    const char* caption;
    const char* colour; // a colour name that QColor accepts
};

// The status boxes of the screens: typing, issued, denied ("R") and cancelled.
constexpr StatusCaption kCaptions[] = {
    {"D", "Abertos", "black"},
    {"A", "Emitidos", "blue"},
    {"R", "Denegados", "darkorange"},
    {"C", "Cancelados", "red"},
};

// SITUACAO (in out) comes in as a status letter and goes out as its caption; COR_LABEL (out) is
// the caption's colour. Any other letter keeps SITUACAO and gets black.
QVariant descricaoSituacaoTelas(db::RoutineContext&, QVariantList& args)
{
    while (args.size() < 2)
        args.append(QVariant());
    const QString letter = args.at(0).toString().trimmed().toUpper();
    args[1] = QStringLiteral("black");
    for (const StatusCaption& status : kCaptions) {
        if (letter == QLatin1String(status.letter)) {
            args[0] = QString::fromUtf8(status.caption);
            args[1] = QString::fromLatin1(status.colour);
        }
    }
    return {};
}

} // namespace

void registerPkgCte(db::RoutineRegistry& registry)
{
    registry.addProcedure(QStringLiteral("MERVA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS"), 2,
                          descricaoSituacaoTelas, db::RoutineRegistry::Access::Reads);
}

} // namespace erp::routines
