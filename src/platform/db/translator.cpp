#include "platform/db/translator.h"

#include "platform/db/db_error.h"
#include "platform/db/routine_registry.h"
#include "platform/db/sql_tokenizer.h"

#include <QSet>

namespace db {

namespace {

using Tok = SqlToken;
using K = SqlToken::Kind;

[[noreturn]] void unsupported(const QString& what, const QString& sql)
{
    throw DbError(QStringLiteral("Comando não suportado pela base de dados embutida (%1): %2").arg(what, sql),
                  sql);
}

Tok ident(const QString& text)
{
    return {K::Ident, text};
}
Tok op(const QString& text)
{
    return {K::Operator, text};
}
Tok space()
{
    return {K::Space, QStringLiteral(" ")};
}

const QSet<QString>& erpSchemas()
{
    static const QSet<QString> schemas{
        QStringLiteral("MERVA"),     QStringLiteral("MERVA_FIS"), QStringLiteral("MERVA_NFE"),
        QStringLiteral("MERVA_VEN"), QStringLiteral("MERVA_MAT"), QStringLiteral("MERVA_FIN"),
        QStringLiteral("MERVA_PDV"), QStringLiteral("MERVA_RH"),  QStringLiteral("MERVA_FRO"),
        QStringLiteral("MERVA_PEC"), QStringLiteral("MERVA_PCP")};
    return schemas;
}

// Words that end an operand of || (clause keywords, logical and comparison words).
const QSet<QString>& operandStopWords()
{
    static const QSet<QString> words{
        QStringLiteral("SELECT"),  QStringLiteral("FROM"),   QStringLiteral("WHERE"),
        QStringLiteral("AND"),     QStringLiteral("OR"),     QStringLiteral("NOT"),
        QStringLiteral("AS"),      QStringLiteral("THEN"),   QStringLiteral("ELSE"),
        QStringLiteral("WHEN"),    QStringLiteral("ON"),     QStringLiteral("BY"),
        QStringLiteral("IN"),      QStringLiteral("IS"),     QStringLiteral("LIKE"),
        QStringLiteral("BETWEEN"), QStringLiteral("VALUES"), QStringLiteral("SET"),
        QStringLiteral("HAVING"),  QStringLiteral("UNION"),  QStringLiteral("DISTINCT"),
        QStringLiteral("ALL"),     QStringLiteral("ORDER"),  QStringLiteral("GROUP"),
        QStringLiteral("INTO"),    QStringLiteral("JOIN"),   QStringLiteral("LEFT"),
        QStringLiteral("INNER"),   QStringLiteral("ASC"),    QStringLiteral("DESC"),
        QStringLiteral("ESCAPE"),  QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
        QStringLiteral("LIMIT"),   QStringLiteral("NULLS"),  QStringLiteral("OVER")};
    return words;
}

// ---------------------------------------------------------------------------------------------
// Phase 1: names. Works on the flat token list; each dotted chain becomes its final form.

class NameRewriter
{
public:
    NameRewriter(const std::vector<Tok>& in, const QString& sql) : m_in(in), m_sql(sql) {}

    std::vector<Tok> run()
    {
        m_out.reserve(m_in.size() + 8);
        std::vector<bool> fromList(1, false);
        for (size_t i = 0; i < m_in.size(); ++i) {
            const Tok& t = m_in[i];
            switch (t.kind) {
            case K::String:
                // Oracle has no empty string: '' is NULL.
                m_out.push_back(t.text == QLatin1String("''") ? ident(QStringLiteral("NULL")) : t);
                break;
            case K::Bind:
                m_out.push_back({K::Bind, t.text.toUpper()});
                break;
            case K::Operator:
                if (t.text == QLatin1String("@"))
                    unsupported(QStringLiteral("database link"), m_sql);
                if (t.text == QLatin1String("(")) {
                    if (nextSignificantIs(i, QStringLiteral("+")) &&
                        nthSignificantIs(i, 2, QStringLiteral(")")))
                        unsupported(QStringLiteral("junção externa (+)"), m_sql);
                    fromList.push_back(false);
                } else if (t.text == QLatin1String(")") && fromList.size() > 1) {
                    fromList.pop_back();
                }
                m_out.push_back(t);
                break;
            case K::Ident:
            case K::QuotedIdent:
                i = chain(i, fromList.back());
                if (t.kind == K::Ident) {
                    const QString word = t.text.toUpper();
                    if (word == QLatin1String("FROM"))
                        fromList.back() = true;
                    else if (word == QLatin1String("WHERE") || word == QLatin1String("GROUP") ||
                             word == QLatin1String("ORDER") || word == QLatin1String("HAVING") ||
                             word == QLatin1String("UNION") || word == QLatin1String("SET"))
                        fromList.back() = false;
                }
                break;
            default:
                m_out.push_back(t);
            }
        }
        return std::move(m_out);
    }

private:
    bool nextSignificantIs(size_t i, const QString& text) const { return nthSignificantIs(i, 1, text); }
    bool nthSignificantIs(size_t i, int n, const QString& text) const
    {
        for (size_t j = i + 1; j < m_in.size(); ++j) {
            if (!m_in[j].isSignificant())
                continue;
            if (--n == 0)
                return m_in[j].text == text;
        }
        return false;
    }
    const Tok* previousSignificantOut() const
    {
        for (auto it = m_out.rbegin(); it != m_out.rend(); ++it)
            if (it->isSignificant())
                return &*it;
        return nullptr;
    }

