#pragma once

#include "platform/report/document.h"

class QPrinter;

namespace report {

// Prints on the given printer, without a dialog.
void print(const Document& document, QPrinter& printer);

// The document on its printer (its printerName, else the system's default printer), without a
// dialog; fails naming the printer when it is not installed, or when there is no default printer.
void printOnSystemPrinter(const Document& document);

// Makes the system's printers those of printDocument and installedPrinters (output.h). The desktop
// calls it at start-up; a handler or list installed before (a test's capture) stays, and one
// installed afterwards takes precedence while it lives.
void useSystemPrinters();

} // namespace report
