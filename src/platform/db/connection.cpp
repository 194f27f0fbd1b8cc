#include "platform/db/connection.h"

#include "platform/core/format_settings.h"
#include "platform/db/db_error.h"
#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/sequences.h"
#include "platform/db/sqlite_values.h"
#include "platform/db/translator.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

namespace db {

namespace {

// Everything a SQLite handle carries for its session; freed when SQLite closes the handle.
struct HandleState
{
    SessionContext session;
    std::shared_ptr<SequenceStore> sequences;
};

QMutex g_handlesMutex;
QHash<sqlite3*, HandleState*> g_handles;

void releaseHandleState(void* data)
{
    auto* state = static_cast<HandleState*>(data);
    {
        QMutexLocker lock(&g_handlesMutex);
        for (auto it = g_handles.begin(); it != g_handles.end();) {
            if (it.value() == state)
                it = g_handles.erase(it);
            else
                ++it;
        }
    }
    delete state;
}

void noop(sqlite3_context*, int, sqlite3_value**) {}

void nextvalFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* state = static_cast<HandleState*>(sqlite3_user_data(context));
    const QString name = argumentValue(argv[0]).toString().toUpper();
    try {
        const qint64 value = state->sequences->nextValue(name);
        state->session.packageState.insert(QStringLiteral("CURRVAL:") + name, value);
        sqlite3_result_int64(context, value);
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

void execOrThrow(sqlite3* handle, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(handle, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        throw DbError(message, QString::fromUtf8(sql));
    }
}

// SQLite's failures in the words the ERP's error handling expects from Oracle.
QString oracleMessage(sqlite3* handle, int rc)
{
    const QString detail = QString::fromUtf8(sqlite3_errmsg(handle));
    if (detail.startsWith(QLatin1String("ORA-")))
        return detail;
    const int extended = sqlite3_extended_errcode(handle);
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("ORA-00001: unique constraint violated (%1)").arg(detail);
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("ORA-01400: cannot insert NULL (%1)").arg(detail);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return QStringLiteral("ORA-02291: integrity constraint violated (%1)").arg(detail);
    case SQLITE_CONSTRAINT_CHECK:
        return QStringLiteral("ORA-02290: check constraint violated (%1)").arg(detail);
    default:
        break;
    }
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return QStringLiteral("ORA-00054: resource busy (%1)").arg(detail);
    if (detail.startsWith(QLatin1String("no such table")))
        return QStringLiteral("ORA-00942: table or view does not exist (%1)").arg(detail);
    if (detail.startsWith(QLatin1String("no such column")) ||
        detail.startsWith(QLatin1String("no such function")))
        return QStringLiteral("ORA-00904: invalid identifier (%1)").arg(detail);
    if (detail.startsWith(QLatin1String("wrong number of arguments")))
        return QStringLiteral("ORA-06553: PLS-306: wrong number or types of arguments in call (%1)")
            .arg(detail);
    if (detail.contains(QLatin1String("syntax error")) ||
        detail.startsWith(QLatin1String("incomplete input")))
        return QStringLiteral("ORA-00933: SQL command not properly ended (%1)").arg(detail);
    return detail;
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

// A value as the parameter's declared kind asks SQLite to receive it.
QVariant bindable(const Param& p)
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
            if (fs.parseFloat(v.toString(), d))
                return p.dataType() == FieldType::Integer && d == double(qint64(d)) ? QVariant(qint64(d))
                                                                                    : QVariant(d);
        }
        return v;
    case FieldType::Date:
    case FieldType::DateTime:
        if (v.typeId() == QMetaType::QString) {
            QDateTime d;
            if (fs.parseDate(v.toString(), d))
                return d;
        }
        return v;
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

class StatementCache
{
public:
    ~StatementCache() { clear(); }
    void clear()
    {
        for (sqlite3_stmt* s : std::as_const(m_statements))
            sqlite3_finalize(s);
        m_statements.clear();
    }
    sqlite3_stmt* take(const QString& sql)
    {
        auto it = m_statements.find(sql);
        if (it == m_statements.end())
            return nullptr;
        sqlite3_stmt* s = it.value();
        m_statements.erase(it);
        return s;
    }
    void give(const QString& sql, sqlite3_stmt* stmt)
    {
        if (m_statements.size() >= 256)
            clear();
        if (m_statements.contains(sql)) {
            sqlite3_finalize(stmt);
            return;
        }
        m_statements.insert(sql, stmt);
    }

private:
    QHash<QString, sqlite3_stmt*> m_statements;
};

} // namespace

struct Connection::Cache
{
    QHash<QString, TranslatedStatement> translations;
    StatementCache statements;
    QHash<QString, QHash<QString, QString>> columnTypes; // table -> column -> declared type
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
    sqlite3_create_function_v2(handle, "NEXTVAL", 1, SQLITE_UTF8, state, nextvalFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(handle, "CURRVAL", 1, SQLITE_UTF8, state, currvalFunction, nullptr, nullptr,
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
    m_translator = std::make_unique<Translator>(
        [this](const QString& table, const QString& column) { return columnType(table, column); });
}

Connection::~Connection() = default;

QString Connection::columnType(const QString& table, const QString& column)
{
    auto it = m_cache->columnTypes.find(table);
    if (it == m_cache->columnTypes.end()) {
        QHash<QString, QString> columns;
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = QStringLiteral("PRAGMA table_xinfo(\"%1\")")
                                   .arg(QString(table).remove(QLatin1Char('"')))
                                   .toUtf8();
        if (sqlite3_prepare_v2(m_handle, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                columns.insert(columnValue(stmt, 1).toString().toUpper(), columnValue(stmt, 2).toString());
        }
        sqlite3_finalize(stmt);
        if (columns.isEmpty())
            return {}; // not known yet (created later): ask again next time
        it = m_cache->columnTypes.insert(table, columns);
    }
    return it->value(column.toUpper());
}

const TranslatedStatement& Connection::translated(const QString& sql, TranslatedStatement& scratch)
{
    auto it = m_cache->translations.constFind(sql);
    if (it != m_cache->translations.constEnd())
        return *it;
    scratch = m_translator->translate(sql);
    // Role statements carry a password: never keep their text.
    if (scratch.kind == TranslatedStatement::Kind::SetRole)
        return scratch;
    if (scratch.kind == TranslatedStatement::Kind::CreateSequence ||
        scratch.sql.startsWith(QLatin1String("CREATE")) || scratch.sql.startsWith(QLatin1String("DROP")) ||
        scratch.sql.startsWith(QLatin1String("ALTER")))
        m_cache->columnTypes.clear();
    return *m_cache->translations.insert(sql, std::move(scratch));
}

void Connection::runSqlite(const QString& sqliteSql, const QString& originalSql, const Params& params,
                           Result* result)
{
    sqlite3_stmt* stmt = m_cache->statements.take(sqliteSql);
    if (!stmt) {
        const QByteArray utf8 = sqliteSql.toUtf8();
        const int rc = sqlite3_prepare_v2(m_handle, utf8.constData(), int(utf8.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw DbError(oracleMessage(m_handle, rc), originalSql);
        }
    }
    const auto release = qScopeGuard([cache = m_cache.get(), &sqliteSql, stmt] {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        cache->statements.give(sqliteSql, stmt);
    });

    for (const Param& p : params) {
        const QByteArray marker = (QLatin1Char(':') + p.name().toUpper()).toUtf8();
        const int index = sqlite3_bind_parameter_index(stmt, marker.constData());
        if (index > 0)
            bindValue(stmt, index, bindable(p));
    }

    const int columnCount = result ? sqlite3_column_count(stmt) : 0;
    std::vector<FieldType> declared(size_t(columnCount), FieldType::Unknown);
    if (result) {
        result->columns.resize(size_t(columnCount));
        for (int c = 0; c < columnCount; ++c) {
            int size = 0;
            declared[size_t(c)] = typeFromDeclaration(sqlite3_column_decltype(stmt, c), size);
            result->columns[size_t(c)] = {QString::fromUtf8(sqlite3_column_name(stmt, c)),
                                          declared[size_t(c)], size};
        }
    }
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw DbError(oracleMessage(m_handle, rc), originalSql);
        if (!result)
            continue;
        std::vector<QVariant> row;
        row.reserve(size_t(columnCount));
        // Dates stay in their stored text; fields turn them into date-times when read.
        for (int c = 0; c < columnCount; ++c)
            row.push_back(columnValue(stmt, c));
        result->rows.push_back(std::move(row));
    }
    if (result)
        inferExpressionColumns(*result);
}

// Columns without a declared type (expressions, views over expressions) take their kind from
// their values: numbers are NUMBER (floating point), date-shaped text is a date.
void Connection::inferExpressionColumns(Result& result)
{
    for (size_t c = 0; c < result.columns.size(); ++c) {
        Column& column = result.columns[c];
        if (column.type != FieldType::Unknown)
            continue;
        bool anyValue = false, allNumbers = true, allDates = true, anyBlob = false;
        int longest = 0;
        for (const auto& row : result.rows) {
            const QVariant& v = row[c];
            if (v.isNull())
                continue;
            anyValue = true;
            switch (v.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Double:
                allDates = false;
                break;
            case QMetaType::QByteArray:
                anyBlob = true;
                allNumbers = allDates = false;
                break;
            default: {
                allNumbers = false;
                const QString s = v.toString();
                longest = std::max(longest, int(s.size()));
                if (!isStorageDateText(s))
                    allDates = false;
            }
            }
        }
        if (!anyValue)
            column.type = FieldType::String;
        else if (anyBlob)
            column.type = FieldType::Blob;
        else if (allNumbers)
            column.type = FieldType::Float;
        else if (allDates)
            column.type = FieldType::DateTime;
        else
            column.type = FieldType::String;
        if (column.type == FieldType::String)
            column.size = longest;
    }
}

void Connection::run(const TranslatedStatement& statement, const QString& originalSql, const Params& params,
                     Result* result)
{
    using Kind = TranslatedStatement::Kind;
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
    case Kind::CreateSequence:
        sequences()->create(statement.sequenceName, statement.sequenceStart, statement.sequenceIncrement);
        return;
    case Kind::Select:
    case Kind::Exec:
        runSqlite(statement.sql, originalSql, params, result);
        return;
    case Kind::Block:
        runBlock(statement, originalSql, params);
        return;
    }
}

// An anonymous block is one statement for Oracle: when it fails, its uncommitted work is undone.
void Connection::runBlock(const TranslatedStatement& block, const QString& originalSql, const Params& params)
{
    using Kind = TranslatedStatement::Kind;
    execOrThrow(m_handle, "SAVEPOINT ORA_BLOCK");
    bool open = true;
    try {
        for (const TranslatedStatement& part : block.parts) {
            if (part.kind == Kind::Commit || part.kind == Kind::Rollback) {
                execOrThrow(m_handle,
                            part.kind == Kind::Commit ? "RELEASE ORA_BLOCK" : "ROLLBACK TO ORA_BLOCK");
                if (part.kind == Kind::Rollback)
                    execOrThrow(m_handle, "RELEASE ORA_BLOCK");
                open = false;
                part.kind == Kind::Commit ? commit() : rollback();
                execOrThrow(m_handle, "SAVEPOINT ORA_BLOCK");
                open = true;
                continue;
            }
            run(part, originalSql, params, nullptr);
        }
        execOrThrow(m_handle, "RELEASE ORA_BLOCK");
    } catch (...) {
        if (open && !sqlite3_get_autocommit(m_handle)) {
            sqlite3_exec(m_handle, "ROLLBACK TO ORA_BLOCK", nullptr, nullptr, nullptr);
            sqlite3_exec(m_handle, "RELEASE ORA_BLOCK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

Connection::Result Connection::select(const QString& sql, const Params& params)
{
    TranslatedStatement scratch;
    const TranslatedStatement& statement = translated(sql, scratch);
    if (statement.kind != TranslatedStatement::Kind::Select)
        throw DbError(QStringLiteral("O comando não retorna linhas: %1").arg(sql), sql);
    Result result;
    runSqlite(statement.sql, sql, params, &result);
    return result;
}

void Connection::execute(const QString& sql, const Params& params)
{
    TranslatedStatement scratch;
    const TranslatedStatement& statement = translated(sql, scratch);
    run(statement, sql, params, nullptr);
}

void Connection::callProcedure(const QString& name, Params& params)
{
    const RoutineRegistry::Entry* entry = RoutineRegistry::instance().find(name.trimmed());
    if (!entry)
        throw DbError(
            QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier '%1' must be declared")
                .arg(name.trimmed().toUpper()));
    QVariantList args;
    for (const Param& p : params)
        args << (p.direction() == ParamDirection::Output ? QVariant() : bindable(p));
    try {
        RoutineContext context(m_handle, *m_session);
        entry->routine(context, args);
    } catch (const DbError&) {
        throw;
    } catch (const std::exception& e) {
        throw DbError(platform::messageOf(e), name);
    }
    for (int i = 0; i < params.count() && i < args.size(); ++i)
        if (params[i].direction() != ParamDirection::Input)
            params[i].setValue(args[i]);
}

void Connection::runAtomically(const std::function<void()>& work)
{
    execOrThrow(m_handle, "SAVEPOINT ORA_ATOMIC");
    try {
        work();
    } catch (...) {
        sqlite3_exec(m_handle, "ROLLBACK TO ORA_ATOMIC", nullptr, nullptr, nullptr);
        sqlite3_exec(m_handle, "RELEASE ORA_ATOMIC", nullptr, nullptr, nullptr);
        throw;
    }
    execOrThrow(m_handle, "RELEASE ORA_ATOMIC");
}

bool Connection::inTransaction() const
{
    return !sqlite3_get_autocommit(m_handle);
}

void Connection::startTransaction()
{
    if (inTransaction())
        throw DbError(QStringLiteral("Já existe uma transação ativa na conexão"));
    execOrThrow(m_handle, "BEGIN");
}

void Connection::commit()
{
    if (!inTransaction())
        return;
    const int rc = sqlite3_exec(m_handle, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(oracleMessage(m_handle, rc), QStringLiteral("COMMIT"));
}

void Connection::rollback()
{
    if (!inTransaction())
        return;
    const int rc = sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(oracleMessage(m_handle, rc), QStringLiteral("ROLLBACK"));
}

std::shared_ptr<SequenceStore> Connection::sequences() const
{
    return SequenceStore::forConnection(m_handle);
}

} // namespace db
