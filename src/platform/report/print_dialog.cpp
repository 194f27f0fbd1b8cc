/*
 * Sends a document to a printer the user picks: a QPrinter is prepared from the document, the
 * dialog changes it, and print then draws the document on it, whole or cut to the chosen pages.
 */
#include "platform/report/print_dialog.h"

#include "platform/report/output.h"
#include "platform/report/printer_output.h"
#include "platform/ui/modal_runner.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

namespace report {

bool printWithDialog(const Document& document, QWidget* parent, bool pageNumbers)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.title);
    printer.setPageLayout(document.pageLayout());
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // An empty document still gets the range 1 to 1, so the maximum does not fall below the
    // minimum.
    dialog.setMinMax(1, std::max(document.pageCount(), 1));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageNumbers);
    if (ui::showModal(dialog) != QDialog::Accepted)
        return false;
    const bool range = printer.printRange() == QPrinter::PageRange;
    print(range ? pageRange(document, printer.fromPage(), printer.toPage()) : document, printer);
    return true;
}

bool PrintDialog::print(const Document& document)
{
    // A parent that is no widget gives null here, and the active window takes its place.
    QWidget* owner = qobject_cast<QWidget*>(parent());
    return printWithDialog(document, owner ? owner->window() : QApplication::activeWindow(),
                           allowPageNumbers);
}

} // namespace report
