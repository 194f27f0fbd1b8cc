#include "platform/db/sql_parser.h"

#include "platform/db/db_error.h"
#include "platform/db/sql_tokenizer.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>
#include <initializer_list>

namespace db::sql {

void raiseUnsupported(const QString& construct, const QString& statement)
{
    // Oracle's code for a feature it does not implement: what the embedded database does not carry.
    throw DbError(QStringLiteral("ORA-03001: Comando não suportado pela base de dados embutida (%1): %2")
                      .arg(construct, statement),
                  statement);
}

void raiseOracle(const QString& message, const QString& statement)
{
    throw DbError(message, statement);
}

void raiseTooDeep(const QString& statement)
{
    raiseUnsupported(QStringLiteral("comando aninhado em mais de %1 níveis").arg(kMaxNesting), statement);
}

bool isOracleReserved(const QString& w)
{
    // Oracle's reserved words (never an identifier unless quoted), with CASE's words.
    static const QSet<QString> words{
        QStringLiteral("ALL"),      QStringLiteral("ALTER"),     QStringLiteral("AND"),
        QStringLiteral("ANY"),      QStringLiteral("AS"),        QStringLiteral("ASC"),
        QStringLiteral("BETWEEN"),  QStringLiteral("BY"),        QStringLiteral("CHAR"),
        QStringLiteral("CHECK"),    QStringLiteral("CLUSTER"),   QStringLiteral("COMPRESS"),
        QStringLiteral("CONNECT"),  QStringLiteral("CREATE"),    QStringLiteral("DATE"),
        QStringLiteral("DECIMAL"),  QStringLiteral("DEFAULT"),   QStringLiteral("DELETE"),
        QStringLiteral("DESC"),     QStringLiteral("DISTINCT"),  QStringLiteral("DROP"),
        QStringLiteral("ELSE"),     QStringLiteral("EXCLUSIVE"), QStringLiteral("EXISTS"),
        QStringLiteral("FLOAT"),    QStringLiteral("FOR"),       QStringLiteral("FROM"),
        QStringLiteral("GRANT"),    QStringLiteral("GROUP"),     QStringLiteral("HAVING"),
        QStringLiteral("IDENTIFIED"), QStringLiteral("IN"),      QStringLiteral("INDEX"),
        QStringLiteral("INSERT"),   QStringLiteral("INTEGER"),   QStringLiteral("INTERSECT"),
        QStringLiteral("INTO"),     QStringLiteral("IS"),        QStringLiteral("LIKE"),
        QStringLiteral("LOCK"),     QStringLiteral("LONG"),      QStringLiteral("MINUS"),
        QStringLiteral("MODE"),     QStringLiteral("NOCOMPRESS"), QStringLiteral("NOT"),
        QStringLiteral("NOWAIT"),   QStringLiteral("NULL"),      QStringLiteral("NUMBER"),
        QStringLiteral("OF"),       QStringLiteral("ON"),        QStringLiteral("OPTION"),
        QStringLiteral("OR"),       QStringLiteral("ORDER"),     QStringLiteral("PCTFREE"),
        QStringLiteral("PRIOR"),    QStringLiteral("PUBLIC"),    QStringLiteral("RAW"),
        QStringLiteral("RENAME"),   QStringLiteral("RESOURCE"),  QStringLiteral("REVOKE"),
        QStringLiteral("SELECT"),   QStringLiteral("SET"),       QStringLiteral("SHARE"),
        QStringLiteral("SIZE"),     QStringLiteral("SMALLINT"),  QStringLiteral("START"),
        QStringLiteral("SYNONYM"),  QStringLiteral("TABLE"),     QStringLiteral("THEN"),
        QStringLiteral("TO"),       QStringLiteral("TRIGGER"),   QStringLiteral("UNION"),
        QStringLiteral("UNIQUE"),   QStringLiteral("UPDATE"),    QStringLiteral("VALUES"),
        QStringLiteral("VARCHAR"),  QStringLiteral("VARCHAR2"),  QStringLiteral("VIEW"),
        QStringLiteral("WHERE"),    QStringLiteral("WITH"),      QStringLiteral("CASE"),
        QStringLiteral("WHEN"),     QStringLiteral("END")};
    return words.contains(w);
}

bool isReservedWord(const QString& w)
{
    // Besides the reserved words, the keywords that follow a table or an expression: never taken
    // as an alias written without AS.
    static const QSet<QString> words{
        QStringLiteral("JOIN"),    QStringLiteral("INNER"),  QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),   QStringLiteral("FULL"),   QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("USING"),  QStringLiteral("OUTER"),
        QStringLiteral("FETCH"),   QStringLiteral("OFFSET"), QStringLiteral("RETURNING"),
        QStringLiteral("EXCEPT"),  QStringLiteral("WITHIN"), QStringLiteral("OVER"),
        QStringLiteral("NULLS"),   QStringLiteral("KEEP")};
    return isOracleReserved(w) || words.contains(w);
}

