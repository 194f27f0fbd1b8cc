#include "platform/db/routine_registry.h"
#include "standin/erp/routines/erp_routines.h"

#include <QHash>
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

// The user's text for any failure: a package's own text, a Portuguese text for the constraint and
// lock errors a screen meets, the message itself for everything else.
QVariant userErrorText(const QVariant& message)
{
    if (message.isNull())
        return {};
    const QVariant packageText = packageErrorText(message);
    if (!packageText.isNull())
        return packageText;
    const QString text = message.toString();
    static const QRegularExpression oracleCode(QStringLiteral("^[ \\t]*ORA-(\\d{5})"),
                                               QRegularExpression::MultilineOption);
    static const QHash<QString, QString> known{
        {QStringLiteral("00001"), QStringLiteral("Já existe um registro com esta chave.")},
        {QStringLiteral("00054"),
         QStringLiteral("O registro está em uso por outro usuário. Tente novamente.")},
        {QStringLiteral("01400"), QStringLiteral("Um campo obrigatório não foi informado.")},
        {QStringLiteral("01438"), QStringLiteral("Um valor é maior do que o campo permite.")},
        {QStringLiteral("02291"), QStringLiteral("O registro relacionado não foi encontrado.")},
        {QStringLiteral("02292"),
         QStringLiteral("O registro não pode ser excluído: existem registros que dependem dele.")},
        {QStringLiteral("12899"), QStringLiteral("Um valor é maior do que o campo permite.")},
    };
    const QRegularExpressionMatch match = oracleCode.match(text);
    if (match.hasMatch()) {
        const auto it = known.constFind(match.captured(1));
        if (it != known.cend())
            return it.value();
    }
    return text;
}

} // namespace

void registerPkgErro(db::RoutineRegistry& registry)
{
    registry.addFunction(
        QStringLiteral("MERVA.PKG_ERRO.MENSAGEM_PKG"), 1,
        [](db::RoutineContext&, QVariantList& args) -> QVariant { return packageErrorText(args.value(0)); });
    registry.addFunction(
        QStringLiteral("MERVA.PKG_ERRO.MENSAGEM_ERRO"), 1,
        [](db::RoutineContext&, QVariantList& args) -> QVariant { return userErrorText(args.value(0)); });
}

} // namespace erp::routines
