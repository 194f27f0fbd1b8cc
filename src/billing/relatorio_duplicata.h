#pragma once

#include "platform/report/document.h"

namespace db {
class DataSet;
} // namespace db

namespace billing {

// The trade-bill report (ppRpDuplicata): A4, each row of Q_Duplicata in two copies, "1ª Via" and
// "2ª Via", with the company's header and logo, invoice and bill, dates and discount, the payer,
// the value in words and the acceptance text.
report::Document relatorioDuplicatas(db::DataSet& duplicatas);

} // namespace billing
