#pragma once

#include <QString>
#include <QStringList>

namespace desktop {

// Writes the pages of the input PDFs, in order, into output (replaced when it exists). A missing
// or unreadable input raises platform::Error and leaves no output file. No inputs: no file.
void mergePdf(const QStringList& inputs, const QString& output);

} // namespace desktop
