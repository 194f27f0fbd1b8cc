#pragma once

#include "platform/report/document.h"

class QIODevice;

namespace report {

// Writes the document as a PDF whose texts use the standard faces every PDF reader carries
// (Helvetica, in its bold and oblique forms), so that no font is embedded: a page is written in a
// fraction of a millisecond and weighs a few kilobytes, what batches of documents need. Texts are
// encoded in WinAnsi (a character outside it is written as "?"), measured with metrics compatible
// with the standard faces and laid out, wrapped and clipped as Page::paint does; images keep their
// pixels, without smoothing. Fails with an error when the device cannot be written.
void writeStandardPdf(const Document& document, QIODevice& device);

// The width in millimetres of `text` in the face the standard PDF draws it with.
double standardTextWidth(const QString& text, const TextStyle& style);

} // namespace report
