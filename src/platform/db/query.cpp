#include "platform/db/query.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"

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
        static const char* const kinds[] = {"alteração", "inclusão", "exclusão"};
        throw DbError(QStringLiteral("Não há comando de %1 definido para gravar o registro")
                          .arg(QString::fromUtf8(kinds[int(change)])));
    }
    if (isCommentOnly(statement))
        return; // exists only so that the rows can be edited in the cache
    runUpdate(statement, values, original);
}

void Query::runUpdate(const QString& statement, const std::vector<QVariant>& values,
                      const std::vector<QVariant>& original)
{
    Params params;
    params.parseFrom(statement);
    for (Param& p : params) {
        const bool old = p.name().startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        const Field* field = findField(old ? p.name().mid(4) : p.name());
        if (!field)
            continue;
        p.setDataType(field->dataType());
        const auto& source = old ? original : values;
        p.setValue(size_t(field->index()) < source.size() ? source[size_t(field->index())] : QVariant());
    }
    database().connection().execute(statement, params);
}

StoredProc::StoredProc(QObject* parent, const QString& databaseName)
    : QObject(parent), m_databaseName(databaseName)
{}

void StoredProc::execProc()
{
    databaseNamed(m_databaseName).connection().callProcedure(m_name, m_params);
}

} // namespace db
