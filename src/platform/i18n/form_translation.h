#pragma once

#include "platform/i18n/lang_dispatcher.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

namespace i18n {

// A form's texts in every language, linked to a dispatcher: run-time texts by identifier
// ("IDS_0") and captions of the form's controls, switched when the active language changes.
// Texts are given in language order (Portuguese, Spanish, English); a missing or empty
// translation falls back to Portuguese.
class FormTranslation : public QObject
{
    Q_OBJECT
public:
    explicit FormTranslation(QObject* parent = nullptr, LangDispatcher* dispatcher = LangDispatcher::main());
    ~FormTranslation() override;

    LangDispatcher* dispatcher() const { return m_dispatcher; }
    void setDispatcher(LangDispatcher* dispatcher);
    // The dispatcher's active language; Portuguese without a dispatcher.
    int activeLanguage() const;

    void addString(const QString& id, const QStringList& texts);
    // The text of `id` in the active language; the identifier itself when it was never added,
    // so that a forgotten text shows on screen instead of an empty label.
    QString text(const QString& id) const;

    // Sets `property` of `target` ("text", "windowTitle", "title", "toolTip"...) now and on every
    // change of language.
    void addCaption(QObject* target, const char* property, const QStringList& texts);

    // Sets every registered caption in the active language.
    void apply();

private:
    struct Caption
    {
        QPointer<QObject> target;
        QByteArray property;
        QStringList texts;
    };
    QString pick(const QStringList& texts) const;

    QPointer<LangDispatcher> m_dispatcher;
    QMetaObject::Connection m_connection;
    QHash<QString, QStringList> m_strings;
    std::vector<Caption> m_captions;
};

} // namespace i18n
