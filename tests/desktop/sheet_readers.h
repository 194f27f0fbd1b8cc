#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Independent readers of the spreadsheet files the module writes, for the tests: each cell with
// its kind, its value and the number format its style gives it.
struct ReadCell
{
    bool isText = false;
    QString text;
    double number = 0;
    QString format; // empty or "General" for the general format
};

// Cells by (row, column), both from 0.
using ReadSheet = QMap<std::pair<int, int>, ReadCell>;

// The one stream of a compound document, by name; throws std::runtime_error on a malformed file.
QByteArray compoundStream(const QByteArray& file, const QString& name);
ReadSheet readXls(const QString& path);
ReadSheet readXlsx(const QString& path); // through "unzip -p"
