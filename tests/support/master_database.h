#pragma once

#include <QString>
#include <QTemporaryDir>

class TestDatabase;

// A database file with the ERP schema and no rows, built once per test program. Copy it (with its
// ".seq" file beside it) before writing to it.
QString emptySchemaDatabase();

// The master database a test database reaches through the link MASTER (or another link's name): a
// file with the ERP schema and no rows, attached to the test database while this object lives. Rows
// go in through the link ("INSERT INTO MERVA_VEN.PEDIDO@MASTER ...").
class MasterDatabase
{
public:
    explicit MasterDatabase(TestDatabase& database, const QString& link = QStringLiteral("MASTER"));

    const QString& path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};