    // Reads the chain starting at i and writes its translation; returns the index of its last token.
    size_t chain(size_t i, bool inFromList)
    {
        struct Part
        {
            QString text; // as written
            bool quoted;
        };
        std::vector<Part> parts{{m_in[i].text, m_in[i].kind == K::QuotedIdent}};
        size_t last = i;
        while (last + 2 < m_in.size() && m_in[last + 1].isOp(QStringLiteral(".")) &&
               (m_in[last + 2].is(K::Ident) || m_in[last + 2].is(K::QuotedIdent))) {
            parts.push_back({m_in[last + 2].text, m_in[last + 2].is(K::QuotedIdent)});
            last += 2;
        }
        if (last + 1 < m_in.size() && m_in[last + 1].isOp(QStringLiteral("@")))
            unsupported(QStringLiteral("database link"), m_sql);

        bool callFollows = false;
        for (size_t j = last + 1; j < m_in.size(); ++j) {
            if (m_in[j].isSignificant()) {
                callFollows = m_in[j].isOp(QStringLiteral("("));
                break;
            }
        }
        const Tok* before = previousSignificantOut();
        const bool afterDot = before && before->isOp(QStringLiteral("."));
        const bool tablePosition =
            before && (before->isWord(u"FROM") || before->isWord(u"JOIN") || before->isWord(u"INTO") ||
                       before->isWord(u"UPDATE") || before->isWord(u"TABLE") || before->isWord(u"DELETE") ||
                       (inFromList && before->isOp(QStringLiteral(","))));

        auto upper = [&](size_t k) {
            return parts[k].quoted ? parts[k].text.mid(1, parts[k].text.size() - 2) : parts[k].text.toUpper();
        };
        QStringList names;
        for (size_t k = 0; k < parts.size(); ++k)
            names << upper(k);

        const auto& registry = RoutineRegistry::instance();

        // Unqualified names that are synonyms of another schema's object.
        if (!parts[0].quoted && !Translator::isErpSchema(names[0]) && !afterDot) {
            const QString target = registry.synonym(names[0]);
            const bool sequenceUse = names.size() == 2 && (names[1] == QLatin1String("NEXTVAL") ||
                                                           names[1] == QLatin1String("CURRVAL"));
            if (!target.isEmpty() &&
                (sequenceUse || tablePosition || (callFollows && names.size() == 1) ||
                 (names.size() == 2 && registry.find(target + QLatin1Char('.') + names[1])))) {
                QStringList expanded = target.split(QLatin1Char('.'));
                names.removeFirst();
                expanded << names;
                names = expanded;
                parts.insert(parts.begin(), {QString(), false});
            }
        }

        if (Translator::isErpSchema(names[0]) && !parts[0].quoted && !afterDot) {
            writeQualified(names, callFollows);
        } else if (names.size() == 2 && !parts[0].quoted && !afterDot &&
                   (names[1] == QLatin1String("NEXTVAL") || names[1] == QLatin1String("CURRVAL"))) {
            writeSequence(names[1], names[0]);
        } else if (names.size() == 1 && !parts[0].quoted && !afterDot && !callFollows &&
                   isSessionValue(names[0])) {
            m_out.push_back(ident(names[0]));
            m_out.push_back(op(QStringLiteral("(")));
            m_out.push_back(op(QStringLiteral(")")));
        } else {
            for (size_t k = 0; k < parts.size(); ++k) {
                if (parts[k].text.isEmpty())
                    continue;
                if (k > 0)
                    m_out.push_back(op(QStringLiteral(".")));
                m_out.push_back(parts[k].quoted ? Tok{K::QuotedIdent, parts[k].text} : ident(names[int(k)]));
            }
        }
        return last;
    }

    static bool isSessionValue(const QString& name)
    {
        return name == QLatin1String("SYSDATE") || name == QLatin1String("SYSTIMESTAMP") ||
               name == QLatin1String("USER") || name == QLatin1String("SESSIONTIMEZONE");
    }

    void writeSequence(const QString& operation, const QString& sequence)
    {
        m_out.push_back(ident(operation));
        m_out.push_back(op(QStringLiteral("(")));
        m_out.push_back({K::String, QLatin1Char('\'') + sequence + QLatin1Char('\'')});
        m_out.push_back(op(QStringLiteral(")")));
    }

    void writeQualified(const QStringList& names, bool callFollows)
    {
        const auto& registry = RoutineRegistry::instance();
        const int n = int(names.size());
        if (n >= 2 &&
            (names.last() == QLatin1String("NEXTVAL") || names.last() == QLatin1String("CURRVAL"))) {
            writeSequence(names.last(), names.mid(0, n - 1).join(QLatin1Char('.')));
            return;
        }
        for (int k = n; k >= 2; --k) {
            const QString candidate = names.mid(0, k).join(QLatin1Char('.'));
            if (!registry.find(candidate))
                continue;
            if (k != n)
                unsupported(QStringLiteral("membro de rotina %1").arg(names.join(QLatin1Char('.'))), m_sql);
            m_out.push_back({K::QuotedIdent, QLatin1Char('"') + candidate + QLatin1Char('"')});
            if (!callFollows) {
                m_out.push_back(op(QStringLiteral("(")));
                m_out.push_back(op(QStringLiteral(")")));
            }
            return;
        }
        if (n == 1) {
            m_out.push_back(ident(names[0]));
            return;
        }
        if (callFollows && n >= 3)
            unsupported(QStringLiteral("rotina desconhecida %1").arg(names.join(QLatin1Char('.'))), m_sql);
        m_out.push_back(ident(Translator::flatName(names[0], names[1])));
        for (int k = 2; k < n; ++k) {
            m_out.push_back(op(QStringLiteral(".")));
            m_out.push_back(ident(names[k]));
        }
    }

