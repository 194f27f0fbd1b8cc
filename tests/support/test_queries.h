#pragma once

#include "platform/db/params.h"
#include "support/fixture_helpers.h"
#include "support/test_database.h"

#include <QString>
#include <QVariant>

// The first column of the first row of a query on the test database; null without rows.
QVariant scalar(TestDatabase& database, const QString& oracleSql, const db::Params& bound = {});
