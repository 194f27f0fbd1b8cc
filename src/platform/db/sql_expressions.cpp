#include "platform/db/db_error.h"
#include "platform/db/oracle_arithmetic.h"
#include "platform/db/oracle_format.h"
#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/sql_compiler_impl.h"
#include "platform/db/sql_parser.h"

#include <QDateTime>
#include <QHash>
#include <atomic>

// Expressions and conditions: Oracle's types and implicit conversions, written with the functions
// the embedded database registers (oracle_functions.h, oracle_operators.cpp). Function calls are in
// sql_functions.cpp.

namespace db::sql {

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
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

bool isSequenceOperation(const QString& word)
{
    return word == QLatin1String("NEXTVAL") || word == QLatin1String("CURRVAL");
}

// Session values and pseudo-columns Oracle has and the embedded database does not carry.
bool isUnsupportedPseudoColumn(const QString& word)
{
    static const QSet<QString> words{QStringLiteral("CURRENT_DATE"), QStringLiteral("CURRENT_TIMESTAMP"),
                                     QStringLiteral("LOCALTIMESTAMP"), QStringLiteral("DBTIMEZONE"),
                                     QStringLiteral("UID"), QStringLiteral("LEVEL"), QStringLiteral("ORA_ROWSCN")};
    return words.contains(word);
}

// A comparison Oracle makes blank-padded, and "a = b" as Oracle compares them (defined below).
bool blankPaddedPair(const Out& left, const Out& right);
QString comparedEqual(const Out& left, Out right);

} // namespace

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
    for (const Out& a : args)
        o.depth = std::max(o.depth, a.depth + 1);
    if (args.empty())
        o.depth = 1;
    return o;
}

Out wrap(const QString& function, Out o, SqlType type)
{
    if (o.itemStart < 0)
        return callOf(function, {std::move(o)}, type);
    Out w = o;
    const QString item = o.sql.mid(o.itemStart, o.itemLength);
    w.sql = o.sql.left(o.itemStart) + function + QLatin1Char('(') + item + QLatin1Char(')') +
            o.sql.mid(o.itemStart + o.itemLength);
    w.itemLength = o.itemLength + int(function.size()) + 2;
    w.key = function + QLatin1Char('(') + o.key + QLatin1Char(')');
    w.type = type;
    w.narrow = false;
    w.blankPadded = false;
    w.literal = false;
    w.columnName.clear();
    w.precedence = 0;
    return w;
}

bool deeper(const Out& a, const Out& b)
{
    return a.depth > b.depth && a.depth > 1;
}

int parenthesisDepth(const QString& sql)
{
    int depth = 0, deepest = 0;
    bool inString = false;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            inString = !inString;
        else if (inString)
            continue;
        else if (c == QLatin1Char('('))
            deepest = std::max(deepest, ++depth);
        else if (c == QLatin1Char(')'))
            --depth;
    }
    return deepest;
}

SqlType resultOfSame(SqlType a, SqlType b)
{
    if (a == SqlType::Null || a == SqlType::Unknown)
        return b == SqlType::Null ? a : b;
    if (a == SqlType::Integer && b == SqlType::Number)
        return SqlType::Number;
    return a;
}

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

Compiler::Nest::Nest(Compiler& compiler) : m_compiler(compiler)
{
    // The parser refuses deeper statements already; the compiler counts every node it enters (joins
    // too, which the parser counts apart), so it allows for the few nodes a level may hold.
    if (++m_compiler.m_depth > 4 * (kMaxNesting + kMaxJoinedTables)) {
        --m_compiler.m_depth;
        raiseTooDeep(m_compiler.m_statement);
    }
}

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
    if (o.type == SqlType::Null)
        return o;
    const QString column = QLatin1Char('\'') + QString(target.column).replace(QLatin1Char('\''), QLatin1String("''")) +
                           QLatin1Char('\'');
    if (isNumberType(target.type)) {
        // NUMBER(p,s) rounds and refuses as Oracle does; the schema's INTEGER and REAL columns
        // take a wide number as what they hold (ORA_FIT). A number that fits goes as it is.
        const NumberShape& shape = target.number;
        const bool fits = shape.precision == NumberShape::kAnyNumber ||
                          ((shape.precision == NumberShape::kIntegerColumn || shape.precision == NumberShape::kRealColumn) &&
                           o.narrow);
        if (fits)
            return o;
        o.sql = QStringLiteral("ORA_FIT(%1, %2, %3)").arg(o.sql).arg(shape.precision).arg(shape.scale);
        o.narrow = shape.narrow();
    } else if (target.size > 0 && isTextType(target.type)) {
        o.sql = QStringLiteral("ORA_SIZE(%1, %2, %3, %4)").arg(o.sql).arg(target.size).arg(column).arg(target.blankPadded ? 1 : 0);
    } else {
        return o;
    }
    o.precedence = 0;
    o.literal = false;
    ++o.depth;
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
    const Nest nest(*this);
    switch (e.kind) {
    case ExprKind::Number:
    case ExprKind::String:
    case ExprKind::Null:
    case ExprKind::DateLiteral:
        return literal(e);
    case ExprKind::Bind:
        return bindValue(e);
    case ExprKind::Star:
        return atom(QStringLiteral("*"), SqlType::Unknown, QStringLiteral("*"));
    case ExprKind::Name:
        return nameValue(e, scope, ctx);
    case ExprKind::Call:
        return call(e, scope, ctx);
    case ExprKind::Unary:
        return unary(e, scope, ctx);
    case ExprKind::Binary:
        return binary(e, scope, ctx);
    case ExprKind::Case:
        return caseValue(e, scope, ctx);
    case ExprKind::Cast:
        return cast(e, scope, ctx);
    case ExprKind::Subquery:
        return scalarSubquery(e, scope);
    case ExprKind::Row:
        return row(e, scope, ctx);
    default:
        fail(QStringLiteral("ORA-00936: missing expression"));
    }
}

