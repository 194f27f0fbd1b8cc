#include "platform/db/db_error.h"
#include "platform/db/routine_registry.h"
#include "platform/db/sql_compiler_impl.h"
#include "platform/db/sql_parser.h"

#include <QDateTime>
#include <QHash>

// Expressions and conditions: Oracle's types and implicit conversions, written with the functions
// the embedded database registers (oracle_functions.h, oracle_operators.cpp).

namespace db::sql {

namespace {

using ExprKind = Expr::Kind;

Out atom(QString sql, SqlType type, QString key)
{
    Out o;
    o.sql = std::move(sql);
    o.type = type;
    o.key = std::move(key);
    return o;
}

void absorb(Out& into, const Out& from)
{
    into.ungrouped |= from.ungrouped;
    into.aggregate = into.aggregate || from.aggregate;
}

QString quoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// A call of a registered function: an atom whose flags are its arguments'.
Out callOf(const QString& function, const std::vector<Out>& args, SqlType type)
{
    Out o;
    QStringList sqls, keys;
    for (const Out& a : args) {
        sqls << a.sql;
        keys << a.key;
        absorb(o, a);
    }
    o.sql = function + QLatin1Char('(') + sqls.join(QLatin1String(", ")) + QLatin1Char(')');
    o.key = function + QLatin1Char('(') + keys.join(QLatin1Char(',')) + QLatin1Char(')');
    o.type = type;
    return o;
}

Out wrap(const QString& function, Out o, SqlType type)
{
    return callOf(function, {o}, type);
}

bool isDateText(const QString& s)
{
    // DATE 'YYYY-MM-DD' / TIMESTAMP 'YYYY-MM-DD HH24:MI:SS[.ff]'
    static const char shape[] = "0000-00-00 00:00:00";
    if (s.size() != 10 && s.size() < 19)
        return false;
    for (qsizetype i = 0; i < std::min<qsizetype>(s.size(), 19); ++i) {
        const QChar c = s[i];
        if (shape[i] == '0' ? !c.isDigit() : c != QLatin1Char(shape[i]))
            return false;
    }
    return true;
}

SqlType resultOfSame(SqlType a, SqlType b)
{
    if (a == SqlType::Null || a == SqlType::Unknown)
        return b == SqlType::Null ? a : b;
    if (a == SqlType::Integer && b == SqlType::Number)
        return SqlType::Number;
    return a;
}

// Whether two known types belong to groups Oracle never mixes without a conversion.
bool clash(SqlType a, SqlType b)
{
    auto group = [](SqlType t) {
        if (isNumberType(t))
            return 1;
        if (isTextType(t))
            return 2;
        if (t == SqlType::Date)
            return 3;
        if (t == SqlType::Blob)
            return 4;
        return 0;
    };
    const int ga = group(a), gb = group(b);
    return ga != 0 && gb != 0 && ga != gb;
}

const QSet<QString>& knownUnsupportedFunctions()
{
    static const QSet<QString> names{
        QStringLiteral("MONTHS_BETWEEN"), QStringLiteral("NEXT_DAY"),       QStringLiteral("CHR"),
        QStringLiteral("ASCII"),          QStringLiteral("REGEXP_REPLACE"), QStringLiteral("REGEXP_SUBSTR"),
        QStringLiteral("REGEXP_INSTR"),   QStringLiteral("REGEXP_COUNT"),   QStringLiteral("TO_TIMESTAMP"),
        QStringLiteral("SYS_GUID"),       QStringLiteral("SOUNDEX"),        QStringLiteral("INSTRB"),
        QStringLiteral("SUBSTRB"),        QStringLiteral("LENGTHB"),        QStringLiteral("NUMTODSINTERVAL"),
        QStringLiteral("NUMTOYMINTERVAL"), QStringLiteral("STDDEV"),        QStringLiteral("VARIANCE"),
        QStringLiteral("MEDIAN"),         QStringLiteral("TO_CLOB"),        QStringLiteral("TO_NCHAR"),
        QStringLiteral("CONVERT"),        QStringLiteral("RAWTOHEX"),       QStringLiteral("HEXTORAW"),
        QStringLiteral("DUMP"),           QStringLiteral("VSIZE"),          QStringLiteral("SYS_CONTEXT"),
        QStringLiteral("USERENV"),        QStringLiteral("NTILE"),          QStringLiteral("RATIO_TO_REPORT"),
        QStringLiteral("PERCENT_RANK"),   QStringLiteral("CUME_DIST"),      QStringLiteral("WM_CONCAT"),
        QStringLiteral("BITAND"),         QStringLiteral("REMAINDER"),      QStringLiteral("LOG"),
        QStringLiteral("SIN"),            QStringLiteral("COS"),            QStringLiteral("TAN"),
        QStringLiteral("FROM_TZ"),        QStringLiteral("NEW_TIME"),       QStringLiteral("CURRENT_DATE"),
        QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIMESTAMP")};
    return names;
}

} // namespace

void Compiler::fail(const QString& message) const
{
    raiseOracle(message, m_statement);
}

void Compiler::unsupported(const QString& what) const
{
    raiseUnsupported(what, m_statement);
}

// Oracle orders only a whole query or a query in FROM: a subquery used as a value or a list is not.
void Compiler::refuseOrdering(const Query& q) const
{
    if (!q.orderBy.empty())
        fail(QStringLiteral("ORA-00907: missing right parenthesis"));
}

void Compiler::inconsistent(SqlType expected, SqlType got) const
{
    fail(QStringLiteral("ORA-00932: inconsistent datatypes: expected %1 got %2")
             .arg(oracleTypeName(expected), oracleTypeName(got)));
}

// ---------------------------------------------------------------------------------------------
// Conversions

Out Compiler::toNumber(Out o)
{
    switch (o.type) {
    case SqlType::Integer:
    case SqlType::Number:
    case SqlType::Null:
        return o;
    case SqlType::Date:
        inconsistent(SqlType::Number, SqlType::Date);
    case SqlType::Blob:
        inconsistent(SqlType::Number, SqlType::Blob);
    default:
        return wrap(QStringLiteral("TO_NUMBER"), std::move(o), SqlType::Number);
    }
}

Out Compiler::toText(Out o)
{
    switch (o.type) {
    case SqlType::Text:
    case SqlType::Clob:
    case SqlType::Null:
        return o;
    case SqlType::Integer:
    case SqlType::Number:
    case SqlType::Date:
        return wrap(QStringLiteral("TO_CHAR"), std::move(o), SqlType::Text);
    case SqlType::Blob:
        inconsistent(SqlType::Text, SqlType::Blob);
    default:
        return wrap(QStringLiteral("ORA_TEXT"), std::move(o), SqlType::Text);
    }
}

Out Compiler::toDate(Out o)
{
    switch (o.type) {
    case SqlType::Date:
    case SqlType::Null:
        return o;
    case SqlType::Integer:
    case SqlType::Number:
        inconsistent(SqlType::Date, SqlType::Number);
    case SqlType::Blob:
        inconsistent(SqlType::Date, SqlType::Blob);
    case SqlType::Text:
    case SqlType::Clob:
        return wrap(QStringLiteral("ORA_NLS_DATE"), std::move(o), SqlType::Date);
    default:
        return wrap(QStringLiteral("ORA_AS_DATE"), std::move(o), SqlType::Date);
    }
}

Out Compiler::convertTo(Out o, SqlType target)
{
    if (isNumberType(target))
        return toNumber(std::move(o));
    if (isTextType(target))
        return o.type == SqlType::Unknown ? o : toText(std::move(o));
    if (target == SqlType::Date)
        return toDate(std::move(o));
    return o;
}

Out Compiler::writtenTo(Out o, const WriteTarget& target)
{
    if (target.type == SqlType::Unknown)
        return o;
    o = assignTo(std::move(o), target.type);
    if (target.size <= 0 || o.type == SqlType::Null || !isTextType(target.type))
        return o;
    o.sql = QStringLiteral("ORA_SIZE(%1, %2, '%3')")
                .arg(o.sql)
                .arg(target.size)
                .arg(QString(target.column).replace(QLatin1Char('\''), QLatin1String("''")));
    o.precedence = 0;
    o.literal = false;
    return o;
}

Out Compiler::assignTo(Out o, SqlType target)
{
    if (o.type == SqlType::Null || target == SqlType::Unknown || target == SqlType::Blob)
        return o;
    if (isTextType(target))
        return toText(std::move(o));
    return convertTo(std::move(o), target);
}

// ---------------------------------------------------------------------------------------------
// Expressions

Out Compiler::expr(const Expr& e, Scope& scope, Context ctx)
{
    Out o = value(e, scope, ctx);
    // An expression of the GROUP BY list is grouped, whatever columns it holds.
    if (!scope.groupKeys.isEmpty() && scope.groupKeys.contains(o.key))
        o.ungrouped &= ~(quint64(1) << scope.depth);
    return o;
}

Out Compiler::value(const Expr& e, Scope& scope, Context ctx)
{
    switch (e.kind) {
    case ExprKind::Number: {
        Out o = atom(e.text, SqlType::Integer, QStringLiteral("n:") + e.text);
        if (e.text.contains(QLatin1Char('.')) || e.text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            o.type = SqlType::Number;
        o.literal = true;
        o.literalText = e.text;
        return o;
    }
    case ExprKind::String: {
        if (e.text.isEmpty()) // Oracle has no empty text: '' is NULL
            return atom(QStringLiteral("NULL"), SqlType::Null, QStringLiteral("null"));
        Out o = atom(quoted(e.text), SqlType::Text, QStringLiteral("s:") + e.text);
        o.literal = true;
        o.literalText = e.text;
        return o;
    }
    case ExprKind::Null:
        return atom(QStringLiteral("NULL"), SqlType::Null, QStringLiteral("null"));
    case ExprKind::DateLiteral: {
        if (!isDateText(e.text))
            fail(QStringLiteral("ORA-01861: literal does not match format string"));
        const QString storage = e.text.size() == 10 ? e.text + QLatin1String(" 00:00:00") : e.text.left(19);
        if (!QDateTime::fromString(storage, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
            fail(QStringLiteral("ORA-01847: day of month must be between 1 and last day of month"));
        return atom(quoted(storage), SqlType::Date, QStringLiteral("d:") + storage);
    }
    case ExprKind::Bind: {
        const SqlType t = m_catalog.bindType ? m_catalog.bindType(e.text) : SqlType::Unknown;
        Out o = atom(QLatin1Char(':') + e.text, t, QStringLiteral("b:") + e.text);
        o.loose = t == SqlType::Unknown;
        return o;
    }
    case ExprKind::Star:
        return atom(QStringLiteral("*"), SqlType::Unknown, QStringLiteral("*"));
    case ExprKind::Name:
        break; // below
    case ExprKind::Call:
        break;
    case ExprKind::Unary: {
        Out x = expr(*e.args[0], scope, ctx);
        if (e.text == QLatin1String("+"))
            return x;
        if (x.type == SqlType::Date)
            inconsistent(SqlType::Number, SqlType::Date);
        if (!isNumberType(x.type) && x.type != SqlType::Null)
            x = toNumber(std::move(x));
        Out o;
        absorb(o, x);
        o.sql = QLatin1Char('-') + operand(x, 1);
        o.type = x.type == SqlType::Null ? SqlType::Null : x.type;
        o.key = QStringLiteral("-(") + x.key + QLatin1Char(')');
        o.precedence = 1;
        return o;
    }
    case ExprKind::Binary:
        break;
    case ExprKind::Case:
        break;
    case ExprKind::Cast:
        break;
    case ExprKind::Subquery: {
        refuseOrdering(*e.query);
        QueryOut q = query(*e.query, &scope);
        if (q.names.size() != 1 && q.namesKnown)
            fail(QStringLiteral("ORA-00913: too many values"));
        Out o = atom(QLatin1Char('(') + q.sql + QLatin1Char(')'), q.types.empty() ? SqlType::Unknown : q.types[0],
                     QStringLiteral("q:") + q.sql);
        o.ungrouped = q.outerUngrouped;
        return o;
    }
    case ExprKind::Row: {
        Out o;
        QStringList sqls, keys;
        for (const auto& a : e.args) {
            Out x = expr(*a, scope, ctx);
            sqls << x.sql;
            keys << x.key;
            absorb(o, x);
        }
        o.sql = QLatin1Char('(') + sqls.join(QLatin1String(", ")) + QLatin1Char(')');
        o.key = QStringLiteral("row(") + keys.join(QLatin1Char(',')) + QLatin1Char(')');
        return o;
    }
    default:
        fail(QStringLiteral("ORA-00936: missing expression"));
    }

    if (e.kind == ExprKind::Name) {
        const Name& n = e.name;
        if (e.outerJoin && !ctx.outerJoin)
            fail(QStringLiteral("ORA-30563: outer join operator (+) is not allowed here"));
        if (n.size() == 1 && !n.quoted[0]) {
            const QString& w = n.parts[0];
            if (w == QLatin1String("SYSDATE") || w == QLatin1String("SYSTIMESTAMP"))
                return atom(w + QLatin1String("()"), SqlType::Date, w);
            if (w == QLatin1String("USER") || w == QLatin1String("SESSIONTIMEZONE"))
                return atom(w + QLatin1String("()"), SqlType::Text, w);
            if (w == QLatin1String("ROWNUM")) {
                if (!ctx.windows)
                    unsupported(QStringLiteral("ROWNUM"));
                return atom(QStringLiteral("ROW_NUMBER() OVER ()"), SqlType::Integer, QStringLiteral("ROWNUM"));
            }
        }
        Out o;
        if (n.link.isEmpty() && resolveColumn(n, scope, o))
            return o;
        const auto& registry = RoutineRegistry::instance();
        QStringList parts = n.parts;
        if (!n.quoted[0] && parts.size() <= 2) {
            const QString target = registry.synonym(parts[0]);
            const bool sequence = parts.size() == 2 && (parts[1] == QLatin1String("NEXTVAL") ||
                                                        parts[1] == QLatin1String("CURRVAL"));
            if (!target.isEmpty() &&
                (sequence || (parts.size() == 2 && registry.find(target + QLatin1Char('.') + parts[1])) ||
                 (parts.size() == 1 && registry.find(target)))) {
                parts.removeFirst();
                parts = target.split(QLatin1Char('.')) + parts;
            }
        }
        if (parts.size() >= 2 && !n.quoted.back() &&
            (parts.last() == QLatin1String("NEXTVAL") || parts.last() == QLatin1String("CURRVAL"))) {
            if (!ctx.sequences)
                fail(QStringLiteral("ORA-02287: sequence number not allowed here"));
            // A sequence of a linked database is drawn there: "NAME@LINK".
            const QString sequence = routineName(parts.mid(0, parts.size() - 1), n);
            return atom(QStringLiteral("%1('%2')").arg(parts.last(), sequence), SqlType::Integer,
                        QStringLiteral("seq:") + parts.join(QLatin1Char('.')));
        }
        const QString full = routineName(parts, n);
        if (const auto* entry = registry.find(full)) {
            if (entry->kind == RoutineRegistry::Kind::Procedure)
                fail(QStringLiteral("ORA-06553: PLS-222: no function with name '%1' exists in this scope")
                         .arg(parts.last()));
            if (entry->argumentCount > 0)
                fail(QStringLiteral("ORA-06553: PLS-306: wrong number or types of arguments in call to '%1'")
                         .arg(parts.last()));
            // Without parentheses the routine is still a call; it may name a sequence-like object.
            noteCall(entry->writes);
            return atom(sqliteIdentifier(entry->name) + QLatin1String("()"), SqlType::Unknown,
                        QStringLiteral("r:") + entry->name);
        }
        QStringList shown;
        for (int i = 0; i < n.size(); ++i)
            shown << QLatin1Char('"') + n.parts[i] + QLatin1Char('"');
        fail(QStringLiteral("ORA-00904: %1: invalid identifier").arg(shown.join(QLatin1Char('.'))));
    }

    if (e.kind == ExprKind::Binary) {
        // || binds like + and -, and all three associate to the left (the parser built that).
        if (e.text == QLatin1String("||")) {
            std::vector<const Expr*> pieces;
            const Expr* left = &e;
            std::vector<const Expr*> rights;
            while (left->kind == ExprKind::Binary && left->text == QLatin1String("||")) {
                rights.push_back(left->args[1].get());
                left = left->args[0].get();
            }
            pieces.push_back(left);
            pieces.insert(pieces.end(), rights.rbegin(), rights.rend());
            std::vector<Out> args;
            for (const Expr* p : pieces) {
                Out x = expr(*p, scope, ctx);
                if (x.type == SqlType::Blob)
                    inconsistent(SqlType::Text, SqlType::Blob);
                if (x.type == SqlType::Date || x.type == SqlType::Unknown)
                    x = toText(std::move(x));
                args.push_back(std::move(x));
            }
            return callOf(QStringLiteral("ORA_CONCAT"), args, SqlType::Text);
        }
        Out l = expr(*e.args[0], scope, ctx);
        Out r = expr(*e.args[1], scope, ctx);
        const QString& op = e.text;
        for (const Out* x : {&l, &r})
            if (x->type == SqlType::Blob || x->type == SqlType::Clob)
                inconsistent(SqlType::Number, x->type);
        if (l.type == SqlType::Null || r.type == SqlType::Null) {
            Out o = atom(QStringLiteral("NULL"), SqlType::Null, QStringLiteral("null"));
            absorb(o, l);
            absorb(o, r);
            return o;
        }
        const bool lDate = l.type == SqlType::Date, rDate = r.type == SqlType::Date;
        SqlType type;
        QString function;
        if (op == QLatin1String("+") || op == QLatin1String("-")) {
            const bool plus = op == QLatin1String("+");
            if (lDate && rDate) {
                if (plus)
                    fail(QStringLiteral("ORA-00975: date + date not allowed"));
                type = SqlType::Number;
            } else if (lDate) {
                r = toNumber(std::move(r));
                type = SqlType::Date;
            } else if (rDate) {
                if (!plus)
                    inconsistent(SqlType::Number, SqlType::Date);
                l = toNumber(std::move(l));
                type = SqlType::Date;
            } else {
                if (isTextType(l.type))
                    l = toNumber(std::move(l));
                if (isTextType(r.type))
                    r = toNumber(std::move(r));
                type = l.type == SqlType::Integer && r.type == SqlType::Integer ? SqlType::Integer
                       : (l.type == SqlType::Unknown || r.type == SqlType::Unknown) ? SqlType::Unknown
                                                                                   : SqlType::Number;
            }
            if (type != SqlType::Integer)
                function = plus ? QStringLiteral("ORA_ADD") : QStringLiteral("ORA_SUB");
        } else {
            if (lDate || rDate)
                inconsistent(SqlType::Number, SqlType::Date);
            if (!isNumberType(l.type))
                l = toNumber(std::move(l));
            if (!isNumberType(r.type))
                r = toNumber(std::move(r));
            if (op == QLatin1String("/")) {
                function = QStringLiteral("ORA_DIV");
                type = SqlType::Number;
            } else {
                type = l.type == SqlType::Integer && r.type == SqlType::Integer ? SqlType::Integer
                                                                                : SqlType::Number;
                if (type != SqlType::Integer)
                    function = QStringLiteral("ORA_MUL");
            }
        }
        if (!function.isEmpty()) {
            Out o = callOf(function, {l, r}, type);
            o.key = QLatin1Char('(') + l.key + op + r.key + QLatin1Char(')');
            return o;
        }
        const int p = op == QLatin1String("*") ? 2 : 3;
        Out o;
        absorb(o, l);
        absorb(o, r);
        o.sql = operand(l, p) + QLatin1Char(' ') + op + QLatin1Char(' ') + operand(r, p - 1);
        o.type = type;
        o.precedence = p;
        o.key = QLatin1Char('(') + l.key + op + r.key + QLatin1Char(')');
        return o;
    }

    if (e.kind == ExprKind::Case) {
        Out o;
        QString sql = QStringLiteral("CASE");
        QString key = QStringLiteral("case(");
        size_t i = 0;
        Out operandOut;
        if (e.hasOperand) {
            operandOut = expr(*e.args[0], scope, ctx);
            absorb(o, operandOut);
            sql += QLatin1Char(' ') + operandOut.sql;
            key += operandOut.key + QLatin1Char(';');
            i = 1;
        }
        SqlType resultType = SqlType::Null;
        auto result = [&](const Expr& x) {
            Out r = expr(x, scope, ctx);
            if (clash(resultType, r.type))
                inconsistent(resultType, r.type);
            resultType = resultOfSame(resultType, r.type);
            absorb(o, r);
            return r;
        };
        const size_t whenEnd = e.args.size() - (e.hasElse ? 1 : 0);
        for (; i < whenEnd; i += 2) {
            Out when = e.hasOperand ? expr(*e.args[i], scope, ctx) : condition(*e.args[i], scope, ctx);
            if (e.hasOperand && clash(operandOut.type, when.type))
                inconsistent(operandOut.type, when.type);
            absorb(o, when);
            Out then = result(*e.args[i + 1]);
            sql += QStringLiteral(" WHEN ") + when.sql + QStringLiteral(" THEN ") + then.sql;
            key += when.key + QLatin1Char(':') + then.key + QLatin1Char(';');
        }
        if (e.hasElse) {
            Out other = result(*e.args.back());
            sql += QStringLiteral(" ELSE ") + other.sql;
            key += QStringLiteral("else:") + other.key;
        }
        o.sql = sql + QStringLiteral(" END");
        o.key = key + QLatin1Char(')');
        o.type = resultType;
        return o;
    }

    if (e.kind == ExprKind::Cast) {
        Out x = expr(*e.args[0], scope, ctx);
        const QString& t = e.text;
        const auto open = t.indexOf(QLatin1Char('('));
        const QString base = open < 0 ? t : t.left(open);
        if (base == QLatin1String("NUMBER") || base == QLatin1String("INTEGER") || base == QLatin1String("INT") ||
            base == QLatin1String("FLOAT") || base == QLatin1String("DECIMAL") || base == QLatin1String("NUMERIC")) {
            x = toNumber(std::move(x));
            QStringList precision;
            if (open >= 0)
                precision = t.mid(open + 1, t.size() - open - 2).split(QLatin1Char(','));
            if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") ||
                (precision.size() == 1 && base != QLatin1String("FLOAT")))
                return wrap(QStringLiteral("ROUND"), std::move(x), SqlType::Integer);
            if (precision.size() == 2) {
                Out places = atom(precision[1].trimmed(), SqlType::Integer, QStringLiteral("n:") + precision[1]);
                return callOf(QStringLiteral("ROUND"), {x, places}, SqlType::Number);
            }
            return x;
        }
        if (base == QLatin1String("VARCHAR2") || base == QLatin1String("VARCHAR") || base == QLatin1String("CHAR") ||
            base == QLatin1String("NVARCHAR2"))
            return toText(std::move(x));
        if (base == QLatin1String("DATE"))
            return toDate(std::move(x));
        unsupported(QStringLiteral("CAST AS %1").arg(t));
    }

    // --- calls ---
    const Name& n = e.name;
    const auto& registry = RoutineRegistry::instance();
    const bool builtinName = n.size() == 1 && !n.quoted[0];
    const QString fn = builtinName ? n.parts[0] : QString();
    if (e.over && !ctx.windows)
        fail(QStringLiteral("ORA-30483: window  functions are not allowed here"));

    static const QSet<QString> aggregates{QStringLiteral("COUNT"), QStringLiteral("SUM"),  QStringLiteral("AVG"),
                                          QStringLiteral("MIN"),   QStringLiteral("MAX"),  QStringLiteral("LISTAGG")};
    static const QSet<QString> analytic{QStringLiteral("ROW_NUMBER"), QStringLiteral("RANK"),
                                        QStringLiteral("DENSE_RANK"), QStringLiteral("LAG"),
                                        QStringLiteral("LEAD"),       QStringLiteral("FIRST_VALUE"),
                                        QStringLiteral("LAST_VALUE")};
    const bool isAggregate = builtinName && aggregates.contains(fn);
    const bool isAnalytic = builtinName && analytic.contains(fn);
    if ((e.distinct && !isAggregate) || (e.hasWithinGroup && fn != QLatin1String("LISTAGG")))
        fail(QStringLiteral("ORA-30482: DISTINCT option not allowed for this function"));
    if (e.over && !isAggregate && !isAnalytic)
        fail(QStringLiteral("ORA-30484: missing window specification for this function"));
    if (isAnalytic && !e.over)
        fail(QStringLiteral("ORA-30484: missing window specification for this function"));

    Context argCtx = ctx;
    if (isAggregate && !e.over) {
        if (!ctx.aggregates)
            fail(QStringLiteral("ORA-00934: group function is not allowed here"));
        argCtx.aggregates = false;
        argCtx.windows = false;
    }
    argCtx.sequences = false;
    std::vector<Out> args;
    for (const auto& a : e.args)
        args.push_back(expr(*a, scope, argCtx));
    const int argc = int(args.size());
    auto arity = [&](int least, int most) {
        if (argc < least)
            fail(QStringLiteral("ORA-00938: not enough arguments for function"));
        if (argc > most)
            fail(QStringLiteral("ORA-00939: too many arguments for function"));
    };
    auto textArg = [&](int i) {
        if (args[size_t(i)].type == SqlType::Blob)
            inconsistent(SqlType::Text, SqlType::Blob);
        if (args[size_t(i)].type == SqlType::Date || args[size_t(i)].type == SqlType::Unknown)
            args[size_t(i)] = toText(std::move(args[size_t(i)]));
    };
    auto numberArg = [&](int i) {
        if (!isNumberType(args[size_t(i)].type))
            args[size_t(i)] = toNumber(std::move(args[size_t(i)]));
    };
    auto same = [&](const QString& name, SqlType type) { return callOf(name, args, type); };

    Out result;
    if (!builtinName) {
        // A routine of the ERP's database, through synonyms.
        QStringList parts = n.parts;
        if (!n.quoted[0] && parts.size() <= 2) {
            const QString target = registry.synonym(parts[0]);
            if (!target.isEmpty()) {
                QStringList expanded = target.split(QLatin1Char('.'));
                parts.removeFirst();
                expanded += parts;
                if (registry.find(expanded.join(QLatin1Char('.'))))
                    parts = expanded;
                else
                    parts = n.parts;
            }
        }
        const auto* entry = registry.find(routineName(parts, n));
        if (!entry) {
            QStringList shown;
            for (const QString& p : n.parts)
                shown << QLatin1Char('"') + p + QLatin1Char('"');
            fail(QStringLiteral("ORA-00904: %1: invalid identifier").arg(shown.join(QLatin1Char('.'))));
        }
        if (entry->kind == RoutineRegistry::Kind::Procedure)
            fail(QStringLiteral("ORA-06553: PLS-222: no function with name '%1' exists in this scope")
                     .arg(parts.last()));
        if (entry->argumentCount >= 0 && entry->argumentCount != argc)
            fail(QStringLiteral("ORA-06553: PLS-306: wrong number or types of arguments in call to '%1'")
                     .arg(parts.last()));
        noteCall(entry->writes);
        return callOf(sqliteIdentifier(entry->name), args, SqlType::Unknown);
    }

    if (fn == QLatin1String("COUNT")) {
        arity(1, 1);
        result = callOf(QStringLiteral("COUNT"), args, SqlType::Integer);
        if (e.distinct)
            result.sql = QStringLiteral("COUNT(DISTINCT ") + args[0].sql + QLatin1Char(')');
    } else if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG")) {
        arity(1, 1);
        if (args[0].type == SqlType::Date)
            inconsistent(SqlType::Number, SqlType::Date);
        const bool exact = fn == QLatin1String("SUM") && args[0].type == SqlType::Integer;
        const QString name = exact ? QStringLiteral("SUM") : QStringLiteral("ORA_") + fn;
        result = callOf(name, args, exact ? SqlType::Integer : SqlType::Number);
        if (e.distinct)
            result.sql = name + QStringLiteral("(DISTINCT ") + args[0].sql + QLatin1Char(')');
    } else if (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) {
        arity(1, 1);
        result = same(fn, args[0].type);
        if (e.distinct)
            result.sql = fn + QStringLiteral("(DISTINCT ") + args[0].sql + QLatin1Char(')');
    } else if (fn == QLatin1String("LISTAGG")) {
        arity(1, 2);
        if (!e.hasWithinGroup)
            fail(QStringLiteral("ORA-02000: missing WITHIN keyword"));
        if (e.over)
            unsupported(QStringLiteral("LISTAGG ... OVER"));
        textArg(0);
        if (argc == 1)
            args.push_back(atom(QStringLiteral("NULL"), SqlType::Null, QStringLiteral("null")));
        Context orderCtx = ctx;
        orderCtx.aggregates = false;
        orderCtx.windows = false;
        for (const OrderItem& item : e.withinGroup) {
            args.push_back(expr(*item.expr, scope, orderCtx));
            const int nullsFirst = item.nulls == 0 ? (item.descending ? 1 : 0) : (item.nulls == 1 ? 1 : 0);
            const int code = (item.descending ? 1 : 0) + (nullsFirst != (item.descending ? 1 : 0) ? 2 : 0);
            args.push_back(atom(QString::number(code), SqlType::Integer, QString::number(code)));
        }
        result = callOf(QStringLiteral("ORA_LISTAGG"), args, SqlType::Text);
    } else if (fn == QLatin1String("ROW_NUMBER") || fn == QLatin1String("RANK") ||
               fn == QLatin1String("DENSE_RANK")) {
        arity(0, 0);
        result = same(fn, SqlType::Integer);
    } else if (fn == QLatin1String("LAG") || fn == QLatin1String("LEAD")) {
        arity(1, 3);
        result = same(fn, args[0].type);
    } else if (fn == QLatin1String("FIRST_VALUE") || fn == QLatin1String("LAST_VALUE")) {
        arity(1, 1);
        result = same(fn, args[0].type);
    } else if (fn == QLatin1String("NVL")) {
        arity(2, 2);
        const SqlType t = args[0].type == SqlType::Null ? args[1].type : args[0].type;
        if (t != SqlType::Unknown && args[1].type != SqlType::Null)
            args[1] = convertTo(std::move(args[1]), t);
        result = same(fn, t);
    } else if (fn == QLatin1String("NVL2")) {
        arity(3, 3);
        const SqlType t = args[1].type == SqlType::Null ? args[2].type : args[1].type;
        if (t != SqlType::Unknown && args[2].type != SqlType::Null)
            args[2] = convertTo(std::move(args[2]), t);
        result = same(fn, t);
    } else if (fn == QLatin1String("COALESCE")) {
        arity(1, 1000);
        SqlType t = SqlType::Null;
        for (const Out& a : args) {
            if (clash(t, a.type))
                inconsistent(t, a.type);
            t = resultOfSame(t, a.type);
        }
        result = same(fn, t);
    } else if (fn == QLatin1String("NULLIF")) {
        arity(2, 2);
        if (clash(args[0].type, args[1].type))
            inconsistent(args[0].type, args[1].type);
        result = same(fn, args[0].type);
    } else if (fn == QLatin1String("DECODE")) {
        arity(3, 255);
        SqlType t = args[2].type == SqlType::Null ? SqlType::Text : args[2].type;
        for (int i = 4; i < argc; i += 2)
            if (t != SqlType::Unknown && args[size_t(i)].type != SqlType::Null)
                args[size_t(i)] = convertTo(std::move(args[size_t(i)]), t);
        if (argc % 2 == 0 && t != SqlType::Unknown && args.back().type != SqlType::Null)
            args.back() = convertTo(std::move(args.back()), t);
        result = same(fn, t);
    } else if (fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST")) {
        arity(1, 255);
        const SqlType t = args[0].type;
        for (int i = 1; i < argc; ++i)
            if (t != SqlType::Unknown && t != SqlType::Null)
                args[size_t(i)] = convertTo(std::move(args[size_t(i)]), t);
        result = same(fn, t);
    } else if (fn == QLatin1String("TRUNC") || fn == QLatin1String("ROUND")) {
        arity(1, 2);
        SqlType t = args[0].type;
        if (isTextType(t)) {
            args[0] = toNumber(std::move(args[0]));
            t = SqlType::Number;
        }
        if (t == SqlType::Date) {
            if (argc == 2)
                textArg(1);
        } else if (argc == 2) {
            numberArg(1);
        }
        if (isNumberType(t))
            t = argc == 1 ? SqlType::Integer : (t == SqlType::Integer ? SqlType::Integer : SqlType::Number);
        result = same(fn, t);
    } else if (fn == QLatin1String("MOD")) {
        arity(2, 2);
        numberArg(0);
        numberArg(1);
        result = same(fn, args[0].type == SqlType::Integer && args[1].type == SqlType::Integer ? SqlType::Integer
                                                                                             : SqlType::Number);
    } else if (fn == QLatin1String("ABS") || fn == QLatin1String("CEIL") || fn == QLatin1String("FLOOR") ||
               fn == QLatin1String("SIGN") || fn == QLatin1String("SQRT") || fn == QLatin1String("EXP") ||
               fn == QLatin1String("LN")) {
        arity(1, 1);
        numberArg(0);
        const bool whole = fn == QLatin1String("CEIL") || fn == QLatin1String("FLOOR") || fn == QLatin1String("SIGN") ||
                           (fn == QLatin1String("ABS") && args[0].type == SqlType::Integer);
        result = same(fn, whole ? SqlType::Integer : SqlType::Number);
    } else if (fn == QLatin1String("POWER")) {
        arity(2, 2);
        numberArg(0);
        numberArg(1);
        result = same(fn, SqlType::Number);
    } else if (fn == QLatin1String("TO_CHAR")) {
        arity(1, 2);
        if (argc == 1 && isTextType(args[0].type))
            return args[0];
        if (argc == 2)
            textArg(1);
        result = same(fn, SqlType::Text);
    } else if (fn == QLatin1String("TO_NUMBER")) {
        arity(1, 1);
        if (args[0].type == SqlType::Date)
            inconsistent(SqlType::Number, SqlType::Date);
        result = same(fn, args[0].type == SqlType::Integer ? SqlType::Integer : SqlType::Number);
    } else if (fn == QLatin1String("TO_DATE")) {
        arity(1, 2);
        // A DATE goes through its text in the session's format first, as on Oracle.
        if (args[0].type == SqlType::Date || args[0].type == SqlType::Unknown)
            args[0] = toText(std::move(args[0]));
        if (argc == 2)
            textArg(1);
        result = same(fn, SqlType::Date);
    } else if (fn == QLatin1String("LENGTH")) {
        arity(1, 1);
        textArg(0);
        result = same(fn, SqlType::Integer);
    } else if (fn == QLatin1String("SUBSTR")) {
        arity(2, 3);
        textArg(0);
        numberArg(1);
        if (argc == 3)
            numberArg(2);
        result = same(fn, SqlType::Text);
    } else if (fn == QLatin1String("INSTR")) {
        arity(2, 4);
        textArg(0);
        textArg(1);
        for (int i = 2; i < argc; ++i)
            numberArg(i);
        result = same(fn, SqlType::Integer);
    } else if (fn == QLatin1String("LPAD") || fn == QLatin1String("RPAD")) {
        arity(2, 3);
        textArg(0);
        numberArg(1);
        if (argc == 3)
            textArg(2);
        result = same(fn, SqlType::Text);
    } else if (fn == QLatin1String("TRIM") || fn == QLatin1String("UPPER") || fn == QLatin1String("LOWER") ||
               fn == QLatin1String("INITCAP")) {
        arity(1, 1);
        textArg(0);
        result = same(fn, args[0].type == SqlType::Clob ? SqlType::Clob : SqlType::Text);
    } else if (fn == QLatin1String("LTRIM") || fn == QLatin1String("RTRIM")) {
        arity(1, 2);
        for (int i = 0; i < argc; ++i)
            textArg(i);
        result = same(fn, SqlType::Text);
    } else if (fn == QLatin1String("REPLACE") || fn == QLatin1String("TRANSLATE")) {
        if (fn == QLatin1String("REPLACE"))
            arity(2, 3);
        else
            arity(3, 3);
        for (int i = 0; i < argc; ++i)
            textArg(i);
        result = same(fn, args[0].type == SqlType::Clob ? SqlType::Clob : SqlType::Text);
    } else if (fn == QLatin1String("ADD_MONTHS")) {
        arity(2, 2);
        args[0] = toDate(std::move(args[0]));
        numberArg(1);
        result = same(fn, SqlType::Date);
    } else if (fn == QLatin1String("LAST_DAY")) {
        arity(1, 1);
        args[0] = toDate(std::move(args[0]));
        result = same(fn, SqlType::Date);
    } else if (knownUnsupportedFunctions().contains(fn)) {
        unsupported(QStringLiteral("função %1").arg(fn));
    } else {
        fail(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(fn));
    }

    if (isAggregate && !e.over) {
        // The aggregate's own columns are grouped by definition; outer references keep theirs.
        result.ungrouped &= ~(quint64(1) << scope.depth);
        result.aggregate = true;
    }
    if (e.over) {
        QStringList parts;
        if (!e.over->partitionBy.empty()) {
            QStringList items;
            for (const auto& p : e.over->partitionBy) {
                Out x = expr(*p, scope, ctx);
                absorb(result, x);
                items << x.sql;
            }
            parts << QStringLiteral("PARTITION BY ") + items.join(QLatin1String(", "));
        }
        if (!e.over->orderBy.empty())
            parts << QStringLiteral("ORDER BY ") + orderItems(e.over->orderBy, scope, ctx);
        if (!e.over->frame.isEmpty())
            parts << e.over->frame;
        result.sql += QStringLiteral(" OVER (") + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
        result.key += QStringLiteral(" over(") + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

QString Compiler::orderItems(const std::vector<OrderItem>& items, Scope& scope, Context ctx)
{
    QStringList out;
    for (const OrderItem& item : items) {
        Out x = expr(*item.expr, scope, ctx);
        const bool nullsFirst = item.nulls == 0 ? item.descending : item.nulls == 1;
        out << operand(x, 3) + (item.descending ? QStringLiteral(" DESC") : QString()) +
                   (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
    }
    return out.join(QLatin1String(", "));
}

// ---------------------------------------------------------------------------------------------
// Conditions

namespace {

struct Pair
{
    Out left;
    Out right;
    bool runtime = false; // compare through ORA_CMP
};

} // namespace

Out Compiler::condition(const Expr& e, Scope& scope, Context ctx)
{
    Context valueCtx = ctx;
    valueCtx.sequences = false;
    valueCtx.windows = false;

    // Oracle's rule for comparing two values of different types.
    auto harmonize = [&](Out l, Out r) {
        Pair p;
        const SqlType a = l.loose ? r.type : l.type;
        const SqlType b = r.loose ? l.type : r.type;
        if ((a == SqlType::Clob || b == SqlType::Clob) && e.kind != ExprKind::Like && e.kind != ExprKind::IsNull)
            inconsistent(SqlType::Unknown, SqlType::Clob);
        if (a == SqlType::Blob || b == SqlType::Blob)
            inconsistent(SqlType::Unknown, SqlType::Blob);
        if (a == SqlType::Null || b == SqlType::Null || a == b || (isNumberType(a) && isNumberType(b)) ||
            (isTextType(a) && isTextType(b))) {
        } else if (isNumberType(a) && (isTextType(b) || b == SqlType::Unknown)) {
            r = toNumber(std::move(r));
        } else if (isNumberType(b) && (isTextType(a) || a == SqlType::Unknown)) {
            l = toNumber(std::move(l));
        } else if (a == SqlType::Date && (isTextType(b) || b == SqlType::Unknown)) {
            r = toDate(std::move(r));
        } else if (b == SqlType::Date && (isTextType(a) || a == SqlType::Unknown)) {
            l = toDate(std::move(l));
        } else if (a == SqlType::Date || b == SqlType::Date) {
            inconsistent(a == SqlType::Date ? SqlType::Date : a, a == SqlType::Date ? b : SqlType::Date);
        } else if (a == SqlType::Unknown || b == SqlType::Unknown) {
            p.runtime = a != b; // text against a value of unknown type
        }
        p.left = std::move(l);
        p.right = std::move(r);
        return p;
    };
    auto comparison = [&](Pair p, const QString& op) {
        Out o;
        absorb(o, p.left);
        absorb(o, p.right);
        if (p.runtime)
            o.sql = QStringLiteral("ORA_CMP(%1, %2) %3 0").arg(p.left.sql, p.right.sql, op);
        else
            o.sql = operand(p.left, 3) + QLatin1Char(' ') + op + QLatin1Char(' ') + operand(p.right, 3);
        o.key = QLatin1Char('(') + p.left.key + op + p.right.key + QLatin1Char(')');
        o.precedence = 4;
        return o;
    };

    switch (e.kind) {
    case ExprKind::And:
    case ExprKind::Or: {
        const bool isAnd = e.kind == ExprKind::And;
        Out l = condition(*e.args[0], scope, ctx);
        Out r = condition(*e.args[1], scope, ctx);
        Out o;
        absorb(o, l);
        absorb(o, r);
        const int p = isAnd ? 6 : 7;
        o.sql = operand(l, p) + (isAnd ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + operand(r, p);
        o.key = QLatin1Char('(') + l.key + (isAnd ? QStringLiteral("&") : QStringLiteral("|")) + r.key +
                QLatin1Char(')');
        o.precedence = p;
        return o;
    }
    case ExprKind::Not: {
        Out x = condition(*e.args[0], scope, ctx);
        Out o;
        absorb(o, x);
        o.sql = QStringLiteral("NOT ") + operand(x, 4);
        o.key = QStringLiteral("!(") + x.key + QLatin1Char(')');
        o.precedence = 5;
        return o;
    }
    case ExprKind::Compare: {
        Out l = expr(*e.args[0], scope, valueCtx);
        Out r = expr(*e.args[1], scope, valueCtx);
        if (e.args[0]->kind == ExprKind::Row || e.args[1]->kind == ExprKind::Row)
            return comparison(Pair{std::move(l), std::move(r)}, e.text);
        return comparison(harmonize(std::move(l), std::move(r)), e.text);
    }
    case ExprKind::Between: {
        Out v = expr(*e.args[0], scope, valueCtx);
        Out lo = expr(*e.args[1], scope, valueCtx);
        Out hi = expr(*e.args[2], scope, valueCtx);
        Pair a = harmonize(v, std::move(lo));
        Pair b = harmonize(v, std::move(hi));
        if (a.runtime || b.runtime || a.left.sql != b.left.sql) {
            // The value converts differently against each bound: two comparisons.
            Out l = comparison(std::move(a), QStringLiteral(">="));
            Out r = comparison(std::move(b), QStringLiteral("<="));
            Out o;
            absorb(o, l);
            absorb(o, r);
            o.sql = (e.negated ? QStringLiteral("NOT (") : QStringLiteral("(")) + l.sql + QStringLiteral(" AND ") +
                    r.sql + QLatin1Char(')');
            o.key = QStringLiteral("between(") + l.key + r.key + QLatin1Char(')');
            return o;
        }
        Out o;
        absorb(o, a.left);
        absorb(o, a.right);
        absorb(o, b.right);
        o.sql = operand(a.left, 3) + (e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN ")) +
                operand(a.right, 3) + QStringLiteral(" AND ") + operand(b.right, 3);
        o.key = QStringLiteral("between(") + a.left.key + a.right.key + b.right.key + QLatin1Char(')');
        o.precedence = 4;
        return o;
    }
    case ExprKind::InList: {
        Out v = expr(*e.args[0], scope, valueCtx);
        std::vector<Out> items;
        for (size_t i = 1; i < e.args.size(); ++i)
            items.push_back(expr(*e.args[i], scope, valueCtx));
        if (e.args[0]->kind != ExprKind::Row) {
            // A text value against numbers converts once; items convert to the value's type.
            for (const Out& item : items)
                if (isNumberType(item.type) && (isTextType(v.type) || v.type == SqlType::Unknown)) {
                    v = toNumber(std::move(v));
                    break;
                }
            std::vector<Pair> pairs;
            bool apart = false;
            for (Out& item : items) {
                pairs.push_back(harmonize(v, std::move(item)));
                apart = apart || pairs.back().runtime || pairs.back().left.sql != v.sql;
            }
            if (apart) {
                // Items that convert the value differently: one comparison each.
                Out o;
                QStringList sqls;
                for (Pair& p : pairs) {
                    Out c = comparison(std::move(p), QStringLiteral("="));
                    absorb(o, c);
                    sqls << c.sql;
                    o.key += c.key;
                }
                o.sql = (e.negated ? QStringLiteral("NOT (") : QStringLiteral("(")) + sqls.join(QStringLiteral(" OR ")) +
                        QLatin1Char(')');
                o.key = QStringLiteral("in(") + o.key + QLatin1Char(')');
                return o;
            }
            for (size_t i = 0; i < items.size(); ++i)
                items[i] = std::move(pairs[i].right);
        }
        Out o;
        absorb(o, v);
        QStringList sqls, keys;
        for (const Out& item : items) {
            absorb(o, item);
            sqls << item.sql;
            keys << item.key;
        }
        o.sql = operand(v, 3) + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
                sqls.join(QLatin1String(", ")) + QLatin1Char(')');
        o.key = QStringLiteral("in(") + v.key + QLatin1Char(':') + keys.join(QLatin1Char(',')) + QLatin1Char(')');
        o.precedence = 4;
        return o;
    }
    case ExprKind::InQuery: {
        Out v = expr(*e.args[0], scope, valueCtx);
        refuseOrdering(*e.query);
        QueryOut q = query(*e.query, &scope);
        const int width = e.args[0]->kind == ExprKind::Row ? int(e.args[0]->args.size()) : 1;
        if (q.namesKnown && q.names.size() != width)
            fail(q.names.size() > width ? QStringLiteral("ORA-00913: too many values")
                                        : QStringLiteral("ORA-00947: not enough values"));
        if (width == 1 && !q.types.empty()) {
            const SqlType a = v.type, b = q.types[0];
            std::vector<WriteTarget> wanted;
            if (isNumberType(a) && (isTextType(b) || b == SqlType::Unknown))
                wanted = {SqlType::Number};
            else if (a == SqlType::Date && (isTextType(b) || b == SqlType::Unknown))
                wanted = {SqlType::Date};
            else if ((isTextType(a) || a == SqlType::Unknown) && isNumberType(b))
                v = toNumber(std::move(v));
            else if ((isTextType(a) || a == SqlType::Unknown) && b == SqlType::Date)
                v = toDate(std::move(v));
            else if (clash(a, b))
                inconsistent(a, b);
            if (!wanted.empty())
                q = query(*e.query, &scope, wanted);
        }
        Out o;
        absorb(o, v);
        o.ungrouped |= q.outerUngrouped;
        o.sql = operand(v, 3) + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + q.sql +
                QLatin1Char(')');
        o.key = QStringLiteral("inq(") + v.key + q.sql + QLatin1Char(')');
        o.precedence = 4;
        return o;
    }
    case ExprKind::Like: {
        Out v = toText(expr(*e.args[0], scope, valueCtx));
        Out pattern = toText(expr(*e.args[1], scope, valueCtx));
        Out o;
        absorb(o, v);
        absorb(o, pattern);
        o.sql = operand(v, 3) + (e.negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE ")) +
                operand(pattern, 3);
        o.key = QStringLiteral("like(") + v.key + pattern.key;
        if (e.args.size() > 2) {
            Out escape = toText(expr(*e.args[2], scope, valueCtx));
            absorb(o, escape);
            o.sql += QStringLiteral(" ESCAPE ") + operand(escape, 3);
            o.key += escape.key;
        }
        o.key += QLatin1Char(')');
        o.precedence = 4;
        return o;
    }
    case ExprKind::IsNull: {
        Out v = expr(*e.args[0], scope, valueCtx);
        Out o;
        absorb(o, v);
        o.sql = operand(v, 3) + (e.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        o.key = (e.negated ? QStringLiteral("nn(") : QStringLiteral("null(")) + v.key + QLatin1Char(')');
        o.precedence = 4;
        return o;
    }
    case ExprKind::Exists: {
        refuseOrdering(*e.query);
        QueryOut q = query(*e.query, &scope);
        Out o;
        o.ungrouped = q.outerUngrouped;
        o.sql = QStringLiteral("EXISTS (") + q.sql + QLatin1Char(')');
        o.key = QStringLiteral("exists(") + q.sql + QLatin1Char(')');
        return o;
    }
    default:
        fail(QStringLiteral("ORA-00920: invalid relational operator"));
    }
}

} // namespace db::sql