    const std::vector<Tok>& m_in;
    const QString& m_sql;
    std::vector<Tok> m_out;
};

// ---------------------------------------------------------------------------------------------
// Phase 2: structure. Tokens nested by parentheses; rewrites that need operand extents.

struct Node
{
    Tok tok;                    // for a group: the "(" token
    std::vector<Node> children; // group content
    bool group = false;

    bool significant() const { return group || tok.isSignificant(); }
    bool isWord(QStringView w) const { return !group && tok.isWord(w); }
    bool isOp(QStringView o) const { return !group && tok.isOp(o); }
};

using Nodes = std::vector<Node>;

Nodes buildTree(const std::vector<Tok>& tokens, size_t& i, bool nested, const QString& sql)
{
    Nodes level;
    while (i < tokens.size()) {
        const Tok& t = tokens[i++];
        if (t.isOp(QStringLiteral("("))) {
            Node g{t, buildTree(tokens, i, true, sql), true};
            level.push_back(std::move(g));
        } else if (t.isOp(QStringLiteral(")"))) {
            if (!nested)
                throw DbError(QStringLiteral("ORA-00933: SQL command not properly ended"), sql);
            return level;
        } else {
            level.push_back({t, {}, false});
        }
    }
    if (nested)
        throw DbError(QStringLiteral("ORA-00907: missing right parenthesis"), sql);
    return level;
}

void serialize(const Nodes& nodes, QString& out)
{
    for (const Node& n : nodes) {
        if (n.group) {
            out += QLatin1Char('(');
            serialize(n.children, out);
            out += QLatin1Char(')');
        } else {
            out += n.tok.text;
        }
    }
}

Node leaf(const Tok& t)
{
    return {t, {}, false};
}
Node groupOf(Nodes children)
{
    return {op(QStringLiteral("(")), std::move(children), true};
}

int nextSig(const Nodes& nodes, int from)
{
    for (int j = from; j < int(nodes.size()); ++j)
        if (nodes[size_t(j)].significant())
            return j;
    return -1;
}
int prevSig(const Nodes& nodes, int from)
{
    for (int j = from; j >= 0; --j)
        if (nodes[size_t(j)].significant())
            return j;
    return -1;
}

bool isOperandWord(const Node& n)
{
    if (n.group)
        return true;
    switch (n.tok.kind) {
    case K::String:
    case K::Number:
    case K::Bind:
    case K::QuotedIdent:
        return true;
    case K::Ident:
        return !operandStopWords().contains(n.tok.text.toUpper());
    default:
        return false;
    }
}

class StructureRewriter
{
public:
    StructureRewriter(const QString& sql, const Translator::ColumnTypeLookup& columnType)
        : m_sql(sql), m_columnType(columnType)
    {}