Out Compiler::literal(const Expr& e) const
{
    switch (e.kind) {
    case ExprKind::Number: {
        Out o = atom(e.text, SqlType::Integer, QStringLiteral("n:") + e.text, true);
        if (e.text.contains(QLatin1Char('.')) || e.text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            o.type = SqlType::Number;
        // A number SQLite's INTEGER or REAL cannot hold exactly is written as its wide form.
        try {
            const QByteArray text = e.text.toLatin1();
            const ora::NumberValue n = ora::canonical(*ora::parseDecimal(ora::utf8View(text), "."));
            if (n.isWide) {
                o.sql = QStringLiteral("X'%1'").arg(QString::fromLatin1(ora::orderKey(n.wide).toHex()));
                o.narrow = false;
            }
        } catch (const OracleError& error) {
            fail(error.message());
        }
        o.literal = true;
        o.literalText = e.text;
        return o;
    }
    case ExprKind::String: {
        if (e.text.isEmpty()) // Oracle has no empty text: '' is NULL
            return atom(QStringLiteral("NULL"), SqlType::Null, QStringLiteral("null"));
        // Oracle's limit of a text literal: 4000 bytes in the database's character set (UTF-8).
        if (e.text.toUtf8().size() > 4000)
            fail(QStringLiteral("ORA-01704: string literal too long"));
        Out o = atom(quoted(e.text), SqlType::Text, QStringLiteral("s:") + e.text);
        o.literal = true;
        o.literalText = e.text;
        o.blankPadded = true; // a text literal is CHAR to Oracle
        return o;
    }
    case ExprKind::DateLiteral: {
        if (!isDateText(e.text))
            fail(QStringLiteral("ORA-01861: literal does not match format string"));
        const QString storage = e.text.size() == 10 ? e.text + QLatin1String(" 00:00:00") : e.text.left(19);
        if (!QDateTime::fromString(storage, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
            fail(QStringLiteral("ORA-01847: day of month must be between 1 and last day of month"));
        return atom(quoted(storage), SqlType::Date, QStringLiteral("d:") + storage);
    }
    default:
        return atom(QStringLiteral("NULL"), SqlType::Null, QStringLiteral("null"));
    }
}

Out Compiler::bindValue(const Expr& e) const
{
    const SqlType t = m_catalog.bindType ? m_catalog.bindType(e.text) : SqlType::Unknown;
    Out o = atom(QLatin1Char(':') + e.text, t, QStringLiteral("b:") + e.text);
    o.loose = t == SqlType::Unknown;
    // A number bound as one is a 64-bit integer or a double (Connection::bind).
    o.narrow = isNumberType(t);
    return o;
}

// A column, a session value, ROWNUM, a sequence or a routine called without parentheses.
Out Compiler::nameValue(const Expr& e, Scope& scope, Context ctx)
{
    const Name& n = e.name;
    if (e.outerJoin && !ctx.outerJoin)
        fail(QStringLiteral("ORA-30563: outer join operator (+) is not allowed here"));
    if (n.size() == 1 && !n.quoted[0]) {
        const QString& w = n.parts[0];
        if (w == QLatin1String("SYSDATE") || w == QLatin1String("SYSTIMESTAMP"))
            return atom(w + QLatin1String("()"), SqlType::Date, w);
        if (w == QLatin1String("USER") || w == QLatin1String("SESSIONTIMEZONE")) {
            Out o = atom(w + QLatin1String("()"), SqlType::Text, w);
            o.blankPadded = w == QLatin1String("USER"); // Oracle compares USER blank-padded
            return o;
        }
        if (w == QLatin1String("ROWNUM")) {
            if (!ctx.windows)
                unsupported(QStringLiteral("ROWNUM"));
            return atom(QStringLiteral("ROW_NUMBER() OVER ()"), SqlType::Integer, QStringLiteral("ROWNUM"), true);
        }
    }
    if (n.size() == 1 && !n.quoted[0] && isUnsupportedPseudoColumn(n.parts[0]))
        unsupported(n.parts[0]);
    Out o;
    if (n.link.isEmpty() && resolveColumn(n, scope, o))
        return o;
    const auto& registry = RoutineRegistry::instance();
    QStringList parts = n.parts;
    if (!n.quoted[0] && parts.size() <= 2) {
        const QString target = registry.synonym(parts[0]);
        const bool sequence = parts.size() == 2 && isSequenceOperation(parts[1]);
        if (!target.isEmpty() &&
            (sequence || (parts.size() == 2 && registry.find(target + QLatin1Char('.') + parts[1])) ||
             (parts.size() == 1 && registry.find(target)))) {
            parts.removeFirst();
            parts = target.split(QLatin1Char('.')) + parts;
        }
    }
    if (parts.size() >= 2 && !n.quoted.back() && isSequenceOperation(parts.last()))
        return sequenceValue(parts, n, ctx);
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

// SEQ.NEXTVAL and SEQ.CURRVAL. A statement that refers to a sequence's NEXTVAL gives every
// reference to that sequence in one row the same new value, as Oracle does: those are written as
// ORA_SEQ_ROW(sequence, statement, reference), which draws once per row of the statement.
Out Compiler::sequenceValue(const QStringList& parts, const Name& written, Context ctx)
{
    if (!ctx.sequences)
        fail(QStringLiteral("ORA-02287: sequence number not allowed here"));
    const QString& operation = parts.last();
    // A sequence of a linked database is drawn there: "NAME@LINK".
    const QString sequence = routineName(parts.mid(0, parts.size() - 1), written);
    SequenceUse& use = m_sequenceUses[sequence.toUpper()];
    (operation == QLatin1String("NEXTVAL") ? use.next : use.current)++;
    const QString key = QStringLiteral("seq:") + parts.join(QLatin1Char('.'));
    const QString literal = quoted(sequence);
    if (m_perRow.contains(sequence.toUpper()))
        return atom(QStringLiteral("ORA_SEQ_ROW(%1, %2, %3)").arg(literal).arg(m_sequenceStatement).arg(++m_sequenceReference),
                    SqlType::Integer, key, true);
    return atom(QStringLiteral("%1(%2)").arg(operation, literal), SqlType::Integer, key, true);
}

void Compiler::drawPerRow(const QSet<QString>& sequences, qint64 statement)
{
    m_perRow = sequences;
    m_sequenceStatement = statement;
}

Out Compiler::unary(const Expr& e, Scope& scope, Context ctx)
{
    Out x = expr(*e.args[0], scope, ctx);
    if (e.text == QLatin1String("+"))
        return x;
    if (x.type == SqlType::Date)
        inconsistent(SqlType::Number, SqlType::Date);
    if (!isNumberType(x.type) && x.type != SqlType::Null)
        x = toNumber(std::move(x));
    Out o;
    absorb(o, x);
    if (x.literal && x.narrow) {
        // A narrow literal negated is one: "- -1" must not become "--1", which SQLite reads as a
        // comment.
        o.sql = (x.sql.startsWith(QLatin1Char('-')) ? QStringLiteral("- ") : QStringLiteral("-")) + x.sql;
        o.precedence = 1;
        o.narrow = true;
    } else if (x.type == SqlType::Null) {
        o.sql = QStringLiteral("NULL");
    } else {
        // Exactly: -(-9223372036854775808) and a wide number are wide.
        o.sql = QStringLiteral("ORA_NEG(") + x.sql + QLatin1Char(')');
        o.narrow = false;
        o.depth = x.depth + 1;
    }
    o.type = x.type;
    o.key = QStringLiteral("-(") + x.key + QLatin1Char(')');
    return o;
}

// a op b op c ..., left to right: || binds like + and -, and a run of || is one ORA_CONCAT.
Out Compiler::binary(const Expr& e, Scope& scope, Context ctx)
{
    Out result;
    size_t i = 1;
    const auto concatenation = [&](std::vector<Out> pieces) {
        for (; i < e.args.size() && e.operators[qsizetype(i - 1)] == QLatin1String("||"); ++i)
            pieces.push_back(concatenationPiece(expr(*e.args[i], scope, ctx)));
        return concatenationOf(pieces);
    };
    if (e.operators.front() == QLatin1String("||")) {
        std::vector<Out> pieces;
        concatenationPieces(*e.args[0], scope, ctx, pieces);
        result = concatenation(std::move(pieces));
    } else {
        result = expr(*e.args[0], scope, ctx);
    }
    while (i < e.args.size()) {
        const QString& op = e.operators[qsizetype(i - 1)];
        if (op == QLatin1String("||")) {
            std::vector<Out> pieces;
            pieces.push_back(concatenationPiece(std::move(result)));
            result = concatenation(std::move(pieces));
            continue;
        }
        // A run of arithmetic operators up to the next ||.
        std::vector<Out> operands;
        QStringList operators;
        operands.push_back(std::move(result));
        for (; i < e.args.size() && e.operators[qsizetype(i - 1)] != QLatin1String("||"); ++i) {
            operators << e.operators[qsizetype(i - 1)];
            operands.push_back(expr(*e.args[i], scope, ctx));
        }
        result = arithmeticRun(std::move(operands), operators);
    }
    return result;
}

// a op b op c ... of one precedence, left to right. Two operands: a call of ORA_ADD, ORA_SUB, ORA_MUL
// or ORA_DIV; more: one ORA_ARITH for the run (a call nested in a call for each operand would soon
// overflow SQLite's parser), a few dozen operands to a call.
Out Compiler::arithmeticRun(std::vector<Out> operands, const QStringList& operators)
{
    if (operators.size() == 1)
        return arithmetic(std::move(operands[0]), operators[0], std::move(operands[1]));
    constexpr qsizetype kOperandsPerCall = 60; // SQLite takes 127 arguments to a function
    Out result = std::move(operands[0]);
    std::vector<Out> args;
    QString key = result.key;
    for (qsizetype k = 0; k < operators.size(); ++k) {
        Operation step = typedOperation(result, operators[k], std::move(operands[size_t(k + 1)]));
        if (k == 0 || args.empty())
            args.push_back(std::move(step.left));
        const int code = operators[k] == QLatin1String("+")   ? 1
                         : operators[k] == QLatin1String("-") ? 2
                         : operators[k] == QLatin1String("*") ? 3
                                                              : 4;
        args.push_back(atom(QString::number(code), SqlType::Integer, QString::number(code), true));
        args.push_back(std::move(step.right));
        key = QLatin1Char('(') + key + operators[k] + args.back().key + QLatin1Char(')');
        result = callOf(QStringLiteral("ORA_ARITH"), args, step.type);
        if (step.type == SqlType::Null)
            result = atom(QStringLiteral("NULL"), SqlType::Null, QStringLiteral("null"));
        result.key = key;
        if (qsizetype(args.size()) >= 2 * kOperandsPerCall) {
            args.clear();
            args.push_back(result);
        }
    }
    return result;
}

// Oracle's ||: text of at most 4000 bytes (ORA-01489), or a CLOB when a piece is one. Text
// literals, USER and CHAR columns joined are CHAR again, compared blank-padded.
Out Compiler::concatenationOf(const std::vector<Out>& pieces)
{
    const bool clob = std::any_of(pieces.begin(), pieces.end(), [](const Out& p) { return p.type == SqlType::Clob; });
    const QString function = clob ? QStringLiteral("ORA_CONCAT_CLOB") : QStringLiteral("ORA_CONCAT");
    // SQLite takes 127 arguments to a function: a longer run goes in calls of 100, each the first
    // argument of the next.
    constexpr size_t kPiecesPerCall = 100;
    Out o;
    for (size_t from = 0; from < pieces.size(); from += kPiecesPerCall) {
        std::vector<Out> call;
        if (from > 0)
            call.push_back(o);
        call.insert(call.end(), pieces.begin() + qsizetype(from),
                    pieces.begin() + qsizetype(std::min(pieces.size(), from + kPiecesPerCall)));
        o = callOf(function, call, clob ? SqlType::Clob : SqlType::Text);
    }
    o.blankPadded = std::all_of(pieces.begin(), pieces.end(), [](const Out& p) { return p.blankPadded; });
    return o;
}

// A value joined by ||: text, as Oracle converts it.
Out Compiler::concatenationPiece(Out x)
{
    if (x.type == SqlType::Blob)
        inconsistent(SqlType::Text, SqlType::Blob);
    if (x.type == SqlType::Date || x.type == SqlType::Unknown)
        x = toText(std::move(x));
    return x;
}

// The pieces of an operand of ||. A first operand that is itself a run of || (written in
// parentheses) joins the run, as the left-to-right reading gives it.
void Compiler::concatenationPieces(const Expr& e, Scope& scope, Context ctx, std::vector<Out>& pieces)
{
    const bool run = e.kind == ExprKind::Binary &&
                     std::all_of(e.operators.begin(), e.operators.end(),
                                 [](const QString& op) { return op == QLatin1String("||"); });
    if (!run) {
        pieces.push_back(concatenationPiece(expr(e, scope, ctx)));
        return;
    }
    const Nest nest(*this);
    concatenationPieces(*e.args[0], scope, ctx, pieces);
    for (size_t i = 1; i < e.args.size(); ++i)
        pieces.push_back(concatenationPiece(expr(*e.args[i], scope, ctx)));
}

// The types of one operation of + - * / and the conversions of its operands, as Oracle types it.
Compiler::Operation Compiler::typedOperation(Out l, const QString& op, Out r)
{
    for (const Out* x : {&l, &r})
        if (x->type == SqlType::Blob || x->type == SqlType::Clob)
            inconsistent(SqlType::Number, x->type);
    Operation o;
    if (l.type == SqlType::Null || r.type == SqlType::Null) {
        o.left = std::move(l);
        o.right = std::move(r);
        o.type = SqlType::Null;
        return o;
    }
    const bool lDate = l.type == SqlType::Date, rDate = r.type == SqlType::Date;
    if (op == QLatin1String("+") || op == QLatin1String("-")) {
        const bool plus = op == QLatin1String("+");
        if (lDate && rDate) {
            if (plus)
                fail(QStringLiteral("ORA-00975: date + date not allowed"));
            o.type = SqlType::Number;
        } else if (lDate) {
            r = toNumber(std::move(r));
            o.type = SqlType::Date;
        } else if (rDate) {
            if (!plus)
                inconsistent(SqlType::Number, SqlType::Date);
            l = toNumber(std::move(l));
            o.type = SqlType::Date;
        } else {
            if (isTextType(l.type))
                l = toNumber(std::move(l));
            if (isTextType(r.type))
                r = toNumber(std::move(r));
            o.type = l.type == SqlType::Integer && r.type == SqlType::Integer ? SqlType::Integer
                     : (l.type == SqlType::Unknown || r.type == SqlType::Unknown) ? SqlType::Unknown
                                                                                 : SqlType::Number;
        }
        o.function = plus ? QStringLiteral("ORA_ADD") : QStringLiteral("ORA_SUB");
    } else {
        if (lDate || rDate)
            inconsistent(SqlType::Number, SqlType::Date);
        if (!isNumberType(l.type))
            l = toNumber(std::move(l));
        if (!isNumberType(r.type))
            r = toNumber(std::move(r));
        if (op == QLatin1String("/")) {
            o.function = QStringLiteral("ORA_DIV");
            o.type = SqlType::Number;
        } else {
            o.type = l.type == SqlType::Integer && r.type == SqlType::Integer ? SqlType::Integer : SqlType::Number;
            o.function = QStringLiteral("ORA_MUL");
        }
    }
    o.left = std::move(l);
    o.right = std::move(r);
    return o;
}

// One operation of + - * / on two compiled operands, with Oracle's types and exact decimals. Every
// operation goes through the functions: whole numbers stay SQLite's integers while they fit 64 bits
// and go on exactly past them (SQLite's own operators turn them into doubles). The deeper operand
// goes first, where SQLite's parser holds it in less stack (ORA_RSUB and ORA_RDIV take theirs the
// other way round).
Out Compiler::arithmetic(Out l, const QString& op, Out r)
{
    Operation o = typedOperation(std::move(l), op, std::move(r));
    if (o.type == SqlType::Null) {
        Out n = atom(QStringLiteral("NULL"), SqlType::Null, QStringLiteral("null"));
        absorb(n, o.left);
        absorb(n, o.right);
        return n;
    }
    const QString key = QLatin1Char('(') + o.left.key + op + o.right.key + QLatin1Char(')');
    Out result;
    if (deeper(o.right, o.left)) {
        if (o.function == QLatin1String("ORA_SUB"))
            o.function = QStringLiteral("ORA_RSUB");
        else if (o.function == QLatin1String("ORA_DIV"))
            o.function = QStringLiteral("ORA_RDIV");
        result = callOf(o.function, {o.right, o.left}, o.type);
    } else {
        result = callOf(o.function, {o.left, o.right}, o.type);
    }
    result.key = key;
    return result;
}

Out Compiler::caseValue(const Expr& e, Scope& scope, Context ctx)
{
    // Oracle draws a sequence for every row whichever branch is taken; CASE here evaluates only
    // the branch taken, so a sequence inside one is refused rather than drawn for some rows only.
    if (ctx.sequences) {
        ctx.sequences = false;
        try {
            return caseValue(e, scope, ctx);
        } catch (const DbError& error) {
            if (error.message().startsWith(QLatin1String("ORA-02287")))
                unsupported(QStringLiteral("NEXTVAL ou CURRVAL dentro de CASE"));
            throw;
        }
    }
    Out o;
    QString key = QStringLiteral("case(");
    size_t i = 0;
    Out operandOut;
    if (e.hasOperand) {
        operandOut = expr(*e.args[0], scope, ctx);
        absorb(o, operandOut);
        key += operandOut.key + QLatin1Char(';');
        i = 1;
    }
    SqlType resultType = SqlType::Null;
    bool narrow = true;
    auto result = [&](const Expr& x) {
        Out r = expr(x, scope, ctx);
        if (clash(resultType, r.type))
            inconsistent(resultType, r.type);
        resultType = resultOfSame(resultType, r.type);
        narrow = narrow && (r.narrow || !isNumberType(r.type));
        absorb(o, r);
        return r;
    };
    const size_t whenEnd = e.args.size() - (e.hasElse ? 1 : 0);
    std::vector<std::pair<Out, Out>> branches;
    bool padded = false; // an operand compared blank-padded with a value: written as comparisons
    for (; i < whenEnd; i += 2) {
        Out when = e.hasOperand ? expr(*e.args[i], scope, ctx) : condition(*e.args[i], scope, ctx);
        if (e.hasOperand && clash(operandOut.type, when.type))
            inconsistent(operandOut.type, when.type);
        padded = padded || (e.hasOperand && blankPaddedPair(operandOut, when));
        absorb(o, when);
        Out then = result(*e.args[i + 1]);
        key += when.key + QLatin1Char(':') + then.key + QLatin1Char(';');
        branches.emplace_back(std::move(when), std::move(then));
    }
    QString sql = QStringLiteral("CASE");
    if (e.hasOperand && !padded)
        sql += QLatin1Char(' ') + operandOut.sql;
    for (auto& [when, then] : branches) {
        const QString test = padded ? comparedEqual(operandOut, std::move(when)) : when.sql;
        sql += QStringLiteral(" WHEN ") + test + QStringLiteral(" THEN ") + then.sql;
    }
    if (e.hasElse) {
        Out other = result(*e.args.back());
        sql += QStringLiteral(" ELSE ") + other.sql;
        key += QStringLiteral("else:") + other.key;
    }
    o.sql = sql + QStringLiteral(" END");
    o.key = key + QLatin1Char(')');
    o.type = resultType;
    o.depth = parenthesisDepth(o.sql) + 1;
    o.narrow = narrow && isNumberType(resultType);
    return o;
}

Out Compiler::cast(const Expr& e, Scope& scope, Context ctx)
{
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

Out Compiler::scalarSubquery(const Expr& e, Scope& scope)
{
    refuseOrdering(*e.query);
    QueryOut q = query(*e.query, &scope);
    if (q.names.size() != 1 && q.namesKnown)
        fail(QStringLiteral("ORA-00913: too many values"));
    Out o = atom(QLatin1Char('(') + q.sql + QLatin1Char(')'), q.types.empty() ? SqlType::Unknown : q.types[0],
                 QStringLiteral("q:") + q.sql);
    o.ungrouped = q.outerUngrouped;
    o.narrow = !q.narrow.empty() && q.narrow[0];
    o.blankPadded = !q.padded.empty() && q.padded[0];
    o.depth = parenthesisDepth(o.sql) + 1;
    if (q.itemStart >= 0) {
        o.itemStart = q.itemStart + 1;
        o.itemLength = q.itemLength;
    }
    return o;
}

Out Compiler::row(const Expr& e, Scope& scope, Context ctx)
{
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

QString Compiler::orderItems(const std::vector<OrderItem>& items, Scope& scope, Context ctx)
{
    QStringList out;
    for (const OrderItem& item : items) {
        Out x = expr(*item.expr, scope, ctx);
        if (isNumberType(x.type) && !x.narrow) // ordered by its key, as ORDER BY orders it
            x = wrap(QStringLiteral("ORA_KEY"), std::move(x), SqlType::Blob);
        const bool nullsFirst = item.nulls == 0 ? item.descending : item.nulls == 1;
        out << operand(x, 3) + (item.descending ? QStringLiteral(" DESC") : QString()) +
                   (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
    }
    return out.join(QLatin1String(", "));
}

// ---------------------------------------------------------------------------------------------
// Conditions

struct Compiler::Pair
{
    Out left;
    Out right;
    bool runtime = false; // compare through ORA_CMP
};

namespace {

// Oracle compares two CHAR values (text literals, USER, CHAR columns and what || makes of them)
// blank-padded: the shorter as if filled with blanks ('a ' = 'a'); any VARCHAR2 in the comparison
// makes it plain.
bool blankPadded(const Out& left, const Out& right)
{
    return left.blankPadded && right.blankPadded && isTextType(left.type) && isTextType(right.type);
}

// Numbers SQLite can order: neither may be wide (a BLOB, which SQLite puts after every number).
bool orderedBySqlite(const Out& left, const Out& right, const QString& op)
{
    const bool ordering = op != QLatin1String("=") && op != QLatin1String("<>");
    return !ordering || !isNumberType(left.type) || !isNumberType(right.type) || (left.narrow && right.narrow);
}

bool blankPaddedPair(const Out& left, const Out& right)
{
    return blankPadded(left, right);
}

// A comparison that SQLite's own operator does not make as Oracle does.
bool comparedByFunction(const Out& left, const Out& right, const QString& op)
{
    return blankPadded(left, right) || !orderedBySqlite(left, right, op);
}

// A comparison of a harmonized pair.
Out comparisonOf(Out left, Out right, bool runtime, const QString& op)
{
    Out o;
    absorb(o, left);
    absorb(o, right);
    const bool padded = blankPadded(left, right);
    if (padded && left.literal && right.literal) {
        // Two literals: the shorter is filled with blanks here, and compared as it is.
        QString& shorter = left.literalText.size() < right.literalText.size() ? left.literalText : right.literalText;
        shorter = shorter.leftJustified(std::max(left.literalText.size(), right.literalText.size()), QLatin1Char(' '));
        left.sql = quoted(left.literalText);
        right.sql = quoted(right.literalText);
    }
    o.key = QLatin1Char('(') + left.key + op + right.key + QLatin1Char(')');
    if (!runtime && !orderedBySqlite(left, right, op)) {
        // Numbers that may be wide: their keys, whose order is theirs, compared by SQLite.
        left = wrap(QStringLiteral("ORA_KEY"), std::move(left), SqlType::Blob);
        right = wrap(QStringLiteral("ORA_KEY"), std::move(right), SqlType::Blob);
    }
    // The deeper side goes first, where SQLite's parser holds it in less stack.
    QString oper = op;
    if (deeper(right, left)) {
        static const QHash<QString, QString> mirrored{{QStringLiteral("<"), QStringLiteral(">")},
                                                      {QStringLiteral(">"), QStringLiteral("<")},
                                                      {QStringLiteral("<="), QStringLiteral(">=")},
                                                      {QStringLiteral(">="), QStringLiteral("<=")}};
        oper = mirrored.value(op, op);
        std::swap(left, right);
    }
    const bool equality = op == QLatin1String("=") || op == QLatin1String("<>");
    if (padded && !(left.literal && right.literal) && equality)
        // Equal blank-padded is equal once trailing blanks are gone (ORA_PADKEY, pushed into a
        // scalar subquery like any key).
        o.sql = wrap(QStringLiteral("ORA_PADKEY"), left, SqlType::Text).sql + QLatin1Char(' ') + oper + QLatin1Char(' ') +
                wrap(QStringLiteral("ORA_PADKEY"), right, SqlType::Text).sql;
    else if (padded && !(left.literal && right.literal))
        o.sql = QStringLiteral("ORA_PADCMP(%1, %2) %3 0").arg(left.sql, right.sql, oper);
    else if (runtime)
        o.sql = QStringLiteral("ORA_CMP(%1, %2) %3 0").arg(left.sql, right.sql, oper);
    else
        o.sql = operand(left, 3) + QLatin1Char(' ') + oper + QLatin1Char(' ') + operand(right, 3);
    o.precedence = 4;
    return o;
}

QString comparedEqual(const Out& left, Out right)
{
    return comparisonOf(left, std::move(right), false, QStringLiteral("=")).sql;
}

// Values compared inside a condition draw no sequence and are no analytic functions.
Context valueContext(Context ctx)
{
    ctx.sequences = false;
    ctx.windows = false;
    return ctx;
}

} // namespace

// Oracle's rule for comparing two values of different types.
Compiler::Pair Compiler::harmonize(Out l, Out r, ExprKind kind)
{
    Pair p;
    const SqlType a = l.loose ? r.type : l.type;
    const SqlType b = r.loose ? l.type : r.type;
    if ((a == SqlType::Clob || b == SqlType::Clob) && kind != ExprKind::Like && kind != ExprKind::IsNull)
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
}

Out Compiler::condition(const Expr& e, Scope& scope, Context ctx)
{
    const Nest nest(*this);
    switch (e.kind) {
    case ExprKind::And:
    case ExprKind::Or:
        return logical(e, scope, ctx);
    case ExprKind::Not:
        return negation(e, scope, ctx);
    case ExprKind::Compare:
        return compare(e, scope, ctx);
    case ExprKind::Between:
        return between(e, scope, ctx);
    case ExprKind::InList:
        return inList(e, scope, ctx);
    case ExprKind::InQuery:
        return inQuery(e, scope, ctx);
    case ExprKind::Like:
        return like(e, scope, ctx);
    case ExprKind::IsNull:
        return isNull(e, scope, ctx);
    case ExprKind::Exists:
        return exists(e, scope);
    default:
        fail(QStringLiteral("ORA-00920: invalid relational operator"));
    }
}

// c1 AND c2 AND ... (or OR), written as Oracle reads it, left to right.
Out Compiler::logical(const Expr& e, Scope& scope, Context ctx)
{
    const bool isAnd = e.kind == ExprKind::And;
    const int p = isAnd ? 6 : 7;
    Out result = condition(*e.args[0], scope, ctx);
    for (size_t i = 1; i < e.args.size(); ++i) {
        Out r = condition(*e.args[i], scope, ctx);
        Out o;
        absorb(o, result);
        absorb(o, r);
        o.sql = operand(result, p) + (isAnd ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + operand(r, p);
        o.key = QLatin1Char('(') + result.key + (isAnd ? QStringLiteral("&") : QStringLiteral("|")) + r.key +
                QLatin1Char(')');
        o.precedence = p;
        result = std::move(o);
    }
    return result;
}

Out Compiler::negation(const Expr& e, Scope& scope, Context ctx)
{
    Out x = condition(*e.args[0], scope, ctx);
    Out o;
    absorb(o, x);
    o.sql = QStringLiteral("NOT ") + operand(x, 4);
    o.key = QStringLiteral("!(") + x.key + QLatin1Char(')');
    o.precedence = 5;
    return o;
}

Out Compiler::compare(const Expr& e, Scope& scope, Context ctx)
{
    Out l = expr(*e.args[0], scope, valueContext(ctx));
    Out r = expr(*e.args[1], scope, valueContext(ctx));
    if (e.args[0]->kind == ExprKind::Row || e.args[1]->kind == ExprKind::Row)
        return comparisonOf(std::move(l), std::move(r), false, e.text);
    Pair p = harmonize(std::move(l), std::move(r), e.kind);
    return comparisonOf(std::move(p.left), std::move(p.right), p.runtime, e.text);
}

Out Compiler::between(const Expr& e, Scope& scope, Context ctx)
{
    const Context valueCtx = valueContext(ctx);
    Out v = expr(*e.args[0], scope, valueCtx);
    Out lo = expr(*e.args[1], scope, valueCtx);
    Out hi = expr(*e.args[2], scope, valueCtx);
    Pair a = harmonize(v, std::move(lo), e.kind);
    Pair b = harmonize(v, std::move(hi), e.kind);
    if (a.runtime || b.runtime || a.left.sql != b.left.sql || comparedByFunction(a.left, a.right, QStringLiteral("<")) ||
        comparedByFunction(b.left, b.right, QStringLiteral("<")) || deeper(a.right, a.left) ||
        deeper(b.right, b.left)) {
        // Two comparisons: the value converts differently against each bound, a comparison of its
        // own is needed, or a bound nests deeper (it goes first, where SQLite's parser holds it in
        // less stack).
        Out l = comparisonOf(std::move(a.left), std::move(a.right), a.runtime, QStringLiteral(">="));
        Out r = comparisonOf(std::move(b.left), std::move(b.right), b.runtime, QStringLiteral("<="));
        Out o;
        absorb(o, l);
        absorb(o, r);
        o.key = QStringLiteral("between(") + l.key + r.key + QLatin1Char(')');
        const int lDepth = parenthesisDepth(l.sql), rDepth = parenthesisDepth(r.sql);
        const bool deeperFirst = rDepth > lDepth && rDepth > 2;
        const QString both = (deeperFirst ? r.sql : l.sql) + QStringLiteral(" AND ") + (deeperFirst ? l.sql : r.sql);
        o.sql = e.negated ? QStringLiteral("NOT (") + both + QLatin1Char(')') : both;
        o.precedence = e.negated ? 5 : 6;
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

Out Compiler::inList(const Expr& e, Scope& scope, Context ctx)
{
    const Context valueCtx = valueContext(ctx);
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
            pairs.push_back(harmonize(v, std::move(item), e.kind));
            apart = apart || pairs.back().runtime || pairs.back().left.sql != v.sql ||
                    blankPadded(pairs.back().left, pairs.back().right);
        }
        if (apart) {
            // Items that convert the value differently: one comparison each.
            Out o;
            QStringList sqls;
            for (Pair& p : pairs) {
                Out c = comparisonOf(std::move(p.left), std::move(p.right), p.runtime, QStringLiteral("="));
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

QueryOut Compiler::queryOnce(const Query& q, Scope* parent, const std::vector<WriteTarget>& wanted)
{
    QString key;
    for (const WriteTarget& w : wanted)
        key += typeCode(w.type);
    const QPair<const Query*, QString> id(&q, key);
    const auto found = m_queries.constFind(id);
    if (found != m_queries.constEnd())
        return *found;
    QueryOut out = query(q, parent, wanted);
    m_queries.insert(id, out);
    return out;
}

Out Compiler::inQuery(const Expr& e, Scope& scope, Context ctx)
{
    Out v = expr(*e.args[0], scope, valueContext(ctx));
    refuseOrdering(*e.query);
    // Compiled once more when the values must convert: each subquery once per conversion, or
    // nested ones would be compiled twice per level.
    QueryOut q = queryOnce(*e.query, &scope, {});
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
            q = queryOnce(*e.query, &scope, wanted);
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

Out Compiler::like(const Expr& e, Scope& scope, Context ctx)
{
    const Context valueCtx = valueContext(ctx);
    Out v = toText(expr(*e.args[0], scope, valueCtx));
    Out pattern = toText(expr(*e.args[1], scope, valueCtx));
    Out o;
    absorb(o, v);
    absorb(o, pattern);
    o.sql = operand(v, 3) + (e.negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE ")) + operand(pattern, 3);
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

Out Compiler::isNull(const Expr& e, Scope& scope, Context ctx)
{
    Out v = expr(*e.args[0], scope, valueContext(ctx));
    Out o;
    absorb(o, v);
    o.sql = operand(v, 3) + (e.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
    o.key = (e.negated ? QStringLiteral("nn(") : QStringLiteral("null(")) + v.key + QLatin1Char(')');
    o.precedence = 4;
    return o;
}

Out Compiler::exists(const Expr& e, Scope& scope)
{
    refuseOrdering(*e.query);
    QueryOut q = query(*e.query, &scope);
    Out o;
    o.ungrouped = q.outerUngrouped;
    o.sql = QStringLiteral("EXISTS (") + q.sql + QLatin1Char(')');
    o.key = QStringLiteral("exists(") + q.sql + QLatin1Char(')');
    return o;
}

} // namespace db::sql
