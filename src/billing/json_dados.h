#pragma once

#include "platform/net/ordered_json.h"

namespace db {
class DataSet;
}

namespace billing {

// The data set's current row as a JSON object: one member a column, in the columns' order, keyed
// by the column's name in lower case. Numbers are JSON numbers (whole ones without decimals),
// dates and date-times text "yyyy-mm-dd hh:nn:ss", other values strings, nulls null.
net::OrderedJson objetoDaLinha(const db::DataSet& dados);

// Every row of the data set (from the first), each as objetoDaLinha.
net::OrderedJson listaDasLinhas(db::DataSet& dados);

} // namespace billing
