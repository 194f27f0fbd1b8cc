/*
 * Draws documents on real printers through QPrinter. printOnSystemPrinter finds the printer by
 * name or takes the default and passes it to print; useSystemPrinters makes that function the
 * handler behind printDocument.
 */
#include "platform/report/printer_output.h"

#include "platform/core/error.h"
#include "platform/report/output.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace report {

void print(const Document& document, QPrinter& printer)
{
    printer.setDocName(document.title);
    // Set before painting starts, because the page positions count from the paper's corner, which
    // fullPage provides for.
    printer.setPageLayout(fullPage(document.pageLayout()));
    paintDocument(document, printer);
}

void printOnSystemPrinter(const Document& document)
{
    QPrinterInfo info;
    if (document.printerName.isEmpty()) {
        info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            throw platform::Error(QStringLiteral("Nenhuma impressora padrão está configurada neste computador."));
    } else {
        info = QPrinterInfo::printerInfo(document.printerName);
        if (info.isNull())
            throw platform::Error(QStringLiteral("A impressora \"%1\" não está instalada neste computador.")
                                      .arg(document.printerName));
    }
    QPrinter printer(info, QPrinter::HighResolution);
    print(document, printer);
}

void useSystemPrinters()
{
    // Handler and list are checked apart, so a test that replaced just one still gets the system's
    // other.
    if (!printHandler())
        setPrintHandler(&printOnSystemPrinter);
    if (!printerListSource())
        setPrinterListSource([] { return QPrinterInfo::availablePrinterNames(); });
}

} // namespace report