    void level(Nodes& nodes, bool top)
    {
        for (Node& n : nodes)
            if (n.group)
                level(n.children, false);
        concatenations(nodes);
        fetchFirst(nodes);
        rownum(nodes);
        nullOrdering(nodes);
        if (top) {
            deleteWithoutFrom(nodes);
            nlsConversions(nodes);
        }
    }

private:
    // Start of the operand that ends at `end` (inclusive), per Oracle's precedence: || binds like
    // + and -, so an operand is a product of primaries.
    int operandStart(const Nodes& nodes, int end)
    {
        int j = end;
        for (;;) {
            j = primaryStart(nodes, j);
            const int p = prevSig(nodes, j - 1);
            if (p >= 0 && (nodes[size_t(p)].isOp(u"*") || nodes[size_t(p)].isOp(u"/"))) {
                j = prevSig(nodes, p - 1);
                if (j < 0)
                    unsupported(QStringLiteral("expressão com ||"), m_sql);
                continue;
            }
            if (p >= 0 && (nodes[size_t(p)].isOp(u"-") || nodes[size_t(p)].isOp(u"+"))) {
                const int pp = prevSig(nodes, p - 1);
                const bool unary =
                    pp < 0 || !isOperandWord(nodes[size_t(pp)]) || nodes[size_t(pp)].isOp(u",");
                if (unary)
                    return p;
            }
            return j;
        }
    }
    int primaryStart(const Nodes& nodes, int j)
    {
        if (j >= 0 && nodes[size_t(j)].isWord(u"END"))
            return caseStart(nodes, j);
        if (j < 0 || !isOperandWord(nodes[size_t(j)]))
            unsupported(QStringLiteral("expressão com ||"), m_sql);
        if (nodes[size_t(j)].group) {
            const int p = prevSig(nodes, j - 1);
            if (p >= 0 && !nodes[size_t(p)].group &&
                (nodes[size_t(p)].tok.is(K::Ident) || nodes[size_t(p)].tok.is(K::QuotedIdent)) &&
                isOperandWord(nodes[size_t(p)]))
                j = p;
        }
        // A qualified name (T.COLUNA) is one operand.
        while (j >= 2 && nodes[size_t(j - 1)].isOp(u".") && isNameNode(nodes[size_t(j - 2)]))
            j -= 2;
        return j;
    }
    static bool isNameNode(const Node& n)
    {
        return !n.group && (n.tok.is(K::Ident) || n.tok.is(K::QuotedIdent));
    }
    int caseStart(const Nodes& nodes, int endIndex)
    {
        int depth = 0;
        for (int j = endIndex; j >= 0; --j) {
            if (nodes[size_t(j)].isWord(u"END"))
                ++depth;
            else if (nodes[size_t(j)].isWord(u"CASE") && --depth == 0)
                return j;
        }
        unsupported(QStringLiteral("CASE sem END"), m_sql);
    }
    int operandEnd(const Nodes& nodes, int start)
    {
        int j = nextSig(nodes, start);
        if (j < 0)
            unsupported(QStringLiteral("expressão com ||"), m_sql);
        if (nodes[size_t(j)].isOp(u"-") || nodes[size_t(j)].isOp(u"+"))
            j = nextSig(nodes, j + 1);
        for (;;) {
            j = primaryEnd(nodes, j);
            const int n = nextSig(nodes, j + 1);
            if (n >= 0 && (nodes[size_t(n)].isOp(u"*") || nodes[size_t(n)].isOp(u"/"))) {
                j = nextSig(nodes, n + 1);
                continue;
            }
            return j;
        }
    }
    int primaryEnd(const Nodes& nodes, int j)
    {
        if (j < 0)
            unsupported(QStringLiteral("expressão com ||"), m_sql);
        const Node& n = nodes[size_t(j)];
        if (n.isWord(u"CASE")) {
            int depth = 0;
            for (int k = j; k < int(nodes.size()); ++k) {
                if (nodes[size_t(k)].isWord(u"CASE"))
                    ++depth;
                else if (nodes[size_t(k)].isWord(u"END") && --depth == 0)
                    return k;
            }
            unsupported(QStringLiteral("CASE sem END"), m_sql);
        }
        if (!isOperandWord(n))
            unsupported(QStringLiteral("expressão com ||"), m_sql);
        if (isNameNode(n)) {
            while (j + 2 < int(nodes.size()) && nodes[size_t(j + 1)].isOp(u".") &&
                   isNameNode(nodes[size_t(j + 2)]))
                j += 2;
            const int k = nextSig(nodes, j + 1);
            if (k >= 0 && nodes[size_t(k)].group)
                return k;
        }
        return j;
    }

    void concatenations(Nodes& nodes)
    {
        for (int i = 0; i < int(nodes.size()); ++i) {
            if (!nodes[size_t(i)].isOp(u"||"))
                continue;
            const int start = operandStart(nodes, prevSig(nodes, i - 1));
            std::vector<std::pair<int, int>> operands{{start, i - 1}};
            int end = i;
            int bar = i;
            for (;;) {
                const int last = operandEnd(nodes, bar + 1);
                operands.push_back({bar + 1, last});
                end = last;
                const int n = nextSig(nodes, last + 1);
                if (n >= 0 && nodes[size_t(n)].isOp(u"||")) {
                    bar = n;
                    continue;
                }
                break;
            }
            Nodes args;
            for (size_t k = 0; k < operands.size(); ++k) {
                if (k > 0) {
                    args.push_back(leaf(op(QStringLiteral(","))));
                    args.push_back(leaf(space()));
                }
                // Blanks and comments around an operand stay out of the call.
                const int first = nextSig(nodes, operands[k].first);
                const int last = prevSig(nodes, operands[k].second);
                for (int m = first; m <= last; ++m)
                    args.push_back(std::move(nodes[size_t(m)]));
            }
            Nodes replacement{leaf(ident(QStringLiteral("ORA_CONCAT"))), groupOf(std::move(args))};
            nodes.erase(nodes.begin() + start, nodes.begin() + end + 1);
            nodes.insert(nodes.begin() + start, std::make_move_iterator(replacement.begin()),
                         std::make_move_iterator(replacement.end()));
            i = start + 1;
        }
    }

    void fetchFirst(Nodes& nodes)
    {
        for (int i = 0; i < int(nodes.size()); ++i) {
            if (!nodes[size_t(i)].isWord(u"FETCH"))
                continue;
            const int a = nextSig(nodes, i + 1);
            const int b = a < 0 ? -1 : nextSig(nodes, a + 1);
            const int c = b < 0 ? -1 : nextSig(nodes, b + 1);
            const int d = c < 0 ? -1 : nextSig(nodes, c + 1);
            if (a < 0 || b < 0 || c < 0 || d < 0 ||
                !(nodes[size_t(a)].isWord(u"FIRST") || nodes[size_t(a)].isWord(u"NEXT")) ||
                !(nodes[size_t(b)].tok.is(K::Number) || nodes[size_t(b)].tok.is(K::Bind)) ||
                !(nodes[size_t(c)].isWord(u"ROWS") || nodes[size_t(c)].isWord(u"ROW")) ||
                !nodes[size_t(d)].isWord(u"ONLY"))
                unsupported(QStringLiteral("FETCH"), m_sql);
            Nodes limit{leaf(ident(QStringLiteral("LIMIT"))), leaf(space()), std::move(nodes[size_t(b)])};
            nodes.erase(nodes.begin() + i, nodes.begin() + d + 1);
            nodes.insert(nodes.begin() + i, std::make_move_iterator(limit.begin()),
                         std::make_move_iterator(limit.end()));
        }
    }

