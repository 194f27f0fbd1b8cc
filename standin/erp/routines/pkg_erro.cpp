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

// ORA-12899 names the column as "SCHEMA"."TABLE"."COLUMN" and gives both sizes.
QString tooLargeText(const QString& text)
{
    static const QRegularExpression details(
        QStringLiteral("column (?:\"[^\"]*\"\\.)*\"([^\"]+)\" \\(actual: (\\d+), maximum: (\\d+)\\)"));
    const QRegularExpressionMatch m = details.match(text);
    if (!m.hasMatch())
        return QStringLiteral("Um valor é maior do que o campo permite. Nada foi gravado.");
    return QStringLiteral("O campo %1 aceita no máximo %2 caracteres e recebeu %3. Nada foi gravado.")
        .arg(m.captured(1), m.captured(3), m.captured(2));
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
         QStringLiteral("O registro está em uso por outro usuário e continuou bloqueado depois do tempo de "
                        "espera. Nada foi gravado; tente novamente em instantes.")},
        {QStringLiteral("01400"), QStringLiteral("Um campo obrigatório não foi informado.")},
        {QStringLiteral("01438"), QStringLiteral("Um valor é maior do que o campo permite.")},
        {QStringLiteral("02291"), QStringLiteral("O registro relacionado não foi encontrado.")},
        {QStringLiteral("02292"),
         QStringLiteral("O registro não pode ser excluído: existem registros que dependem dele.")},
        {QStringLiteral("02289"), QStringLiteral("A sequência de numeração não existe no banco de dados.")},
        {QStringLiteral("01653"),
         QStringLiteral("Não há espaço livre no disco do banco de dados. Nada foi gravado.")},
        {QStringLiteral("01114"),
         QStringLiteral("Falha de leitura ou gravação no arquivo do banco de dados. Nada foi gravado.")},
        {QStringLiteral("01116"),
         QStringLiteral("Um arquivo do banco de dados não foi encontrado ou não pode ser aberto.")},
        {QStringLiteral("01157"),
         QStringLiteral("Um arquivo do banco de dados não foi encontrado ou não pode ser aberto.")},
        {QStringLiteral("16000"),
         QStringLiteral("O banco de dados está aberto somente para leitura. Nada foi gravado.")},
        {QStringLiteral("01578"), QStringLiteral("O arquivo do banco de dados está danificado.")},
        {QStringLiteral("04030"), QStringLiteral("Faltou memória para concluir a operação.")},
        {QStringLiteral("01013"), QStringLiteral("A operação foi interrompida.")},
        {QStringLiteral("01031"), QStringLiteral("O usuário não tem permissão para esta operação.")},
        {QStringLiteral("00942"), QStringLiteral("Uma tabela ou visão não existe no banco de dados.")},
        {QStringLiteral("00904"), QStringLiteral("Um campo ou rotina não existe no banco de dados.")},
    };
    const QRegularExpressionMatch match = oracleCode.match(text);
    if (match.hasMatch() && match.captured(1) == QLatin1String("12899"))
        return tooLargeText(text);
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
