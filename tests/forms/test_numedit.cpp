/*
 * Exercises a numeric line edit through key, mouse and focus events in a shown window. The edit
 * keeps plain text such as 1234567,50 and draws thousand separators only while unfocused, so tests
 * compare text() and formattedText() separately. Refused input is counted through an overridden
 * beep, which lets a test tell a rejected key from one that was accepted or merely moved the
 * caret. Focus is the other shared state: it starts on the second edit, and leaving the numeric
 * edit triggers its range check.
 */
#include "forms/U_NumEdit.h"
#include "platform/core/format_settings.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class CountingNumEdit : public TNumEdit
{
public:
    using TNumEdit::TNumEdit;
    int beeps = 0;

protected:
    void beep() override { ++beeps; }
};

// A window with the numeric edit and a plain edit to move the focus to.
class NumEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new CountingNumEdit(&window);
        edit->setObjectName(QStringLiteral("edtValor"));
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        // The window hands its first control the focus; start from the other one.
        other->setFocus();
    }
    void focusEdit()
    {
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->hasFocus());
    }
    // Types keys one by one, "," and "." as themselves.
    void type(const QString& keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(edit, c.toLatin1());
    }

    QWidget window;
    CountingNumEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(NumEditTest, StartsAtZeroWithTwoDecimalsAlignedRight)
{
    EXPECT_EQ(edit->text(), QStringLiteral("0,00"));
    EXPECT_EQ(edit->Decimals(), 2);
    EXPECT_EQ(edit->Alignment(), Qt::AlignRight);
    EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
    EXPECT_TRUE(edit->ShowSeparator());
    edit->SetAlignment(Qt::AlignHCenter);
    EXPECT_TRUE(edit->alignment() & Qt::AlignHCenter);
}

TEST_F(NumEditTest, TypingStopsAtTheDecimals)
{
    focusEdit();
    type(QStringLiteral("123,456"));
    // The 6 is the only key refused: both decimals are filled and the caret stands after them.
    EXPECT_EQ(edit->text(), QStringLiteral("123,45"));
    EXPECT_EQ(edit->beeps, 1);
    EXPECT_DOUBLE_EQ(edit->GetValue(), 123.45);

    // Inside full decimals a digit pushes the last one out; Backspace at the end is taken.
    edit->setCursorPosition(4);
    // The caret stands just behind the comma, so 9 makes 123,945 and the cut to two decimals
    // leaves 123,94.
    type(QStringLiteral("9"));
    EXPECT_EQ(edit->text(), QStringLiteral("123,94"));
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("123,9"));
    EXPECT_EQ(edit->beeps, 1);
}

