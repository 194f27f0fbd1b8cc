#include "platform/db/sql_compiler.h"

#include "platform/db/db_error.h"
#include "platform/db/routine_registry.h"
#include "platform/db/sql_compiler_impl.h"
#include "platform/db/sql_parser.h"

#include <QHash>
#include <QScopeGuard>
#include <atomic>
#include <sqlite3.h>

// Queries and DML: scopes and names, grouping, ordering, ROWNUM, outer joins written with (+).
// Expressions are in sql_expressions.cpp.

namespace db {

// ---------------------------------------------------------------------------------------------
// Types

namespace {

// The trimmed text between the parentheses of a declared type: "10,2" of "NUMBER(10, 2)".
QString declaredArguments(const QString& declaration)
{
    const auto open = declaration.indexOf(QLatin1Char('('));
    return declaration.mid(open + 1, declaration.indexOf(QLatin1Char(')')) - open - 1).trimmed();
}

} // namespace

SqlType typeOfDeclaration(const QString& declared)
{
    const QString d = declared.toUpper();
    if (d.isEmpty())
        return SqlType::Unknown;
    if (d.contains(QLatin1String("CLOB")))
        return SqlType::Clob;
    if (d.contains(QLatin1String("BLOB")))
        return SqlType::Blob;
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME")))
        return SqlType::Date;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")))
        return SqlType::Text;
    if (d.contains(QLatin1String("INT")))
        return SqlType::Integer;
    if (d.startsWith(QLatin1String("NUMBER"))) {
        // NUMBER(p) and NUMBER(p,0) hold whole numbers.
        if (d.contains(QLatin1Char('('))) {
            const QStringList precision = declaredArguments(d).split(QLatin1Char(','));
            if (precision.size() == 1 || precision[1].trimmed() == QLatin1String("0"))
                return SqlType::Integer;
        }
        return SqlType::Number;
    }
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("NUM")) || d.contains(QLatin1String("FLOA")) ||
        d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("DEC")))
        return SqlType::Number;
    return SqlType::Unknown;
}

int textSizeOfDeclaration(const QString& declared)
{
    const QString d = declared.toUpper();
    const auto open = d.indexOf(QLatin1Char('('));
    if (open < 0 || !d.left(open).contains(QLatin1String("CHAR")))
        return 0;
    const QString size = declaredArguments(d);
    qsizetype digits = 0;
    while (digits < size.size() && size[digits].isDigit())
        ++digits;
    return size.left(digits).toInt();
}

NumberShape numberShapeOfDeclaration(const QString& declared)
{
    const QString d = declared.toUpper().trimmed();
    NumberShape shape;
    if (d.startsWith(QLatin1String("NUMBER")) || d.startsWith(QLatin1String("DECIMAL")) ||
        d.startsWith(QLatin1String("NUMERIC"))) {
        if (!d.contains(QLatin1Char('(')))
            return shape;
        const QStringList arguments = declaredArguments(d).split(QLatin1Char(','));
        bool ok = false;
        const int precision = arguments[0].trimmed().toInt(&ok);
        if (!ok || precision < 1 || precision > 38)
            return shape; // NUMBER(*), NUMBER(*,s): any precision
        shape.precision = precision;
        shape.scale = arguments.size() > 1 ? arguments[1].trimmed().toInt() : 0;
        return shape;
    }
    const SqlType type = typeOfDeclaration(d);
    if (type == SqlType::Integer)
        shape.precision = NumberShape::kIntegerColumn;
    else if (type == SqlType::Number)
        shape.precision = NumberShape::kRealColumn;
    return shape;
}

bool isBlankPaddedDeclaration(const QString& declared)
{
    const QString d = declared.toUpper().trimmed();
    return d == QLatin1String("CHAR") || d.startsWith(QLatin1String("CHAR(")) || d.startsWith(QLatin1String("CHAR ")) ||
           d == QLatin1String("NCHAR") || d.startsWith(QLatin1String("NCHAR(")) || d.startsWith(QLatin1String("CHARACTER"));
}

// "UZINTCDB" by SqlType; J and M: a whole number and a number that may be wide.
QChar typeCode(SqlType type, bool narrow)
{
    static const char codes[] = "UZINTCDB";
    if (!narrow && type == SqlType::Integer)
        return QLatin1Char('J');
    if (!narrow && type == SqlType::Number)
        return QLatin1Char('M');
    return QLatin1Char(codes[int(type)]);
}

SqlType typeFromCode(QChar code)
{
    static const char codes[] = "UZINTCDB";
    if (code == QLatin1Char('J'))
        return SqlType::Integer;
    if (code == QLatin1Char('M'))
        return SqlType::Number;
    for (int i = 0; codes[i]; ++i)
        if (code == QLatin1Char(codes[i]))
            return SqlType(i);
    return SqlType::Unknown;
}

bool narrowFromCode(QChar code)
{
    return code != QLatin1Char('J') && code != QLatin1Char('M');
}

namespace sql {

CatalogColumn catalogColumn(const QString& name, const QString& declared)
{
    CatalogColumn c{name, typeOfDeclaration(declared), textSizeOfDeclaration(declared)};
    c.number = numberShapeOfDeclaration(declared);
    c.narrow = !isNumberType(c.type) || c.number.narrow();
    c.blankPadded = isBlankPaddedDeclaration(declared);
    return c;
}

} // namespace sql

QString oracleTypeName(SqlType type)
{
    switch (type) {
    case SqlType::Integer:
    case SqlType::Number:
        return QStringLiteral("NUMBER");
    case SqlType::Text:
        return QStringLiteral("CHAR");
    case SqlType::Clob:
        return QStringLiteral("CLOB");
    case SqlType::Date:
        return QStringLiteral("DATE");
    case SqlType::Blob:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("-");
    }
}

} // namespace db

