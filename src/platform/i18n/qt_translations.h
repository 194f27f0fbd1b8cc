#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QTranslator;

namespace i18n {

class LangDispatcher;

// Qt's own texts (the standard buttons "Sim", "Não", "Cancelar", the dialogs, the edit menus) and
// the default locale (month and day names) follow a dispatcher's language: Portuguese (Brazil),
// Spanish or English. Qt's translation files come with the system (qtbase_pt_BR, qtbase_es);
// without them Qt's texts stay English. The translation goes when this object goes.
class QtTranslations : public QObject
{
    Q_OBJECT
public:
    QtTranslations(LangDispatcher& dispatcher, QObject* parent = nullptr);
    ~QtTranslations() override;

    // The file loaded for the language now active; empty for English or when none was found.
    QString loadedFile() const { return m_loadedFile; }

private:
    void install(int language);
    void remove();

    std::unique_ptr<QTranslator> m_translator;
    QString m_loadedFile;
};

} // namespace i18n
