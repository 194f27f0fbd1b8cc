#include "platform/db/routine_registry.h"
#include "standin/erp/routines/erp_routines.h"

#include <QRegularExpression>

namespace erp::routines {
namespace {

// The user text of an error raised by a package ("ORA-20001: text"), without the code and
// without the error stack that follows it ("ORA-06512: at ..." lines); null for any other
// message, so that the caller keeps the message as it was.
QVariant packageErrorText(const QVariant& message)
{
    if (message.isNull())
        return {};
    const QString text = message.toString();
    static const QRegularExpression userError(QStringLiteral("^[ \\t]*ORA-20\\d{3}:[ \\t]?"),
                                              QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = userError.match(text);
    if (!match.hasMatch())
        return {};
    QString userText = text.mid(match.capturedEnd());
    static const QRegularExpression stackLine(QStringLiteral("^[ \\t]*ORA-\\d{5}"),
                                              QRegularExpression::MultilineOption);
    const QRegularExpressionMatch stack = stackLine.match(userText);
    if (stack.hasMatch())
        userText.truncate(stack.capturedStart());
    userText = userText.trimmed();
    return userText.isEmpty() ? QVariant() : QVariant(userText);
}

} // namespace

void registerPkgErro(db::RoutineRegistry& registry)
{
    registry.addFunction(
        QStringLiteral("MERVA.PKG_ERRO.MENSAGEM_PKG"), 1,
        [](db::RoutineContext&, QVariantList& args) -> QVariant { return packageErrorText(args.value(0)); });
}

} // namespace erp::routines
