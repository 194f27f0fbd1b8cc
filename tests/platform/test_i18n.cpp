#include "platform/i18n/form_translation.h"
#include "platform/i18n/lang_dispatcher.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(LangDispatcher, ThreeLanguagesAndOneSignalPerChange)
{
    i18n::LangDispatcher dispatcher;
    EXPECT_EQ(
        i18n::LangDispatcher::langNames(),
        QStringList({QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}));
    EXPECT_EQ(dispatcher.activeLanguage(), i18n::Portuguese);
    QList<int> changes;
    QObject::connect(&dispatcher, &i18n::LangDispatcher::languageChanged,
                     [&](int language) { changes << language; });

    dispatcher.setActiveLanguage(3);
    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(dispatcher.language(), QStringLiteral("English"));
    dispatcher.setLanguage(QStringLiteral("Spanish"));
    dispatcher.setActiveLanguage(0);

    EXPECT_EQ(dispatcher.activeLanguage(), i18n::Portuguese);
    EXPECT_EQ(changes, QList<int>({3, 2, 1}));
}

TEST(FormTranslation, TextsByIdentifierFollowTheLanguageWithPortugueseAsFallback)
{
    i18n::LangDispatcher dispatcher;
    i18n::FormTranslation texts(nullptr, &dispatcher);
    texts.addString(QStringLiteral("IDS_0"),
                    {QStringLiteral("Salvar"), QStringLiteral("Guardar"), QStringLiteral("Save")});
    texts.addString(QStringLiteral("IDS_1"), {QStringLiteral("Manifesto"), QString()});

    EXPECT_EQ(texts.text(QStringLiteral("IDS_0")), QStringLiteral("Salvar"));
    dispatcher.setActiveLanguage(i18n::Spanish);
    EXPECT_EQ(texts.text(QStringLiteral("IDS_0")), QStringLiteral("Guardar"));
    EXPECT_EQ(texts.text(QStringLiteral("IDS_1")), QStringLiteral("Manifesto"));
    dispatcher.setActiveLanguage(i18n::English);
    EXPECT_EQ(texts.text(QStringLiteral("IDS_0")), QStringLiteral("Save"));
    EXPECT_EQ(texts.text(QStringLiteral("IDS_1")), QStringLiteral("Manifesto"));
    EXPECT_EQ(texts.text(QStringLiteral("IDS_9")), QStringLiteral("IDS_9"));
}

TEST(FormTranslation, CaptionsSwitchWithTheDispatcherWhileTheyExist)
{
    auto dispatcher = std::make_unique<i18n::LangDispatcher>();
    QWidget form;
    auto* label = new QLabel(&form);
    auto* gone = new QLabel(&form);
    i18n::FormTranslation texts(&form, dispatcher.get());
    dispatcher->setActiveLanguage(i18n::English);

    texts.addCaption(label, "text",
                     {QStringLiteral("Emitente"), QStringLiteral("Emisor"), QStringLiteral("Issuer")});
    texts.addCaption(&form, "windowTitle", {QStringLiteral("Manifestos")});
    texts.addCaption(gone, "text", {QStringLiteral("Placa")});
    EXPECT_EQ(label->text(), QStringLiteral("Issuer"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Manifestos"));

    delete gone;
    dispatcher->setActiveLanguage(i18n::Spanish);
    EXPECT_EQ(label->text(), QStringLiteral("Emisor"));

    dispatcher.reset();
    EXPECT_EQ(texts.activeLanguage(), i18n::Portuguese);
    texts.apply();
    EXPECT_EQ(label->text(), QStringLiteral("Emitente"));
}

TEST(FormTranslation, LinksToTheMainDispatcherByDefault)
{
    i18n::LangDispatcher main;
    i18n::LangDispatcher::setMain(&main);
    main.setActiveLanguage(i18n::English);
    i18n::FormTranslation texts;
    texts.addString(QStringLiteral("IDS_0"),
                    {QStringLiteral("Sim"), QStringLiteral("Sí"), QStringLiteral("Yes")});

    EXPECT_EQ(texts.dispatcher(), &main);
    EXPECT_EQ(texts.text(QStringLiteral("IDS_0")), QStringLiteral("Yes"));
    i18n::LangDispatcher::setMain(nullptr);
}

} // namespace
