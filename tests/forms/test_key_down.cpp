/*
 * Drives a QLineEdit with simulated keys and checks that a handler set by setOnKeyDown runs before
 * the edit, can cancel a key by zeroing it, and stops running once an empty handler replaces it.
 */
#include "forms/key_down_handler.h"
#include "platform/core/error.h"
#include "support/qt_printers.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(KeyDownHandler, SeesEveryKeyFirstTakesTheOnesItZeroesAndSwallowsAnAbort)
{
    QLineEdit edit;
    QList<int> vistas;
    bool comShift = false;
    forms::setOnKeyDown(&edit, [&](QObject* sender, int& key, Qt::KeyboardModifiers shift) {
        EXPECT_EQ(sender, &edit);
        // A simulated Shift+F3 also sends Shift as a key of its own, which would add an extra
        // entry to vistas.
        if (key == Qt::Key_Shift)
            return;
        vistas << key;
        if (key == Qt::Key_B)
            key = 0;
        if (key == Qt::Key_F3 && shift.testFlag(Qt::ShiftModifier)) {
            comShift = true;
            throw platform::Abort();
        }
    });
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    QTest::keyClick(&edit, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(vistas, QList<int>({Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_F3}));
    EXPECT_TRUE(comShift);
    EXPECT_EQ(edit.text(), QStringLiteral("ac"));

    forms::setOnKeyDown(&edit, {});
    QTest::keyClick(&edit, Qt::Key_B);
    EXPECT_EQ(edit.text(), QStringLiteral("acb"));
    EXPECT_EQ(vistas.size(), 4);
}
