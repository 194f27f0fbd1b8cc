#pragma once

#include <QVariant>

namespace db {
struct NlsSettings;
}

namespace erp::routines {

// A routine argument declared NUMBER, converted as PL/SQL would: numbers pass, text is read with
// the session's decimal character (no group separators), anything else raises ORA-06502.
// Null stays null. Whole numbers come back as integers.
QVariant toNumber(const QVariant& value, const db::NlsSettings& nls);

// The digits of an argument's text, in their order; everything else dropped.
QString digitos(const QVariant& valor);

} // namespace erp::routines
