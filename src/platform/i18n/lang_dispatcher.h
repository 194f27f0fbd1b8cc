#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace i18n {

// Language numbers, as the host hands them over.
enum Language : int { Portuguese = 1, Spanish = 2, English = 3 };

// The one place that decides the language of every form: each form's FormTranslation links to a
// dispatcher and switches its texts when the dispatcher's active language changes.
class LangDispatcher : public QObject
{
    Q_OBJECT
public:
    explicit LangDispatcher(QObject* parent = nullptr);
    ~LangDispatcher() override;

    static constexpr int LanguageCount = 3;
    // "Portuguese", "Spanish", "English": the names of languages 1, 2 and 3.
    static QStringList langNames();

    int activeLanguage() const { return m_activeLanguage; }
    // A number outside 1..3 selects Portuguese.
    void setActiveLanguage(int language);

    QString language() const;              // name of the active language
    void setLanguage(const QString& name); // an unknown name selects Portuguese

    // The dispatcher forms link to when they are given none: the shared data module's.
    static LangDispatcher* main();
    static void setMain(LangDispatcher* dispatcher);

Q_SIGNALS:
    void languageChanged(int language);

private:
    int m_activeLanguage = Portuguese;
};

} // namespace i18n
