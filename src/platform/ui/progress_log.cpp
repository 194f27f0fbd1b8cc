#include "platform/ui/progress_log.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace ui {

void appendLogLine(QTextEdit& log, const QString& text, const QColor& color)
{
    QTextCursor cursor(log.document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(color);
    format.setFontWeight(color == QColor(Qt::black) ? QFont::Normal : QFont::Bold);
    if (!log.document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(text, format);
    log.setTextCursor(cursor);
    log.ensureCursorVisible();
}

} // namespace ui
