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

} // namespace

QString formatMaskText(const QString& editMask, const QString& text)
{
    if (editMask.isEmpty() || text.isEmpty())
        return text;
    const QStringList sections = editMask.split(QLatin1Char(';'));
    const QString& mask = sections.first();
    const bool savesLiterals = sections.size() < 2 || sections.at(1).trimmed() != QLatin1String("0");
    if (savesLiterals)
        return text;

    int positions = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask.at(i) == QLatin1Char('\\'))
            ++i;
        else if (isPosition(mask.at(i)))
            ++positions;
    }
    if (positions != text.size())
        return text;

    QString shown;
    shown.reserve(mask.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('\\') && i + 1 < mask.size())
            shown += mask.at(++i);
        else if (isPosition(c))
            shown += text.at(next++);
        else if (!isModifier(c))
            shown += c;
    }
    return shown;
}

} // namespace db
