#pragma once

#include <QString>
#include <QTemporaryDir>

class TestDatabase;

// The master database a test database reaches through the link MASTER: a file with the ERP schema
// and no rows, attached to the test database while this object lives. Rows go in through the
// link ("INSERT INTO MERVA_VEN.PEDIDO@MASTER ...").
class MasterDatabase
{
public:
    explicit MasterDatabase(TestDatabase& database);

    const QString& path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};
