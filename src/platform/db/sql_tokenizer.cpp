#include "platform/db/sql_tokenizer.h"

namespace db {

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

} // namespace

std::vector<SqlToken> tokenizeSql(const QString& sql)
{
    using K = SqlToken::Kind;
    std::vector<SqlToken> tokens;
    tokens.reserve(size_t(sql.size() / 3));
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto push = [&](K kind, qsizetype from, qsizetype to) {
        tokens.push_back({kind, sql.mid(from, to - from)});
    };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            push(K::Space, start, i);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // Oracle's comments do not nest: the first "*/" ends it.
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            push(K::Comment, start, i);
            tokens.back().unterminated = end < 0;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
            push(K::Comment, start, i);
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && next == QLatin1Char('\'')) {
            // q'<d>...<d>' with any delimiter; [ { < ( close with their pair. Nothing inside escapes.
            i += 2;
            bool closed = false;
            if (i < n) {
                const QChar open = sql[i];
                const QChar close = open == u'[' ? QChar(u']')
                                    : open == u'{' ? QChar(u'}')
                                    : open == u'<' ? QChar(u'>')
                                    : open == u'(' ? QChar(u')')
                                                   : open;
                const bool usable = !open.isSpace() && open != u'\'';
                const qsizetype end = usable ? sql.indexOf(QString(close) + QLatin1Char('\''), i + 1) : -1;
                closed = end >= 0;
                i = closed ? end + 2 : n;
            }
            push(K::String, start, i);
            tokens.back().unterminated = !closed;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (sql[i] == c) {
                    // A quoted name cannot hold a double quote: "a""b" is two names, as for Oracle.
                    if (c == QLatin1Char('\'') && i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            push(c == QLatin1Char('\'') ? K::String : K::QuotedIdent, start, i);
            tokens.back().unterminated = !closed;
        } else if (isIdentStart(c)) {
            while (i < n && isIdentPart(sql[i]))
                ++i;
            push(K::Ident, start, i);
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            while (i < n && (sql[i].isDigit() || sql[i] == QLatin1Char('.')))
                ++i;
            if (i < n && (sql[i] == QLatin1Char('e') || sql[i] == QLatin1Char('E')) && i + 1 < n &&
                (sql[i + 1].isDigit() ||
                 ((sql[i + 1] == QLatin1Char('+') || sql[i + 1] == QLatin1Char('-')) && i + 2 < n &&
                  sql[i + 2].isDigit()))) {
                i += 2;
                while (i < n && sql[i].isDigit())
                    ++i;
            }
            // 2d, 1.5f: Oracle's BINARY_DOUBLE and BINARY_FLOAT literals, written together ("2 d" is
            // the number 2 named D).
            const QChar suffix = i < n ? sql[i].toLower() : QChar();
            if ((suffix == u'd' || suffix == u'f') && !(i + 1 < n && isIdentPart(sql[i + 1])))
                ++i;
            push(K::Number, start, i);
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            i += 2;
            push(K::Operator, start, i);
        } else if (c == QLatin1Char(':') && (isIdentPart(next))) {
            ++i;
            while (i < n && isIdentPart(sql[i]))
                ++i;
            push(K::Bind, start, i);
        } else if (c == QLatin1Char(';')) {
            ++i;
            push(K::Semicolon, start, i);
        } else {
            static const char* const pairs[] = {"||", "<=", ">=", "<>", "!=", "^=", ":=", "=>"};
            qsizetype len = 1;
            for (const char* p : pairs) {
                if (c == QLatin1Char(p[0]) && next == QLatin1Char(p[1])) {
                    len = 2;
                    break;
                }
            }
            i += len;
            push(K::Operator, start, i);
        }
    }
    return tokens;
}

QString stringLiteralValue(const SqlToken& t)
{
    if (t.text.startsWith(QLatin1Char('q'), Qt::CaseInsensitive))
        return t.text.mid(3, t.text.size() - 5);
    QString content = t.text.mid(1, t.text.size() - 2);
    content.replace(QLatin1String("''"), QLatin1String("'"));
    return content;
}

QString standardStringLiteral(const SqlToken& t)
{
    if (!t.text.startsWith(QLatin1Char('q'), Qt::CaseInsensitive))
        return t.text;
    QString content = stringLiteralValue(t);
    content.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + content + QLatin1Char('\'');
}

QString unterminatedError(const std::vector<SqlToken>& tokens)
{
    for (const SqlToken& t : tokens) {
        if (!t.unterminated)
            continue;
        switch (t.kind) {
        case SqlToken::Kind::String:
            return QStringLiteral("ORA-01756: quoted string not properly terminated");
        case SqlToken::Kind::QuotedIdent:
            return QStringLiteral("ORA-01740: missing double quote in identifier");
        default:
            return QStringLiteral("ORA-01742: comment not properly terminated");
        }
    }
    return {};
}

} // namespace db
