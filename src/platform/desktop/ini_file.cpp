#include "platform/desktop/ini_file.h"

#include "platform/core/error.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace desktop {
namespace {

QStringList readLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

bool isComment(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// The section a "[name]" line opens; null for any other line.
QString sectionOf(const QString& trimmed)
{
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return {};
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a key's line is, and where its section ends (the line after its last non-blank line);
// -1 for what was not found.
struct Position
{
    int keyLine = -1;
    int sectionEnd = -1;
};

Position locate(const QStringList& lines, const QString& section, const QString& key)
{
    Position position;
    bool inside = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        const QString opened = sectionOf(trimmed);
        if (!opened.isNull()) {
            inside = sameName(opened, section);
            if (inside)
                position.sectionEnd = i + 1;
            continue;
        }
        if (!inside)
            continue;
        if (!trimmed.isEmpty())
            position.sectionEnd = i + 1;
        if (trimmed.isEmpty() || isComment(trimmed))
            continue;
        const int equals = int(trimmed.indexOf(QLatin1Char('=')));
        if (equals > 0 && sameName(trimmed.left(equals).trimmed(), key) && position.keyLine < 0)
            position.keyLine = i;
    }
    return position;
}

} // namespace

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QStringList lines = readLines(m_fileName);
    const Position position = locate(lines, section, key);
    if (position.keyLine < 0)
        return defaultValue;
    const QString& line = lines.at(position.keyLine);
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) const
{
    QStringList lines = readLines(m_fileName);
    const Position position = locate(lines, section, key);
    const QString entry = key + QLatin1Char('=') + value;
    if (position.keyLine >= 0) {
        lines[position.keyLine] = entry;
    } else if (position.sectionEnd >= 0) {
        lines.insert(position.sectionEnd, entry);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    }
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo de configuração %1: %2")
                                  .arg(m_fileName, file.errorString()));
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!file.commit())
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo de configuração %1: %2")
                                  .arg(m_fileName, file.errorString()));
}

} // namespace desktop
