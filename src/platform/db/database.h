#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Connection;
class DataSet;

// The alias of the one shared connection that every screen's queries run on.
inline const QString kSharedDatabaseName = QStringLiteral("Data_Base");

// A named database component: the shared connection "Data_Base" and any other the module opens.
// It either shares a connection that the host opened (attachHandle) or opens one of its own from
// its parameters, running `afterConnect` each time it does.
//
// Parameters are "NAME=value" lines. On the embedded backend "SERVER NAME" is the database file
// and "USER NAME" the session user.
class Database : public QObject
{
    Q_OBJECT
public:
    explicit Database(const QString& databaseName = {}, QObject* parent = nullptr);
    ~Database() override;

    // The component registered under an alias, matched without regard to case; nullptr if none.
    static Database* find(const QString& databaseName);

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name);

    QStringList params() const { return m_params; }
    void setParams(const QStringList& lines); // only while no handle is attached
    QString param(const QString& name) const; // value of NAME=value, empty when absent

    // Shares the host's open connection: `handle` is the name of a QtSql connection that the host
    // opened. Attaching does not run afterConnect. An empty name detaches.
    void attachHandle(const QString& handle);
    QString handle() const { return m_handle; }

    bool connected() const;
    void open();  // opens a connection of its own (runs afterConnect); no-op when connected
    void close(); // closes every data set of this component, then the connection
    void closeDataSets();

    std::function<void(Database&)> afterConnect;

    bool inTransaction() const;
    void startTransaction();
    void commit();
    void rollback();

    // The live connection, opened on demand with the parameters held at that moment.
    Connection& connection();

    // Data sets register themselves so that close() can close them.
    void registerDataSet(DataSet* dataSet);
    void unregisterDataSet(DataSet* dataSet);

private:
    QString m_databaseName;
    QStringList m_params;
    QString m_handle;
    QString m_ownConnectionName;
    std::unique_ptr<Connection> m_connection;
    std::vector<DataSet*> m_dataSets;
};

} // namespace db
