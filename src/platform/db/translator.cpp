#include "platform/db/translator.h"

#include "platform/db/db_error.h"
#include "platform/db/routine_registry.h"
#include "platform/db/sql_compiler.h"
#include "platform/db/sql_parser.h"
#include "platform/db/sql_tokenizer.h"

#include <QSet>

namespace db {

namespace {

using Tok = SqlToken;
using K = SqlToken::Kind;

[[noreturn]] void unsupported(const QString& what, const QString& sql)
{
    sql::raiseUnsupported(what, sql);
}

Tok ident(const QString& text)
{
    return {K::Ident, text};
}
Tok op(const QString& text)
{
    return {K::Operator, text};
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

// ---------------------------------------------------------------------------------------------
// Data definition: names rewritten on the token list; each dotted chain becomes its final form.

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
                m_out.push_back(t.text == QLatin1String("''") ? ident(QStringLiteral("NULL"))
                                                               : Tok{K::String, standardStringLiteral(t)});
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

// "CREATE [OR REPLACE] VIEW name AS query": the query is translated like any other, and the view
// keeps its columns' types in a comment, for the statements that read it later.
TranslatedStatement translateView(const std::vector<Tok>& tokens, const QString& oracleSql,
                                  const sql::Catalog& catalog)
{
    std::vector<const Tok*> significant;
    for (const Tok& t : tokens)
        if (t.isSignificant())
            significant.push_back(&t);
    size_t i = 1;
    bool replace = false;
    if (significant.size() > 2 && significant[1]->isWord(u"OR") && significant[2]->isWord(u"REPLACE")) {
        replace = true;
        i = 3;
    }
    if (i < significant.size() && (significant[i]->isWord(u"FORCE") || significant[i]->isWord(u"NOFORCE")))
        ++i;
    ++i; // VIEW
    sql::Name name;
    while (i < significant.size() && (significant[i]->is(K::Ident) || significant[i]->is(K::QuotedIdent))) {
        const bool quoted = significant[i]->is(K::QuotedIdent);
        name.parts << (quoted ? significant[i]->text.mid(1, significant[i]->text.size() - 2)
                              : significant[i]->text.toUpper());
        name.quoted.push_back(quoted);
        if (++i < significant.size() && significant[i]->isOp(QStringLiteral(".")))
            ++i;
        else
            break;
    }
    if (name.empty() || i >= significant.size() || !significant[i]->isWord(u"AS"))
        unsupported(QStringLiteral("CREATE VIEW"), oracleSql);
    QString body;
    bool started = false;
    for (const Tok& t : tokens) {
        if (&t == significant[i]) {
            started = true;
            continue;
        }
        if (started)
            body += t.text;
    }
    const sql::Compiled view = sql::compileQuery(*sql::parseQuery(body, oracleSql), catalog, oracleSql);
    QString types;
    for (size_t c = 0; c < view.columnTypes.size(); ++c)
        types += typeCode(view.columnTypes[c], c >= view.columnNarrow.size() || view.columnNarrow[c]);
    const QString flat = sql::flatTableName(name, oracleSql);
    TranslatedStatement create;
    create.kind = TranslatedStatement::Kind::Exec;
    create.sql = QStringLiteral("CREATE VIEW %1 /*ORA-TYPES:%2*/ AS %3").arg(sql::sqliteIdentifier(flat), types, view.sql);
    if (!replace)
        return create;
    TranslatedStatement block;
    block.kind = TranslatedStatement::Kind::Block;
    TranslatedStatement drop;
    drop.kind = TranslatedStatement::Kind::Exec;
    drop.sql = QStringLiteral("DROP VIEW IF EXISTS ") + sql::sqliteIdentifier(flat);
    block.parts.push_back(std::move(drop));
    block.parts.push_back(std::move(create));
    return block;
}

// A single trailing ';' is tolerated; a second statement in the same text is not (Oracle reads
// the ';' as an invalid character).
void dropFinalSemicolon(std::vector<Tok>& tokens, const QString& oracleSql)
{
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        if (!it->isSignificant())
            continue;
        if (it->is(K::Semicolon))
            tokens.erase(std::next(it).base());
        break;
    }
    for (const Tok& t : tokens)
        if (t.is(K::Semicolon))
            sql::raiseOracle(QStringLiteral("ORA-00911: invalid character"), oracleSql);
}

// One statement of an anonymous block: DML and COMMIT/ROLLBACK are translated like statements of
// their own, anything else must be a call of a registered procedure.
void translateBlockStatement(const Translator& translator, const QString& piece, const QString& oracleSql,
                             const Translator::BindTypeLookup& bindTypes, const sql::Catalog& catalog,
                             TranslatedStatement& block)
{
    const std::vector<Tok> pieceTokens = tokenizeSql(piece);
    const QString word = firstWord(pieceTokens);
    const QString pieceText = piece.trimmed();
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
    // Failures inside the block name the whole block, as Oracle reports it.
    try {
        if (word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") || word == QLatin1String("DELETE") ||
            word == QLatin1String("COMMIT") || word == QLatin1String("ROLLBACK") ||
            word == QLatin1String("SAVEPOINT")) {
            block.parts.push_back(translator.translate(pieceText, bindTypes));
            block.writes = block.writes || block.parts.back().writes;
            return;
        }
        TranslatedStatement call;
        call.kind = TranslatedStatement::Kind::Exec;
        const sql::Compiled compiled = sql::compileCall(*sql::parseCall(pieceText, oracleSql), catalog, oracleSql);
        call.sql = compiled.sql;
        call.writes = compiled.callsWriter;
        call.sequenceStatement = compiled.sequenceStatement;
        block.writes = block.writes || call.writes;
        block.parts.push_back(std::move(call));
    } catch (const DbError& e) {
        throw DbError(e.message(), oracleSql);
    }
}

// BEGIN <statement>; ... END;
TranslatedStatement translateBlock(const Translator& translator, const std::vector<Tok>& tokens,
                                   const QString& oracleSql, const Translator::BindTypeLookup& bindTypes,
                                   const sql::Catalog& catalog)
{
    TranslatedStatement result;
    result.kind = TranslatedStatement::Kind::Block;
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
        sql::raiseOracle(QStringLiteral("ORA-06550: line 1, column %1:\nPLS-00103: Encountered the symbol "
                                        "\"end-of-file\"")
                             .arg(oracleSql.size() + 1),
                         oracleSql);
    for (int i = end + 1; i < int(tokens.size()); ++i)
        if (tokens[size_t(i)].isSignificant() && !tokens[size_t(i)].is(K::Semicolon))
            unsupported(QStringLiteral("texto após o END do bloco"), oracleSql);
    QString piece;
    int depth = 0;
    for (int i = begin + 1; i < end; ++i) {
        const Tok& t = tokens[size_t(i)];
        if (t.isOp(QStringLiteral("(")))
            ++depth;
        else if (t.isOp(QStringLiteral(")")))
            --depth;
        if (t.is(K::Semicolon) && depth == 0) {
            translateBlockStatement(translator, piece, oracleSql, bindTypes, catalog, result);
            piece.clear();
        } else {
            piece += t.text;
        }
    }
    translateBlockStatement(translator, piece, oracleSql, bindTypes, catalog, result);
    return result;
}

// COMMIT [WORK], ROLLBACK [WORK] [TO [SAVEPOINT] name], SAVEPOINT name: read whole, so that
// nothing but these forms commits or undoes anything. Oracle's other options (COMMENT, WRITE,
// FORCE) are refused by name; anything else is refused as Oracle refuses it.
TranslatedStatement translateTransaction(const std::vector<Tok>& tokens, const QString& oracleSql, const QString& head)
{
    using Kind = TranslatedStatement::Kind;
    std::vector<const Tok*> words;
    for (const Tok& t : tokens)
        if (t.isSignificant())
            words.push_back(&t);
    size_t i = 1;
    const auto at = [&](size_t k) -> const Tok* { return k < words.size() ? words[k] : nullptr; };
    const auto isWord = [&](size_t k, QStringView w) { return at(k) && at(k)->isWord(w); };
    const auto savepointName = [&](size_t k) -> QString {
        const Tok* t = at(k);
        if (t && t->is(K::Ident) && !sql::isOracleReserved(t->text.toUpper()))
            return t->text.toUpper();
        if (t && t->is(K::QuotedIdent) && t->text.size() > 2 && !t->text.mid(1, t->text.size() - 2).contains(QLatin1Char('"')))
            return t->text.mid(1, t->text.size() - 2);
        return {};
    };
    TranslatedStatement result;
    if (head == QLatin1String("SAVEPOINT")) {
        result.kind = Kind::Savepoint;
        result.savepoint = savepointName(1);
        if (result.savepoint.isEmpty())
            sql::raiseOracle(QStringLiteral("ORA-00931: missing identifier"), oracleSql);
        if (at(2))
            sql::raiseOracle(QStringLiteral("ORA-00933: SQL command not properly ended"), oracleSql);
        return result;
    }
    if (isWord(i, u"WORK"))
        ++i;
    if (isWord(i, u"COMMENT") || isWord(i, u"WRITE") || isWord(i, u"FORCE"))
        unsupported(head + QLatin1Char(' ') + at(i)->text.toUpper(), oracleSql);
    if (head == QLatin1String("COMMIT")) {
        if (at(i))
            sql::raiseOracle(QStringLiteral("ORA-02185: a token other than WORK follows COMMIT"), oracleSql);
        result.kind = Kind::Commit;
        return result;
    }
    result.kind = Kind::Rollback;
    if (!at(i))
        return result;
    const auto invalidOption = [&] {
        sql::raiseOracle(QStringLiteral("ORA-02181: invalid option to ROLLBACK WORK"), oracleSql);
    };
    if (!isWord(i, u"TO"))
        invalidOption();
    ++i;
    if (isWord(i, u"SAVEPOINT") && at(i + 1))
        ++i;
    result.kind = Kind::RollbackTo;
    result.savepoint = savepointName(i);
    if (result.savepoint.isEmpty() || at(i + 1))
        invalidOption();
    return result;
}

// CREATE SEQUENCE name [START WITH n] [INCREMENT BY n]
TranslatedStatement translateSequence(const std::vector<Tok>& tokens, const QString& oracleSql)
{
    TranslatedStatement result;
    result.kind = TranslatedStatement::Kind::CreateSequence;
    std::vector<Tok> significant;
    for (const Tok& t : tokens)
        if (t.isSignificant())
            significant.push_back(t);
    QString name;
    size_t i = 2;
    while (i < significant.size() &&
           (significant[i].isOp(QStringLiteral(".")) || name.isEmpty() || name.endsWith(QLatin1Char('.'))))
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

// Queries and DML: parsed, checked and written by the compiler.
TranslatedStatement translateQueryOrDml(const std::vector<Tok>& tokens, const QString& oracleSql,
                                        const sql::Catalog& catalog)
{
    QString text;
    for (const Tok& t : tokens)
        text += t.text;
    const sql::Statement statement = sql::parseStatement(text, oracleSql);
    sql::Compiled compiled = sql::compileStatement(statement, catalog, oracleSql);
    TranslatedStatement result;
    result.kind = statement.kind == sql::Statement::Kind::Query ? TranslatedStatement::Kind::Select
                                                                : TranslatedStatement::Kind::Exec;
    result.writes = result.kind == TranslatedStatement::Kind::Exec || compiled.callsWriter;
    result.sql = std::move(compiled.sql);
    result.columnNames = std::move(compiled.columnNames);
    result.columnTypes = std::move(compiled.columnTypes);
    result.sequenceStatement = compiled.sequenceStatement;
    return result;
}

// CREATE, DROP, ALTER: names rewritten only.
TranslatedStatement translateDefinition(const std::vector<Tok>& tokens, const QString& oracleSql, const QString& head)
{
    static const QSet<QString> definitions{QStringLiteral("CREATE"), QStringLiteral("DROP"),
                                           QStringLiteral("ALTER")};
    if (!definitions.contains(head))
        unsupported(head, oracleSql);
    if (head == QLatin1String("CREATE") && firstWord(tokens, 2) == QLatin1String("TABLE"))
        for (const Tok& t : tokens)
            if (t.isWord(u"SELECT"))
                unsupported(QStringLiteral("CREATE TABLE ... AS SELECT"), oracleSql);
    TranslatedStatement result;
    result.kind = TranslatedStatement::Kind::Exec;
    for (const Tok& t : NameRewriter(tokens, oracleSql).run())
        result.sql += t.text;
    return result;
}

} // namespace

Translator::Translator(ColumnTypeLookup columnType) : m_columnType(std::move(columnType)) {}

void Translator::setTableLookup(TableLookup tables)
{
    m_tables = std::move(tables);
}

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
    return translate(oracleSql, {});
}

TranslatedStatement Translator::translate(const QString& oracleSql, const BindTypeLookup& bindTypes) const
{
    using Kind = TranslatedStatement::Kind;
    std::vector<Tok> tokens = tokenizeSql(oracleSql);
    const QString head = firstWord(tokens);
    TranslatedStatement result;
    if (head == QLatin1String("SET") && firstWord(tokens, 2) == QLatin1String("ROLE")) {
        // Never kept, not even in an error: the text carries a password.
        result.kind = Kind::SetRole;
        return result;
    }
    // SQLite would end the text at a NUL character, wherever it stands.
    if (oracleSql.contains(QChar(u'\0')))
        sql::raiseOracle(QStringLiteral("ORA-00911: invalid character"), oracleSql);
    // A text that ends inside a string or a comment never runs cut where it ends.
    const QString unterminated = unterminatedError(tokens);
    if (!unterminated.isEmpty())
        sql::raiseOracle(unterminated, oracleSql);
    if (head.isEmpty())
        return result; // comment-only text

    const bool block = head == QLatin1String("BEGIN");
    // A trigger's body holds its own statements, each ended by ';'.
    const bool trigger = head == QLatin1String("CREATE") && firstWord(tokens, 2) == QLatin1String("TRIGGER");
    if (!block && !trigger)
        dropFinalSemicolon(tokens, oracleSql);

    sql::Catalog catalog;
    catalog.table = m_tables;
    catalog.columnType = m_columnType;
    catalog.bindType = bindTypes;

    if (head == QLatin1String("COMMIT") || head == QLatin1String("ROLLBACK") || head == QLatin1String("SAVEPOINT"))
        return translateTransaction(tokens, oracleSql, head);
    if (block)
        return translateBlock(*this, tokens, oracleSql, bindTypes, catalog);

    static const QSet<QString> rejected{
        QStringLiteral("MERGE"),  QStringLiteral("DECLARE"), QStringLiteral("WITH"),
        QStringLiteral("CALL"),   QStringLiteral("EXPLAIN"), QStringLiteral("PRAGMA"),
        QStringLiteral("ATTACH"), QStringLiteral("DETACH"),  QStringLiteral("VACUUM"),
        QStringLiteral("REPLACE"), QStringLiteral("UPSERT")};
    if (rejected.contains(head))
        unsupported(head, oracleSql);

    const QString second = firstWord(tokens, 2);
    if (head == QLatin1String("CREATE") && second == QLatin1String("SEQUENCE"))
        return translateSequence(tokens, oracleSql);
    if (head == QLatin1String("CREATE") &&
        (second == QLatin1String("VIEW") ||
         (second == QLatin1String("OR") &&
          (firstWord(tokens, 4) == QLatin1String("VIEW") || firstWord(tokens, 5) == QLatin1String("VIEW")))))
        return translateView(tokens, oracleSql, catalog);
    if (head == QLatin1String("SELECT") || head == QLatin1String("(") || head == QLatin1String("INSERT") ||
        head == QLatin1String("UPDATE") || head == QLatin1String("DELETE"))
        return translateQueryOrDml(tokens, oracleSql, catalog);
    return translateDefinition(tokens, oracleSql, head);
}

} // namespace db
