#include "standin/erp/sql_script.h"

#include <QRegularExpression>

namespace erp {

QStringList splitStatements(const QString& script)
{
    QStringList statements;
    QString current;
    const auto flush = [&] {
        const QString statement = current.trimmed();
        if (!statement.isEmpty())
            statements.append(statement);
        current.clear();
    };

    const qsizetype length = script.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < length ? script.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside a literal is an escaped quote, which the loop handles as
            // closing and reopening: the text is copied unchanged either way.
            const qsizetype end = script.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? length : end + 1;
            current.append(QStringView(script).mid(i, stop - i));
            i = stop - 1;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            current.append(QLatin1Char('\n'));
            i = end < 0 ? length : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            current.append(QLatin1Char(' '));
            i = end < 0 ? length : end + 1;
        } else if (c == QLatin1Char(';')) {
            // A trigger's body and an anonymous block hold statements of their own: each ends with
            // its END.
            static const QRegularExpression trigger(QStringLiteral("^\\s*(CREATE\\s+TRIGGER|BEGIN)\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression end(QStringLiteral("\\bEND\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
            if (trigger.match(current).hasMatch() && !end.match(current).hasMatch())
                current.append(c);
            else
                flush();
        } else {
            current.append(c);
        }
    }
    flush();
    return statements;
}

} // namespace erp