    int findWord(const Nodes& nodes, QStringView word, int from = 0)
    {
        for (int i = from; i < int(nodes.size()); ++i)
            if (nodes[size_t(i)].isWord(word))
                return i;
        return -1;
    }

    // ROWNUM in the select list numbers the rows before the ordering; ROWNUM <= n in the WHERE
    // takes the first n rows found and orders only those.
    void rownum(Nodes& nodes)
    {
        const int at = findWord(nodes, u"ROWNUM");
        if (at < 0)
            return;
        const int select = findWord(nodes, u"SELECT");
        const int from = findWord(nodes, u"FROM", select + 1);
        const int where = findWord(nodes, u"WHERE", select + 1);
        if (select >= 0 && from > at && at > select) {
            for (int i = at; i < from; ++i) {
                if (!nodes[size_t(i)].isWord(u"ROWNUM"))
                    continue;
                Nodes numbered{leaf(ident(QStringLiteral("ROW_NUMBER"))), groupOf({}),   leaf(space()),
                               leaf(ident(QStringLiteral("OVER"))),       leaf(space()), groupOf({})};
                nodes.erase(nodes.begin() + i);
                nodes.insert(nodes.begin() + i, std::make_move_iterator(numbered.begin()),
                             std::make_move_iterator(numbered.end()));
            }
            rownum(nodes);
            return;
        }
        if (where < 0 || at < where)
            unsupported(QStringLiteral("ROWNUM"), m_sql);
        for (const char* compound : {"UNION", "INTERSECT", "EXCEPT", "MINUS"})
            if (findWord(nodes, QString::fromLatin1(compound)) >= 0)
                unsupported(QStringLiteral("ROWNUM em consulta composta"), m_sql);

        // ROWNUM op n, or n op ROWNUM
        const int o = nextSig(nodes, at + 1);
        const int v = o < 0 ? -1 : nextSig(nodes, o + 1);
        int condStart = at, condEnd = v;
        QString oper = o >= 0 ? nodes[size_t(o)].tok.text : QString();
        int valueIndex = v;
        if (v < 0 || !nodes[size_t(v)].tok.is(K::Number)) {
            const int po = prevSig(nodes, at - 1);
            const int pv = po < 0 ? -1 : prevSig(nodes, po - 1);
            if (pv < 0 || !nodes[size_t(pv)].tok.is(K::Number))
                unsupported(QStringLiteral("ROWNUM"), m_sql);
            static const QHash<QString, QString> mirrored{{QStringLiteral(">="), QStringLiteral("<=")},
                                                          {QStringLiteral(">"), QStringLiteral("<")},
                                                          {QStringLiteral("="), QStringLiteral("=")}};
            oper = mirrored.value(nodes[size_t(po)].tok.text);
            condStart = pv;
            condEnd = at;
            valueIndex = pv;
        }
        const qint64 value = nodes[size_t(valueIndex)].tok.text.toLongLong();
        qint64 limit = 0;
        if (oper == QLatin1String("<="))
            limit = value;
        else if (oper == QLatin1String("<"))
            limit = value - 1;
        else if (oper == QLatin1String("=") && value == 1)
            limit = 1;
        else
            unsupported(QStringLiteral("ROWNUM %1 %2").arg(oper).arg(value), m_sql);

        // Drop the condition with its AND; drop WHERE when nothing else is left.
        const int before = prevSig(nodes, condStart - 1);
        const int after = nextSig(nodes, condEnd + 1);
        if (nodes[size_t(before)].isWord(u"AND")) {
            nodes.erase(nodes.begin() + before, nodes.begin() + condEnd + 1);
        } else if (after >= 0 && nodes[size_t(after)].isWord(u"AND")) {
            nodes.erase(nodes.begin() + condStart, nodes.begin() + after + 1);
        } else if (nodes[size_t(before)].isWord(u"WHERE")) {
            nodes.erase(nodes.begin() + before, nodes.begin() + condEnd + 1);
        } else {
            unsupported(QStringLiteral("ROWNUM"), m_sql);
        }

        int order = -1;
        for (int i = 0; i < int(nodes.size()); ++i) {
            if (nodes[size_t(i)].isWord(u"ORDER")) {
                const int by = nextSig(nodes, i + 1);
                if (by >= 0 && nodes[size_t(by)].isWord(u"BY")) {
                    order = i;
                    break;
                }
            }
        }
        const Node limitNodes[] = {leaf(space()), leaf(ident(QStringLiteral("LIMIT"))), leaf(space()),
                                   leaf({K::Number, QString::number(limit)})};
        if (order < 0) {
            nodes.insert(nodes.end(), std::begin(limitNodes), std::end(limitNodes));
            return;
        }
        Nodes inner(std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.begin() + order));
        inner.insert(inner.end(), std::begin(limitNodes), std::end(limitNodes));
        Nodes ordering(std::make_move_iterator(nodes.begin() + order), std::make_move_iterator(nodes.end()));
        // Outside the derived table the columns are known by their result names only.
        Nodes plainOrdering;
        for (size_t k = 0; k < ordering.size(); ++k) {
            if (!ordering[k].group && (ordering[k].tok.is(K::Ident) || ordering[k].tok.is(K::QuotedIdent)) &&
                k + 2 < ordering.size() && ordering[k + 1].isOp(u".")) {
                ++k;
                continue;
            }
            plainOrdering.push_back(std::move(ordering[k]));
        }
        // A materialised table: otherwise SQLite may scan the rows in the outer order and limit
        // those, which are not the first rows found.
        const QString table = QStringLiteral("ORA__ROWNUM%1").arg(++m_limitedTables);
        nodes.clear();
        for (const QString& word :
             {QStringLiteral("WITH"), table, QStringLiteral("AS"), QStringLiteral("MATERIALIZED")}) {
            nodes.push_back(leaf(ident(word)));
            nodes.push_back(leaf(space()));
        }
        nodes.push_back(groupOf(std::move(inner)));
        for (const QString& word :
             {QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM"), table}) {
            nodes.push_back(leaf(space()));
            nodes.push_back(leaf(word == QLatin1String("*") ? op(word) : ident(word)));
        }
        nodes.push_back(leaf(space()));
        nodes.insert(nodes.end(), std::make_move_iterator(plainOrdering.begin()),
                     std::make_move_iterator(plainOrdering.end()));
    }

