#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The users' own configuration files (and those of the programs the tests start) never go to
    // the account's real configuration folder.
    QTemporaryDir configuracao;
    qputenv("MDFE_CONFIG_DIR", configuracao.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ui::setUnusedScriptReporter([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    return RUN_ALL_TESTS();
}