namespace {

using K = SqlToken::Kind;

class Parser
{
public:
    explicit Parser(const QString& sql, const QString& statement) : m_statement(statement)
    {
        std::vector<SqlToken> tokens = tokenizeSql(sql);
        const QString unterminated = unterminatedError(tokens);
        if (!unterminated.isEmpty())
            fail(unterminated);
        for (SqlToken& t : tokens)
            if (t.isSignificant())
                m_tokens.push_back(std::move(t));
        // The ")" that closes each "(" (the end of the text for one never closed).
        m_closing.assign(m_tokens.size(), m_tokens.size());
        std::vector<size_t> open;
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            if (m_tokens[i].isOp(u"(")) {
                open.push_back(i);
            } else if (m_tokens[i].isOp(u")") && !open.empty()) {
                m_closing[open.back()] = i;
                open.pop_back();
            }
        }
    }

    Statement statement()
    {
        Statement s;
        if (word(u"INSERT"))
            s = insert();
        else if (word(u"UPDATE"))
            s = update();
        else if (word(u"DELETE"))
            s = remove();
        else {
            s.kind = Statement::Kind::Query;
            s.query = query();
        }
        end();
        return s;
    }

    ExprPtr wholeCall()
    {
        m_topQuery = false;
        if (!isNameToken(peek()))
            fail(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00103: Encountered an unexpected symbol"));
        ExprPtr e = primary();
        if (e->kind != Expr::Kind::Name && e->kind != Expr::Kind::Call)
            fail(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00103: Encountered an unexpected symbol"));
        end();
        return e;
    }

    int deepest() const { return m_deepest; }

    QueryPtr wholeQuery()
    {
        QueryPtr q = query();
        end();
        return q;
    }

private:
    // One level of nesting for as long as it lives: a statement nested deeper than kMaxNesting is
    // refused before the recursion that reads it can exhaust the stack. A parenthesis that only
    // encloses another one (m_groupingNext) nests nothing in what SQLite is given: it counts against
    // kMaxGroupingParentheses, which only keeps this parser's own stack safe.
    class Nest
    {
    public:
        explicit Nest(Parser& parser) : m_parser(parser), m_enclosing(std::exchange(parser.m_groupingNext, false))
        {
            int& depth = m_enclosing ? m_parser.m_grouping : m_parser.m_depth;
            if (++depth > (m_enclosing ? kMaxGroupingParentheses : kMaxNesting)) {
                --depth;
                m_parser.m_tooDeep = true;
                raiseTooDeep(m_parser.m_statement);
            }
            m_parser.m_deepest = std::max(m_parser.m_deepest, m_parser.m_depth);
        }
        ~Nest() { --(m_enclosing ? m_parser.m_grouping : m_parser.m_depth); }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        Parser& m_parser;
        bool m_enclosing; // a parenthesis that only encloses another one
    };

    // --- tokens --------------------------------------------------------------------------------
    const SqlToken* peek(int ahead = 0) const
    {
        const size_t i = m_pos + size_t(ahead);
        return i < m_tokens.size() ? &m_tokens[i] : nullptr;
    }
    bool word(QStringView w, int ahead = 0) const
    {
        const SqlToken* t = peek(ahead);
        return t && t->isWord(w);
    }
    bool op(QStringView o, int ahead = 0) const
    {
        const SqlToken* t = peek(ahead);
        return t && t->isOp(o);
    }
    bool acceptWord(QStringView w)
    {
        if (!word(w))
            return false;
        ++m_pos;
        return true;
    }
    bool acceptOp(QStringView o)
    {
        if (!op(o))
            return false;
        ++m_pos;
        return true;
    }
    void expectWord(QStringView w)
    {
        if (!acceptWord(w))
            fail(QStringLiteral("ORA-00905: missing keyword"));
    }
    void expectOp(QStringView o)
    {
        if (acceptOp(o))
            return;
        if (o == u")")
            fail(QStringLiteral("ORA-00907: missing right parenthesis"));
        fail(peek() ? QStringLiteral("ORA-00936: missing expression")
                    : QStringLiteral("ORA-00921: unexpected end of SQL command"));
    }
    void end()
    {
        if (peek())
            fail(QStringLiteral("ORA-00933: SQL command not properly ended"));
    }
    [[noreturn]] void fail(const QString& message) const { raiseOracle(message, m_statement); }
    [[noreturn]] void unsupported(const QString& what) const { raiseUnsupported(what, m_statement); }

    QString upperText(const SqlToken& t) const { return t.kind == K::Ident ? t.text.toUpper() : t.text; }
    bool isAliasToken(const SqlToken* t) const
    {
        if (!t)
            return false;
        if (t->is(K::QuotedIdent))
            return true;
        return t->is(K::Ident) && !isReservedWord(t->text.toUpper());
    }
    QString aliasText(const SqlToken& t, bool& quoted) const
    {
        quoted = t.is(K::QuotedIdent);
        return quoted ? t.text.mid(1, t.text.size() - 2) : t.text.toUpper();
    }
    // The text of tokens [from, to) as Oracle names an unaliased column: blanks dropped, upper case
    // outside quotes.
    QString sourceText(size_t from, size_t to) const
    {
        QString s;
        for (size_t i = from; i < to && i < m_tokens.size(); ++i)
            s += m_tokens[i].is(K::QuotedIdent) ? m_tokens[i].text : m_tokens[i].text.toUpper();
        return s;
    }

    // --- names ---------------------------------------------------------------------------------
    bool isNameToken(const SqlToken* t) const { return t && (t->is(K::Ident) || t->is(K::QuotedIdent)); }
    Name name()
    {
        Name n;
        for (;;) {
            const SqlToken* t = peek();
            if (!isNameToken(t))
                fail(QStringLiteral("ORA-00936: missing expression"));
            bool quoted = false;
            n.parts << aliasText(*t, quoted);
            n.quoted.push_back(quoted);
            if (quoted && n.parts.last().isEmpty())
                fail(QStringLiteral("ORA-01741: illegal zero-length identifier"));
            ++m_pos;
            if (op(u"@")) {
                if (!isNameToken(peek(1)))
                    fail(QStringLiteral("ORA-00933: SQL command not properly ended"));
                ++m_pos;
                bool linkQuoted = false;
                n.link = aliasText(*peek(), linkQuoted);
                ++m_pos;
                return n;
            }
            if (op(u".") && isNameToken(peek(1))) {
                ++m_pos;
                continue;
            }
            return n;
        }
    }

    // --- queries -------------------------------------------------------------------------------
    // Whether a query starts here. Parentheses in front may enclose it ("((SELECT ...) UNION ...)")
    // or open a value that starts with one ("((SELECT ...) - (SELECT ...)) * 3"): each one holds a
    // query only when what follows the query it starts with, up to its own ")", goes on with the
    // query (a set operator, ORDER BY, FETCH) rather than with an operator of values.
    bool queryStartsHere() const
    {
        size_t innermost = m_pos;
        while (innermost < m_tokens.size() && m_tokens[innermost].isOp(u"("))
            ++innermost;
        if (!word(u"SELECT", int(innermost - m_pos)) && !word(u"WITH", int(innermost - m_pos)))
            return false;
        // From the innermost parenthesis outward: the one at p-1 holds a query when the one at p
        // does and is followed by what continues a query.
        for (size_t p = innermost - 1; p > m_pos && p < innermost; --p) {
            const size_t close = m_closing[p];
            const SqlToken* after = close + 1 < m_tokens.size() ? &m_tokens[close + 1] : nullptr;
            if (!after || !(after->isOp(u")") || after->isWord(u"UNION") || after->isWord(u"INTERSECT") ||
                            after->isWord(u"MINUS") || after->isWord(u"ORDER") || after->isWord(u"FETCH")))
                return false;
        }
        return true;
    }

    QueryPtr query()
    {
        // The statement's own query nests nothing; every other one is a level.
        std::optional<Nest> nest;
        if (!std::exchange(m_topQuery, false))
            nest.emplace(*this);
        if (word(u"WITH"))
            unsupported(QStringLiteral("WITH"));
        QueryPtr first = queryTerm();
        auto q = std::make_unique<Query>();
        for (;;) {
            Query::SetOp setOp = Query::SetOp::None;
            if (acceptWord(u"UNION"))
                setOp = acceptWord(u"ALL") ? Query::SetOp::UnionAll : Query::SetOp::Union;
            else if (acceptWord(u"INTERSECT"))
                setOp = Query::SetOp::Intersect;
            else if (acceptWord(u"MINUS"))
                setOp = Query::SetOp::Minus;
            else if (word(u"EXCEPT"))
                fail(QStringLiteral("ORA-00933: SQL command not properly ended"));
            if (setOp == Query::SetOp::None)
                break;
            if (q->terms.empty())
                q->terms.push_back(std::move(first));
            q->ops.push_back(setOp);
            q->terms.push_back(queryTerm());
        }
        if (q->terms.empty())
            q = std::move(first);
        if (word(u"ORDER")) {
            if (!q->orderBy.empty() || q->fetchFirst)
                fail(QStringLiteral("ORA-00933: SQL command not properly ended"));
            ++m_pos;
            expectWord(u"BY");
            if (acceptWord(u"SIBLINGS"))
                unsupported(QStringLiteral("ORDER SIBLINGS BY"));
            q->orderBy = orderItems();
        }
        if (word(u"OFFSET"))
            unsupported(QStringLiteral("OFFSET"));
        if (acceptWord(u"FETCH")) {
            if (!acceptWord(u"FIRST") && !acceptWord(u"NEXT"))
                fail(QStringLiteral("ORA-00905: missing keyword"));
            q->fetchFirst = expression();
            if (!acceptWord(u"ROWS") && !acceptWord(u"ROW"))
                fail(QStringLiteral("ORA-00905: missing keyword"));
            if (word(u"WITH") || word(u"PERCENT"))
                unsupported(QStringLiteral("FETCH"));
            expectWord(u"ONLY");
        }
        if (word(u"FOR")) {
            if (word(u"UPDATE", 1))
                unsupported(QStringLiteral("FOR UPDATE"));
            fail(QStringLiteral("ORA-00933: SQL command not properly ended"));
        }
        if (word(u"LIMIT"))
            fail(QStringLiteral("ORA-00933: SQL command not properly ended"));
        return q;
    }

    QueryPtr queryTerm()
    {
        if (acceptOp(u"(")) {
            QueryPtr inner = query();
            expectOp(u")");
            return inner;
        }
        if (!word(u"SELECT"))
            fail(QStringLiteral("ORA-00928: missing SELECT keyword"));
        auto q = std::make_unique<Query>();
        q->select = select();
        return q;
    }

    std::unique_ptr<Select> select()
    {
        expectWord(u"SELECT");
        auto s = std::make_unique<Select>();
        if (acceptWord(u"DISTINCT") || acceptWord(u"UNIQUE"))
            s->distinct = true;
        else
            acceptWord(u"ALL");
        do {
            s->items.push_back(selectItem());
        } while (acceptOp(u","));
        if (word(u"INTO"))
            unsupported(QStringLiteral("SELECT INTO"));
        if (!acceptWord(u"FROM"))
            fail(QStringLiteral("ORA-00923: FROM keyword not found where expected"));
        do {
            s->from.push_back(tableRef());
        } while (acceptOp(u","));
        if (acceptWord(u"WHERE"))
            s->where = condition();
        if (word(u"START") || word(u"CONNECT"))
            unsupported(QStringLiteral("CONNECT BY"));
        if (word(u"GROUP")) {
            ++m_pos;
            expectWord(u"BY");
            if (word(u"ROLLUP") || word(u"CUBE") || word(u"GROUPING"))
                unsupported(QStringLiteral("GROUP BY %1").arg(peek()->text.toUpper()));
            do {
                s->groupBy.push_back(expression());
            } while (acceptOp(u","));
        }
        if (acceptWord(u"HAVING"))
            s->having = condition();
        return s;
    }

    SelectItem selectItem()
    {
        SelectItem item;
        if (acceptOp(u"*")) {
            item.isStar = true;
            return item;
        }
        // T.* or SCHEMA.T.*
        int i = 0;
        while (isNameToken(peek(i)) && op(u".", i + 1))
            i += 2;
        if (i > 0 && op(u"*", i)) {
            item.star = name();
            expectOp(u".");
            expectOp(u"*");
            item.isStar = true;
            return item;
        }
        const size_t start = m_pos;
        item.expr = expression();
        item.expr->sourceText = sourceText(start, m_pos);
        if (acceptWord(u"AS")) {
            if (!isNameToken(peek()))
                fail(QStringLiteral("ORA-00923: FROM keyword not found where expected"));
            item.alias = aliasText(*peek(), item.aliasQuoted);
            ++m_pos;
        } else if (isAliasToken(peek())) {
            item.alias = aliasText(*peek(), item.aliasQuoted);
            ++m_pos;
        }
        if (item.aliasQuoted && item.alias.isEmpty())
            fail(QStringLiteral("ORA-01741: illegal zero-length identifier"));
        return item;
    }

    std::vector<OrderItem> orderItems()
    {
        std::vector<OrderItem> items;
        do {
            OrderItem item;
            item.expr = expression();
            if (acceptWord(u"DESC"))
                item.descending = true;
            else
                acceptWord(u"ASC");
            if (acceptWord(u"NULLS")) {
                if (acceptWord(u"FIRST"))
                    item.nulls = 1;
                else if (acceptWord(u"LAST"))
                    item.nulls = 2;
                else
                    fail(QStringLiteral("ORA-00905: missing keyword"));
            }
            items.push_back(std::move(item));
        } while (acceptOp(u","));
        return items;
    }

    TableRefPtr tablePrimary()
    {
        auto t = std::make_unique<TableRef>();
        if (op(u"(")) {
            if (queryStartsHere()) {
                ++m_pos;
                t->kind = TableRef::Kind::Subquery;
                t->query = query();
                expectOp(u")");
            } else {
                // Tables in parentheses nest nothing for SQLite: limited for this parser's stack.
                ++m_pos;
                m_groupingNext = true;
                const Nest nest(*this);
                TableRefPtr inner = tableRef();
                expectOp(u")");
                return inner;
            }
        } else {
            if (!isNameToken(peek()) || (peek()->is(K::Ident) && isOracleReserved(peek()->text.toUpper())))
                fail(QStringLiteral("ORA-00903: invalid table name"));
            t->name = name();
            if (op(u"("))
                unsupported(QStringLiteral("função de tabela"));
        }
        if (word(u"AS"))
            fail(QStringLiteral("ORA-00933: SQL command not properly ended"));
        if (isAliasToken(peek())) {
            t->alias = aliasText(*peek(), t->aliasQuoted);
            ++m_pos;
        }
        return t;
    }

    TableRefPtr tableRef()
    {
        TableRefPtr left = tablePrimary();
        // Each join holds the joins before it: the tree grows one level deeper.
        std::vector<std::unique_ptr<Nest>> levels;
        for (;;) {
            using JT = TableRef::JoinType;
            JT type;
            if (word(u"NATURAL"))
                unsupported(QStringLiteral("NATURAL JOIN"));
            if (acceptWord(u"JOIN")) {
                type = JT::Inner;
            } else if (word(u"INNER") && word(u"JOIN", 1)) {
                m_pos += 2;
                type = JT::Inner;
            } else if (word(u"CROSS") && word(u"JOIN", 1)) {
                m_pos += 2;
                type = JT::Cross;
            } else if (word(u"LEFT") || word(u"RIGHT") || word(u"FULL")) {
                type = word(u"LEFT") ? JT::Left : word(u"RIGHT") ? JT::Right : JT::Full;
                ++m_pos;
                acceptWord(u"OUTER");
                expectWord(u"JOIN");
            } else {
                return left;
            }
            m_groupingNext = true; // a join nests nothing for SQLite
            levels.push_back(std::make_unique<Nest>(*this));
            auto join = std::make_unique<TableRef>();
            join->kind = TableRef::Kind::Join;
            join->joinType = type;
            join->left = std::move(left);
            join->right = tablePrimary();
            if (type != JT::Cross) {
                if (acceptWord(u"ON")) {
                    join->on = condition();
                } else if (acceptWord(u"USING")) {
                    expectOp(u"(");
                    do {
                        Name n = name();
                        if (n.size() != 1)
                            fail(QStringLiteral("ORA-01748: only simple column names allowed here"));
                        join->usingColumns << n.parts[0];
                    } while (acceptOp(u","));
                    expectOp(u")");
                } else {
                    fail(QStringLiteral("ORA-00905: missing keyword"));
                }
            }
            left = std::move(join);
        }
    }

    // --- conditions ----------------------------------------------------------------------------
    ExprPtr make(Expr::Kind kind, QString text = {})
    {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->text = std::move(text);
        return e;
    }

    // operand { word operand }: one node holding every operand, so that a long chain adds no depth.
    // What an operand after AND or OR holds is one level deeper: SQLite's parser keeps what stands
    // before it while it reads it.
    ExprPtr chain(Expr::Kind kind, QStringView word, ExprPtr (Parser::*operand)())
    {
        ExprPtr first = (this->*operand)();
        if (!acceptWord(word))
            return first;
        ExprPtr e = make(kind);
        e->args.push_back(std::move(first));
        do {
            const Nest nest(*this);
            e->args.push_back((this->*operand)());
        } while (acceptWord(word));
        return e;
    }

    ExprPtr condition() { return chain(Expr::Kind::Or, u"OR", &Parser::conjunction); }
    ExprPtr conjunction() { return chain(Expr::Kind::And, u"AND", &Parser::negation); }

    ExprPtr negation()
    {
        if (acceptWord(u"NOT")) {
            const Nest nest(*this);
            ExprPtr e = make(Expr::Kind::Not);
            e->args.push_back(negation());
            return e;
        }
        return predicate();
    }

    // After a '(': the next token opens another parenthesis that is no subquery.
    bool enclosesParenthesis() const
    {
        if (!op(u"("))
            return false;
        int i = 1;
        while (op(u"(", i))
            ++i;
        return !word(u"SELECT", i) && !word(u"WITH", i);
    }

    bool continuesExpression() const
    {
        const SqlToken* t = peek();
        if (!t)
            return false;
        if (t->is(K::Operator))
            return !t->isOp(u")") && !t->isOp(u",");
        return t->isWord(u"IN") || t->isWord(u"LIKE") || t->isWord(u"BETWEEN") || t->isWord(u"IS") ||
               (t->isWord(u"NOT") && (word(u"IN", 1) || word(u"LIKE", 1) || word(u"BETWEEN", 1)));
    }

    ExprPtr predicate()
    {
        if (acceptWord(u"EXISTS")) {
            expectOp(u"(");
            ExprPtr e = make(Expr::Kind::Exists);
            e->query = query();
            expectOp(u")");
            return e;
        }
        if (op(u"(") && !queryStartsHere() && !m_notCondition.contains(m_pos)) {
            // A condition in parentheses, unless what follows shows it was an expression. What was
            // found at a position holds wherever it is read again, so that nested parentheses are
            // read twice at most rather than twice per level.
            const size_t saved = m_pos;
            try {
                ++m_pos;
                m_groupingNext = enclosesParenthesis();
                const Nest nest(*this);
                ExprPtr inner = condition();
                expectOp(u")");
                if (!continuesExpression())
                    return inner;
            } catch (const DbError&) {
                if (m_tooDeep)
                    throw;
            }
            m_pos = saved;
            m_notCondition.insert(saved);
        }
        ExprPtr left = expression();
        const bool negated = word(u"NOT") && (word(u"IN", 1) || word(u"LIKE", 1) || word(u"BETWEEN", 1));
        if (negated)
            ++m_pos;
        if (acceptWord(u"BETWEEN")) {
            ExprPtr e = make(Expr::Kind::Between);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(expression());
            expectWord(u"AND");
            e->args.push_back(expression());
            return e;
        }
        if (acceptWord(u"IN")) {
            expectOp(u"(");
            ExprPtr e;
            if (queryStartsHere()) {
                e = make(Expr::Kind::InQuery);
                e->args.push_back(std::move(left));
                e->query = query();
            } else {
                e = make(Expr::Kind::InList);
                e->args.push_back(std::move(left));
                do {
                    e->args.push_back(expression());
                } while (acceptOp(u","));
                if (e->args.size() > kMaxInListValues + 1)
                    fail(QStringLiteral("ORA-01795: maximum number of expressions in a list is 1000"));
            }
            expectOp(u")");
            e->negated = negated;
            return e;
        }
        if (acceptWord(u"LIKE")) {
            ExprPtr e = make(Expr::Kind::Like);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(expression());
            if (acceptWord(u"ESCAPE"))
                e->args.push_back(expression());
            return e;
        }
        if (word(u"LIKEC") || word(u"LIKE2") || word(u"LIKE4") || word(u"REGEXP_LIKE"))
            unsupported(peek()->text.toUpper());
        if (acceptWord(u"IS")) {
            ExprPtr e = make(Expr::Kind::IsNull);
            e->negated = acceptWord(u"NOT");
            if (!acceptWord(u"NULL"))
                fail(QStringLiteral("ORA-00908: missing NULL keyword"));
            e->args.push_back(std::move(left));
            return e;
        }
        static const char* const comparisons[] = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
        for (const char* c : comparisons) {
            if (!op(QString::fromLatin1(c)))
                continue;
            ++m_pos;
            if (word(u"ANY") || word(u"ALL") || word(u"SOME"))
                unsupported(QStringLiteral("comparação com %1").arg(peek()->text.toUpper()));
            QString oper = QLatin1String(c);
            if (oper == QLatin1String("!=") || oper == QLatin1String("^="))
                oper = QStringLiteral("<>");
            ExprPtr e = make(Expr::Kind::Compare, oper);
            e->args.push_back(std::move(left));
            e->args.push_back(expression());
            return e;
        }
        if (op(u"="))
            fail(QStringLiteral("ORA-00936: missing expression"));
        fail(QStringLiteral("ORA-00920: invalid relational operator"));
    }

    // --- expressions ---------------------------------------------------------------------------
    ExprPtr expression() { return arithmeticChain({u"+", u"-", u"||"}, &Parser::term); }

    ExprPtr term()
    {
        ExprPtr left = arithmeticChain({u"*", u"/"}, &Parser::unary);
        if (op(u"%"))
            fail(QStringLiteral("ORA-00911: invalid character"));
        return left;
    }

    // operand { operator operand }, left to right, for operators of one precedence: one node
    // holding every operand and the operators between them. The embedded database computes them
    // with functions of its own: what the operands after an operator hold is one level deeper (a
    // run of them is one call, and nests nothing more however long).
    ExprPtr arithmeticChain(std::initializer_list<QStringView> operators, ExprPtr (Parser::*operand)())
    {
        ExprPtr first = (this->*operand)();
        ExprPtr e;
        for (;;) {
            const auto found = std::find_if(operators.begin(), operators.end(),
                                            [this](QStringView o) { return op(o); });
            if (found == operators.end())
                return e ? std::move(e) : std::move(first);
            if (!e) {
                e = make(Expr::Kind::Binary);
                e->args.push_back(std::move(first));
            }
            e->operators << peek()->text;
            ++m_pos;
            const Nest nest(*this);
            e->args.push_back((this->*operand)());
        }
    }

    ExprPtr unary()
    {
        if (op(u"-") || op(u"+")) {
            const Nest nest(*this);
            ExprPtr e = make(Expr::Kind::Unary, peek()->text);
            ++m_pos;
            e->args.push_back(unary());
            return e;
        }
        return primary();
    }

    // The recursion of nested values runs through primary() and the small functions it hands the
    // cases to; each keeps its own frame small (a deep statement must not need a large stack
    // before the nesting limit stops it).
    ExprPtr primary()
    {
        const SqlToken* t = peek();
        if (!t)
            fail(QStringLiteral("ORA-00936: missing expression"));
        switch (t->kind) {
        case K::Number:
        case K::String:
        case K::Bind:
            return literal();
        case K::Operator:
            if (t->isOp(u"("))
                return parenthesized();
            fail(QStringLiteral("ORA-00936: missing expression"));
        case K::Ident:
        case K::QuotedIdent: {
            if (word(u"CASE"))
                return caseExpression();
            if (word(u"CAST") && op(u"(", 1))
                return castExpression();
            ExprPtr e = named();
            if (e->kind == Expr::Kind::Call)
                callRest(*e);
            return e;
        }
        default:
            fail(QStringLiteral("ORA-00936: missing expression"));
        }
    }

    [[gnu::noinline]] ExprPtr literal()
    {
        const SqlToken* t = peek();
        ++m_pos;
        switch (t->kind) {
        case K::Number:
            if (t->text.endsWith(QLatin1Char('d'), Qt::CaseInsensitive) ||
                t->text.endsWith(QLatin1Char('f'), Qt::CaseInsensitive))
                unsupported(QStringLiteral("literal BINARY_FLOAT/BINARY_DOUBLE"));
            return make(Expr::Kind::Number, t->text);
        case K::String:
            return make(Expr::Kind::String, stringLiteralValue(*t));
        default:
            return make(Expr::Kind::Bind, t->text.mid(1).toUpper());
        }
    }

    // ( subquery ), ( value ) or a row ( value, value ... )
    [[gnu::noinline]] ExprPtr parenthesized()
    {
        if (queryStartsHere()) {
            ++m_pos;
            ExprPtr e = make(Expr::Kind::Subquery);
            e->query = query();
            expectOp(u")");
            return e;
        }
        ++m_pos;
        m_groupingNext = enclosesParenthesis();
        const Nest nest(*this);
        ExprPtr first = expression();
        if (!acceptOp(u",")) {
            expectOp(u")");
            return first;
        }
        ExprPtr row = make(Expr::Kind::Row);
        row->args.push_back(std::move(first));
        do {
            row->args.push_back(expression());
        } while (acceptOp(u","));
        expectOp(u")");
        return row;
    }

    // A value that starts with a word, other than CASE and CAST: NULL, a date literal, a name, or a
    // call whose "(" it has read (the caller reads the arguments).
    [[gnu::noinline]] ExprPtr named()
    {
        const SqlToken* t = peek();
        if (t->is(K::Ident)) {
            const QString w = t->text.toUpper();
            if (w == QLatin1String("NULL")) {
                ++m_pos;
                return make(Expr::Kind::Null);
            }
            if ((w == QLatin1String("DATE") || w == QLatin1String("TIMESTAMP")) && peek(1) &&
                peek(1)->is(K::String)) {
                m_pos += 2;
                return make(Expr::Kind::DateLiteral, stringLiteralValue(*peek(-1)));
            }
            if (w == QLatin1String("INTERVAL") && peek(1) && peek(1)->is(K::String))
                unsupported(QStringLiteral("INTERVAL"));
            if ((w == QLatin1String("EXTRACT") || w == QLatin1String("TREAT")) && op(u"(", 1))
                unsupported(w);
            if (w == QLatin1String("PRIOR"))
                unsupported(QStringLiteral("CONNECT BY"));
            if (isOracleReserved(w))
                fail(QStringLiteral("ORA-00936: missing expression"));
        }
        ExprPtr e = make(Expr::Kind::Name);
        e->name = name();
        if (op(u"(") && op(u"+", 1) && op(u")", 2)) {
            m_pos += 3;
            e->outerJoin = true;
            return e;
        }
        if (!acceptOp(u"("))
            return e;
        e->kind = Expr::Kind::Call;
        e->hasParens = true;
        return e;
    }

    // A call, after its "(": one level, its arguments, WITHIN GROUP and OVER included.
    [[gnu::noinline]] void callRest(Expr& e)
    {
        const Nest nest(*this);
        callArguments(e);
        callSuffix(e);
    }

    // The arguments of a call, after its "(".
    [[gnu::noinline]] void callArguments(Expr& e)
    {
        if (e.name.isWord("TRIM") && (word(u"LEADING") || word(u"TRAILING") || word(u"BOTH")))
            unsupported(QStringLiteral("TRIM ... FROM"));
        if (acceptOp(u")"))
            return;
        if (acceptWord(u"DISTINCT") || acceptWord(u"UNIQUE"))
            e.distinct = true;
        else
            acceptWord(u"ALL");
        if (acceptOp(u"*")) {
            e.args.push_back(make(Expr::Kind::Star));
        } else {
            do {
                e.args.push_back(expression());
                if (word(u"FROM") && e.args.size() == 1)
                    unsupported(QStringLiteral("%1 ... FROM").arg(e.name.joined()));
            } while (acceptOp(u","));
        }
        expectOp(u")");
    }

    // WITHIN GROUP (ORDER BY ...) and OVER (...) after a call.
    [[gnu::noinline]] void callSuffix(Expr& target)
    {
        Expr* e = &target;
        if (word(u"WITHIN") && word(u"GROUP", 1)) {
            m_pos += 2;
            expectOp(u"(");
            expectWord(u"ORDER");
            expectWord(u"BY");
            e->withinGroup = orderItems();
            e->hasWithinGroup = true;
            expectOp(u")");
        }
        if (word(u"KEEP"))
            unsupported(QStringLiteral("KEEP"));
        if (acceptWord(u"OVER")) {
            expectOp(u"(");
            e->over = std::make_unique<Window>();
            if (acceptWord(u"PARTITION")) {
                expectWord(u"BY");
                do {
                    e->over->partitionBy.push_back(expression());
                } while (acceptOp(u","));
            }
            if (acceptWord(u"ORDER")) {
                expectWord(u"BY");
                e->over->orderBy = orderItems();
            }
            if (word(u"ROWS") || word(u"RANGE")) {
                int depth = 0;
                while (peek() && !(depth == 0 && op(u")"))) {
                    if (op(u"("))
                        ++depth;
                    else if (op(u")"))
                        --depth;
                    e->over->frame += (e->over->frame.isEmpty() ? QString() : QStringLiteral(" ")) +
                                      upperText(*peek());
                    ++m_pos;
                }
            }
            expectOp(u")");
        }
    }

    [[gnu::noinline]] ExprPtr caseExpression()
    {
        const Nest nest(*this);
        expectWord(u"CASE");
        ExprPtr e = make(Expr::Kind::Case);
        if (!word(u"WHEN")) {
            e->hasOperand = true;
            e->args.push_back(expression());
        }
        if (!word(u"WHEN"))
            fail(QStringLiteral("ORA-00905: missing keyword"));
        while (acceptWord(u"WHEN")) {
            e->args.push_back(e->hasOperand ? expression() : condition());
            expectWord(u"THEN");
            e->args.push_back(expression());
        }
        if (acceptWord(u"ELSE")) {
            e->hasElse = true;
            e->args.push_back(expression());
        }
        expectWord(u"END");
        return e;
    }

    [[gnu::noinline]] ExprPtr castExpression()
    {
        const Nest nest(*this);
        m_pos += 2; // CAST (
        ExprPtr e = make(Expr::Kind::Cast);
        e->args.push_back(expression());
        expectWord(u"AS");
        int depth = 0;
        while (peek() && !(depth == 0 && op(u")"))) {
            if (op(u"("))
                ++depth;
            else if (op(u")"))
                --depth;
            e->text += upperText(*peek());
            ++m_pos;
        }
        expectOp(u")");
        return e;
    }

    // --- DML -----------------------------------------------------------------------------------
    void tableAlias(Statement& s)
    {
        if (word(u"AS"))
            fail(QStringLiteral("ORA-00933: SQL command not properly ended"));
        if (isAliasToken(peek())) {
            bool quoted = false;
            s.alias = aliasText(*peek(), quoted);
            ++m_pos;
        }
    }

    Name tableName()
    {
        if (!isNameToken(peek()) || (peek()->is(K::Ident) && isOracleReserved(peek()->text.toUpper())))
            fail(QStringLiteral("ORA-00903: invalid table name"));
        return name();
    }

    Statement insert()
    {
        Statement s;
        s.kind = Statement::Kind::Insert;
        expectWord(u"INSERT");
        if (word(u"ALL") || word(u"FIRST"))
            unsupported(QStringLiteral("INSERT ALL"));
        if (!acceptWord(u"INTO"))
            fail(QStringLiteral("ORA-00925: missing INTO keyword"));
        s.table = tableName();
        if (!word(u"VALUES") && !word(u"SELECT"))
            tableAlias(s);
        if (op(u"(") && !queryStartsHere()) {
            ++m_pos;
            do {
                s.columns.push_back(name());
            } while (acceptOp(u","));
            expectOp(u")");
        }
        if (acceptWord(u"VALUES")) {
            m_topQuery = false;
            expectOp(u"(");
            std::vector<ExprPtr> row;
            do {
                row.push_back(expression());
            } while (acceptOp(u","));
            expectOp(u")");
            s.values.push_back(std::move(row));
        } else if (queryStartsHere()) {
            s.query = query();
        } else {
            fail(QStringLiteral("ORA-00926: missing VALUES keyword"));
        }
        refuseReturning();
        return s;
    }

    void refuseReturning()
    {
        if (word(u"RETURNING") || word(u"RETURN"))
            unsupported(QStringLiteral("RETURNING"));
    }

    Statement update()
    {
        m_topQuery = false;
        Statement s;
        s.kind = Statement::Kind::Update;
        expectWord(u"UPDATE");
        s.table = tableName();
        if (!word(u"SET"))
            tableAlias(s);
        expectWord(u"SET");
        do {
            if (op(u"("))
                unsupported(QStringLiteral("UPDATE ... SET (colunas) ="));
            Assignment a;
            a.column = name();
            if (!acceptOp(u"="))
                fail(QStringLiteral("ORA-00927: missing equal sign"));
            a.value = expression();
            s.assignments.push_back(std::move(a));
        } while (acceptOp(u","));
        if (acceptWord(u"WHERE"))
            s.where = condition();
        refuseReturning();
        return s;
    }

    Statement remove()
    {
        m_topQuery = false;
        Statement s;
        s.kind = Statement::Kind::Delete;
        expectWord(u"DELETE");
        acceptWord(u"FROM");
        s.table = tableName();
        if (!word(u"WHERE"))
            tableAlias(s);
        if (acceptWord(u"WHERE"))
            s.where = condition();
        refuseReturning();
        return s;
    }

    QString m_statement;
    std::vector<SqlToken> m_tokens;
    size_t m_pos = 0;
    int m_depth = 0;
    int m_deepest = 0;
    int m_grouping = 0;
    bool m_groupingNext = false; // the next level is a parenthesis that encloses another one
    bool m_topQuery = true;      // the next query read is the statement's own
    bool m_tooDeep = false;
    QSet<size_t> m_notCondition; // positions of a '(' that opens no condition
    std::vector<size_t> m_closing; // for each "(", the position of its ")"
};

} // namespace

Statement parseStatement(const QString& sql, const QString& statement)
{
    return Parser(sql, statement).statement();
}

ExprPtr parseCall(const QString& sql, const QString& statement)
{
    return Parser(sql, statement).wholeCall();
}

QueryPtr parseQuery(const QString& sql, const QString& statement)
{
    return Parser(sql, statement).wholeQuery();
}

int nestingDepth(const QString& sql)
{
    Parser parser(sql, sql);
    parser.statement();
    return parser.deepest();
}

} // namespace db::sql