    // Oracle sorts NULL after everything ascending and first descending; SQLite the other way.
    void nullOrdering(Nodes& nodes)
    {
        for (int i = 0; i < int(nodes.size()); ++i) {
            if (!nodes[size_t(i)].isWord(u"ORDER"))
                continue;
            const int by = nextSig(nodes, i + 1);
            if (by < 0 || !nodes[size_t(by)].isWord(u"BY"))
                continue;
            int itemStart = by + 1;
            int j = itemStart;
            for (;; ++j) {
                const bool atEnd = j >= int(nodes.size());
                const bool stop =
                    !atEnd && (nodes[size_t(j)].isWord(u"LIMIT") || nodes[size_t(j)].isWord(u"UNION") ||
                               nodes[size_t(j)].isWord(u"FOR") || nodes[size_t(j)].isWord(u"OFFSET") ||
                               nodes[size_t(j)].tok.is(K::Semicolon));
                if (atEnd || stop || nodes[size_t(j)].isOp(u",")) {
                    const int last = prevSig(nodes, j - 1);
                    bool hasNulls = false;
                    for (int k = itemStart; k < j; ++k)
                        hasNulls = hasNulls || nodes[size_t(k)].isWord(u"NULLS");
                    if (last >= itemStart && !hasNulls) {
                        const bool desc = nodes[size_t(last)].isWord(u"DESC");
                        const Node extra[] = {
                            leaf(space()), leaf(ident(QStringLiteral("NULLS"))), leaf(space()),
                            leaf(ident(desc ? QStringLiteral("FIRST") : QStringLiteral("LAST")))};
                        nodes.insert(nodes.begin() + last + 1, std::begin(extra), std::end(extra));
                        j += 4;
                    }
                    if (atEnd || stop)
                        break;
                    itemStart = j + 1;
                }
            }
            i = j;
        }
    }

    void deleteWithoutFrom(Nodes& nodes)
    {
        const int first = nextSig(nodes, 0);
        if (first < 0 || !nodes[size_t(first)].isWord(u"DELETE"))
            return;
        const int second = nextSig(nodes, first + 1);
        if (second >= 0 && !nodes[size_t(second)].isWord(u"FROM")) {
            const Node from[] = {leaf(ident(QStringLiteral("FROM"))), leaf(space())};
            nodes.insert(nodes.begin() + second, std::begin(from), std::end(from));
        }
    }

    // Text bound straight into a DATE or NUMBER column converts as Oracle does under the
    // session's NLS settings ("17/12/2026", "1,5").
    void nlsConversions(Nodes& nodes)
    {
        if (!m_columnType)
            return;
        const int first = nextSig(nodes, 0);
        if (first < 0)
            return;
        if (nodes[size_t(first)].isWord(u"INSERT")) {
            const int into = nextSig(nodes, first + 1);
            const int table = into < 0 ? -1 : nextSig(nodes, into + 1);
            const int columns = table < 0 ? -1 : nextSig(nodes, table + 1);
            const int values = columns < 0 ? -1 : nextSig(nodes, columns + 1);
            const int list = values < 0 ? -1 : nextSig(nodes, values + 1);
            if (list < 0 || !nodes[size_t(columns)].group || !nodes[size_t(values)].isWord(u"VALUES") ||
                !nodes[size_t(list)].group)
                return;
            const QString tableName = nodes[size_t(table)].tok.text;
            QStringList names;
            for (const Node& n : nodes[size_t(columns)].children)
                if (!n.group && (n.tok.is(K::Ident) || n.tok.is(K::QuotedIdent)))
                    names << n.tok.text;
            Nodes& items = nodes[size_t(list)].children;
            const auto ranges = commaSeparated(items, 0, int(items.size()));
            for (int k = int(ranges.size()) - 1; k >= 0; --k)
                if (k < names.size())
                    wrapBind(items, ranges[size_t(k)].first, ranges[size_t(k)].second, tableName, names[k]);
        } else if (nodes[size_t(first)].isWord(u"UPDATE")) {
            const int table = nextSig(nodes, first + 1);
            const int set = findWord(nodes, u"SET", first + 1);
            if (table < 0 || set < 0)
                return;
            const QString tableName = nodes[size_t(table)].tok.text;
            int where = findWord(nodes, u"WHERE", set + 1);
            if (where < 0)
                where = int(nodes.size());
            const auto ranges = commaSeparated(nodes, set + 1, where);
            for (int k = int(ranges.size()) - 1; k >= 0; --k) {
                const auto [from, to] = ranges[size_t(k)];
                const int name = nextSig(nodes, from);
                const int eq = name < 0 ? -1 : nextSig(nodes, name + 1);
                if (eq >= 0 && eq < to && nodes[size_t(eq)].isOp(u"=") && !nodes[size_t(name)].group)
                    wrapBind(nodes, eq + 1, to, tableName, nodes[size_t(name)].tok.text);
            }
        }
    }

