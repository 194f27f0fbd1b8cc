#pragma once

#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/params.h"

#include <QPointer>

namespace db {

// A statement on a named database component ("Data_Base" unless told otherwise): opened, it is a
// data set over the statement's rows; executed, it runs DML or an anonymous block.
// The text is kept as a list of lines, as the screens edit it (markers, appended ORDER BY...).
class Query : public DataSet
{
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr, const QString& databaseName = kSharedDatabaseName);
    ~Query() override;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name);
    Database& database() const; // throws DbError when no component has that alias

    QStringList sql() const { return m_sql; }
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }
    // Replacing the text closes the data set and re-reads the parameters (same-named values kept).
    void setSql(const QStringList& lines);
    void setSqlText(const QString& text);
    void addSql(const QString& line);
    void clearSql() { setSql({}); }

    Params& params() { return m_params; }
    const Params& params() const { return m_params; }
    Param& paramByName(const QString& name) { return m_params.paramByName(name); }

    // Runs the text without a result set (DML, an anonymous block, COMMIT).
    void execSql();

protected:
    Rows fetch() override;
    void writeRow(RowChange change, const std::vector<QVariant>& values,
                  const std::vector<QVariant>& original) override;
    bool canModify() const override { return cachedUpdates() || hasUpdateObject(); }
    void runAtomically(const std::function<void()>& work) override;

private:
    void runUpdate(RowChange change, const QString& statement, const std::vector<QVariant>& values,
                   const std::vector<QVariant>& original);

    QString m_databaseName;
    QStringList m_sql;
    Params m_params;
    QPointer<Database> m_registeredWith;
};

// A stored procedure called by name with IN, OUT and IN OUT parameters, e.g.
// "MERVA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS". Declare the parameters in the routine's order.
class StoredProc : public QObject
{
    Q_OBJECT
public:
    explicit StoredProc(QObject* parent = nullptr, const QString& databaseName = kSharedDatabaseName);

    QString storedProcName() const { return m_name; }
    void setStoredProcName(const QString& name) { m_name = name; }
    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name) { m_databaseName = name; }

    Params& params() { return m_params; }
    Param& paramByName(const QString& name) { return m_params.paramByName(name); }

    void execProc(); // OUT and IN OUT values are written back into params()

private:
    QString m_name;
    QString m_databaseName;
    Params m_params;
};

} // namespace db
