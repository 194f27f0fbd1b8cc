#include "platform/db/optimistic_update.h"

#include "platform/db/sql_tokenizer.h"

#include <QStringList>
#include <vector>

namespace db {

namespace {

using Tokens = std::vector<SqlToken>;

QString textOf(const Tokens& tokens, size_t from, size_t to)
{
    QString text;
    for (size_t i = from; i < to && i < tokens.size(); ++i)
        if (tokens[i].kind != SqlToken::Kind::Comment)
            text += tokens[i].text;
    return text.trimmed();
}

struct Assignment
{
    QString column;     // as written ("C" or "T.C")
    Tokens value;       // the expression's tokens
    QStringList fields; // the row's values it binds
    bool changed = false;
};

// The expression with every value of the row bound as read (:X becomes :OLD_X).
QString asRead(const Assignment& a)
{
    QString text;
    for (const SqlToken& t : a.value) {
        if (t.kind == SqlToken::Kind::Bind && a.fields.contains(t.text.mid(1), Qt::CaseInsensitive))
            text += QStringLiteral(":OLD_") + t.text.mid(1);
        else if (t.kind != SqlToken::Kind::Comment)
            text += t.text;
    }
    return text.trimmed();
}

// The single value the expression is, when it is nothing but one of the row's values.
QString soleField(const Assignment& a)
{
    const SqlToken* only = nullptr;
    for (const SqlToken& t : a.value) {
        if (!t.isSignificant())
            continue;
        if (only)
            return {};
        only = &t;
    }
    if (!only || only->kind != SqlToken::Kind::Bind || a.fields.size() != 1)
        return {};
    return only->text.mid(1);
}

} // namespace

QString optimisticUpdate(const QString& updateSql, const ChangedRow& row, const QHash<QString, QString>& readAs)
{
    const Tokens tokens = tokenizeSql(updateSql);
    size_t first = 0;
    while (first < tokens.size() && !tokens[first].isSignificant())
        ++first;
    if (first == tokens.size() || !tokens[first].isWord(u"UPDATE"))
        return updateSql;

    // SET and WHERE of the statement itself, not of a subquery.
    size_t set = 0, where = 0;
    int depth = 0;
    std::vector<size_t> commas;
    for (size_t i = first; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        if (t.kind == SqlToken::Kind::Semicolon)
            return updateSql;
        if (t.isOp(u"("))
            ++depth;
        else if (t.isOp(u")"))
            --depth;
        if (depth != 0)
            continue;
        if (!set && t.isWord(u"SET"))
            set = i;
        else if (set && !where && t.isWord(u"WHERE"))
            where = i;
        else if (set && !where && t.isOp(u","))
            commas.push_back(i);
    }
    if (!set)
        return updateSql;
    const size_t end = where ? where : tokens.size();

    std::vector<Assignment> assignments;
    size_t from = set + 1;
    commas.push_back(end);
    for (const size_t to : commas) {
        Assignment a;
        size_t equals = from;
        while (equals < to && !tokens[equals].isOp(u"="))
            ++equals;
        a.column = textOf(tokens, from, equals);
        if (equals == to || a.column.isEmpty() || a.column.contains(QLatin1Char('(')))
            return updateSql; // "(a, b) = (SELECT ...)": not a form this rewrites
        a.value.assign(tokens.begin() + qsizetype(equals + 1), tokens.begin() + qsizetype(to));
        for (const SqlToken& t : a.value) {
            if (t.kind != SqlToken::Kind::Bind)
                continue;
            const QString name = t.text.mid(1);
            if (const std::optional<bool> changed = row.changed(name)) {
                if (!a.fields.contains(name, Qt::CaseInsensitive))
                    a.fields << name;
                a.changed = a.changed || *changed;
            }
        }
        assignments.push_back(std::move(a));
        from = to + 1;
    }

    QStringList sets, checks;
    for (const Assignment& a : assignments) {
        if (!a.changed)
            continue;
        sets << a.column + QStringLiteral(" = ") + textOf(a.value, 0, a.value.size());
        bool comparable = true;
        for (const QString& f : a.fields)
            comparable = comparable && row.comparable(f);
        if (!comparable)
            continue;
        const QString column = a.column.mid(a.column.lastIndexOf(QLatin1Char('.')) + 1).toUpper();
        const QString target = readAs.value(column, a.column);
        const QString sole = soleField(a);
        if (!sole.isEmpty()) {
            checks << (row.wasNull(sole) ? target + QStringLiteral(" IS NULL")
                                         : target + QStringLiteral(" = :OLD_") + sole);
        } else {
            const QString old = asRead(a);
            checks << QStringLiteral("(%1 = (%2) OR (%1 IS NULL AND (%2) IS NULL))").arg(target, old);
        }
    }
    if (sets.isEmpty())
        return {};
    for (const Assignment& a : assignments)
        if (a.fields.isEmpty())
            sets << a.column + QStringLiteral(" = ") + textOf(a.value, 0, a.value.size());

    QString sql = textOf(tokens, first, set + 1) + QLatin1Char(' ') + sets.join(QStringLiteral(", "));
    const QString condition = where ? textOf(tokens, where + 1, tokens.size()) : QString();
    if (!condition.isEmpty())
        checks.prepend(QLatin1Char('(') + condition + QLatin1Char(')'));
    if (!checks.isEmpty())
        sql += QStringLiteral(" WHERE ") + checks.join(QStringLiteral(" AND "));
    return sql;
}

} // namespace db