    static std::vector<std::pair<int, int>> commaSeparated(const Nodes& nodes, int from, int to)
    {
        std::vector<std::pair<int, int>> ranges;
        int start = from;
        for (int j = from; j < to; ++j) {
            if (nodes[size_t(j)].isOp(u",")) {
                ranges.push_back({start, j});
                start = j + 1;
            }
        }
        ranges.push_back({start, to});
        return ranges;
    }

    void wrapBind(Nodes& nodes, int from, int to, const QString& table, QString column)
    {
        const int b = nextSig(nodes, from);
        if (b < 0 || b >= to || !nodes[size_t(b)].tok.is(K::Bind) || nodes[size_t(b)].group)
            return;
        const int after = nextSig(nodes, b + 1);
        if (after >= 0 && after < to)
            return;
        if (column.startsWith(QLatin1Char('"')))
            column = column.mid(1, column.size() - 2);
        const QString type = m_columnType(table, column).toUpper();
        QString function;
        if (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME")))
            function = QStringLiteral("ORA_NLS_DATE");
        else if (type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL")) ||
                 type.contains(QLatin1String("NUM")) || type.contains(QLatin1String("FLOA")) ||
                 type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("DEC")))
            function = QStringLiteral("ORA_NLS_NUMBER");
        else
            return;
        Node bind = std::move(nodes[size_t(b)]);
        nodes[size_t(b)] = leaf(ident(function));
        nodes.insert(nodes.begin() + b + 1, groupOf(Nodes{std::move(bind)}));
    }

    const QString& m_sql;
    const Translator::ColumnTypeLookup& m_columnType;
    int m_limitedTables = 0;
};

QString firstWord(const std::vector<Tok>& tokens, int n = 1)
{
    for (const Tok& t : tokens) {
        if (!t.isSignificant())
            continue;
        if (--n == 0)
            return t.kind == K::Ident ? t.text.toUpper() : t.text;
    }
    return {};
}

} // namespace

Translator::Translator(ColumnTypeLookup columnType) : m_columnType(std::move(columnType)) {}

bool Translator::isErpSchema(const QString& name)
{
    return erpSchemas().contains(name.toUpper());
}

QString Translator::flatName(const QString& schema, const QString& object)
{
    return schema.toUpper() + QLatin1String("__") + object.toUpper();
}

TranslatedStatement Translator::translate(const QString& oracleSql) const
{
    using Kind = TranslatedStatement::Kind;
    std::vector<Tok> tokens = tokenizeSql(oracleSql);

    // A single trailing ';' is tolerated; more statements in one text are not.
    const QString head = firstWord(tokens);
    const bool block = head == QLatin1String("BEGIN");
    if (!block) {
        int lastSignificant = -1;
        for (int i = int(tokens.size()) - 1; i >= 0; --i) {
            if (tokens[size_t(i)].isSignificant()) {
                lastSignificant = i;
                break;
            }
        }
        if (lastSignificant >= 0 && tokens[size_t(lastSignificant)].is(K::Semicolon))
            tokens.erase(tokens.begin() + lastSignificant);
        for (const Tok& t : tokens)
            if (t.is(K::Semicolon))
                unsupported(QStringLiteral("mais de um comando no mesmo texto"), oracleSql);
    }

    TranslatedStatement result;
    if (head.isEmpty())
        return result; // comment-only text

    if (head == QLatin1String("COMMIT")) {
        result.kind = Kind::Commit;
        return result;
    }
    if (head == QLatin1String("ROLLBACK")) {
        result.kind = Kind::Rollback;
        return result;
    }
    if (head == QLatin1String("SET") && firstWord(tokens, 2) == QLatin1String("ROLE")) {
        result.kind = Kind::SetRole;
        return result;
    }
    if (block) {
        result.kind = Kind::Block;
        // BEGIN <statement>; ... END;
        int begin = -1, end = -1;
        for (int i = 0; i < int(tokens.size()); ++i) {
            if (!tokens[size_t(i)].isSignificant())
                continue;
            if (begin < 0) {
                begin = i;
                continue;
            }
            if (tokens[size_t(i)].isWord(u"END"))
                end = i;
        }
        if (end < 0)
            unsupported(QStringLiteral("bloco sem END"), oracleSql);
        for (int i = end + 1; i < int(tokens.size()); ++i)
            if (tokens[size_t(i)].isSignificant() && !tokens[size_t(i)].is(K::Semicolon))
                unsupported(QStringLiteral("texto após o END do bloco"), oracleSql);
        QString piece;
        int depth = 0;
        auto flush = [&] {
            const std::vector<Tok> pieceTokens = tokenizeSql(piece);
            const QString word = firstWord(pieceTokens);
            piece.clear();
            if (word.isEmpty() || word == QLatin1String("NULL"))
                return;
            static const QSet<QString> control{
                QStringLiteral("BEGIN"),     QStringLiteral("DECLARE"), QStringLiteral("IF"),
                QStringLiteral("LOOP"),      QStringLiteral("FOR"),     QStringLiteral("WHILE"),
                QStringLiteral("EXCEPTION"), QStringLiteral("RAISE"),   QStringLiteral("RETURN"),
                QStringLiteral("EXECUTE"),   QStringLiteral("SELECT")};
            if (control.contains(word))
                unsupported(QStringLiteral("bloco com %1").arg(word), oracleSql);
            for (const Tok& t : pieceTokens)
                if (t.isOp(QStringLiteral(":=")))
                    unsupported(QStringLiteral("bloco com atribuição"), oracleSql);
            QString pieceText;
            for (const Tok& t : pieceTokens)
                pieceText += t.text;
            pieceText = pieceText.trimmed();
            // Failures inside the block name the whole block, as Oracle reports it.
            auto translatePiece = [&](const QString& text) {
                try {
                    return translate(text);
                } catch (const DbError& e) {
                    throw DbError(e.message(), oracleSql);
                }
            };
            if (word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") ||
                word == QLatin1String("DELETE") || word == QLatin1String("COMMIT") ||
                word == QLatin1String("ROLLBACK")) {
                result.parts.push_back(translatePiece(pieceText));
                return;
            }
            // A routine call: it must name an emulated routine.
            TranslatedStatement call = translatePiece(QStringLiteral("SELECT ") + pieceText);
            const std::vector<Tok> callTokens = tokenizeSql(call.sql);
            const QString routine = firstWord(callTokens, 2);
            if (!routine.startsWith(QLatin1Char('"')) ||
                !RoutineRegistry::instance().find(routine.mid(1, routine.size() - 2)))
                throw DbError(QStringLiteral(
                                  "ORA-06550: line 1, column 7:\nPLS-00201: identifier '%1' must be declared")
                                  .arg(pieceText.trimmed().section(QLatin1Char('('), 0, 0).toUpper()),
                              oracleSql);
            call.kind = Kind::Exec;
            result.parts.push_back(std::move(call));
        };
        for (int i = begin + 1; i < end; ++i) {
            const Tok& t = tokens[size_t(i)];
            if (t.isOp(QStringLiteral("(")))
                ++depth;
            else if (t.isOp(QStringLiteral(")")))
                --depth;
            if (t.is(K::Semicolon) && depth == 0)
                flush();
            else
                piece += t.text;
        }
        flush();
        return result;
    }

    static const QSet<QString> rejected{
        QStringLiteral("MERGE"),  QStringLiteral("DECLARE"), QStringLiteral("WITH"),
        QStringLiteral("CALL"),   QStringLiteral("EXPLAIN"), QStringLiteral("PRAGMA"),
        QStringLiteral("ATTACH"), QStringLiteral("DETACH"),  QStringLiteral("VACUUM")};
    if (rejected.contains(head))
        unsupported(head, oracleSql);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Tok& t = tokens[i];
        if (t.isWord(u"CONNECT") || t.isWord(u"PRIOR"))
            unsupported(QStringLiteral("CONNECT BY"), oracleSql);
        if (t.isWord(u"MINUS"))
            tokens[i].text = QStringLiteral("EXCEPT");
        if (t.isWord(u"FOR") && firstWord(tokens) == QLatin1String("SELECT")) {
            for (size_t j = i + 1; j < tokens.size(); ++j) {
                if (!tokens[j].isSignificant())
                    continue;
                if (tokens[j].isWord(u"UPDATE"))
                    unsupported(QStringLiteral("FOR UPDATE"), oracleSql);
                break;
            }
        }
    }

