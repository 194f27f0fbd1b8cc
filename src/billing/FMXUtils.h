#pragma once

#include <QString>

namespace billing {

// Text routines the bank-slip web API client applies to JSON texts and slip message lines.
class TFMXUtils
{
public:
    // Replaces each JSON escape "\u" + 4 hexadecimal digits by the character it stands for (a
    // surrogate pair by one character), so texts recorded and shown read as written. An escape of
    // a quote, a backslash, a control character or a lone surrogate stays as it is, so the result is
    // still JSON with the same values; "\\" and the other two-character escapes are passed over
    // whole. A "\u" without 4 hexadecimal digits raises platform::Error.
    static QString ReplaceHexToString(const QString& texto);
    // Each pair of hexadecimal digits as one character; the first character of the result is
    // dropped (the routine reads the 4-digit escapes above, whose first pair is the high byte).
    static QString HexToString(const QString& hex);
    // Each character as at least 2 upper-case hexadecimal digits, concatenated.
    static QString StringToHex(const QString& texto);
    // The text without any double quote.
    static QString ReplaceCommaText(const QString& texto);
    // The text in 7-bit ASCII: accented letters lose their accents, a few letters and signs take
    // their nearest ASCII form ("Æ" "AE", "ß" "ss", curly quotes straight, dashes "-"), and every
    // other character becomes "?".
    static QString RemoveAcento(const QString& texto);
};

} // namespace billing
