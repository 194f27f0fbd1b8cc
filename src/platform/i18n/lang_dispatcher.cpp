#include "platform/i18n/lang_dispatcher.h"

#include <QPointer>

namespace i18n {

namespace {
QPointer<LangDispatcher>& mainDispatcher()
{
    static QPointer<LangDispatcher> dispatcher;
    return dispatcher;
}
} // namespace

LangDispatcher::LangDispatcher(QObject* parent) : QObject(parent) {}

LangDispatcher::~LangDispatcher() = default;

QStringList LangDispatcher::langNames()
{
    return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
}

void LangDispatcher::setActiveLanguage(int language)
{
    if (language < 1 || language > LanguageCount)
        language = Portuguese;
    if (language == m_activeLanguage)
        return;
    m_activeLanguage = language;
    Q_EMIT languageChanged(language);
}

QString LangDispatcher::language() const
{
    return langNames().at(m_activeLanguage - 1);
}

void LangDispatcher::setLanguage(const QString& name)
{
    setActiveLanguage(int(langNames().indexOf(name)) + 1);
}

LangDispatcher* LangDispatcher::main()
{
    return mainDispatcher();
}

void LangDispatcher::setMain(LangDispatcher* dispatcher)
{
    mainDispatcher() = dispatcher;
}

} // namespace i18n
