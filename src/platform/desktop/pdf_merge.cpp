#include "platform/desktop/pdf_merge.h"

#include "platform/core/error.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <vector>

namespace desktop {

void mergePdf(const QStringList& inputs, const QString& output)
{
    // A stale file of the same name must never pass for this merge's result.
    if (QFileInfo::exists(output) && !QFile::remove(output))
        throw platform::Error(QStringLiteral("Não foi possível substituir o arquivo %1.").arg(output));
    if (inputs.isEmpty())
        return;

    QString current;
    try {
        QPDF merged;
        merged.emptyPDF();
        QPDFPageDocumentHelper mergedPages(merged);
        // Pages copied from an input refer to it until the output is written. Each input is read
        // whole into memory first: read from the file, every object copied costs a seek and a read
        // of its own, which made the merge of a thousand slips most of their run. The contents
        // are declared before the documents that read them, so they outlive them.
        std::vector<QByteArray> contents;
        std::vector<std::unique_ptr<QPDF>> sources;
        contents.reserve(size_t(inputs.size()));
        for (const QString& input : inputs) {
            current = input;
            QFile file(input);
            if (!QFileInfo(input).isFile() || !file.open(QIODevice::ReadOnly))
                throw platform::Error(QStringLiteral("Arquivo não encontrado: %1").arg(input));
            contents.push_back(file.readAll());
            if (file.error() != QFileDevice::NoError)
                throw platform::Error(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(input, file.errorString()));
            const QByteArray name = QFile::encodeName(input);
            auto source = std::make_unique<QPDF>();
            source->setSuppressWarnings(true);
            source->processMemoryFile(name.constData(), contents.back().constData(), size_t(contents.back().size()));
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages())
                mergedPages.addPage(page, false);
            sources.push_back(std::move(source));
        }
        current.clear();
        // The writer opens the file it is named when it writes: the name must outlive it.
        const QByteArray saida = QFile::encodeName(output);
        QPDFWriter writer(merged, saida.constData());
        writer.write();
    } catch (const std::exception& e) {
        QFile::remove(output);
        const QString detail = platform::messageOf(e);
        throw platform::Error(
            current.isEmpty()
                ? QStringLiteral("Não foi possível gravar o PDF mesclado %1:\n%2").arg(output, detail)
                : QStringLiteral("Não foi possível mesclar o PDF %1:\n%2").arg(current, detail));
    }
}

} // namespace desktop
