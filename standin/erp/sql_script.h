#pragma once

#include <QString>
#include <QStringList>

namespace erp {

// Splits an SQL script into its statements at every ";" that stands outside string literals,
// quoted identifiers and comments. Comments are dropped; statements that hold nothing else are
// left out. A trigger's body and an anonymous block ("BEGIN ...; END;") stay one statement.
QStringList splitStatements(const QString& script);

} // namespace erp
