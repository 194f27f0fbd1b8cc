#include "platform/db/optimistic_update.h"

#include "platform/db/sql_tokenizer.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace db {

namespace {

using Tokens = std::vector<SqlToken>;

QString tokenText(const Tokens& tokens, size_t from, size_t to)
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

// An "UPDATE t SET c1 = e1, ... [WHERE ...]" taken apart: where its words are and what it sets.
struct ParsedUpdate
{
    Tokens tokens;
    size_t first = 0, set = 0, where = 0;
    std::vector<Assignment> assignments;
};

// Nothing when the text is not a plain UPDATE of that shape.
std::optional<ParsedUpdate> parseUpdate(const QString& updateSql, const ChangedRow& row)
{
    ParsedUpdate u;
    u.tokens = tokenizeSql(updateSql);
    const Tokens& tokens = u.tokens;
    while (u.first < tokens.size() && !tokens[u.first].isSignificant())
        ++u.first;
    if (u.first == tokens.size() || !tokens[u.first].isWord(u"UPDATE"))
        return std::nullopt;

    // SET and WHERE of the statement itself, not of a subquery.
    int depth = 0;
    std::vector<size_t> commas;
    for (size_t i = u.first; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        if (t.kind == SqlToken::Kind::Semicolon)
            return std::nullopt;
        if (t.isOp(u"("))
            ++depth;
        else if (t.isOp(u")"))
            --depth;
        if (depth != 0)
            continue;
        if (!u.set && t.isWord(u"SET"))
            u.set = i;
        else if (u.set && !u.where && t.isWord(u"WHERE"))
            u.where = i;
        else if (u.set && !u.where && t.isOp(u","))
            commas.push_back(i);
    }
    if (!u.set)
        return std::nullopt;

    size_t from = u.set + 1;
    commas.push_back(u.where ? u.where : tokens.size());
    for (const size_t to : commas) {
        Assignment a;
        size_t equals = from;
        while (equals < to && !tokens[equals].isOp(u"="))
            ++equals;
        a.column = tokenText(tokens, from, equals);
        if (equals == to || a.column.isEmpty() || a.column.contains(QLatin1Char('(')))
            return std::nullopt; // "(a, b) = (SELECT ...)": not a form this rewrites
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
        u.assignments.push_back(std::move(a));
        from = to + 1;
    }
    return u;
}

// "the column still holds what was read", for an assignment of the row's values.
std::optional<QString> stillAsRead(const Assignment& a, const ChangedRow& row, const QHash<QString, QString>& readAs)
{
    for (const QString& f : a.fields)
        if (!row.comparable(f))
            return std::nullopt;
    const QString column = a.column.mid(a.column.lastIndexOf(QLatin1Char('.')) + 1).toUpper();
    const QString target = readAs.value(column, a.column);
    const QString sole = soleField(a);
    if (!sole.isEmpty())
        return row.wasNull(sole) ? target + QStringLiteral(" IS NULL") : target + QStringLiteral(" = :OLD_") + sole;
    const QString old = asRead(a);
    return QStringLiteral("(%1 = (%2) OR (%1 IS NULL AND (%2) IS NULL))").arg(target, old);
}

// The table a statement names after its first words ("UPDATE t", "DELETE [FROM] t"), upper case.
QString tableOf(const Tokens& tokens, size_t first)
{
    size_t i = first + 1;
    const auto skipBlanks = [&] {
        while (i < tokens.size() && !tokens[i].isSignificant())
            ++i;
    };
    skipBlanks();
    if (i < tokens.size() && tokens[i].isWord(u"FROM")) {
        ++i;
        skipBlanks();
    }
    QString name;
    while (i < tokens.size() && tokens[i].isSignificant() &&
           (tokens[i].kind == SqlToken::Kind::Ident || tokens[i].kind == SqlToken::Kind::QuotedIdent || tokens[i].isOp(u"."))) {
        name += tokens[i].text;
        ++i;
    }
    return name.toUpper();
}

} // namespace

QString optimisticUpdate(const QString& updateSql, const ChangedRow& row, const QHash<QString, QString>& readAs)
{
    const std::optional<ParsedUpdate> u = parseUpdate(updateSql, row);
    if (!u)
        return updateSql;

    QStringList sets, checks;
    for (const Assignment& a : u->assignments) {
        if (!a.changed)
            continue;
        sets << a.column + QStringLiteral(" = ") + tokenText(a.value, 0, a.value.size());
        if (const std::optional<QString> check = stillAsRead(a, row, readAs))
            checks << *check;
    }
    if (sets.isEmpty())
        return {};
    for (const Assignment& a : u->assignments)
        if (a.fields.isEmpty())
            sets << a.column + QStringLiteral(" = ") + tokenText(a.value, 0, a.value.size());

    QString sql = tokenText(u->tokens, u->first, u->set + 1) + QLatin1Char(' ') + sets.join(QStringLiteral(", "));
    const QString condition = u->where ? tokenText(u->tokens, u->where + 1, u->tokens.size()) : QString();
    if (!condition.isEmpty())
        checks.prepend(QLatin1Char('(') + condition + QLatin1Char(')'));
    if (!checks.isEmpty())
        sql += QStringLiteral(" WHERE ") + checks.join(QStringLiteral(" AND "));
    return sql;
}

QString optimisticDelete(const QString& deleteSql, const QString& modifySql, const ChangedRow& row,
                         const QHash<QString, QString>& readAs)
{
    const std::optional<ParsedUpdate> u = parseUpdate(modifySql, row);
    if (!u)
        return deleteSql;
    const Tokens tokens = tokenizeSql(deleteSql);
    size_t first = 0;
    while (first < tokens.size() && !tokens[first].isSignificant())
        ++first;
    if (first == tokens.size() || !tokens[first].isWord(u"DELETE") ||
        tableOf(tokens, first) != tableOf(u->tokens, u->first))
        return deleteSql;
    size_t where = 0;
    int depth = 0;
    for (size_t i = first; i < tokens.size(); ++i) {
        if (tokens[i].kind == SqlToken::Kind::Semicolon)
            return deleteSql;
        if (tokens[i].isOp(u"("))
            ++depth;
        else if (tokens[i].isOp(u")"))
            --depth;
        else if (depth == 0 && !where && tokens[i].isWord(u"WHERE"))
            where = i;
    }
    QStringList checks;
    for (const Assignment& a : u->assignments)
        if (!a.fields.isEmpty())
            if (const std::optional<QString> check = stillAsRead(a, row, readAs))
                checks << *check;
    if (checks.isEmpty())
        return deleteSql;
    if (!where)
        return tokenText(tokens, first, tokens.size()) + QStringLiteral(" WHERE ") + checks.join(QStringLiteral(" AND "));
    return tokenText(tokens, first, where) + QStringLiteral(" WHERE (") + tokenText(tokens, where + 1, tokens.size()) +
           QStringLiteral(") AND ") + checks.join(QStringLiteral(" AND "));
}

} // namespace db
