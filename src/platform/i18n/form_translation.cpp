#include "platform/i18n/form_translation.h"

#include <QVariant>

namespace i18n {

FormTranslation::FormTranslation(QObject* parent, LangDispatcher* dispatcher) : QObject(parent)
{
    setDispatcher(dispatcher);
}

FormTranslation::~FormTranslation() = default;

void FormTranslation::setDispatcher(LangDispatcher* dispatcher)
{
    disconnect(m_connection);
    m_dispatcher = dispatcher;
    if (dispatcher)
        m_connection = connect(dispatcher, &LangDispatcher::languageChanged, this, &FormTranslation::apply);
    apply();
}

int FormTranslation::activeLanguage() const
{
    return m_dispatcher ? m_dispatcher->activeLanguage() : int(Portuguese);
}

void FormTranslation::addString(const QString& id, const QStringList& texts)
{
    m_strings.insert(id, texts);
}

QString FormTranslation::text(const QString& id) const
{
    const auto it = m_strings.constFind(id);
    return it == m_strings.cend() ? id : pick(*it);
}

void FormTranslation::addCaption(QObject* target, const char* property, const QStringList& texts)
{
    if (!target)
        return;
    m_captions.push_back({target, QByteArray(property), texts});
    target->setProperty(property, pick(texts));
}

void FormTranslation::apply()
{
    for (const auto& caption : m_captions) {
        if (caption.target)
            caption.target->setProperty(caption.property.constData(), pick(caption.texts));
    }
}

QString FormTranslation::pick(const QStringList& texts) const
{
    const int index = activeLanguage() - 1;
    if (index < texts.size() && !texts.at(index).isEmpty())
        return texts.at(index);
    return texts.value(0);
}

} // namespace i18n
