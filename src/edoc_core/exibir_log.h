#pragma once

#include <QColor>
#include <QString>

// Where a document manager's operations write their coloured progress lines. The kit-mode form's
// log implements it; routines that run without a window take it, and tests record the lines.
class IExibirLog
{
public:
    // Appends one line (black, green or red; coloured lines are bold) and keeps the window alive.
    virtual void exibirLog(const QString& texto, const QColor& cor = QColor(Qt::black)) = 0;
    // Empties the log before an operation's lines (a log kept elsewhere may ignore it).
    virtual void limparLog() {}

protected:
    ~IExibirLog() = default;
};
