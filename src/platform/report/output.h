#pragma once

#include "platform/report/document.h"

#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;

namespace report {

// The layout a device takes for the document: pages hold positions from the paper's corner, so
// devices paint from there, not from the margins.
QPageLayout fullPage(const QPageLayout& layout);

// Draws every page on a paged device (a printer or a PDF writer set up by the caller).
void paintDocument(const Document& document, QPagedPaintDevice& device);

// Writes the document as a PDF file; an existing file is replaced. Fails with an error naming the
// file when it cannot be written.
void writePdf(const Document& document, const QString& path);

// The pages `from` to `to` (from 1, both included, kept inside the document); 0 and 0: all.
Document pageRange(const Document& document, int from, int to);

// Every "print to the printer" of the module goes through printDocument, which hands the document
// to the installed handler: the system's printers, which the desktop installs at the module's
// start-up (useSystemPrinters, printer_output.h), or a capture in tests (PrintCapture), so that no
// test needs a printer. Printing reaches the system through Qt Print Support, which needs Qt
// Widgets: the layers without screens only hand the document on. With no handler installed the
// print fails with a message, and nothing is printed.
using PrintHandler = std::function<void(const Document&)>;
void setPrintHandler(PrintHandler handler); // empty: none
PrintHandler printHandler();
void printDocument(const Document& document);

// The names of the installed printers, in the system's order: the system's list once the desktop
// installed it, or the list a test installed (PrinterListScope), so that no test depends on the
// machine's printers; empty with none installed.
using PrinterListSource = std::function<QStringList()>;
void setPrinterListSource(PrinterListSource source); // empty: none
PrinterListSource printerListSource();
QStringList installedPrinters();

// Stands in for the installed printers while it lives, and counts how often they were asked for.
class PrinterListScope
{
public:
    explicit PrinterListScope(QStringList printers);
    ~PrinterListScope();
    PrinterListScope(const PrinterListScope&) = delete;
    PrinterListScope& operator=(const PrinterListScope&) = delete;

    int reads() const { return m_reads; }

private:
    PrinterListSource m_previous;
    int m_reads = 0;
};

// Keeps every printed document instead of printing it, while it lives.
class PrintCapture
{
public:
    PrintCapture();
    ~PrintCapture();
    PrintCapture(const PrintCapture&) = delete;
    PrintCapture& operator=(const PrintCapture&) = delete;

    const std::vector<Document>& documents() const { return m_documents; }

private:
    PrintHandler m_previous;
    std::vector<Document> m_documents;
};

} // namespace report
