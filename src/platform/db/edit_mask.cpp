/*
 * Reads edit masks and uses them three ways: to format a stored text, to build the input mask for
 * a Qt line edit, and to turn the text shown there back into a value. The functions share parse,
 * which splits the sections, and elements, which classifies the mask's characters, so escapes and
 * literals mean the same in each direction. Nothing is remembered between calls.
 */
#include "platform/db/edit_mask.h"

#include <QStringList>

namespace db {

namespace {

bool isPosition(QChar c)
{
    switch (c.unicode()) {
    case '0':
    case '9':
    case '#':
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c':
        return true;
    default:
        return false;
    }
}

bool isModifier(QChar c)
{
    return c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<');
}

struct Mask
{
    QString mask;
    bool savesLiterals = true;
    QChar blank = QLatin1Char('_');
};

Mask parse(const QString& editMask)
{
    // Splitting an empty text still yields one empty section, so first() is valid for an empty
    // mask.
    const QStringList sections = editMask.split(QLatin1Char(';'));
    Mask m;
    m.mask = sections.first();
    // Only "0" drops the literals; an empty second section keeps them, as an absent one does.
    m.savesLiterals = sections.size() < 2 || sections.at(1).trimmed() != QLatin1String("0");
    if (sections.size() > 2 && !sections.at(2).isEmpty())
        m.blank = sections.at(2).at(0);
    return m;
}

// One character of the mask as typing sees it: a position, a literal, or a case modifier.
struct Element
{
    enum Kind { Position, Literal, Modifier } kind;
    QChar c;
};

QList<Element> elements(const QString& mask)
{
    QList<Element> result;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        // The escaped character is consumed here, so "\00" is a literal 0 followed by one
        // position. A backslash at the very end has nothing to escape and becomes a literal
        // itself.
        if (c == QLatin1Char('\\') && i + 1 < mask.size())
            result.append({Element::Literal, mask.at(++i)});
        else if (isPosition(c))
            result.append({Element::Position, c});
        else if (isModifier(c))
            result.append({Element::Modifier, c});
        else if (c == QLatin1Char('_'))
            result.append({Element::Literal, QLatin1Char(' ')});
        else
            result.append({Element::Literal, c});
    }
    return result;
}

// The digits swap: Qt's "9" requires a digit and its "0" leaves it optional, the reverse of the
// edit mask. For letters, upper case stays the required form and lower case the optional one.
QChar inputMaskPosition(QChar c)
{
    switch (c.unicode()) {
    case '0':
        return QLatin1Char('9');
    case '9':
        return QLatin1Char('0');
    case 'L':
        return QLatin1Char('A');
    case 'l':
        return QLatin1Char('a');
    case 'A':
        return QLatin1Char('N');
    case 'a':
        return QLatin1Char('n');
    case 'C':
        return QLatin1Char('X');
    case 'c':
        return QLatin1Char('x');
    default:
        return c; // '#'
    }
}

} // namespace

QString formatMaskText(const QString& editMask, const QString& text)
{
    if (editMask.isEmpty() || text.isEmpty())
        return text;
    const Mask m = parse(editMask);
    // The equal count is also what keeps text.at(next++) below within range. With "000-00;0",
    // "12345" becomes "123-45" while "1234" comes back unchanged.
    if (m.savesLiterals || maskPositions(editMask) != text.size())
        return text;

    QString shown;
    shown.reserve(m.mask.size());
    qsizetype next = 0;
    for (const Element& e : elements(m.mask)) {
        if (e.kind == Element::Position)
            shown += text.at(next++);
        else if (e.kind == Element::Literal)
            shown += e.c;
    }
    return shown;
}

int maskPositions(const QString& editMask)
{
    int positions = 0;
    for (const Element& e : elements(parse(editMask).mask))
        positions += e.kind == Element::Position ? 1 : 0;
    return positions;
}

QString inputMaskOf(const QString& editMask)
{
    if (editMask.isEmpty())
        return {};
    const Mask m = parse(editMask);
    // Characters that Qt reads as mask syntax; as literals they need a backslash, or they would
    // become positions or modifiers.
    static const QString reserved = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
    QString input;
    QChar lastModifier;
    for (const Element& e : elements(m.mask)) {
        switch (e.kind) {
        case Element::Position:
            input += inputMaskPosition(e.c);
            break;
        case Element::Modifier:
            // "<>" turns case conversion off; a lone "!" (leading blanks) has no counterpart.
            if (e.c == QLatin1Char('>') && lastModifier == QLatin1Char('<'))
                input.back() = QLatin1Char('!');
            else if (e.c != QLatin1Char('!'))
                input += e.c;
            // The continue skips the reset below, so a pair is recognised only when its two
            // modifiers are adjacent: "<>AA" gives "!NN;_", the "<" already written being replaced
            // by "!".
            lastModifier = e.c;
            continue;
        case Element::Literal:
            if (reserved.contains(e.c))
                input += QLatin1Char('\\');
            input += e.c;
            break;
        }
        lastModifier = QChar();
    }
    return input + QLatin1Char(';') + m.blank;
}

QString unmaskText(const QString& editMask, const QString& shown)
{
    if (editMask.isEmpty())
        return shown;
    const Mask m = parse(editMask);
    QString typed;     // the characters typed into the positions
    QString withLiterals;
    qsizetype lastTyped = -1;
    qsizetype next = 0;
    for (const Element& e : elements(m.mask)) {
        if (e.kind == Element::Modifier)
            continue;
        // Each position or literal takes one shown character, and a text that ends early is read
        // as blanks.
        const QChar c = next < shown.size() ? shown.at(next) : m.blank;
        ++next;
        if (e.kind == Element::Literal) {
            withLiterals += e.c;
            continue;
        }
        if (c == m.blank || c.isSpace())
            continue;
        typed += c;
        withLiterals += c;
        lastTyped = withLiterals.size();
    }
    // Without this return, lastTyped would still be -1 and left(-1) would give back all the
    // literals.
    if (typed.isEmpty())
        return {};
    // For "00/00" shown as "12/__", the cut after the last typed character gives "12", not "12/".
    return m.savesLiterals ? withLiterals.left(lastTyped) : typed;
}

} // namespace db
