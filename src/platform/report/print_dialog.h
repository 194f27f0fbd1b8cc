#pragma once

#include "platform/report/document.h"

#include <QObject>

class QWidget;

namespace report {

// Asks for the printer, the copies and, when `pageNumbers`, the pages through the system's print
// dialog (shown through ui::showModal, so tests answer it) and prints there. False when the user
// cancelled.
bool printWithDialog(const Document& document, QWidget* parent = nullptr, bool pageNumbers = true);

// A print dialog a form keeps among its components: its settings, and printing through it.
class PrintDialog : public QObject
{
    Q_OBJECT
public:
    explicit PrintDialog(QObject* parent = nullptr) : QObject(parent) {}

    bool allowPageNumbers = true;

    // The dialog over the form that owns it (or the active window); false when cancelled.
    bool print(const Document& document);
};

} // namespace report
