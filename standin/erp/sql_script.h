#pragma once

#include <QString>
#include <QStringList>

namespace erp {

// Splits an SQL script into its statements at every ";" that stands outside string literals,
// quoted identifiers and comments. Comments are dropped; statements that hold nothing else are
// left out. Anonymous blocks ("BEGIN ...; END;") are not scripts: pass them whole.
QStringList splitStatements(const QString& script);

} // namespace erp