TEST_F(NumEditTest, RefusedKeysBeep)
{
    focusEdit();
    type(QStringLiteral("12"));
    type(QStringLiteral("a"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    EXPECT_EQ(edit->beeps, 2);

    // Nothing but "-" goes in front of the minus sign.
    edit->SetValue(-5);
    edit->home(false);
    type(QStringLiteral("7"));
    EXPECT_EQ(edit->text(), QStringLiteral("-5,00"));
    EXPECT_EQ(edit->beeps, 3);

    edit->SetDecimals(0);
    edit->end(false);
    // With no decimals there is no place for a separator, so the comma is refused where it was
    // accepted with two.
    type(QStringLiteral(","));
    EXPECT_EQ(edit->text(), QStringLiteral("-5"));
    EXPECT_EQ(edit->beeps, 4);
}

TEST_F(NumEditTest, TheDecimalSeparator)
{
    focusEdit();
    type(QStringLiteral("12345"));
    // A point is the decimal separator too; typed early, the decimals after it are cut.
    edit->setCursorPosition(1);
    type(QStringLiteral("."));
    EXPECT_EQ(edit->text(), QStringLiteral("1,23"));
    EXPECT_EQ(edit->cursorPosition(), 2);
    // A second one only moves the caret after the first.
    edit->setCursorPosition(0);
    type(QStringLiteral(","));
    EXPECT_EQ(edit->text(), QStringLiteral("1,23"));
    EXPECT_EQ(edit->cursorPosition(), 2);
    EXPECT_EQ(edit->beeps, 0);
}

TEST_F(NumEditTest, MinusFlipsTheSign)
{
    edit->SetValue(12.5);
    focusEdit();
    edit->setCursorPosition(2);
    type(QStringLiteral("-"));
    EXPECT_EQ(edit->text(), QStringLiteral("-12,50"));
    // The caret keeps its place among the digits: the added sign moves it from 2 to 3, and
    // removing the sign moves it back.
    EXPECT_EQ(edit->cursorPosition(), 3);
    type(QStringLiteral("-"));
    EXPECT_EQ(edit->text(), QStringLiteral("12,50"));
    EXPECT_EQ(edit->cursorPosition(), 2);

    edit->SetValue(0);
    edit->setCursorPosition(1);
    type(QStringLiteral("-"));
    EXPECT_EQ(edit->text(), QStringLiteral("0,00"));

    // With the whole text selected the minus replaces it.
    edit->selectAll();
    type(QStringLiteral("-3"));
    EXPECT_EQ(edit->text(), QStringLiteral("-3"));
    EXPECT_DOUBLE_EQ(edit->GetValue(), -3);
}

TEST_F(NumEditTest, ShowsSeparatorsOnlyWithoutTheFocus)
{
    edit->SetValue(1234567.5);
    EXPECT_EQ(edit->text(), QStringLiteral("1234567,50"));
    EXPECT_EQ(edit->formattedText(), QStringLiteral("1.234.567,50"));
    edit->SetShowSeparator(false);
    EXPECT_EQ(edit->formattedText(), QStringLiteral("1234567,50"));
    edit->SetShowSeparator(true);

    // Both paintings run: the formatted one without the focus, the edit's own with it.
    QImage unfocused(edit->size(), QImage::Format_ARGB32);
    unfocused.fill(Qt::magenta);
    edit->render(&unfocused);
    focusEdit();
    EXPECT_EQ(edit->text(), QStringLiteral("1234567,50"));
    EXPECT_EQ(edit->selectedText(), edit->text());
    QImage focused(edit->size(), QImage::Format_ARGB32);
    focused.fill(Qt::magenta);
    edit->render(&focused);
    EXPECT_NE(unfocused, focused);
}

TEST_F(NumEditTest, ReadsTheValueFromAnyText)
{
    // Points are dropped as thousand separators, a second comma is ignored and letters are
    // skipped: 12,3,4 reads as 12.34 and edt9 as 9. Text without a digit gives 0 rather than an
    // error, which covers a lone minus and the control's own name.
    const QList<std::pair<QString, double>> cases{
        {QStringLiteral("1.234,56"), 1234.56},
        {QStringLiteral("-1.234,56"), -1234.56},
        {QStringLiteral("12,3,4"), 12.34},
        {QStringLiteral("abc"), 0},
        {QStringLiteral("-"), 0},
        {QStringLiteral("edtValor"), 0}, // the control's own name
        {QStringLiteral("edt9"), 9},
    };
    for (const auto& [text, value] : cases) {
        edit->setText(text);
        EXPECT_DOUBLE_EQ(edit->GetValue(), value) << text.toStdString();
    }
}

TEST_F(NumEditTest, ChangingDecimalsRewritesTheValue)
{
    edit->SetValue(1.255);
    // The double nearest to 1.255 is slightly less than it, so rounding the raw binary value would
    // give 1,25; the edit has to round by the decimal digits instead.
    EXPECT_EQ(edit->text(), QStringLiteral("1,26"));
    edit->SetDecimals(0);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    edit->SetDecimals(3);
    // The decimals cut by SetDecimals(0) do not come back: the new text is built from the 1 that
    // was left.
    EXPECT_EQ(edit->text(), QStringLiteral("1,000"));
}

TEST_F(NumEditTest, LeavingOutOfRangeKeepsTheFocus)
{
    edit->SetMinValue(0);
    edit->SetMaxValue(100);
    QSignalSpy left(edit, &QLineEdit::editingFinished);

    // SetValue accepts a value beyond the limits; the range check comes when the focus leaves.
    edit->SetValue(150);
    focusEdit();
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->beeps, 1);
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_EQ(left.count(), 0);

    // With a handler, the handler runs instead of the beep.
    QSignalSpy outOfRange(edit, &TNumEdit::OnOutOfRange);
    // The spy is itself a connection to OnOutOfRange, which is enough to silence the beep.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(outOfRange.count(), 1);
    EXPECT_EQ(edit->beeps, 1);

    // The upper limit itself is allowed, so 100 lets the focus go and editingFinished fires once.
    edit->SetValue(100);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(left.count(), 1);
}

TEST_F(NumEditTest, NoRangeWhenBothLimitsAreZero)
{
    edit->SetValue(-1e9);
    focusEdit();
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(edit->beeps, 0);
}

TEST_F(NumEditTest, FollowsTheProcessFormatSettings)
{
    platform::FormatSettings& settings = platform::FormatSettings::instance();
    // The settings are shared by the whole process, so a copy is kept and put back at the end for
    // the tests that follow.
    const platform::FormatSettings saved = settings;
    settings.decimalSeparator = QLatin1Char('.');
    settings.thousandSeparator = QLatin1Char(',');

    edit->SetValue(1234567.5);
    EXPECT_EQ(edit->text(), QStringLiteral("1234567.50"));
    EXPECT_EQ(edit->formattedText(), QStringLiteral("1,234,567.50"));
    focusEdit();
    // The comma key still works as the decimal separator and is entered as the configured point.
    type(QStringLiteral("7,2"));
    EXPECT_EQ(edit->text(), QStringLiteral("7.2"));
    EXPECT_DOUBLE_EQ(edit->GetValue(), 7.2);
    settings = saved;
}

TEST_F(NumEditTest, AClickThatGivesTheFocusSelectsAll)
{
    edit->SetValue(42);
    // A plain click would place the caret and leave nothing selected; the edit has to select the
    // text after the press that brought the focus.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("42,00"));
}

} // namespace
