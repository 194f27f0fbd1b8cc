#include "platform/i18n/qt_translations.h"

#include "platform/i18n/lang_dispatcher.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace i18n {

QtTranslations::QtTranslations(LangDispatcher& dispatcher, QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("QtTranslations"));
    connect(&dispatcher, &LangDispatcher::languageChanged, this, &QtTranslations::install);
    install(dispatcher.activeLanguage());
}

QtTranslations::~QtTranslations()
{
    remove();
}

void QtTranslations::remove()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    m_loadedFile.clear();
}

void QtTranslations::install(int language)
{
    remove();
    QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    if (language == Spanish)
        locale = QLocale(QLocale::Spanish, QLocale::Spain);
    else if (language == English)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(locale);
    if (language == English)
        return;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        return;
    QCoreApplication::installTranslator(translator.get());
    m_loadedFile = translator->filePath();
    m_translator = std::move(translator);
}

} // namespace i18n
