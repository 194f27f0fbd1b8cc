#include "billing/FMXUtils.h"

#include "platform/core/error.h"

#include <QHash>

namespace billing {
namespace {

// Accepts ASCII digits and letters of either case, so 'b' and 'B' both give 11; -1 marks
// everything else, as 0 is a valid digit.
int valorHex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The code of the 4 hexadecimal digits at `pos`; -1 when they are not there.
int codigoEscape(const QString& texto, qsizetype pos)
{
    // Tested first because at() needs an index inside the text; an escape cut off by the end
    // counts as malformed.
    if (pos + 4 > texto.size())
        return -1;
    int codigo = 0;
    for (qsizetype i = pos; i < pos + 4; ++i) {
        const int v = valorHex(texto.at(i));
        if (v < 0)
            return -1;
        codigo = codigo * 16 + v;
    }
    return codigo;
}

// Letters and signs whose nearest ASCII form is not their decomposition without accents.
const QHash<char32_t, QString>& aproximacoes()
{
    static const QHash<char32_t, QString> tabela{
        {U'Æ', QStringLiteral("AE")},  {U'æ', QStringLiteral("ae")}, {U'Œ', QStringLiteral("OE")},
        {U'œ', QStringLiteral("oe")},  {U'Ø', QStringLiteral("O")},  {U'ø', QStringLiteral("o")},
        {U'Đ', QStringLiteral("D")},   {U'đ', QStringLiteral("d")},  {U'Ð', QStringLiteral("D")},
        {U'ð', QStringLiteral("d")},   {U'Ł', QStringLiteral("L")},  {U'ł', QStringLiteral("l")},
        {U'ß', QStringLiteral("ss")},  {U'Þ', QStringLiteral("Th")}, {U'þ', QStringLiteral("th")},
        {U'‘', QStringLiteral("'")},   {U'’', QStringLiteral("'")},  {U'‚', QStringLiteral("'")},
        {U'“', QStringLiteral("\"")},  {U'”', QStringLiteral("\"")}, {U'„', QStringLiteral("\"")},
        {U'«', QStringLiteral("<<")},  {U'»', QStringLiteral(">>")}, {U'‹', QStringLiteral("<")},
        {U'›', QStringLiteral(">")},   {U'–', QStringLiteral("-")},  {U'—', QStringLiteral("-")},
        {U'•', QStringLiteral("*")},   {U'·', QStringLiteral(".")},  {U'×', QStringLiteral("x")},
        {U'÷', QStringLiteral("/")},   {U'¦', QStringLiteral("|")},  {U'©', QStringLiteral("(c)")},
        {U'®', QStringLiteral("(R)")}, {U'°', QStringLiteral("o")},
    };
    return tabela;
}

// True for an empty text too, which is why RemoveAcento tests for emptiness separately.
bool ascii(const QString& texto)
{
    for (const QChar c : texto)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QString TFMXUtils::ReplaceHexToString(const QString& texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // A backslash that ends the text has nothing to escape and is copied as it is.
        if (c != u'\\' || i + 1 >= texto.size()) {
            saida.append(c);
            continue;
        }
        const QChar seguinte = texto.at(i + 1);
        if (seguinte != u'u') {
            // Another escape ("\\", "\"", "\n"...) goes over whole, so its second character is
            // never read as the start of an escape.
            saida.append(c).append(seguinte);
            ++i;
            continue;
        }
        const int codigo = codigoEscape(texto, i + 2);
        if (codigo < 0)
            throw platform::Error(
                QStringLiteral("'%1' não é um valor hexadecimal válido.").arg(texto.mid(i + 2, 4)));
        qsizetype fim = i + 6;
        char32_t caractere = char32_t(codigo);
        if (QChar::isHighSurrogate(char32_t(codigo)) && fim + 6 <= texto.size() && texto.at(fim) == u'\\' &&
            texto.at(fim + 1) == u'u') {
            const int baixo = codigoEscape(texto, fim + 2);
            if (baixo >= 0 && QChar::isLowSurrogate(char32_t(baixo))) {
                caractere = QChar::surrogateToUcs4(char16_t(codigo), char16_t(baixo));
                fim += 6;
            }
        }
        const bool mantem =
            caractere < 0x20 || caractere == U'"' || caractere == U'\\' || QChar::isSurrogate(caractere);
        if (mantem)
            saida.append(texto.mid(i, fim - i));
        else
            saida.append(QString::fromUcs4(&caractere, 1));
        i = fim - 1;
    }
    return saida;
}

QString TFMXUtils::HexToString(const QString& hex)
{
    QString saida;
    // An odd last digit is ignored. "00E3" gives the characters 00 and E3, and the mid(1) below
    // leaves "ã".
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int alto = valorHex(hex.at(i));
        const int baixo = valorHex(hex.at(i + 1));
        if (alto < 0 || baixo < 0)
            throw platform::Error(
                QStringLiteral("'%1' não é um valor hexadecimal válido.").arg(hex.mid(i, 2)));
        saida.append(QChar(char16_t(alto * 16 + baixo)));
    }
    return saida.mid(1);
}

QString TFMXUtils::StringToHex(const QString& texto)
{
    QString saida;
    // The width is a minimum: "A" gives 41 but "€" gives 20AC, so the digits cannot in general be
    // split back into characters.
    for (const QChar c : texto)
        saida += QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return saida;
}

QString TFMXUtils::ReplaceCommaText(const QString& texto)
{
    QString saida = texto;
    return saida.remove(QLatin1Char('"'));
}

QString TFMXUtils::RemoveAcento(const QString& texto)
{
    QString saida;
    saida.reserve(texto.size());
    // Works on whole code points, so an unmapped character stored as a surrogate pair yields one
    // "?" and not two.
    for (const char32_t c : texto.toUcs4()) {
        if (c < 0x80) {
            saida.append(QChar(char16_t(c)));
            continue;
        }
        if (const auto a = aproximacoes().constFind(c); a != aproximacoes().cend()) {
            saida.append(*a);
            continue;
        }
        // The compatibility decomposition without its combining marks: "ã" "a", "º" "o", a
        // no-break space a space.
        QString base;
        for (const QChar d : QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD))
            if (d.category() != QChar::Mark_NonSpacing)
                base.append(d);
        // All or nothing: "…" becomes three dots, while "€" keeps its non-ASCII form and a
        // combining mark on its own leaves nothing, so both become "?".
        saida.append(!base.isEmpty() && ascii(base) ? base : QStringLiteral("?"));
    }
    return saida;
}

} // namespace billing
