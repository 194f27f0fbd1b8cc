#include "platform/db/db_error.h"
#include "platform/db/routine_registry.h"
#include "platform/db/sql_compiler_impl.h"
#include "platform/db/sql_parser.h"

#include <optional>

// Function calls: Oracle's built-in functions that the embedded database carries (each group with
// the argument checks and conversions Oracle applies), the analytic clause, and the ERP's routines
// through the registry.

namespace db::sql {

namespace {

// The compiled arguments of a built-in function, with the checks and conversions each takes.
class CallArguments
{
public:
    CallArguments(Compiler& compiler, std::vector<Out> args) : m_compiler(compiler), m_args(std::move(args)) {}

    int count() const { return int(m_args.size()); }
    Out& operator[](int i) { return m_args[size_t(i)]; }
    std::vector<Out>& all() { return m_args; }

    void arity(int least, int most) const
    {
        if (count() < least)
            m_compiler.fail(QStringLiteral("ORA-00938: not enough arguments for function"));
        if (count() > most)
            m_compiler.fail(QStringLiteral("ORA-00939: too many arguments for function"));
    }
    // Where text is expected: a date or a value of unknown type through TO_CHAR.
    void text(int i)
    {
        Out& a = m_args[size_t(i)];
        if (a.type == SqlType::Blob)
            m_compiler.inconsistent(SqlType::Text, SqlType::Blob);
        if (a.type == SqlType::Date || a.type == SqlType::Unknown)
            a = m_compiler.toText(std::move(a));
    }
    void number(int i)
    {
        Out& a = m_args[size_t(i)];
        if (!isNumberType(a.type))
            a = m_compiler.toNumber(std::move(a));
    }
    // The function of that name over the arguments as they are now.
    Out call(const QString& name, SqlType type) const { return callOf(name, m_args, type); }

private:
    Compiler& m_compiler;
    std::vector<Out> m_args;
};

// `o` with what is known of its width (oracle_arithmetic.h).
Out narrowed(Out o, bool narrow)
{
    o.narrow = narrow && isNumberType(o.type);
    return o;
}

// Whether every argument from `first` to `last`, stepping by `step`, is a narrow number or no
// number at all (NULL, text).
bool allNarrow(CallArguments& args, int first, int last, int step)
{
    for (int i = first; i <= last && i < args.count(); i += step)
        if (isNumberType(args[i].type) && !args[i].narrow)
            return false;
    return true;
}

const QSet<QString>& aggregateNames()
{
    static const QSet<QString> names{QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                     QStringLiteral("MIN"),   QStringLiteral("MAX"), QStringLiteral("LISTAGG")};
    return names;
}

const QSet<QString>& analyticNames()
{
    static const QSet<QString> names{QStringLiteral("ROW_NUMBER"), QStringLiteral("RANK"),
                                     QStringLiteral("DENSE_RANK"), QStringLiteral("LAG"),
                                     QStringLiteral("LEAD"),       QStringLiteral("FIRST_VALUE"),
                                     QStringLiteral("LAST_VALUE")};
    return names;
}

// Oracle functions the embedded database does not carry: refused naming them.
const QSet<QString>& knownUnsupportedFunctions()
{
    static const QSet<QString> names{
        QStringLiteral("MONTHS_BETWEEN"), QStringLiteral("NEXT_DAY"),       QStringLiteral("REGEXP_REPLACE"),
        QStringLiteral("REGEXP_SUBSTR"),  QStringLiteral("REGEXP_INSTR"),   QStringLiteral("REGEXP_COUNT"),
        QStringLiteral("TO_TIMESTAMP"),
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

// COUNT, SUM, AVG, MIN, MAX, LISTAGG.
std::optional<Out> compileAggregate(Compiler& compiler, const Expr& e, const QString& fn, CallArguments& args,
                                    Scope& scope, Context ctx)
{
    if (fn == QLatin1String("COUNT")) {
        args.arity(1, 1);
        Out result = args.call(QStringLiteral("COUNT"), SqlType::Integer);
        result.narrow = true;
        if (e.distinct)
            result.sql = QStringLiteral("COUNT(DISTINCT ") + args[0].sql + QLatin1Char(')');
        return result;
    }
    if (fn == QLatin1String("SUM") || fn == QLatin1String("AVG")) {
        args.arity(1, 1);
        if (args[0].type == SqlType::Date)
            compiler.inconsistent(SqlType::Number, SqlType::Date);
        // Exact decimals, past 64 bits too (SQLite's SUM of integers stops there with an error).
        const bool whole = fn == QLatin1String("SUM") && args[0].type == SqlType::Integer;
        const QString name = QStringLiteral("ORA_") + fn;
        Out result = args.call(name, whole ? SqlType::Integer : SqlType::Number);
        if (e.distinct)
            result.sql = name + QStringLiteral("(DISTINCT ") + args[0].sql + QLatin1Char(')');
        return result;
    }
    if (fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) {
        args.arity(1, 1);
        // A number that may be wide is taken by its key, whose order is the numbers' (ORA_UNKEY
        // goes around it in call(), after the window is written).
        const SqlType type = args[0].type;
        const bool narrow = args[0].narrow;
        const bool keyed = isNumberType(type) && !narrow;
        if (keyed)
            args[0] = wrap(QStringLiteral("ORA_KEY"), std::move(args[0]), SqlType::Blob);
        Out result = args.call(fn, type);
        if (e.distinct)
            result.sql = fn + QStringLiteral("(DISTINCT ") + args[0].sql + QLatin1Char(')');
        result.narrow = narrow;
        result.blankPadded = args[0].blankPadded;
        result.keyed = keyed;
        return result;
    }
    if (fn == QLatin1String("LISTAGG")) {
        args.arity(1, 2);
        if (!e.hasWithinGroup)
            compiler.fail(QStringLiteral("ORA-02000: missing WITHIN keyword"));
        if (e.over)
            compiler.unsupported(QStringLiteral("LISTAGG ... OVER"));
        args.text(0);
        if (args.count() == 1)
            args.all().push_back(atom(QStringLiteral("NULL"), SqlType::Null, QStringLiteral("null")));
        Context orderCtx = ctx;
        orderCtx.aggregates = false;
        orderCtx.windows = false;
        for (const OrderItem& item : e.withinGroup) {
            args.all().push_back(compiler.expr(*item.expr, scope, orderCtx));
            const int nullsFirst = item.nulls == 0 ? (item.descending ? 1 : 0) : (item.nulls == 1 ? 1 : 0);
            const int code = (item.descending ? 1 : 0) + (nullsFirst != (item.descending ? 1 : 0) ? 2 : 0);
            args.all().push_back(atom(QString::number(code), SqlType::Integer, QString::number(code)));
        }
        return args.call(QStringLiteral("ORA_LISTAGG"), SqlType::Text);
    }
    return std::nullopt;
}

// ROW_NUMBER, RANK, DENSE_RANK, LAG, LEAD, FIRST_VALUE, LAST_VALUE.
std::optional<Out> compileAnalytic(const QString& fn, CallArguments& args)
{
    if (fn == QLatin1String("ROW_NUMBER") || fn == QLatin1String("RANK") || fn == QLatin1String("DENSE_RANK")) {
        args.arity(0, 0);
        return narrowed(args.call(fn, SqlType::Integer), true);
    }
    if (fn == QLatin1String("LAG") || fn == QLatin1String("LEAD")) {
        args.arity(1, 3);
        return narrowed(args.call(fn, args[0].type), args[0].narrow && (args.count() < 3 || args[2].narrow));
    }
    if (fn == QLatin1String("FIRST_VALUE") || fn == QLatin1String("LAST_VALUE")) {
        args.arity(1, 1);
        return narrowed(args.call(fn, args[0].type), args[0].narrow);
    }
    return std::nullopt;
}

// NVL, NVL2, COALESCE, NULLIF, DECODE, GREATEST, LEAST: a choice among values, converted to the
// type of the one that decides the result's.
std::optional<Out> compileChoice(Compiler& compiler, const QString& fn, CallArguments& args)
{
    const int argc = args.count();
    if (fn == QLatin1String("NVL")) {
        args.arity(2, 2);
        const SqlType t = args[0].type == SqlType::Null ? args[1].type : args[0].type;
        if (t != SqlType::Unknown && args[1].type != SqlType::Null)
            args[1] = compiler.convertTo(std::move(args[1]), t);
        return narrowed(args.call(fn, t), allNarrow(args, 0, 1, 1));
    }
    if (fn == QLatin1String("NVL2")) {
        args.arity(3, 3);
        const SqlType t = args[1].type == SqlType::Null ? args[2].type : args[1].type;
        if (t != SqlType::Unknown && args[2].type != SqlType::Null)
            args[2] = compiler.convertTo(std::move(args[2]), t);
        return narrowed(args.call(fn, t), allNarrow(args, 1, 2, 1));
    }
    if (fn == QLatin1String("COALESCE")) {
        args.arity(1, 1000);
        SqlType t = SqlType::Null;
        for (const Out& a : args.all()) {
            if (clash(t, a.type))
                compiler.inconsistent(t, a.type);
            t = resultOfSame(t, a.type);
        }
        return narrowed(args.call(fn, t), allNarrow(args, 0, argc - 1, 1));
    }
    if (fn == QLatin1String("NULLIF")) {
        args.arity(2, 2);
        if (clash(args[0].type, args[1].type))
            compiler.inconsistent(args[0].type, args[1].type);
        return narrowed(args.call(fn, args[0].type), args[0].narrow);
    }
    if (fn == QLatin1String("DECODE")) {
        args.arity(3, 255);
        const SqlType t = args[2].type == SqlType::Null ? SqlType::Text : args[2].type;
        for (int i = 4; i < argc; i += 2)
            if (t != SqlType::Unknown && args[i].type != SqlType::Null)
                args[i] = compiler.convertTo(std::move(args[i]), t);
        if (argc % 2 == 0 && t != SqlType::Unknown && args[argc - 1].type != SqlType::Null)
            args[argc - 1] = compiler.convertTo(std::move(args[argc - 1]), t);
        return narrowed(args.call(fn, t),
                        allNarrow(args, 2, argc - 1, 2) && (argc % 2 == 1 || allNarrow(args, argc - 1, argc - 1, 1)));
    }
    if (fn == QLatin1String("GREATEST") || fn == QLatin1String("LEAST")) {
        args.arity(1, 255);
        const SqlType t = args[0].type;
        for (int i = 1; i < argc; ++i)
            if (t != SqlType::Unknown && t != SqlType::Null)
                args[i] = compiler.convertTo(std::move(args[i]), t);
        return narrowed(args.call(fn, t), allNarrow(args, 0, argc - 1, 1));
    }
    return std::nullopt;
}

// TRUNC, ROUND (of numbers and dates), MOD, ABS, CEIL, FLOOR, SIGN, SQRT, EXP, LN, POWER.
std::optional<Out> compileNumberFunction(Compiler& compiler, const QString& fn, CallArguments& args)
{
    const int argc = args.count();
    if (fn == QLatin1String("TRUNC") || fn == QLatin1String("ROUND")) {
        args.arity(1, 2);
        SqlType t = args[0].type;
        if (isTextType(t)) {
            args[0] = compiler.toNumber(std::move(args[0]));
            t = SqlType::Number;
        }
        if (t == SqlType::Date) {
            if (argc == 2)
                args.text(1);
        } else if (argc == 2) {
            args.number(1);
        }
        if (isNumberType(t))
            t = argc == 1 ? SqlType::Integer : (t == SqlType::Integer ? SqlType::Integer : SqlType::Number);
        return narrowed(args.call(fn, t), args[0].narrow);
    }
    if (fn == QLatin1String("MOD")) {
        args.arity(2, 2);
        args.number(0);
        args.number(1);
        return narrowed(args.call(fn, args[0].type == SqlType::Integer && args[1].type == SqlType::Integer
                                          ? SqlType::Integer
                                          : SqlType::Number),
                        args[0].narrow && args[1].narrow);
    }
    if (fn == QLatin1String("ABS") || fn == QLatin1String("CEIL") || fn == QLatin1String("FLOOR") ||
        fn == QLatin1String("SIGN") || fn == QLatin1String("SQRT") || fn == QLatin1String("EXP") ||
        fn == QLatin1String("LN")) {
        args.arity(1, 1);
        args.number(0);
        const bool whole = fn == QLatin1String("CEIL") || fn == QLatin1String("FLOOR") || fn == QLatin1String("SIGN") ||
                           (fn == QLatin1String("ABS") && args[0].type == SqlType::Integer);
        // These keep a number narrow; SQRT, EXP and LN give 15 digits.
        return narrowed(args.call(fn, whole ? SqlType::Integer : SqlType::Number),
                        args[0].narrow || fn == QLatin1String("SIGN") || fn == QLatin1String("SQRT") ||
                            fn == QLatin1String("EXP") || fn == QLatin1String("LN"));
    }
    if (fn == QLatin1String("POWER")) {
        args.arity(2, 2);
        args.number(0);
        args.number(1);
        return args.call(fn, SqlType::Number);
    }
    return std::nullopt;
}

// TO_CHAR, TO_NUMBER, TO_DATE.
std::optional<Out> compileConversion(Compiler& compiler, const QString& fn, CallArguments& args)
{
    const int argc = args.count();
    if (fn == QLatin1String("TO_CHAR")) {
        args.arity(1, 2);
        if (argc == 1 && isTextType(args[0].type))
            return args[0];
        if (argc == 2)
            args.text(1);
        return args.call(fn, SqlType::Text);
    }
    if (fn == QLatin1String("TO_NUMBER")) {
        args.arity(1, 2);
        if (args[0].type == SqlType::Date)
            compiler.inconsistent(SqlType::Number, SqlType::Date);
        if (argc == 2) {
            args.text(1);
            return args.call(fn, SqlType::Number);
        }
        return args.call(fn, args[0].type == SqlType::Integer ? SqlType::Integer : SqlType::Number);
    }
    if (fn == QLatin1String("TO_DATE")) {
        args.arity(1, 2);
        // A DATE goes through its text in the session's format first, as on Oracle.
        if (args[0].type == SqlType::Date || args[0].type == SqlType::Unknown)
            args[0] = compiler.toText(std::move(args[0]));
        if (argc == 2)
            args.text(1);
        return args.call(fn, SqlType::Date);
    }
    return std::nullopt;
}

// LENGTH, SUBSTR, INSTR, LPAD, RPAD, TRIM, UPPER, LOWER, INITCAP, LTRIM, RTRIM, REPLACE, TRANSLATE, CHR,
// ASCII, CONCAT.
std::optional<Out> compileTextFunction(Compiler& compiler, const QString& fn, CallArguments& args)
{
    const int argc = args.count();
    if (fn == QLatin1String("LENGTH")) {
        args.arity(1, 1);
        args.text(0);
        return narrowed(args.call(fn, SqlType::Integer), true);
    }
    if (fn == QLatin1String("SUBSTR")) {
        args.arity(2, 3);
        args.text(0);
        args.number(1);
        if (argc == 3)
            args.number(2);
        return args.call(fn, SqlType::Text);
    }
    if (fn == QLatin1String("INSTR")) {
        args.arity(2, 4);
        args.text(0);
        args.text(1);
        for (int i = 2; i < argc; ++i)
            args.number(i);
        return narrowed(args.call(fn, SqlType::Integer), true);
    }
    if (fn == QLatin1String("LPAD") || fn == QLatin1String("RPAD")) {
        args.arity(2, 3);
        args.text(0);
        args.number(1);
        if (argc == 3)
            args.text(2);
        return args.call(fn, SqlType::Text);
    }
    if (fn == QLatin1String("TRIM") || fn == QLatin1String("UPPER") || fn == QLatin1String("LOWER") ||
        fn == QLatin1String("INITCAP")) {
        args.arity(1, 1);
        args.text(0);
        Out result = args.call(fn, args[0].type == SqlType::Clob ? SqlType::Clob : SqlType::Text);
        // UPPER, LOWER and INITCAP keep a CHAR value CHAR (compared blank-padded); TRIM does not.
        result.blankPadded = args[0].blankPadded && fn != QLatin1String("TRIM");
        return result;
    }
    if (fn == QLatin1String("LTRIM") || fn == QLatin1String("RTRIM")) {
        args.arity(1, 2);
        for (int i = 0; i < argc; ++i)
            args.text(i);
        return args.call(fn, SqlType::Text);
    }
    if (fn == QLatin1String("CHR")) {
        args.arity(1, 1);
        args.number(0);
        return args.call(fn, SqlType::Text);
    }
    if (fn == QLatin1String("ASCII")) {
        args.arity(1, 1);
        args.text(0);
        return narrowed(args.call(fn, SqlType::Integer), true);
    }
    if (fn == QLatin1String("CONCAT")) {
        // Oracle's CONCAT is its || of two: NULL counts as empty.
        args.arity(2, 2);
        args.text(0);
        args.text(1);
        return compiler.concatenationOf(args.all());
    }
    if (fn == QLatin1String("REPLACE") || fn == QLatin1String("TRANSLATE")) {
        if (fn == QLatin1String("REPLACE"))
            args.arity(2, 3);
        else
            args.arity(3, 3);
        for (int i = 0; i < argc; ++i)
            args.text(i);
        return args.call(fn, args[0].type == SqlType::Clob ? SqlType::Clob : SqlType::Text);
    }
    return std::nullopt;
}

// ADD_MONTHS, LAST_DAY.
std::optional<Out> compileDateFunction(Compiler& compiler, const QString& fn, CallArguments& args)
{
    if (fn == QLatin1String("ADD_MONTHS")) {
        args.arity(2, 2);
        args[0] = compiler.toDate(std::move(args[0]));
        args.number(1);
        return args.call(fn, SqlType::Date);
    }
    if (fn == QLatin1String("LAST_DAY")) {
        args.arity(1, 1);
        args[0] = compiler.toDate(std::move(args[0]));
        return args.call(fn, SqlType::Date);
    }
    return std::nullopt;
}

} // namespace

Out Compiler::call(const Expr& e, Scope& scope, Context ctx)
{
    const Name& n = e.name;
    const bool builtinName = n.size() == 1 && !n.quoted[0];
    const QString fn = builtinName ? n.parts[0] : QString();
    if (e.over && !ctx.windows)
        fail(QStringLiteral("ORA-30483: window  functions are not allowed here"));
    const bool isAggregate = builtinName && aggregateNames().contains(fn);
    const bool isAnalytic = builtinName && analyticNames().contains(fn);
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
    // Oracle draws a sequence in a function's arguments as in the select list itself (LPAD(SQ.NEXTVAL,
    // 8, '0')), but not in an aggregate or analytic one. SQLite's COALESCE reads its arguments only
    // up to the first value, so a sequence there would be drawn for some rows only: refused.
    const bool lazy = builtinName && fn == QLatin1String("COALESCE");
    argCtx.sequences = ctx.sequences && !isAggregate && !isAnalytic && !e.over && !lazy;
    std::vector<Out> compiled;
    try {
        for (const auto& a : e.args)
            compiled.push_back(expr(*a, scope, argCtx));
    } catch (const DbError& error) {
        if (lazy && ctx.sequences && error.message().startsWith(QLatin1String("ORA-02287")))
            unsupported(QStringLiteral("NEXTVAL ou CURRVAL dentro de COALESCE"));
        throw;
    }
    if (!builtinName)
        return routineCall(e, std::move(compiled));

    Out result = builtinCall(e, fn, std::move(compiled), scope, ctx);
    if (isAggregate && !e.over) {
        // The aggregate's own columns are grouped by definition; outer references keep theirs.
        result.ungrouped &= ~(quint64(1) << scope.depth);
        result.aggregate = true;
    }
    if (e.over)
        windowClause(e, result, scope, ctx);
    if (result.keyed) {
        result.sql = QStringLiteral("ORA_UNKEY(") + result.sql + QLatin1Char(')');
        result.keyed = false;
    }
    return result;
}

// Out of line: a call nested in a call's arguments recurses through call(), whose frame should not
// carry the locals of every built-in function.
[[gnu::noinline]] Out Compiler::builtinCall(const Expr& e, const QString& fn, std::vector<Out> compiled, Scope& scope,
                                            Context ctx)
{
    CallArguments args(*this, std::move(compiled));
    std::optional<Out> result = compileAggregate(*this, e, fn, args, scope, ctx);
    if (!result)
        result = compileAnalytic(fn, args);
    if (!result)
        result = compileChoice(*this, fn, args);
    if (!result)
        result = compileNumberFunction(*this, fn, args);
    if (!result)
        result = compileConversion(*this, fn, args);
    if (!result)
        result = compileTextFunction(*this, fn, args);
    if (!result)
        result = compileDateFunction(*this, fn, args);
    if (!result) {
        if (knownUnsupportedFunctions().contains(fn))
            unsupported(QStringLiteral("função %1").arg(fn));
        fail(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(fn));
    }
    return *result;
}

// A routine of the ERP's database, through synonyms.
Out Compiler::routineCall(const Expr& e, std::vector<Out> args)
{
    const Name& n = e.name;
    const auto& registry = RoutineRegistry::instance();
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
        fail(QStringLiteral("ORA-06553: PLS-222: no function with name '%1' exists in this scope").arg(parts.last()));
    if (entry->argumentCount >= 0 && entry->argumentCount != int(args.size()))
        fail(QStringLiteral("ORA-06553: PLS-306: wrong number or types of arguments in call to '%1'")
                 .arg(parts.last()));
    noteCall(entry->writes);
    return callOf(sqliteIdentifier(entry->name), args, SqlType::Unknown);
}

// OVER (PARTITION BY ... ORDER BY ... ROWS|RANGE ...)
void Compiler::windowClause(const Expr& e, Out& result, Scope& scope, Context ctx)
{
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

} // namespace db::sql
