#include "platform/db/connection.h"

#include "platform/core/format_settings.h"
#include "platform/db/db_error.h"
#include "platform/db/oracle_arithmetic.h"
#include "platform/db/oracle_format.h"
#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/sequences.h"
#include "platform/db/sqlite_errors.h"
#include "platform/db/sqlite_values.h"
#include "platform/db/statement_cache.h"
#include "platform/db/sql_types.h"
#include "platform/db/translator.h"

#include <QHash>
#include <unordered_map>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace db {

namespace {

// The value one statement drew from a sequence for its current row, and the references of that
// row that have read it: a reference read again belongs to the next row.
struct SequenceRow
{
    qint64 value = 0;
    QSet<int> references;
};

// Everything a SQLite handle carries for its session; freed when SQLite closes the handle.
struct HandleState
{
    // Unique among every state ever made: a handle and its state may be freed and their addresses
    // given to a new pair, which a stale connection must not take for its own.
    quint64 generation = 0;
    SessionContext session;
    std::shared_ptr<SequenceStore> sequences;
    QHash<QString, std::shared_ptr<SequenceStore>> linkedSequences; // by link, drawn there
    // Per statement (Compiled::sequenceStatement) and sequence name.
    QHash<qint64, QHash<QString, SequenceRow>> sequenceRows;
};

// The store a sequence name draws from: "NAME@LINK" from the database attached as LINK.
SequenceStore& storeOf(sqlite3* handle, HandleState& state, const QString& name)
{
    const auto at = name.indexOf(QLatin1Char('@'));
    if (at < 0)
        return *state.sequences;
    const QString link = name.mid(at + 1);
    auto& store = state.linkedSequences[link];
    if (!store)
        store = SequenceStore::forConnection(handle, link);
    return *store;
}

// The next value of "NAME" or "NAME@LINK", recorded by the transaction of the database it is
// drawn from.
qint64 drawFrom(sqlite3* handle, HandleState& state, const QString& name)
{
    const auto at = name.indexOf(QLatin1Char('@'));
    const QString schema = at < 0 ? QStringLiteral("main") : name.mid(at + 1);
    return storeOf(handle, state, name).nextValue(name.left(at < 0 ? name.size() : at), handle, schema);
}

QMutex g_handlesMutex;
QHash<sqlite3*, HandleState*> g_handles;

void releaseHandleState(void* data)
{
    auto* state = static_cast<HandleState*>(data);
    std::vector<sqlite3*> closed;
    {
        QMutexLocker lock(&g_handlesMutex);
        for (auto it = g_handles.begin(); it != g_handles.end();) {
            if (it.value() == state) {
                closed.push_back(it.key());
                it = g_handles.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Closed, perhaps in a transaction, which SQLite rolls back without its hook.
    for (sqlite3* handle : closed)
        SequenceStore::undone(handle);
    delete state;
}

// SQLite's rollback hook: the whole transaction was undone.
void rolledBack(void* handle)
{
    SequenceStore::undone(static_cast<sqlite3*>(handle));
}

void noop(sqlite3_context*, int, sqlite3_value**) {}

quint64 g_lastGeneration = 0; // guarded by g_handlesMutex

// The generation of the state `handle` carries now; 0 when SQLite has closed it. A handle borrowed
// from the host is closed by the host, which may happen before the connection that borrowed it goes.
quint64 generationOf(sqlite3* handle)
{
    QMutexLocker lock(&g_handlesMutex);
    const HandleState* state = g_handles.value(handle);
    return state ? state->generation : 0;
}

// A run of a statement that draws sequences per row starts with no row of its own.
void forgetSequenceRows(sqlite3* handle, qint64 statement)
{
    QMutexLocker lock(&g_handlesMutex);
    if (HandleState* state = g_handles.value(handle))
        state->sequenceRows.remove(statement);
}

void nextvalFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* state = static_cast<HandleState*>(sqlite3_user_data(context));
    const QString name = argumentValue(argv[0]).toString().toUpper();
    try {
        sqlite3* handle = sqlite3_context_db_handle(context);
        const qint64 value = drawFrom(handle, *state, name);
        state->session.packageState.insert(QStringLiteral("CURRVAL:") + name, value);
        sqlite3_result_int64(context, value);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

// ORA_SEQ_ROW(sequence, statement, reference): every NEXTVAL and CURRVAL of a sequence in one row of
// a statement that draws it gives that row's value, drawn by whichever reference is read first.
// Oracle's references are read once per row each, in no order it promises.
void sequenceRowFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* state = static_cast<HandleState*>(sqlite3_user_data(context));
    const QString name = argumentValue(argv[0]).toString().toUpper();
    SequenceRow& row = state->sequenceRows[sqlite3_value_int64(argv[1])][name];
    const int reference = sqlite3_value_int(argv[2]);
    try {
        if (row.references.isEmpty() || row.references.contains(reference)) {
            sqlite3* handle = sqlite3_context_db_handle(context);
            row.value = drawFrom(handle, *state, name);
            row.references.clear();
            state->session.packageState.insert(QStringLiteral("CURRVAL:") + name, row.value);
        }
        row.references.insert(reference);
        sqlite3_result_int64(context, row.value);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

void currvalFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* state = static_cast<HandleState*>(sqlite3_user_data(context));
    const QString name = argumentValue(argv[0]).toString().toUpper();
    const QVariant value = state->session.packageState.value(QStringLiteral("CURRVAL:") + name);
    if (!value.isValid()) {
        sqlite3_result_error(context, "ORA-08002: sequence CURRVAL is not yet defined in this session", -1);
        return;
    }
    sqlite3_result_int64(context, value.toLongLong());
}

struct RoutineBinding
{
    RoutineRegistry::Routine routine;
    SessionContext* session;
};

void routineFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* binding = static_cast<RoutineBinding*>(sqlite3_user_data(context));
    QVariantList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args << argumentValue(argv[i]);
    try {
        RoutineContext routineContext(sqlite3_context_db_handle(context), *binding->session);
        resultValue(context, binding->routine(routineContext, args));
    } catch (const std::exception& e) {
        const QByteArray message = platform::messageOf(e).toUtf8();
        sqlite3_result_error(context, message.constData(), int(message.size()));
    }
}

void refuseNonFinite(const QVariant& value, const QString& name, const QString& originalSql)
{
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float)
        return;
    const double d = value.toDouble();
    if (std::isnan(d))
        throw DbError(QStringLiteral("ORA-01722: invalid number (parâmetro :%1 não é um número)").arg(name.toUpper()),
                      originalSql);
    if (std::isinf(d))
        throw DbError(QStringLiteral("ORA-01426: numeric overflow (parâmetro :%1 infinito)").arg(name.toUpper()),
                      originalSql);
}

// A session's savepoint under a name of its own, apart from the ones this layer makes.
QByteArray sqliteSavepoint(const QString& name)
{
    QString quoted = QStringLiteral("ORA_SP:") + name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return (QLatin1Char('"') + quoted + QLatin1Char('"')).toUtf8();
}

void execOrThrow(sqlite3* handle, const char* sql)
{
    const int rc = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(oracleMessage(handle, rc), QString::fromUtf8(sql));
}

FieldType typeFromDeclaration(const char* declared, int& size)
{
    size = 0;
    if (!declared)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(declared).toUpper();
    const int open = d.indexOf('(');
    if (open >= 0)
        size = d.mid(open + 1, d.indexOf(')') - open - 1).split(',').first().trimmed().toInt();
    if (d.contains("CLOB"))
        return FieldType::Memo;
    if (d.contains("BLOB"))
        return FieldType::Blob;
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldType::DateTime;
    if (d.contains("CHAR") || d.contains("TEXT"))
        return FieldType::String;
    // Oracle delivers every NUMBER, ids included, as a floating-point field.
    if (d.contains("INT") || d.contains("REAL") || d.contains("NUM") || d.contains("FLOA") || d.contains("DOUB") ||
        d.contains("DEC"))
        return FieldType::Float;
    return FieldType::Unknown;
}

// The field kind of an expression column whose type the translator worked out.
FieldType fieldTypeOf(SqlType type)
{
    switch (type) {
    case SqlType::Integer:
    case SqlType::Number:
        return FieldType::Float;
    case SqlType::Text:
        return FieldType::String;
    case SqlType::Clob:
        return FieldType::Memo;
    case SqlType::Date:
        return FieldType::DateTime;
    case SqlType::Blob:
        return FieldType::Blob;
    default:
        return FieldType::Unknown;
    }
}

SqlType bindTypeOf(const Param& p)
{
    // A date is a date, whatever kind the parameter was declared with.
    const int kind = p.value().typeId();
    if (kind == QMetaType::QDate || kind == QMetaType::QDateTime)
        return SqlType::Date;
    switch (p.dataType()) {
    case FieldType::Integer:
    case FieldType::Boolean:
        return SqlType::Integer;
    case FieldType::Float:
        return SqlType::Number;
    case FieldType::String:
    case FieldType::Memo:
        return SqlType::Text;
    case FieldType::Date:
    case FieldType::DateTime:
        return SqlType::Date;
    case FieldType::Blob:
        return SqlType::Blob;
    default:
        return SqlType::Unknown;
    }
}

// A value as the parameter's declared kind asks SQLite to receive it.
QVariant bindable(const Param& p, const NlsSettings& nls)
{
    const QVariant& v = p.value();
    if (p.isNull())
        return {};
    const auto& fs = platform::FormatSettings::instance();
    switch (p.dataType()) {
    case FieldType::Integer:
    case FieldType::Float:
        if (v.typeId() == QMetaType::QString) {
            double d = 0;
            if (fs.parseFloat(v.toString(), d)) {
                // More digits than a double holds: the exact number, as Oracle takes the text.
                const QString text = v.toString().trimmed();
                const QByteArray utf8 = text.toUtf8();
                const auto exact = ora::parseDecimal(ora::utf8View(utf8),
                                                     text.contains(fs.decimalSeparator)
                                                         ? ora::utf8Of(fs.decimalSeparator).view()
                                                         : std::string_view("."));
                if (exact && exact->count > 15)
                    return ora::orderKey(*exact);
                return p.dataType() == FieldType::Integer && d == double(qint64(d)) ? QVariant(qint64(d))
                                                                                    : QVariant(d);
            }
        }
        return v;
    case FieldType::Date:
    case FieldType::DateTime:
        if (v.typeId() == QMetaType::QString && !isStorageDateText(v.toString())) {
            QDateTime d;
            if (fs.parseDate(v.toString(), d))
                return d;
        }
        return v;
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case FieldType::String:
    case FieldType::Memo:
        // Text that the caller gave as a number goes as Oracle would write it.
        if (v.typeId() == QMetaType::Double)
            return oracleNumberText(v.toDouble(), nls);
        return v;
    default:
        return v;
    }
}

// The parameters' names and kinds, in order: a statement translates the same for the same ones.
quint64 signatureOf(const Params& params)
{
    quint64 h = 1469598103934665603ULL;
    for (const Param& p : params) {
        for (const QChar c : p.name()) {
            char16_t u = c.unicode();
            if (u >= u'a' && u <= u'z')
                u = char16_t(u - 32);
            else if (u >= 128)
                u = c.toUpper().unicode();
            h = (h ^ u) * 1099511628211ULL;
        }
        h = (h ^ (0x100u + unsigned(bindTypeOf(p)))) * 1099511628211ULL;
    }
    return h;
}

} // namespace

// The translation of a text for one set of bind types, with its prepared statement.
struct Prepared
{
    quint64 signature = 0;
    TranslatedStatement statement;
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
    bool mapped = false;
    std::vector<int> bindIndex; // per parameter of the call, its marker's index (0: absent)
    bool described = false;
    Columns columns;
    std::vector<int> inferred; // columns whose kind or size the values decide

    ~Prepared() { sqlite3_finalize(stmt); }
};

struct Connection::Cache
{
    std::unordered_map<QString, std::vector<std::unique_ptr<Prepared>>> translations;
    int translationCount = 0;
    StatementCache statements; // the statements of anonymous blocks, by their SQLite text
    QHash<QString, std::optional<std::vector<sql::CatalogColumn>>> tables;
    QString lastSql;
    Prepared* last = nullptr;

    void clear()
    {
        last = nullptr;
        lastSql.clear();
        // A statement that runs now keeps its translation until it finishes.
        for (auto it = translations.begin(); it != translations.end();) {
            auto& variants = it->second;
            std::erase_if(variants, [](const std::unique_ptr<Prepared>& p) { return !p->busy; });
            it = variants.empty() ? translations.erase(it) : std::next(it);
        }
        translationCount = 0;
        statements.clear();
        tables.clear();
    }
};

sqlite3* Connection::sqliteHandle(const QSqlDatabase& database)
{
    const QVariant v = database.isValid() && database.driver() ? database.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("A conexão \"%1\" não é uma conexão SQLite aberta")
                          .arg(database.connectionName()));
    sqlite3* handle = *static_cast<sqlite3* const*>(v.constData());
    if (!handle)
        throw DbError(QStringLiteral("A conexão \"%1\" não está aberta").arg(database.connectionName()));
    return handle;
}

SessionContext& Connection::install(sqlite3* handle, const QString& userName)
{
    {
        QMutexLocker lock(&g_handlesMutex);
        if (HandleState* existing = g_handles.value(handle))
            return existing->session;
    }
    auto* state = new HandleState;
    state->session.user = userName.trimmed().toUpper();
    // The destructor of this do-nothing function frees the state when SQLite closes the handle.
    if (sqlite3_create_function_v2(handle, "ORA__SESSION", 0, SQLITE_UTF8, state, noop, nullptr, nullptr,
                                   releaseHandleState) != SQLITE_OK) {
        delete state;
        throw DbError(
            QStringLiteral("Falha ao preparar a conexão: %1").arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    }
    {
        QMutexLocker lock(&g_handlesMutex);
        state->generation = ++g_lastGeneration;
        g_handles.insert(handle, state);
    }

    sqlite3_busy_timeout(handle, 10000);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    execOrThrow(handle, "PRAGMA case_sensitive_like = ON");
    execOrThrow(handle, "PRAGMA foreign_keys = ON");
    const char* file = sqlite3_db_filename(handle, "main");
    if (file && *file)
        execOrThrow(handle, "PRAGMA journal_mode = WAL");

    registerOracleFunctions(handle, &state->session);
    state->sequences = SequenceStore::forConnection(handle);
    sqlite3_rollback_hook(handle, rolledBack, handle);
    sqlite3_create_function_v2(handle, "NEXTVAL", 1, SQLITE_UTF8, state, nextvalFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(handle, "CURRVAL", 1, SQLITE_UTF8, state, currvalFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(handle, "ORA_SEQ_ROW", 3, SQLITE_UTF8, state, sequenceRowFunction, nullptr, nullptr,
                               nullptr);

    const RoutineRegistry& registry = RoutineRegistry::instance();
    for (const RoutineRegistry::Entry& entry : registry.entries()) {
        auto* binding = new RoutineBinding{entry.routine, &state->session};
        const QByteArray name = entry.name.toUtf8();
        sqlite3_create_function_v2(handle, name.constData(), entry.argumentCount, SQLITE_UTF8, binding,
                                   routineFunction, nullptr, nullptr,
                                   [](void* p) { delete static_cast<RoutineBinding*>(p); });
    }
    RoutineContext context(handle, state->session);
    for (const auto& setup : registry.connectionSetups())
        setup(context);
    return state->session;
}

Connection::Connection(const QSqlDatabase& database)
    : m_connectionName(database.connectionName()), m_handle(sqliteHandle(database)),
      m_cache(std::make_unique<Cache>())
{
    static const bool sameLibrary = [&] {
        // Functions are registered through the driver's handle: Qt must use this same SQLite.
        QSqlQuery q(database);
        return q.exec(QStringLiteral("SELECT sqlite_version()")) && q.next() &&
               q.value(0).toString() == QString::fromLatin1(sqlite3_libversion());
    }();
    if (!sameLibrary)
        throw DbError(QStringLiteral("O driver SQLite do Qt não usa a biblioteca SQLite do sistema"));
    m_session = &install(m_handle, database.userName());
    m_generation = generationOf(m_handle);
    m_translator = std::make_unique<Translator>();
    m_translator->setTableLookup([this](const QString& table) { return tableColumns(table); });
}

// The routines' statements are finalized here: SQLite keeps a handle with unfinalized statements
// open after the driver closes it, and the cache itself is freed only when the handle closes.
Connection::~Connection()
{
    if (m_session && m_generation != 0 && generationOf(m_handle) == m_generation && m_session->routineStatements)
        m_session->routineStatements->clear();
}

void Connection::forgetRoutineStatements()
{
    if (m_running == 0 && m_session->routineStatements)
        m_session->routineStatements->clear();
}

std::optional<std::vector<sql::CatalogColumn>> Connection::tableColumns(const QString& table)
{
    const auto it = m_cache->tables.constFind(table);
    if (it != m_cache->tables.constEnd())
        return *it;
    std::vector<sql::CatalogColumn> columns;
    sqlite3_stmt* stmt = nullptr;
    // "LINK.TABLE": a table of the database attached under a link's name.
    const QString schema = table.contains(QLatin1Char('.'))
                               ? QStringLiteral("\"%1\".").arg(table.section(QLatin1Char('.'), 0, 0).remove(QLatin1Char('"')))
                               : QString();
    const QByteArray pragma = QStringLiteral("PRAGMA %1table_xinfo(\"%2\")")
                                  .arg(schema, table.section(QLatin1Char('.'), -1).remove(QLatin1Char('"')))
                                  .toUtf8();
    if (sqlite3_prepare_v2(m_handle, pragma.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString declared = columnValue(stmt, 2).toString();
            columns.push_back(sql::catalogColumn(columnValue(stmt, 1).toString(), declared));
        }
    }
    sqlite3_finalize(stmt);
    if (columns.empty())
        return std::nullopt; // not there yet (created later): ask again next time
    // A view keeps the types of its columns as the translator worked them out.
    static const char* const viewSql = "SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?1 "
                                       "UNION ALL SELECT sql FROM sqlite_temp_master WHERE type = 'view' AND name = ?1";
    if (sqlite3_prepare_v2(m_handle, viewSql, -1, &stmt, nullptr) == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString text = columnValue(stmt, 0).toString();
            static const QLatin1String marker("/*ORA-TYPES:");
            const auto at = text.indexOf(marker);
            if (at >= 0) {
                const QString codes = text.mid(at + marker.size(), text.indexOf(QLatin1String("*/"), at) - at - marker.size());
                for (size_t c = 0; c < columns.size() && c < size_t(codes.size()); ++c) {
                    columns[c].type = typeFromCode(codes[qsizetype(c)]);
                    columns[c].narrow = narrowFromCode(codes[qsizetype(c)]);
                }
            }
        }
    }
    sqlite3_finalize(stmt);
    m_cache->tables.insert(table, columns);
    return columns;
}

Prepared& Connection::prepared(const QString& sql, const Params& params)
{
    const quint64 signature = signatureOf(params);
    // The same text object asked again (a lookup in a loop): no need to hash it.
    if (m_cache->last && m_cache->last->signature == signature && sql.constData() == m_cache->lastSql.constData() &&
        sql.size() == m_cache->lastSql.size())
        return *m_cache->last;
    auto& variants = m_cache->translations[sql];
    for (const auto& p : variants)
        if (p->signature == signature) {
            m_cache->lastSql = sql;
            m_cache->last = p.get();
            return *p;
        }
    auto p = std::make_unique<Prepared>();
    p->signature = signature;
    p->statement = m_translator->translate(sql, [&params](const QString& name) {
        const Param* param = params.findParam(name);
        return param ? bindTypeOf(*param) : SqlType::Unknown;
    });
    const TranslatedStatement::Kind kind = p->statement.kind;
    if (kind == TranslatedStatement::Kind::CreateSequence || p->statement.sql.startsWith(QLatin1String("CREATE")) ||
        p->statement.sql.startsWith(QLatin1String("DROP")) || p->statement.sql.startsWith(QLatin1String("ALTER")) ||
        (kind == TranslatedStatement::Kind::Block && !p->statement.parts.empty() &&
         p->statement.parts.front().sql.startsWith(QLatin1String("DROP")))) {
        // Definitions change what later statements mean: translate those again.
        m_cache->clear();
        m_definitions.push_back(std::move(p));
        return *m_definitions.back();
    }
    // Role statements carry a password: never keep their text.
    if (kind == TranslatedStatement::Kind::SetRole) {
        m_definitions.push_back(std::move(p));
        return *m_definitions.back();
    }
    if (++m_cache->translationCount > 1024)
        m_cache->clear();
    auto& slot = m_cache->translations[sql];
    slot.push_back(std::move(p));
    m_cache->lastSql = sql;
    m_cache->last = slot.back().get();
    return *slot.back();
}

void Connection::bind(sqlite3_stmt* stmt, const Params& params, std::vector<int>* indexes, const QString& originalSql)
{
    // Oracle runs nothing with a placeholder left without a value (ORA-01008): a parameter never
    // given one, or a marker no parameter names.
    const auto notAllBound = [&] { return DbError(QStringLiteral("ORA-01008: not all variables bound"), originalSql); };
    int placed = 0;
    int i = 0;
    for (const Param& p : params) {
        int index;
        if (indexes && size_t(i) < indexes->size()) {
            index = (*indexes)[size_t(i)];
        } else {
            const QByteArray marker = (QLatin1Char(':') + p.name().toUpper()).toUtf8();
            index = sqlite3_bind_parameter_index(stmt, marker.constData());
            if (indexes)
                indexes->push_back(index);
        }
        ++i;
        if (index <= 0)
            continue;
        ++placed;
        if (!p.isBound() && p.direction() != ParamDirection::Output)
            throw notAllBound();
        // Oracle's NUMBER has no NaN nor infinities: such a value is never stored as something else.
        refuseNonFinite(p.value(), p.name(), originalSql);
        // Numbers bound as numbers go straight in (every lookup by key does this).
        const QVariant& v = p.value();
        const FieldType type = p.dataType();
        const int kind = v.typeId();
        if (type == FieldType::Integer || type == FieldType::Float) {
            if (kind == QMetaType::LongLong) {
                sqlite3_bind_int64(stmt, index, *static_cast<const qlonglong*>(v.constData()));
                continue;
            }
            if (kind == QMetaType::Int) {
                sqlite3_bind_int64(stmt, index, *static_cast<const int*>(v.constData()));
                continue;
            }
            if (kind == QMetaType::Double && type == FieldType::Float) {
                sqlite3_bind_double(stmt, index, *static_cast<const double*>(v.constData()));
                continue;
            }
        }
        const QVariant value = bindable(p, m_session->nls);
        refuseNonFinite(value, p.name(), originalSql);
        bindValue(stmt, index, value);
    }
    if (placed < sqlite3_bind_parameter_count(stmt))
        throw notAllBound();
}

// Runs a prepared statement; a select fills `result` with its rows, compactly.
void Connection::step(sqlite3_stmt* stmt, const QString& originalSql, Result* result, Prepared* prepared,
                      const TranslatedStatement& statement)
{
    const int columnCount = result ? sqlite3_column_count(stmt) : 0;
    Columns columns;
    std::vector<int> described;
    const std::vector<int>* inferredColumns = &described;
    if (result) {
        if (prepared && prepared->described) {
            columns = prepared->columns;
            inferredColumns = &prepared->inferred;
        } else {
            std::vector<int>& inferred = described;
            std::vector<ColumnInfo> columnInfo(static_cast<size_t>(columnCount));
            for (int c = 0; c < columnCount; ++c) {
                int size = 0;
                FieldType type = typeFromDeclaration(sqlite3_column_decltype(stmt, c), size);
                if (type == FieldType::Unknown && size_t(c) < statement.columnTypes.size())
                    type = fieldTypeOf(statement.columnTypes[size_t(c)]);
                columnInfo[size_t(c)] = {QString::fromUtf8(sqlite3_column_name(stmt, c)), type, size};
                if (type == FieldType::Unknown || (type == FieldType::String && size == 0))
                    inferred.push_back(c);
            }
            columns = Columns(std::move(columnInfo));
            if (prepared) {
                prepared->columns = columns;
                prepared->inferred = inferred;
                prepared->described = true;
            }
        }
        result->rows.clear();
        result->rows.setColumnCount(columnCount);
    }
    struct Inference
    {
        bool anyValue = false, allNumbers = true, allDates = true, anyBlob = false;
        int longest = 0;
    };
    const std::vector<int>& inferred = *inferredColumns;
    std::vector<Inference> seen(inferred.size());
    std::optional<RowStore::Writer> writer;
    if (result)
        writer.emplace(result->rows);
    if (statement.sequenceStatement != 0)
        forgetSequenceRows(m_handle, statement.sequenceStatement);
    ++m_running;
    const auto forgetRows = qScopeGuard([this, &statement] {
        if (statement.sequenceStatement != 0)
            forgetSequenceRows(m_handle, statement.sequenceStatement);
        --m_running;
        forgetRoutineStatements();
    });
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            const QString message = oracleMessage(m_handle, rc);
            SequenceStore::undone(m_handle); // the failed statement's own work is undone
            throw DbError(message, originalSql);
        }
        if (!result)
            continue;
        RowStore::Writer& row = *writer;
        for (int c = 0; c < columnCount; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row.integer(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                row.real(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                row.text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                         size_t(sqlite3_column_bytes(stmt, c)));
                break;
            case SQLITE_BLOB: {
                const void* bytes = sqlite3_column_blob(stmt, c);
                const int size = sqlite3_column_bytes(stmt, c);
                if (const QVariant number = wideNumberValue(bytes, size); number.isValid()) {
                    const QByteArray text = number.toString().toUtf8();
                    row.text(text.constData(), size_t(text.size()));
                } else {
                    row.blob(static_cast<const char*>(bytes), size_t(size));
                }
                break;
            }
            default:
                row.null();
            }
        }
        row.finish();
        for (size_t k = 0; k < inferred.size(); ++k) {
            const int c = inferred[k];
            Inference& s = seen[k];
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                s.anyValue = true;
                s.allDates = false;
                break;
            case SQLITE_BLOB:
                s.anyValue = true;
                s.allDates = false;
                if (wideNumberValue(sqlite3_column_blob(stmt, c), sqlite3_column_bytes(stmt, c)).isValid())
                    break;
                s.anyBlob = true;
                s.allNumbers = false;
                break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                const int bytes = sqlite3_column_bytes(stmt, c);
                if (bytes == 0)
                    break;
                s.anyValue = true;
                s.allNumbers = false;
                int characters = 0;
                for (int i = 0; i < bytes; ++i)
                    characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
                s.longest = std::max(s.longest, characters);
                if (!isStorageDateText(QString::fromLatin1(text, std::min(bytes, 20))) || (bytes != 10 && bytes != 19))
                    s.allDates = false;
            }
            }
        }
    }
    if (!result)
        return;
    if (!inferred.empty()) {
        // Expression columns without a type of their own take it from their values: numbers are
        // NUMBER (floating point), date-shaped text is a date, other text is sized to its longest.
        std::vector<ColumnInfo>& own = columns.detach();
        for (size_t k = 0; k < inferred.size(); ++k) {
            ColumnInfo& column = own[size_t(inferred[k])];
            const Inference& s = seen[k];
            if (column.type == FieldType::Unknown) {
                if (!s.anyValue)
                    column.type = FieldType::String;
                else if (s.anyBlob)
                    column.type = FieldType::Blob;
                else if (s.allNumbers)
                    column.type = FieldType::Float;
                else if (s.allDates)
                    column.type = FieldType::DateTime;
                else
                    column.type = FieldType::String;
            }
            if (column.type == FieldType::String)
                column.size = s.longest;
        }
    }
    result->columns = std::move(columns);
}