namespace db::sql {

// ---------------------------------------------------------------------------------------------
// Names

bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty() || !(name[0].isUpper() || name[0] == QLatin1Char('_')) || name[0].unicode() > 127)
        return false;
    for (const QChar c : name)
        if (c.unicode() > 127 || !(c.isUpper() || c.isDigit() || c == QLatin1Char('_')))
            return false;
    return true;
}

QString sqliteIdentifier(const QString& name)
{
    if (isPlainIdentifier(name)) {
        const QByteArray latin = name.toLatin1();
        if (!sqlite3_keyword_check(latin.constData(), int(latin.size())))
            return name;
    }
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString routineName(const QStringList& parts, const Name& written)
{
    const QString name = parts.join(QLatin1Char('.'));
    return written.link.isEmpty() ? name : name + QLatin1Char('@') + written.link;
}

QString flatTableName(const Name& name, const QString& statementText)
{
    if (name.size() == 1) {
        if (!name.quoted[0]) {
            const QString target = RoutineRegistry::instance().synonym(name.parts[0]);
            if (!target.isEmpty())
                return QString(target).replace(QLatin1Char('.'), QLatin1String("__"));
        }
        return name.parts[0];
    }
    if (name.size() == 2)
        return name.parts[0] + QLatin1String("__") + name.parts[1];
    raiseOracle(QStringLiteral("ORA-00903: invalid table name"), statementText);
}

void conjuncts(const Expr& e, std::vector<const Expr*>& out)
{
    if (e.kind != Expr::Kind::And) {
        out.push_back(&e);
        return;
    }
    for (const ExprPtr& a : e.args)
        conjuncts(*a, out);
}

namespace {

bool sourceMatches(const Source& src, const QStringList& qualifier)
{
    if (!src.alias.isEmpty())
        return qualifier.size() == 1 && qualifier[0] == src.alias;
    if (src.written.empty())
        return false;
    if (qualifier.size() == 1)
        return qualifier[0] == src.written.parts.last() || qualifier[0] == src.flat;
    return qualifier == src.written.parts;
}

const CatalogColumn* findColumn(const Source& src, const QString& name)
{
    for (const CatalogColumn& c : src.columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

QString columnSql(const Source& src, const QString& column)
{
    const QString c = sqliteIdentifier(column);
    return src.sqlName.isEmpty() ? c : src.sqlName + QLatin1Char('.') + c;
}

// ROWNUM <= n, ROWNUM < n, ROWNUM = 1 (or mirrored): the first rows found.
bool rownumLimit(const Expr& c, qint64& limit)
{
    if (c.kind != Expr::Kind::Compare)
        return false;
    auto isRownum = [](const Expr& x) { return x.kind == Expr::Kind::Name && x.name.isWord("ROWNUM"); };
    const Expr* value = nullptr;
    QString op = c.text;
    if (isRownum(*c.args[0])) {
        value = c.args[1].get();
    } else if (isRownum(*c.args[1])) {
        value = c.args[0].get();
        static const QHash<QString, QString> mirrored{{QStringLiteral(">="), QStringLiteral("<=")},
                                                      {QStringLiteral(">"), QStringLiteral("<")},
                                                      {QStringLiteral("<="), QStringLiteral(">=")},
                                                      {QStringLiteral("<"), QStringLiteral(">")}};
        op = mirrored.value(op, op);
    } else {
        return false;
    }
    bool ok = false;
    const qint64 n = value->kind == Expr::Kind::Number ? value->text.toLongLong(&ok) : 0;
    if (!ok)
        return false;
    if (op == QLatin1String("<="))
        limit = n;
    else if (op == QLatin1String("<"))
        limit = n - 1;
    else if (op == QLatin1String("=") && n == 1)
        limit = 1;
    else
        return false;
    limit = std::max<qint64>(limit, 0);
    return true;
}

bool hasOuterJoinMark(const Expr& e)
{
    if (e.kind == Expr::Kind::Name && e.outerJoin)
        return true;
    for (const auto& a : e.args)
        if (a && hasOuterJoinMark(*a))
            return true;
    return false;
}

} // namespace

bool Compiler::resolveColumn(const Name& name, Scope& scope, Out& out, int* sourceIndex)
{
    const int n = name.size();
    if (n > 3)
        return false;
    const QString column = name.parts.last();
    const QStringList qualifier = name.parts.mid(0, n - 1);
    const bool rowid = !name.quoted.back() && column == QLatin1String("ROWID");
    auto invalid = [&] {
        QStringList shown;
        for (const QString& p : name.parts)
            shown << QLatin1Char('"') + p + QLatin1Char('"');
        fail(QStringLiteral("ORA-00904: %1: invalid identifier").arg(shown.join(QLatin1Char('.'))));
    };
    for (Scope* s = &scope; s; s = s->parent) {
        std::vector<const Source*> matches, lenient;
        bool qualifierFound = false;
        for (const Source& src : s->sources) {
            if (!qualifier.isEmpty() && !sourceMatches(src, qualifier))
                continue;
            qualifierFound = true;
            if (findColumn(src, column) || (rowid && src.isTable))
                matches.push_back(&src);
            else if (!src.known)
                lenient.push_back(&src);
        }
        const Source* src = nullptr;
        QString sql;
        if (matches.size() > 1) {
            if (!qualifier.isEmpty() || !s->usingColumns.contains(column))
                fail(QStringLiteral("ORA-00918: column ambiguously defined"));
            src = matches.front();
            sql = sqliteIdentifier(column);
        } else if (matches.size() == 1) {
            src = matches.front();
            sql = columnSql(*src, column);
        } else if (!lenient.empty()) {
            // Sources whose columns are not known: SQLite decides.
            src = lenient.front();
            sql = lenient.size() == 1 ? columnSql(*src, column) : sqliteIdentifier(column);
        } else {
            // A qualifier names its table in the innermost scope that has it; a bare name not found
            // here is looked for outward, as Oracle resolves a correlated subquery's columns.
            if (qualifierFound && !qualifier.isEmpty())
                invalid();
            continue;
        }
        out = Out();
        out.sql = sql;
        if (const CatalogColumn* c = findColumn(*src, column)) {
            out.type = c->type;
            out.narrow = c->narrow && isNumberType(c->type);
            out.blankPadded = c->blankPadded;
        } else if (!src->flat.isEmpty() && m_catalog.columnType) {
            const CatalogColumn c = catalogColumn(column, m_catalog.columnType(src->flat, column));
            out.type = c.type;
            out.narrow = c.narrow && isNumberType(c.type);
            out.blankPadded = c.blankPadded;
        }
        out.loose = out.type == SqlType::Unknown && !src->known;
        out.key = QStringLiteral("c%1.%2.%3").arg(s->depth).arg(src->index).arg(column);
        out.columnName = column;
        if (!s->groupKeys.contains(out.key))
            out.ungrouped = quint64(1) << s->depth;
        if (sourceIndex)
            *sourceIndex = s == &scope ? src->index : -1;
        return true;
    }
    return false;
}

Source Compiler::tableSource(const Name& name, const QString& alias, QString& sql)
{
    Source src;
    src.flat = flatTableName(name, m_statement);
    src.link = name.link;
    src.written = name;
    src.alias = alias;
    src.isTable = true;
    src.sqlName = alias.isEmpty() ? sqliteIdentifier(src.flat) : sqliteIdentifier(alias);
    if (m_catalog.table) {
        // A linked database is attached under the link's name: its tables are "LINK.FLAT".
        if (auto columns = m_catalog.table(src.link.isEmpty() ? src.flat : src.link + QLatin1Char('.') + src.flat)) {
            src.known = true;
            src.columns = std::move(*columns);
        }
    }
    sql = tableSql(src) + (alias.isEmpty() ? QString() : QLatin1Char(' ') + sqliteIdentifier(alias));
    return src;
}

QString Compiler::tableSql(const Source& src)
{
    return src.link.isEmpty() ? sqliteIdentifier(src.flat)
                              : sqliteIdentifier(src.link) + QLatin1Char('.') + sqliteIdentifier(src.flat);
}

QString Compiler::tableRef(const TableRef& t, Scope& scope)
{
    const Nest nest(*this);
    switch (t.kind) {
    case TableRef::Kind::Table: {
        QString sql;
        Source src = tableSource(t.name, t.alias, sql);
        src.index = int(scope.sources.size());
        scope.sources.push_back(std::move(src));
        return sql;
    }
    case TableRef::Kind::Subquery: {
        QueryOut sub = query(*t.query, scope.parent);
        Source src;
        src.alias = t.alias;
        src.sqlName = t.alias.isEmpty() ? QString() : sqliteIdentifier(t.alias);
        src.known = sub.namesKnown;
        for (int i = 0; i < sub.names.size(); ++i) {
            CatalogColumn c{sub.names[i], sub.types[size_t(i)]};
            c.narrow = sub.narrow[size_t(i)];
            c.blankPadded = sub.padded[size_t(i)];
            src.columns.push_back(std::move(c));
        }
        src.index = int(scope.sources.size());
        scope.sources.push_back(std::move(src));
        return QLatin1Char('(') + sub.sql + QLatin1Char(')') +
               (t.alias.isEmpty() ? QString() : QLatin1Char(' ') + sqliteIdentifier(t.alias));
    }
    case TableRef::Kind::Join: {
        const QString left = tableRef(*t.left, scope);
        const QString right = tableRef(*t.right, scope);
        static const char* const joins[] = {" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN ", " CROSS JOIN "};
        QString sql = left + QLatin1String(joins[int(t.joinType)]) + right;
        if (t.on) {
            sql += QStringLiteral(" ON ") + condition(*t.on, scope, Context{}).sql;
        } else if (!t.usingColumns.isEmpty()) {
            QStringList cols;
            for (const QString& c : t.usingColumns)
                cols << sqliteIdentifier(c);
            sql += QStringLiteral(" USING (") + cols.join(QLatin1String(", ")) + QLatin1Char(')');
            scope.usingColumns += t.usingColumns;
        }
        return sql;
    }
    }
    return {};
}

// Oracle's old outer join: each table marked with (+) becomes a LEFT JOIN whose ON holds the
// conditions that mark it, after the tables they also name.
QString Compiler::outerJoins(const Select& s, Scope& scope, std::vector<const Expr*>& conditions)
{
    std::vector<QString> sources;
    for (const auto& t : s.from) {
        if (t->kind == TableRef::Kind::Join)
            fail(QStringLiteral("ORA-25156: old style outer join (+) cannot be used with ANSI joins"));
        sources.push_back(tableRef(*t, scope));
    }
    const int count = int(sources.size());
    std::vector<std::vector<const Expr*>> on(static_cast<size_t>(count));
    std::vector<QSet<int>> after(static_cast<size_t>(count));
    std::vector<const Expr*> rest;
    for (const Expr* c : conditions) {
        if (!hasOuterJoinMark(*c)) {
            rest.push_back(c);
            continue;
        }
        QSet<int> marked, others;
        std::function<void(const Expr&, bool)> walk = [&](const Expr& e, bool underOr) {
            if (e.kind == Expr::Kind::Name) {
                Out ignored;
                int index = -1;
                if (!resolveColumn(e.name, scope, ignored, &index) || index < 0)
                    return;
                if (e.outerJoin) {
                    if (underOr)
                        fail(QStringLiteral("ORA-01719: outer join operator (+) not allowed in operand of OR or IN"));
                    marked.insert(index);
                } else {
                    others.insert(index);
                }
                return;
            }
            const bool orLike = e.kind == Expr::Kind::Or || e.kind == Expr::Kind::InList ||
                                e.kind == Expr::Kind::InQuery;
            for (const auto& a : e.args)
                if (a)
                    walk(*a, underOr || orLike);
        };
        walk(*c, false);
        if (marked.size() > 1)
            fail(QStringLiteral("ORA-01468: a predicate may reference only one outer-joined table"));
        if (marked.isEmpty()) {
            rest.push_back(c);
            continue;
        }
        const int table = *marked.begin();
        others.remove(table);
        on[size_t(table)].push_back(c);
        after[size_t(table)] += others;
    }
    // Tables without (+) first, in their order; then each outer-joined table after what it names.
    QString sql;
    std::vector<bool> placed(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        if (!on[size_t(i)].empty())
            continue;
        sql += (sql.isEmpty() ? QString() : QStringLiteral(", ")) + sources[size_t(i)];
        placed[size_t(i)] = true;
    }
    Context joinCtx;
    joinCtx.outerJoin = true;
    for (int done = 0; done < count;) {
        bool progress = false;
        done = 0;
        for (int i = 0; i < count; ++i) {
            if (placed[size_t(i)]) {
                ++done;
                continue;
            }
            bool ready = true;
            for (const int d : after[size_t(i)])
                ready = ready && placed[size_t(d)];
            if (!ready)
                continue;
            QStringList parts;
            for (const Expr* c : on[size_t(i)])
                parts << QLatin1Char('(') + condition(*c, scope, joinCtx).sql + QLatin1Char(')');
            if (sql.isEmpty()) {
                // Nothing to join to: the conditions only filter this table.
                sql = sources[size_t(i)];
                for (const Expr* c : on[size_t(i)])
                    rest.push_back(c);
            } else {
                sql += QStringLiteral(" LEFT JOIN ") + sources[size_t(i)] + QStringLiteral(" ON ") +
                       parts.join(QStringLiteral(" AND "));
            }
            placed[size_t(i)] = true;
            progress = true;
            ++done;
        }
        if (!progress && done < count)
            fail(QStringLiteral("ORA-01416: two tables cannot be outer-joined to each other"));
    }
    conditions = rest;
    return sql;
}

QString Compiler::fromClause(const Select& s, Scope& scope, std::vector<const Expr*>& conditions)
{
    for (const Expr* c : conditions)
        if (hasOuterJoinMark(*c))
            return outerJoins(s, scope, conditions);
    QStringList items;
    for (const auto& t : s.from)
        items << tableRef(*t, scope);
    return items.join(QLatin1String(", "));
}

// ---------------------------------------------------------------------------------------------
// Queries

QueryOut Compiler::query(const Query& q, Scope* parent, const std::vector<WriteTarget>& wanted)
{
    const Nest nest(*this);
    if (q.select)
        return select(*q.select, q, parent, wanted);
    const bool inCompound = m_inCompound;
    m_inCompound = true;
    const auto restore = qScopeGuard([this, inCompound] { m_inCompound = inCompound; });
    return compound(q, parent, wanted);
}

// What select() gathers, part by part, before it writes the query.
struct Compiler::SelectParts
{
    quint64 own = 0; // the bit of this query's scope depth
    qint64 limit = -1;
    QString from;
    QStringList where;
    QStringList groupBy;
    Out having;
    QStringList items;
    std::vector<Out> itemOuts;
    std::vector<int> columnItem; // by result column: its item in itemOuts, -1 for one of a star
    bool anyAggregate = false;
    bool star = false;
    bool grouped = false;
    QStringList orderBy;
    QStringList orderOutside; // the same ordering in terms of the result's columns
};

// A query's parts are compiled by functions of their own, so that a subquery nested in one of
// them recurses through a small frame.
QueryOut Compiler::select(const Select& s, const Query& q, Scope* parent, const std::vector<WriteTarget>& wanted)
{
    Scope scope;
    scope.parent = parent;
    scope.depth = parent ? parent->depth + 1 : 0;
    if (scope.depth >= 63)
        unsupported(QStringLiteral("subconsultas aninhadas demais"));
    SelectParts parts;
    parts.own = quint64(1) << scope.depth;
    QueryOut out;
    selectSources(s, scope, out, parts);
    selectItems(s, q, scope, parent, wanted, out, parts);
    selectOrder(s, q, scope, out, parts);
    out.sql = selectText(s, q, scope, parts);
    // One plain item, written first: a function around the query's value can go around it.
    if (s.items.size() == 1 && !parts.star && !s.distinct && !parts.itemOuts.empty()) {
        const QString& item = parts.itemOuts.front().sql;
        if (out.sql.startsWith(QLatin1String("SELECT ")) && QStringView(out.sql).mid(7, item.size()) == item) {
            out.itemStart = 7;
            out.itemLength = int(item.size());
        }
    }
    out.needsWrapping = !parts.orderBy.isEmpty() || parts.limit >= 0 || q.fetchFirst;
    return out;
}

// FROM, WHERE (ROWNUM limits taken out), GROUP BY and HAVING.
[[gnu::noinline]] void Compiler::selectSources(const Select& s, Scope& scope, QueryOut& out, SelectParts& parts)
{
    std::vector<const Expr*> where;
    if (s.where)
        conjuncts(*s.where, where);
    for (auto it = where.begin(); it != where.end();) {
        qint64 n = 0;
        if (rownumLimit(**it, n)) {
            parts.limit = parts.limit < 0 ? n : std::min(parts.limit, n);
            it = where.erase(it);
        } else {
            ++it;
        }
    }
    parts.from = fromClause(s, scope, where);
    for (const Expr* c : where) {
        Out x = condition(*c, scope, Context{});
        out.outerUngrouped |= x.ungrouped & (parts.own - 1);
        parts.where << operand(x, 6);
    }
    for (const auto& g : s.groupBy) {
        Out x = expr(*g, scope, Context{});
        scope.groupKeys.insert(x.key);
        parts.groupBy << x.sql;
    }
    if (s.having) {
        Context havingCtx;
        havingCtx.aggregates = true;
        parts.having = condition(*s.having, scope, havingCtx);
    }
}

// The select list, and the grouping check of what it and HAVING hold.
[[gnu::noinline]] void Compiler::selectItems(const Select& s, const Query& q, Scope& scope, Scope* parent,
                                             const std::vector<WriteTarget>& wanted, QueryOut& out, SelectParts& parts)
{
    Context itemCtx;
    itemCtx.aggregates = true;
    itemCtx.windows = true;
    // Oracle draws sequences in the select list of the outer query only, and not where rows are
    // merged, grouped, ordered or combined with another query's.
    itemCtx.sequences = parent == nullptr && !m_inCompound && !s.distinct && s.groupBy.empty() && !s.having &&
                        q.orderBy.empty();
    parts.anyAggregate = parts.having.aggregate;
    for (const SelectItem& item : s.items) {
        if (item.isStar) {
            parts.star = true;
            const Source* only = nullptr;
            if (!item.star.empty()) {
                for (const Source& src : scope.sources)
                    if (sourceMatches(src, item.star.parts))
                        only = &src;
                if (!only || only->sqlName.isEmpty())
                    fail(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(item.star.joined()));
                parts.items << only->sqlName + QStringLiteral(".*");
            } else {
                parts.items << QStringLiteral("*");
            }
            for (const Source& src : scope.sources) {
                if (only && &src != only)
                    continue;
                if (!src.known)
                    out.namesKnown = false;
                for (const CatalogColumn& c : src.columns) {
                    parts.columnItem.push_back(-1);
                    out.names << c.name;
                    out.types.push_back(c.type);
                    out.narrow.push_back(c.narrow);
                    out.padded.push_back(c.blankPadded);
                    out.keys.push_back(QStringLiteral("c%1.%2.%3").arg(scope.depth).arg(src.index).arg(c.name));
                }
            }
            parts.itemOuts.emplace_back();
            continue;
        }
        Out x = expr(*item.expr, scope, itemCtx);
        const size_t position = size_t(out.names.size());
        if (position < wanted.size())
            x = writtenTo(std::move(x), wanted[position]);
        parts.anyAggregate = parts.anyAggregate || x.aggregate;
        QString name = item.alias;
        if (name.isEmpty())
            name = x.columnName.isEmpty() ? item.expr->sourceText : x.columnName;
        QString sql = x.sql;
        const QString plain = sqliteIdentifier(x.columnName);
        const bool plainColumn = !x.columnName.isEmpty() && (sql == plain || sql.endsWith(QLatin1Char('.') + plain));
        if (!item.alias.isEmpty() || !plainColumn)
            sql += QStringLiteral(" AS ") + sqliteIdentifier(name);
        parts.items << sql;
        parts.columnItem.push_back(int(parts.itemOuts.size()));
        out.names << name;
        out.types.push_back(x.type);
        out.narrow.push_back(x.narrow || !isNumberType(x.type));
        out.padded.push_back(x.blankPadded);
        out.keys.push_back(x.key);
        parts.itemOuts.push_back(std::move(x));
    }

    parts.grouped = !s.groupBy.empty() || s.having || parts.anyAggregate;
    if (parts.grouped && parts.star)
        fail(s.groupBy.empty() ? QStringLiteral("ORA-00937: not a single-group group function")
                               : QStringLiteral("ORA-00979: not a GROUP BY expression"));
    for (const Out& x : parts.itemOuts) {
        checkGrouping(s, parts, x);
        out.outerUngrouped |= x.ungrouped & (parts.own - 1);
    }
    checkGrouping(s, parts, parts.having);
    out.outerUngrouped |= parts.having.ungrouped & (parts.own - 1);
}

void Compiler::checkGrouping(const Select& s, const SelectParts& parts, const Out& x) const
{
    if (parts.grouped && (x.ungrouped & parts.own))
        fail(s.groupBy.empty() ? QStringLiteral("ORA-00937: not a single-group group function")
                               : QStringLiteral("ORA-00979: not a GROUP BY expression"));
}

// ORDER BY: a position, a name of the select list, or an expression of the sources. A number that
// may be wide is ordered by its key (ORA_KEY), whose order is the numbers' in every form.
[[gnu::noinline]] void Compiler::selectOrder(const Select& s, const Query& q, Scope& scope, QueryOut& out,
                                             SelectParts& parts)
{
    const auto byKey = [](const QString& sql) { return QStringLiteral("ORA_KEY(") + sql + QLatin1Char(')'); };
    // A result column that orders by its key: by its expression (a name could be a source's column).
    const auto columnOrder = [&](int column, QString& sql, QString& outside) {
        if (!isNumberType(out.types[size_t(column)]) || out.narrow[size_t(column)])
            return;
        const int item = parts.columnItem[size_t(column)];
        if (item >= 0)
            sql = wrap(QStringLiteral("ORA_KEY"), parts.itemOuts[size_t(item)], SqlType::Blob).sql;
        outside = byKey(sqliteIdentifier(out.names[column]));
    };
    for (const OrderItem& item : q.orderBy) {
        const Expr& x = *item.expr;
        QString sql, outside;
        if (x.kind == Expr::Kind::Number) {
            const int position = x.text.toInt();
            if (position < 1 || position > out.names.size())
                fail(QStringLiteral("ORA-01785: ORDER BY item must be the number of a SELECT-list expression"));
            sql = outside = x.text;
            columnOrder(position - 1, sql, outside);
        } else if (x.kind == Expr::Kind::Name && x.name.size() == 1 && out.names.count(x.name.parts[0]) > 0) {
            if (out.names.count(x.name.parts[0]) > 1 && !parts.grouped)
                fail(QStringLiteral("ORA-00960: ambiguous column naming in select list"));
            sql = outside = sqliteIdentifier(x.name.parts[0]);
            columnOrder(int(out.names.indexOf(x.name.parts[0])), sql, outside);
        } else {
            Context orderCtx;
            orderCtx.aggregates = parts.grouped;
            orderCtx.windows = true;
            Out o = expr(x, scope, orderCtx);
            checkGrouping(s, parts, o);
            out.outerUngrouped |= o.ungrouped & (parts.own - 1);
            const auto found = std::find(out.keys.begin(), out.keys.end(), o.key);
            if (s.distinct && found == out.keys.end())
                fail(QStringLiteral("ORA-01791: not a SELECTed expression"));
            const bool keyed = isNumberType(o.type) && !o.narrow;
            sql = keyed ? wrap(QStringLiteral("ORA_KEY"), o, SqlType::Blob).sql
                  : o.precedence > 3 ? QLatin1Char('(') + o.sql + QLatin1Char(')')
                                     : o.sql;
            if (found != out.keys.end()) {
                outside = sqliteIdentifier(out.names[int(found - out.keys.begin())]);
                if (keyed)
                    outside = byKey(outside);
            }
        }
        const bool nullsFirst = item.nulls == 0 ? item.descending : item.nulls == 1;
        const QString suffix = (item.descending ? QStringLiteral(" DESC") : QString()) +
                               (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
        parts.orderBy << sql + suffix;
        parts.orderOutside << (outside.isEmpty() ? QString() : outside + suffix);
    }
}

// The SQLite text of the query, with its ROWNUM limit and FETCH FIRST.
[[gnu::noinline]] QString Compiler::selectText(const Select& s, const Query& q, Scope& scope, const SelectParts& parts)
{
    QString sql = QStringLiteral("SELECT ") + (s.distinct ? QStringLiteral("DISTINCT ") : QString()) +
                  parts.items.join(QLatin1String(", ")) + QStringLiteral(" FROM ") + parts.from;
    if (!parts.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + parts.where.join(QStringLiteral(" AND "));
    if (!parts.groupBy.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + parts.groupBy.join(QLatin1String(", "));
    if (s.having)
        sql += QStringLiteral(" HAVING ") + parts.having.sql;
    if (parts.limit >= 0 && !parts.orderBy.isEmpty()) {
        // The first rows found, then ordered: a materialised table, or SQLite may walk the rows in
        // the outer order and keep other ones.
        if (parts.orderOutside.contains(QString()))
            unsupported(QStringLiteral("ROWNUM com ORDER BY de expressão fora da lista"));
        const QString table = QStringLiteral("ORA__ROWNUM%1").arg(nextTableNumber());
        sql = QStringLiteral("WITH %1 AS MATERIALIZED (%2 LIMIT %3) SELECT * FROM %1 ORDER BY %4")
                  .arg(table, sql)
                  .arg(parts.limit)
                  .arg(parts.orderOutside.join(QLatin1String(", ")));
    } else {
        if (!parts.orderBy.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + parts.orderBy.join(QLatin1String(", "));
        if (parts.limit >= 0)
            sql += QStringLiteral(" LIMIT %1").arg(parts.limit);
    }
    if (q.fetchFirst) {
        if (parts.limit >= 0 && parts.orderBy.isEmpty())
            sql = QStringLiteral("SELECT * FROM (%1)").arg(sql);
        Out n = toNumber(expr(*q.fetchFirst, scope, Context{}));
        sql += QStringLiteral(" LIMIT ") + n.sql;
    }
    return sql;
}

QueryOut Compiler::compound(const Query& q, Scope* parent, const std::vector<WriteTarget>& wanted)
{
    QueryOut out;
    QStringList parts;
    static const char* const ops[] = {"", " UNION ", " UNION ALL ", " INTERSECT ", " EXCEPT "};
    for (size_t i = 0; i < q.terms.size(); ++i) {
        QueryOut term = query(*q.terms[i], parent, wanted);
        QString sql = term.sql;
        if (term.needsWrapping || !q.terms[i]->select)
            sql = QStringLiteral("SELECT * FROM (%1)").arg(sql);
        if (i == 0) {
            out = term;
        } else {
            if (out.namesKnown && term.namesKnown && out.names.size() != term.names.size())
                fail(QStringLiteral("ORA-01789: query block has incorrect number of result columns"));
            for (size_t c = 0; c < out.types.size() && c < term.types.size(); ++c) {
                const SqlType a = out.types[c], b = term.types[c];
                const bool sameGroup = a == b || (isNumberType(a) && isNumberType(b)) ||
                                       (isTextType(a) && isTextType(b)) || a == SqlType::Null ||
                                       b == SqlType::Null || a == SqlType::Unknown || b == SqlType::Unknown;
                if (!sameGroup)
                    fail(QStringLiteral("ORA-01790: expression must have same datatype as corresponding expression"));
                if (a == SqlType::Null || a == SqlType::Unknown || (a == SqlType::Integer && b == SqlType::Number))
                    out.types[c] = b;
                out.narrow[c] = out.narrow[c] && term.narrow[c];
                out.padded[c] = out.padded[c] && term.padded[c];
            }
            out.outerUngrouped |= term.outerUngrouped;
            parts << QLatin1String(ops[int(q.ops[i - 1])]);
        }
        parts << sql;
    }
    QString sql = parts.join(QString());
    QStringList order;
    for (const OrderItem& item : q.orderBy) {
        const Expr& x = *item.expr;
        int position = 0;
        if (x.kind == Expr::Kind::Number) {
            position = x.text.toInt();
        } else if (x.kind == Expr::Kind::Name && x.name.size() == 1) {
            position = int(out.names.indexOf(x.name.parts[0])) + 1;
            if (position == 0)
                fail(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(x.name.parts[0]));
        } else {
            fail(QStringLiteral("ORA-01785: ORDER BY item must be the number of a SELECT-list expression"));
        }
        if (position < 1 || (out.namesKnown && position > out.names.size()))
            fail(QStringLiteral("ORA-01785: ORDER BY item must be the number of a SELECT-list expression"));
        const bool nullsFirst = item.nulls == 0 ? item.descending : item.nulls == 1;
        order << QString::number(position) + (item.descending ? QStringLiteral(" DESC") : QString()) +
                     (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
    }
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1String(", "));
    if (q.fetchFirst) {
        Scope empty;
        empty.parent = parent;
        empty.depth = parent ? parent->depth + 1 : 0;
        sql += QStringLiteral(" LIMIT ") + toNumber(expr(*q.fetchFirst, empty, Context{})).sql;
    }
    out.sql = sql;
    out.keys.clear();
    out.needsWrapping = !order.isEmpty() || q.fetchFirst;
    out.itemStart = -1; // the first term's item is not the query's value
    return out;
}

// ---------------------------------------------------------------------------------------------
// Statements

namespace {

Compiled compiledQuery(const QueryOut& q)
{
    Compiled c;
    c.sql = q.sql;
    c.columnNames = q.names;
    c.columnTypes = q.types;
    c.columnNarrow = q.narrow;
    return c;
}

} // namespace

Compiled Compiler::statement(const Statement& s)
{
    switch (s.kind) {
    case Statement::Kind::Query: {
        return compiledQuery(query(*s.query, nullptr));
    }
    case Statement::Kind::Insert:
        return insert(s);
    case Statement::Kind::Update:
        return update(s);
    case Statement::Kind::Delete:
        return remove(s);
    }
    return {};
}

namespace {

// A column written by an INSERT or UPDATE, as the compiler checks what goes into it.
WriteTarget writeTarget(const Source& table, const CatalogColumn& column)
{
    WriteTarget t(column.type);
    t.size = column.size;
    t.number = column.number;
    t.blankPadded = column.blankPadded;
    const qsizetype separator = table.flat.indexOf(QLatin1String("__"));
    const QString schema = separator > 0 ? table.flat.left(separator) : QString();
    const QString name = separator > 0 ? table.flat.mid(separator + 2) : table.flat;
    t.column = (schema.isEmpty() ? QString() : QLatin1Char('"') + schema + QStringLiteral("\".")) +
               QLatin1Char('"') + name + QStringLiteral("\".\"") + column.name + QLatin1Char('"');
    return t;
}

const CatalogColumn* targetColumn(const Source& target, const Name& name, const Compiler& compiler)
{
    if (name.size() > 1 && !sourceMatches(target, name.parts.mid(0, name.size() - 1))) {
        QStringList shown;
        for (const QString& p : name.parts)
            shown << QLatin1Char('"') + p + QLatin1Char('"');
        compiler.fail(QStringLiteral("ORA-00904: %1: invalid identifier").arg(shown.join(QLatin1Char('.'))));
    }
    const CatalogColumn* c = findColumn(target, name.parts.last());
    if (!c && target.known)
        compiler.fail(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(name.parts.last()));
    return c;
}

} // namespace

Compiled Compiler::insert(const Statement& s)
{
    QString table;
    Source target = tableSource(s.table, QString(), table);
    std::vector<WriteTarget> types;
    QStringList columns;
    if (s.columns.empty()) {
        for (const CatalogColumn& c : target.columns)
            types.push_back(writeTarget(target, c));
    } else {
        for (const Name& n : s.columns) {
            const CatalogColumn* c = targetColumn(target, n, *this);
            if (columns.contains(sqliteIdentifier(n.parts.last())))
                fail(QStringLiteral("ORA-00957: duplicate column name"));
            columns << sqliteIdentifier(n.parts.last());
            types.push_back(c ? writeTarget(target, *c)
                              : WriteTarget(m_catalog.columnType ? typeOfDeclaration(m_catalog.columnType(
                                                                       target.flat, n.parts.last()))
                                                                 : SqlType::Unknown));
        }
    }
    const bool countKnown = !s.columns.empty() || target.known;
    QString sql = QStringLiteral("INSERT INTO ") + table;
    if (!columns.isEmpty())
        sql += QStringLiteral(" (") + columns.join(QLatin1String(", ")) + QLatin1Char(')');
    if (!s.values.empty()) {
        const auto& row = s.values.front();
        if (countKnown && row.size() != types.size())
            fail(row.size() > types.size() ? QStringLiteral("ORA-00913: too many values")
                                           : QStringLiteral("ORA-00947: not enough values"));
        Scope none;
        Context ctx;
        ctx.sequences = true;
        QStringList values;
        for (size_t i = 0; i < row.size(); ++i) {
            Out x = expr(*row[i], none, ctx);
            if (i < types.size())
                x = writtenTo(std::move(x), types[i]);
            values << x.sql;
        }
        sql += QStringLiteral(" VALUES (") + values.join(QLatin1String(", ")) + QLatin1Char(')');
    } else {
        QueryOut q = query(*s.query, nullptr, types);
        if (countKnown && q.namesKnown && q.names.size() != int(types.size()))
            fail(q.names.size() > int(types.size()) ? QStringLiteral("ORA-00913: too many values")
                                                    : QStringLiteral("ORA-00947: not enough values"));
        sql += QLatin1Char(' ') + q.sql;
    }
    return {sql, {}, {}};
}

Compiled Compiler::update(const Statement& s)
{
    Scope scope;
    QString table;
    Source target = tableSource(s.table, s.alias, table);
    scope.sources.push_back(target);
    const Source& src = scope.sources.front();
    QString sql = QStringLiteral("UPDATE ") + tableSql(src) +
                  (s.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + sqliteIdentifier(s.alias)) +
                  QStringLiteral(" SET ");
    Context ctx;
    ctx.sequences = true;
    QStringList sets;
    for (const Assignment& a : s.assignments) {
        const CatalogColumn* c = targetColumn(src, a.column, *this);
        WriteTarget column = c ? writeTarget(src, *c) : WriteTarget();
        if (!c && m_catalog.columnType)
            column.type = typeOfDeclaration(m_catalog.columnType(src.flat, a.column.parts.last()));
        Out x = writtenTo(expr(*a.value, scope, ctx), column);
        sets << sqliteIdentifier(a.column.parts.last()) + QStringLiteral(" = ") + x.sql;
    }
    sql += sets.join(QLatin1String(", "));
    if (s.where)
        sql += QStringLiteral(" WHERE ") + condition(*s.where, scope, Context{}).sql;
    return {sql, {}, {}};
}

Compiled Compiler::remove(const Statement& s)
{
    Scope scope;
    QString table;
    scope.sources.push_back(tableSource(s.table, s.alias, table));
    QString sql = QStringLiteral("DELETE FROM ") + tableSql(scope.sources.front()) +
                  (s.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + sqliteIdentifier(s.alias));
    if (s.where)
        sql += QStringLiteral(" WHERE ") + condition(*s.where, scope, Context{}).sql;
    return {sql, {}, {}};
}

namespace {

// Compiles once; a statement that refers to a sequence's NEXTVAL and to it again (NEXTVAL or
// CURRVAL) is compiled a second time, knowing which sequences it draws once per row.
Compiled compileDrawingSequences(const Catalog& catalog, const QString& statementText,
                                 const std::function<Compiled(Compiler&)>& compile)
{
    Compiler compiler(catalog, statementText);
    Compiled compiled = compile(compiler);
    QSet<QString> perRow;
    for (auto it = compiler.sequenceUses().begin(); it != compiler.sequenceUses().end(); ++it)
        if (it->next > 0 && it->next + it->current > 1)
            perRow.insert(it.key());
    if (perRow.isEmpty())
        return compiled;
    static std::atomic<qint64> statements{0};
    Compiler again(catalog, statementText);
    again.drawPerRow(perRow, ++statements);
    compiled = compile(again);
    compiled.sequenceStatement = again.sequenceStatement();
    return compiled;
}

// A procedure called as a statement of a block.
Compiled compileCallWith(Compiler& compiler, const Expr& call)
{
    const auto& registry = RoutineRegistry::instance();
    const Name& n = call.name;
    QStringList parts = n.parts;
    if (!n.quoted[0] && parts.size() <= 2) {
        const QString target = registry.synonym(parts[0]);
        if (!target.isEmpty()) {
            QStringList expanded = target.split(QLatin1Char('.'));
            expanded += parts.mid(1);
            if (registry.find(expanded.join(QLatin1Char('.'))))
                parts = expanded;
        }
    }
    const auto* entry = registry.find(routineName(parts, n));
    if (!entry)
        compiler.fail(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier '%1' must be declared")
                          .arg(n.joined()));
    if (entry->kind != RoutineRegistry::Kind::Procedure)
        compiler.fail(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00221: '%1' is not a procedure or is undefined")
                          .arg(parts.last()));
    if (entry->argumentCount >= 0 && entry->argumentCount != int(call.args.size()))
        compiler.fail(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00306: wrong number or types of arguments in "
                                     "call to '%1'")
                          .arg(parts.last()));
    Scope none;
    Context ctx;
    ctx.sequences = true;
    QStringList args;
    for (const auto& a : call.args)
        args << compiler.expr(*a, none, ctx).sql;
    return {QStringLiteral("SELECT ") + sqliteIdentifier(entry->name) + QLatin1Char('(') +
                args.join(QLatin1String(", ")) + QLatin1Char(')'),
            {},
            {},
            entry->writes || compiler.callsWriter()};
}

} // namespace

Compiled compileStatement(const Statement& statement, const Catalog& catalog, const QString& statementText)
{
    return compileDrawingSequences(catalog, statementText, [&statement](Compiler& compiler) {
        Compiled compiled = compiler.statement(statement);
        compiled.callsWriter = compiler.callsWriter();
        return compiled;
    });
}

Compiled compileCall(const Expr& call, const Catalog& catalog, const QString& statementText)
{
    return compileDrawingSequences(catalog, statementText,
                                   [&call](Compiler& compiler) { return compileCallWith(compiler, call); });
}

Compiled compileQuery(const Query& query, const Catalog& catalog, const QString& statementText)
{
    return compiledQuery(Compiler(catalog, statementText).query(query, nullptr));
}

} // namespace db::sql
