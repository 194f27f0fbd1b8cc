/*
 * Implements a line editor for decimal numbers that stores no value besides its text: SetValue
 * formats a number into the text and GetValue parses it back. While the box has the focus,
 * keyPressEvent filters typing and the plain text is shown; otherwise paintEvent draws a formatted
 * copy and leaves the text alone. The range is checked only on leaving, where a value outside it
 * brings the focus back.
 */
#include "forms/U_NumEdit.h"

#include "platform/core/format_settings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

const platform::FormatSettings& settings()
{
    return platform::FormatSettings::instance();
}

// Accepts ASCII digits only, whereas QChar::isDigit would also take those of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString decimalsPattern(const QString& integerPart, int decimals)
{
    // "#,0" with 2 decimals gives "#,0.00"; with 0 decimals the integer part stays alone, without
    // a point.
    return decimals > 0 ? integerPart + QLatin1Char('.') + QString(decimals, QLatin1Char('0')) : integerPart;
}

} // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(m_alignment | Qt::AlignVCenter);
    SetValue(0);
}

void TNumEdit::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    QLineEdit::setAlignment(m_alignment | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetDecimals(int decimals)
{
    // The value passes through the text, so decimals cut here are lost: going from 3 to 0 and back
    // to 3 brings only zeros.
    const double value = GetValue();
    m_decimals = qBound(0, decimals, 255);
    SetValue(value);
}

void TNumEdit::SetShowSeparator(bool show)
{
    m_showSeparator = show;
    update();
}

double TNumEdit::GetValue() const
{
    const QString current = text();
    // Without this test a box still showing its own name, such as "NumEdit1", would read as 1.
    if (!objectName().isEmpty() && current == objectName())
        return 0;
    // Digits and the first decimal separator only, so a text with thousands separators reads too.
    const QChar separator = settings().decimalSeparator;
    // The leading zero lets an empty text read as 0 and ",5" as "0,5". With a decimal comma,
    // "-1.234,50" is collected as "01234,50" and becomes -1234.5 at the end.
    QString number = QStringLiteral("0");
    bool separatorSeen = false;
    for (const QChar c : current) {
        if (isDigit(c)) {
            number += c;
        } else if (c == separator && !separatorSeen) {
            number += c;
            separatorSeen = true;
        }
    }
    double value = 0;
    if (!settings().parseFloat(number, value))
        return 0;
    // The sign counts only as the first character; a lone "-" collects no digit and stays a plain
    // 0.
    return number != QLatin1String("0") && current.startsWith(QLatin1Char('-')) ? -value : value;
}

void TNumEdit::SetValue(double value)
{
    setText(fixedText(value));
    if (hasFocus())
        selectAll();
    update();
}

QString TNumEdit::fixedText(double value) const
{
    return settings().formatFloat(decimalsPattern(QStringLiteral("0"), m_decimals), value);
}

QString TNumEdit::formattedText() const
{
    if (!m_showSeparator)
        return fixedText(GetValue());
    return settings().formatFloat(decimalsPattern(QStringLiteral("#,0"), m_decimals), GetValue());
}

bool TNumEdit::inRange() const
{
    // Both limits at 0 mean no limits. With 0 and 100 both ends are allowed and -1 is out of
    // range.
    if (m_minValue == 0 && m_maxValue == 0)
        return true;
    const double value = GetValue();
    return value <= m_maxValue && value >= m_minValue;
}

bool TNumEdit::wholeTextSelected() const
{
    // Comparing lengths makes this true for an empty text too, so a minus can be typed into an
    // empty box.
    return selectedText().size() == text().size();
}

void TNumEdit::beep()
{
    QApplication::beep();
}

void TNumEdit::refuse(QKeyEvent* event)
{
    beep();
    // An accepted event is not passed on to the parent widget.
    event->accept();
}

void TNumEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool clipboard = control && (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X);
    const bool backspace = key == Qt::Key_Backspace;
    // Keys that type nothing (arrows, Delete, function keys) and those the form acts on are not
    // the filter's business.
    const bool formKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
                         key == Qt::Key_Tab || key == Qt::Key_Backtab;
    if (formKey || (event->text().isEmpty() && !clipboard && !backspace)) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    const QChar separator = settings().decimalSeparator;
    // Stays a null character for clipboard keys, Backspace and longer texts, so none of the
    // character tests below match them.
    QChar typed = clipboard || backspace || event->text().size() != 1 ? QChar() : event->text().at(0);
    // Either key enters the decimal separator in force, so 12.5 typed under a decimal comma
    // becomes 12,5.
    if (typed == QLatin1Char(',') || typed == QLatin1Char('.'))
        typed = separator;
    const bool minus = typed == QLatin1Char('-');
    const bool digit = isDigit(typed) && !control;
    const bool isSeparator = typed == separator && !control;
    const QString current = text();
    const int caret = cursorPosition();

    if (!(clipboard || backspace || minus || digit || isSeparator)) {
        refuse(event);
        return;
    }
    // A digit typed before the sign would make "5-12", which GetValue reads as 512.
    if (!minus && !hasSelectedText() && caret == 0 && current.startsWith(QLatin1Char('-'))) {
        refuse(event);
        return;
    }
    if (isSeparator && m_decimals == 0) {
        refuse(event);
        return;
    }

    if (minus) {
        if (wholeTextSelected()) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        // Minus toggles the sign wherever the caret stands, and the caret moves along with its
        // digit: "12" with caret 1 becomes "-12" with caret 2. A value of 0 stays unchanged.
        const double value = GetValue();
        if (value > 0) {
            setText(QLatin1Char('-') + current);
            setCursorPosition(caret + 1);
        } else if (value < 0) {
            setText(current.mid(1));
            setCursorPosition(qMax(0, caret - 1));
        }
        event->accept();
        return;
    }

    if (isSeparator) {
        const qsizetype existing = current.indexOf(separator);
        // A second separator is not inserted; the caret jumps behind the existing one.
        if (existing >= 0 && !wholeTextSelected()) {
            setCursorPosition(int(existing + 1));
            event->accept();
            return;
        }
        // The separator replaces the selection; at most `Decimals` characters stay after it.
        const int start = hasSelectedText() ? selectionStart() : caret;
        const int end = hasSelectedText() ? selectionEnd() : caret;
        // With 2 decimals, a separator typed at caret 2 of "12345" gives "12,34" and drops the 5.
        setText(current.left(start) + separator + current.mid(end, m_decimals));
        setCursorPosition(start + 1);
        event->accept();
        return;
    }

    const qsizetype separatorAt = current.indexOf(separator);
    // "1,25" with 2 decimals is complete: 4 characters, less 1 before the separator, less the
    // separator, leave 2.
    const bool decimalsComplete = separatorAt >= 0 && current.size() - separatorAt - 1 >= m_decimals;
    if (decimalsComplete && caret > separatorAt && !hasSelectedText()) {
        if (caret < current.size()) {
            // Typing inside full decimals pushes the last one out.
            if (digit) {
                setText(current.left(current.size() - 1));
                // setText moves the caret to the end, so it is put back before QLineEdit inserts
                // the digit: 7 typed at caret 2 of "1,25" leaves "1,2" here and ends as "1,72".
                setCursorPosition(caret);
            }
        } else if (!backspace) {
            refuse(event);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TNumEdit::focusInEvent(QFocusEvent* event)
{
    setText(fixedText(GetValue()));
    QLineEdit::focusInEvent(event);
    selectAll();
    // The press that gave the focus arrives after this event and would undo the selection, so
    // mousePressEvent selects again, once; later clicks place the caret as usual.
    m_selectOnClick = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (m_selectOnClick) {
        m_selectOnClick = false;
        selectAll();
    }
}

void TNumEdit::focusOutEvent(QFocusEvent* event)
{
    m_selectOnClick = false;
    // Switching windows or opening a menu is no leaving.
    const bool leaving =
        event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    // Only an accepted value reaches QLineEdit::focusOutEvent on leaving; the path below skips it,
    // so editingFinished is not emitted for a refused one.
    if (!leaving || inRange()) {
        update();
        QLineEdit::focusOutEvent(event);
        return;
    }
    // A connected handler replaces the beep, but the focus comes back even if it has corrected the
    // value.
    if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::OnOutOfRange)))
        Q_EMIT OnOutOfRange();
    else
        beep();
    // Taking the focus back inside the focus change is what Qt allows for keeping it.
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void TNumEdit::paintEvent(QPaintEvent* event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Only the drawing uses the formatted text, so text() keeps its plain form. An empty box is
    // drawn as zero.
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    // QLineEdit keeps two pixels between its contents and the text.
    const QRect area = style()
                           ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                           .marginsRemoved(textMargins())
                           .adjusted(2, 0, -2, 0);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.setFont(font());
    painter.drawText(area, int(m_alignment | Qt::AlignVCenter), formattedText());
}
