#pragma once

#include "platform/report/document.h"

#include <QRectF>
#include <QString>
#include <vector>

namespace report {

// Code 128 symbol of a text: the widths, in modules, of its bars and spaces (a bar first), start,
// check and stop characters included. An even run of digits (an access key) uses set C; any other
// printable ASCII text set B. Raises platform::Error for characters outside that range.
std::vector<int> code128Modules(const QString& text);

// Draws the symbol's bars across the rectangle (the caller leaves the quiet zones around it).
void addCode128(Page& page, const QRectF& rect, const QString& text);

} // namespace report