void Connection::runPrepared(Prepared& p, const QString& originalSql, const Params& params, Result* result)
{
    sqlite3_stmt* stmt = p.busy ? nullptr : p.stmt;
    bool own = false;
    if (!stmt) {
        const QByteArray utf8 = p.statement.sql.toUtf8();
        const int rc = sqlite3_prepare_v2(m_handle, utf8.constData(), int(utf8.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw DbError(oracleMessage(m_handle, rc), originalSql);
        }
        if (p.busy)
            own = true; // the statement is already running further up: this call gets its own
        else
            p.stmt = stmt;
    }
    struct Release
    {
        sqlite3_stmt* stmt;
        bool own;
        bool* busy;
        ~Release()
        {
            if (own) {
                sqlite3_finalize(stmt);
                return;
            }
            // The same translation always binds the same parameters: no need to clear them.
            sqlite3_reset(stmt);
            *busy = false;
        }
    } release{stmt, own, &p.busy};
    if (!own)
        p.busy = true;
    if (own) {
        bind(stmt, params, nullptr, originalSql);
        step(stmt, originalSql, result, nullptr, p.statement);
        return;
    }
    if (!p.mapped) {
        p.bindIndex.clear();
        bind(stmt, params, &p.bindIndex, originalSql);
        p.mapped = true;
    } else {
        bind(stmt, params, &p.bindIndex, originalSql);
    }
    step(stmt, originalSql, result, &p, p.statement);
}

void Connection::runSqlite(const TranslatedStatement& statement, const QString& originalSql, const Params& params)
{
    sqlite3_stmt* stmt = m_cache->statements.take(statement.sql);
    if (!stmt) {
        const QByteArray utf8 = statement.sql.toUtf8();
        const int rc = sqlite3_prepare_v2(m_handle, utf8.constData(), int(utf8.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw DbError(oracleMessage(m_handle, rc), originalSql);
        }
    }
    const auto release = qScopeGuard(
        [cache = m_cache.get(), &sql = statement.sql, stmt] { cache->statements.give(sql, stmt); });
    bind(stmt, params, nullptr, originalSql);
    step(stmt, originalSql, nullptr, nullptr, statement);
}

void Connection::run(Prepared& p, const QString& originalSql, const Params& params)
{
    using Kind = TranslatedStatement::Kind;
    const TranslatedStatement& statement = p.statement;
    switch (statement.kind) {
    case Kind::Nothing:
    case Kind::SetRole:
        return;
    case Kind::Commit:
        commit();
        return;
    case Kind::Rollback:
        rollback();
        return;
    case Kind::Savepoint:
        establishSavepoint(statement.savepoint);
        return;
    case Kind::RollbackTo:
        rollbackToSavepoint(statement.savepoint, originalSql);
        return;
    case Kind::CreateSequence:
        sequences()->create(statement.sequenceName, statement.sequenceStart, statement.sequenceIncrement);
        return;
    case Kind::Select:
    case Kind::Exec: {
        runPrepared(p, originalSql, params, nullptr);
        const QString& text = statement.sql;
        if (text.startsWith(QLatin1String("INSERT")) || text.startsWith(QLatin1String("UPDATE")) ||
            text.startsWith(QLatin1String("DELETE")))
            m_rowsChanged = sqlite3_changes64(m_handle);
        return;
    }
    case Kind::Block:
        runBlock(statement, originalSql, params);
        return;
    }
}

// An anonymous block is one statement for Oracle: when it fails, its uncommitted work is undone.
void Connection::runBlock(const TranslatedStatement& block, const QString& originalSql, const Params& params)
{
    using Kind = TranslatedStatement::Kind;
    bool own = false;  // the block began the transaction it runs in
    bool open = false; // its savepoint is open
    size_t depth = 0;  // savepoints of the session established before the block's own
    const auto begin = [&] {
        own = beginWriteIfNone(block.writes);
        depth = savepoints().size();
        execOrThrow(m_handle, "SAVEPOINT ORA_BLOCK");
        open = true;
    };
    try {
        begin();
        for (const TranslatedStatement& part : block.parts) {
            if (part.kind == Kind::Commit || part.kind == Kind::Rollback) {
                execOrThrow(m_handle,
                            part.kind == Kind::Commit ? "RELEASE ORA_BLOCK" : "ROLLBACK TO ORA_BLOCK");
                if (part.kind == Kind::Rollback)
                    SequenceStore::undone(m_handle);
                if (part.kind == Kind::Rollback)
                    execOrThrow(m_handle, "RELEASE ORA_BLOCK");
                open = false;
                part.kind == Kind::Commit ? commit() : rollback();
                own = false;
                begin();
                continue;
            }
            if (part.kind == Kind::Savepoint) {
                establishSavepoint(part.savepoint);
                continue;
            }
            if (part.kind == Kind::RollbackTo) {
                // Going back past the block's start cancels the block's own savepoint: the block
                // starts again from there.
                if (rollbackToSavepoint(part.savepoint, originalSql) < depth) {
                    depth = savepoints().size();
                    execOrThrow(m_handle, "SAVEPOINT ORA_BLOCK");
                }
                continue;
            }
            if (part.kind == Kind::Select || part.kind == Kind::Exec)
                runSqlite(part, originalSql, params);
        }
        execOrThrow(m_handle, "RELEASE ORA_BLOCK");
        open = false;
        // SQLite lets go of the savepoints made after the one released.
        savepoints().resize(std::min(savepoints().size(), depth));
        if (own) {
            own = false;
            commitOwn();
        }
    } catch (...) {
        if (open && !sqlite3_get_autocommit(m_handle)) {
            sqlite3_exec(m_handle, "ROLLBACK TO ORA_BLOCK", nullptr, nullptr, nullptr);
            sqlite3_exec(m_handle, "RELEASE ORA_BLOCK", nullptr, nullptr, nullptr);
            SequenceStore::undone(m_handle);
            savepoints().resize(std::min(savepoints().size(), depth));
        }
        if (own)
            rollbackQuietly();
        throw;
    }
}

std::vector<QString>& Connection::savepoints()
{
    if (!inTransaction())
        m_savepoints.clear();
    return m_savepoints;
}

void Connection::establishSavepoint(const QString& name)
{
    if (!inTransaction()) {
        m_savepoints.clear(); // the statement's own commit would erase it at once
        return;
    }
    const QByteArray sql = "SAVEPOINT " + sqliteSavepoint(name);
    execOrThrow(m_handle, sql.constData());
    // A name given again moves the savepoint: the earlier one is erased.
    std::erase(m_savepoints, name);
    m_savepoints.push_back(name);
}

size_t Connection::rollbackToSavepoint(const QString& name, const QString& originalSql)
{
    std::vector<QString>& known = savepoints();
    const auto found = std::find(known.begin(), known.end(), name);
    if (found == known.end())
        throw DbError(QStringLiteral("ORA-01086: savepoint '%1' never established in this session or is invalid")
                          .arg(name),
                      originalSql);
    const QByteArray sql = "ROLLBACK TO " + sqliteSavepoint(name);
    execOrThrow(m_handle, sql.constData());
    SequenceStore::undone(m_handle);
    const size_t position = size_t(found - known.begin());
    known.resize(position + 1); // the savepoints made after it are erased; it stays
    return position;
}

Connection::Result Connection::select(const QString& sql, const Params& params)
{
    Prepared& p = prepared(sql, params);
    if (p.statement.kind != TranslatedStatement::Kind::Select)
        throw DbError(QStringLiteral("O comando não retorna linhas: %1").arg(sql), sql);
    Result result;
    // A routine that writes, called from a select, must hold the write lock before the select
    // reads: a reading statement cannot wait for the lock when the routine needs it.
    withWriteLock(p.statement.writes, [&] { runPrepared(p, sql, params, &result); });
    return result;
}

QString Connection::translatedSql(const QString& sql, const Params& params)
{
    return prepared(sql, params).statement.sql;
}

qint64 Connection::execute(const QString& sql, const Params& params)
{
    Prepared& p = prepared(sql, params);
    m_rowsChanged = -1;
    run(p, sql, params);
    if (!m_definitions.empty()) {
        m_definitions.clear();
        m_cache->clear();
    }
    return m_rowsChanged;
}

void Connection::callProcedure(const QString& name, Params& params)
{
    const RoutineRegistry::Entry* entry = RoutineRegistry::instance().find(name.trimmed());
    if (!entry)
        throw DbError(
            QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier '%1' must be declared")
                .arg(name.trimmed().toUpper()));
    QVariantList args;
    for (const Param& p : params) {
        args << (p.direction() == ParamDirection::Output ? QVariant() : bindable(p, m_session->nls));
        refuseNonFinite(args.back(), p.name(), name);
    }
    withWriteLock(entry->writes, [&] {
        const auto forget = qScopeGuard([this] { forgetRoutineStatements(); });
        try {
            RoutineContext context(m_handle, *m_session);
            entry->routine(context, args);
        } catch (const DbError&) {
            throw;
        } catch (const std::exception& e) {
            throw DbError(platform::messageOf(e), name);
        }
    });
    for (int i = 0; i < params.count() && i < args.size(); ++i)
        if (params[i].direction() != ParamDirection::Input)
            params[i].setValue(args[i]);
}

void Connection::runAtomically(const std::function<void()>& work)
{
    withWriteLock(true, [&] {
        const size_t depth = savepoints().size();
        execOrThrow(m_handle, "SAVEPOINT ORA_ATOMIC");
        try {
            work();
        } catch (...) {
            sqlite3_exec(m_handle, "ROLLBACK TO ORA_ATOMIC", nullptr, nullptr, nullptr);
            sqlite3_exec(m_handle, "RELEASE ORA_ATOMIC", nullptr, nullptr, nullptr);
            SequenceStore::undone(m_handle);
            savepoints().resize(std::min(savepoints().size(), depth));
            throw;
        }
        execOrThrow(m_handle, "RELEASE ORA_ATOMIC");
        savepoints().resize(std::min(savepoints().size(), depth));
    });
}

void Connection::withWriteLock(bool writes, const std::function<void()>& work)
{
    const bool own = beginWriteIfNone(writes);
    try {
        work();
    } catch (...) {
        if (own)
            rollbackQuietly();
        throw;
    }
    if (own)
        commitOwn();
}

bool Connection::beginWriteIfNone(bool writes)
{
    if (!writes || inTransaction())
        return false;
    execOrThrow(m_handle, "BEGIN IMMEDIATE");
    return true;
}

void Connection::commitOwn()
{
    try {
        commit();
    } catch (...) {
        rollbackQuietly();
        throw;
    }
}

void Connection::rollbackQuietly()
{
    if (inTransaction())
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Connection::inTransaction() const
{
    return !sqlite3_get_autocommit(m_handle);
}

void Connection::startTransaction()
{
    if (inTransaction())
        throw DbError(QStringLiteral("Já existe uma transação ativa na conexão"));
    execOrThrow(m_handle, "BEGIN IMMEDIATE");
}

void Connection::commit()
{
    if (!inTransaction())
        return;
    const int rc = sqlite3_exec(m_handle, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(oracleMessage(m_handle, rc), QStringLiteral("COMMIT"));
    m_savepoints.clear();
}

void Connection::rollback()
{
    if (!inTransaction())
        return;
    const int rc = sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(oracleMessage(m_handle, rc), QStringLiteral("ROLLBACK"));
    m_savepoints.clear();
}

std::shared_ptr<SequenceStore> Connection::sequences() const
{
    return SequenceStore::forConnection(m_handle);
}

} // namespace db