    if (head == QLatin1String("CREATE") && firstWord(tokens, 2) == QLatin1String("SEQUENCE")) {
        result.kind = Kind::CreateSequence;
        std::vector<Tok> significant;
        for (const Tok& t : tokens)
            if (t.isSignificant())
                significant.push_back(t);
        QString name;
        size_t i = 2;
        while (i < significant.size() && (significant[i].isOp(QStringLiteral(".")) || name.isEmpty() ||
                                          name.endsWith(QLatin1Char('.'))))
            name += significant[i++].text.toUpper();
        result.sequenceName = name;
        for (; i + 2 < significant.size(); ++i) {
            if (significant[i].isWord(u"START") && significant[i + 1].isWord(u"WITH"))
                result.sequenceStart = significant[i + 2].text.toLongLong();
            if (significant[i].isWord(u"INCREMENT") && significant[i + 1].isWord(u"BY"))
                result.sequenceIncrement = significant[i + 2].text.toLongLong();
        }
        if (name.isEmpty() || result.sequenceIncrement == 0)
            unsupported(QStringLiteral("CREATE SEQUENCE"), oracleSql);
        return result;
    }

    static const QSet<QString> queries{QStringLiteral("SELECT")};
    static const QSet<QString> commands{QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                        QStringLiteral("DELETE"), QStringLiteral("CREATE"),
                                        QStringLiteral("DROP"),   QStringLiteral("ALTER")};
    if (queries.contains(head))
        result.kind = Kind::Select;
    else if (commands.contains(head))
        result.kind = Kind::Exec;
    else if (head == QLatin1String("(")) // a parenthesised query
        result.kind = Kind::Select;
    else
        unsupported(head, oracleSql);

    std::vector<Tok> named = NameRewriter(tokens, oracleSql).run();
    size_t index = 0;
    Nodes tree = buildTree(named, index, false, oracleSql);
    StructureRewriter(oracleSql, m_columnType).level(tree, true);
    serialize(tree, result.sql);
    return result;
}

} // namespace db
