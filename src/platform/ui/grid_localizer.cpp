#include "platform/ui/grid_localizer.h"

#include "platform/core/error.h"

#include <QFile>
#include <QPointer>

namespace ui {

namespace {
QPointer<GridLocalizer>& activeLocalizer()
{
    static QPointer<GridLocalizer> localizer;
    return localizer;
}
} // namespace

GridLocalizer::GridLocalizer(QObject* parent) : QObject(parent) {}

GridLocalizer::~GridLocalizer()
{
    setActive(false);
}

void GridLocalizer::loadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(fileName, file.errorString()));
    std::vector<Language> languages;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            languages.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !languages.empty())
            languages.back().texts.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    m_fileName = fileName;
    m_languages = std::move(languages);
    setLanguageIndex(m_languageIndex);
}

QStringList GridLocalizer::languages() const
{
    QStringList names;
    for (const auto& language : m_languages)
        names.append(language.name);
    return names;
}

void GridLocalizer::setLanguageIndex(int index)
{
    m_languageIndex = qBound(0, index, qMax(0, languageCount() - 1));
}

void GridLocalizer::setActive(bool active)
{
    auto& current = activeLocalizer();
    if (active)
        current = this;
    else if (current == this)
        current = nullptr;
}

bool GridLocalizer::active() const
{
    return activeLocalizer() == this;
}

QString GridLocalizer::text(const QString& key) const
{
    if (m_languageIndex >= languageCount())
        return {};
    return m_languages[size_t(m_languageIndex)].texts.value(key);
}

QString GridLocalizer::caption(const QString& key, const QString& builtIn)
{
    const GridLocalizer* localizer = activeLocalizer();
    const QString text = localizer ? localizer->text(key) : QString();
    return text.isEmpty() ? builtIn : text;
}

} // namespace ui
