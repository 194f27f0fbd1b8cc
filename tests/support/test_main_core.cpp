// The main of the test programs of the layers without widgets: a QCoreApplication, so that a
// routine that reaches for a widget fails here, and a check that the program never loaded Qt
// Widgets, through any library. A program that draws (a PDF, a page of a report) gets a
// QGuiApplication: Qt's fonts need one, and it brings no widgets either.
#ifdef QT_GUI_LIB
#include <QGuiApplication>
#endif
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramaSemWidgets, NaoCarregaQtWidgets)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QApplication"));
    QFile mapas(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(mapas.open(QIODevice::ReadOnly));
    const QByteArray carregados = mapas.readAll();
    ASSERT_TRUE(carregados.contains("libQt6Core")); // the map is the one of this program
    EXPECT_FALSE(carregados.contains("libQt6Widgets"));
}

int main(int argc, char** argv)
{
    // The users' own configuration files (and those of the programs the tests start) never go to
    // the account's real configuration folder.
    QTemporaryDir configuracao;
    qputenv("MDFE_CONFIG_DIR", configuracao.path().toLocal8Bit());
#ifdef QT_GUI_LIB
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
