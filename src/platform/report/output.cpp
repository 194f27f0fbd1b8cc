#include "platform/report/output.h"

#include "platform/core/error.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace report {

namespace {

PrintHandler& installedHandler()
{
    static PrintHandler handler;
    return handler;
}

PrinterListSource& installedPrinterSource()
{
    static PrinterListSource source;
    return source;
}

} // namespace

QPageLayout fullPage(const QPageLayout& layout)
{
    QPageLayout full = layout;
    full.setMode(QPageLayout::FullPageMode);
    return full;
}

void paintDocument(const Document& document, QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw platform::Error(QStringLiteral("Não foi possível iniciar a impressão do relatório."));
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            device.newPage();
        document.page(i).paint(painter);
    }
    painter.end();
}

void writePdf(const Document& document, const QString& path)
{
    const QString partial = path + QStringLiteral(".partial");
    {
        QPdfWriter writer(partial);
        writer.setResolution(600);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("MDF-e"));
        writer.setPageLayout(fullPage(document.pageLayout()));
        try {
            paintDocument(document, writer);
        } catch (const platform::Error&) {
            QFile::remove(partial);
            throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
        }
    }
    // Written aside first, so that a failure never leaves half a file under the requested name.
    if ((QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
    }
}

Document pageRange(const Document& document, int from, int to)
{
    if (from <= 0 && to <= 0)
        return document;
    const int first = std::clamp(from, 1, std::max(document.pageCount(), 1));
    const int last =
        std::clamp(to <= 0 ? document.pageCount() : to, first, std::max(document.pageCount(), 1));
    Document chosen(document.pageLayout());
    chosen.title = document.title;
    chosen.printerName = document.printerName;
    for (int i = first; i <= last && i <= document.pageCount(); ++i)
        chosen.addPage() = document.page(i - 1);
    return chosen;
}

void setPrintHandler(PrintHandler handler)
{
    installedHandler() = std::move(handler);
}

PrintHandler printHandler()
{
    return installedHandler();
}

void printDocument(const Document& document)
{
    const PrintHandler handler = installedHandler();
    if (!handler)
        throw platform::Error(QStringLiteral("A impressão não está disponível neste programa: nenhuma impressora "
                                             "foi instalada para ele."));
    handler(document);
}

void setPrinterListSource(PrinterListSource source)
{
    installedPrinterSource() = std::move(source);
}

PrinterListSource printerListSource()
{
    return installedPrinterSource();
}

QStringList installedPrinters()
{
    const PrinterListSource& source = installedPrinterSource();
    return source ? source() : QStringList{};
}

PrinterListScope::PrinterListScope(QStringList printers) : m_previous(printerListSource())
{
    setPrinterListSource([this, printers] {
        ++m_reads;
        return printers;
    });
}

PrinterListScope::~PrinterListScope()
{
    setPrinterListSource(m_previous);
}

PrintCapture::PrintCapture() : m_previous(printHandler())
{
    setPrintHandler([this](const Document& document) { m_documents.push_back(document); });
}

PrintCapture::~PrintCapture()
{
    setPrintHandler(m_previous);
}

} // namespace report
