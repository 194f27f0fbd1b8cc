#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Pictures need the application's fonts, the preview its widgets; never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
