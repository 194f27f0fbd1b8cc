/*
 * Runs SQL texts and stored procedures on a database that is looked up by alias at each use.
 * Opening a Query goes through fetch(), which selects with the current parameters and registers
 * the data set with its database. Edited rows arrive in writeRow(), which picks the insert, modify
 * or delete text; runUpdate() then adapts that text to what changed, binds the fields by name and
 * reads the row count to detect a row changed by someone else. Changing a Query's text or alias
 * closes it first.
 */
#include "platform/db/query.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/optimistic_update.h"

#include <QRegularExpression>

namespace db {

namespace {

Database& databaseNamed(const QString& name)
{
    if (Database* d = Database::find(name))
        return *d;
    throw DbError(QStringLiteral("Banco de dados \"%1\" não encontrado").arg(name));
}

bool isCommentOnly(const QString& statement)
{
    return parameterNames(statement).isEmpty() && [&] {
        QString rest = statement;
        // The dot must match line breaks too, or a block comment spanning several lines would stay
        // behind.
        static const QRegularExpression comments(QStringLiteral(R"(/\*.*?\*/|--[^\n]*)"),
                                                 QRegularExpression::DotMatchesEverythingOption);
        rest.remove(comments);
        return rest.trimmed().isEmpty();
    }();
}

} // namespace

Query::Query(QObject* parent, const QString& databaseName) : DataSet(parent), m_databaseName(databaseName) {}

Query::~Query()
{
    if (m_registeredWith)
        m_registeredWith->unregisterDataSet(this);
}

void Query::setDatabaseName(const QString& name)
{
    close();
    m_databaseName = name;
}

Database& Query::database() const
{
    return databaseNamed(m_databaseName);
}

void Query::setSql(const QStringList& lines)
{
    close();
    m_sql = lines;
    m_params.parseFrom(sqlText());
}

void Query::setSqlText(const QString& text)
{
    setSql(text.split(QLatin1Char('\n')));
}

void Query::addSql(const QString& line)
{
    QStringList lines = m_sql;
    lines << line;
    setSql(lines);
}

DataSet::Rows Query::fetch()
{
    Database& db = database();
    Connection::Result result = db.connection().select(sqlText(), m_params);
    // Registration follows a successful select: when select() throws, the old registration stands.
    // It moves only when the alias now leads to another database, so reopening does not register
    // twice.
    if (m_registeredWith != &db) {
        if (m_registeredWith)
            m_registeredWith->unregisterDataSet(this);
        db.registerDataSet(this);
        m_registeredWith = &db;
    }
    return result;
}

void Query::execSql()
{
    database().connection().execute(sqlText(), m_params);
}

void Query::runAtomically(const std::function<void()>& work)
{
    database().connection().runAtomically(work);
}

void Query::writeRow(RowChange change, const std::vector<QVariant>& values,
                     const std::vector<QVariant>& original)
{
    const UpdateSql& update = updateObject();
    const QString& statement = change == RowChange::Modified   ? update.modifySql
                               : change == RowChange::Inserted ? update.insertSql
                                                               : update.deleteSql;
    if (statement.trimmed().isEmpty()) {
        // Indexed by the number of the RowChange value, so the texts must stay in that enum's
        // order.
        static const char* const kinds[] = {"alteração", "inclusão", "exclusão"};
        throw DbError(QStringLiteral("Não há comando de %1 definido para gravar o registro")
                          .arg(QString::fromUtf8(kinds[int(change)])));
    }
    if (isCommentOnly(statement))
        return; // exists only so that the rows can be edited in the cache
    runUpdate(change, statement, values, original);
}

void Query::runUpdate(RowChange change, const QString& statement, const std::vector<QVariant>& values,
                      const std::vector<QVariant>& original)
{
    const auto valueOf = [](const std::vector<QVariant>& row, const Field& field) {
        return size_t(field.index()) < row.size() ? row[size_t(field.index())] : QVariant();
    };
    QString sql = statement;
    // An insert runs as written, since it has no earlier row to compare with.
    if (change != RowChange::Inserted) {
        ChangedRow row;
        row.changed = [&](const QString& name) -> std::optional<bool> {
            const Field* field = findField(name);
            if (!field)
                return std::nullopt;
            return !field->sameValue(valueOf(values, *field), valueOf(original, *field));
        };
        row.wasNull = [&](const QString& name) {
            const Field& field = fieldByName(name);
            return field.convert(valueOf(original, field)).isNull();
        };
        row.comparable = [&](const QString& name) { return !isBlobKind(fieldByName(name).dataType()); };
        const UpdateSql& update = updateObject();
        if (change == RowChange::Deleted) {
            sql = optimisticDelete(statement, update.modifySql, row, update.readAs);
        } else {
            sql = optimisticUpdate(statement, row, update.readAs);
            // With no changed column there is nothing to run, and returning here keeps an
            // unchanged row from being reported as stale by the row count test below.
            if (sql.isEmpty())
                return; // nothing this statement writes was changed
        }
    }
    Params params;
    params.parseFrom(sql);
    for (Param& p : params) {
        // :OLD_CODIGO takes CODIGO from the row as it was read, :CODIGO takes it from the edited
        // row. A marker without a matching field stays unbound.
        const bool old = p.name().startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        const Field* field = findField(old ? p.name().mid(4) : p.name());
        if (!field)
            continue;
        // The type goes first: setValue() keeps a declared type but would take the value's own
        // kind for an Unknown one.
        p.setDataType(field->dataType());
        p.setValue(valueOf(old ? original : values, *field));
    }
    const qint64 rows = database().connection().execute(sql, params);
    // Zero rows means that the statement no longer found the row it was written for. Inserts are
    // not tested this way.
    if (rows == 0 && change == RowChange::Modified)
        throw StaleRowError(QStringLiteral("Outro usuário alterou ou excluiu este registro depois que ele foi lido. "
                                           "Nada foi gravado e os valores digitados continuam na tela; para "
                                           "gravá-los, saia sem gravar e abra o registro novamente."),
                            sql);
    if (rows == 0 && change == RowChange::Deleted)
        throw StaleRowError(QStringLiteral("Outro usuário excluiu este registro ou mudou a sua chave depois que ele "
                                           "foi lido. Nada foi excluído."),
                            sql);
}

StoredProc::StoredProc(QObject* parent, const QString& databaseName)
    : QObject(parent), m_databaseName(databaseName)
{}

void StoredProc::execProc()
{
    databaseNamed(m_databaseName).connection().callProcedure(m_name, m_params);
}

} // namespace db
