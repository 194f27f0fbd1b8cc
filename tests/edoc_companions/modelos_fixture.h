#pragma once

#include "edoc_companions/zip_archive.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

// Word-processor templates made here, smallest valid documents: the body's paragraphs are given
// as XML of the format.
namespace modelos_fixture {

inline QByteArray docx(const QString& corpo)
{
    const QByteArray tipos =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const QByteArray relacoes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    const QByteArray documento =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        corpo.toUtf8() + "</w:body></w:document>";
    return zip_archive::write({{QStringLiteral("[Content_Types].xml"), tipos, false},
                               {QStringLiteral("_rels/.rels"), relacoes, false},
                               {QStringLiteral("word/document.xml"), documento, false}});
}

inline QByteArray odt(const QString& corpo)
{
    const QByteArray manifesto =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    const QByteArray conteudo =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
        "<office:body><office:text>" +
        corpo.toUtf8() + "</office:text></office:body></office:document-content>";
    return zip_archive::write({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", true},
                               {QStringLiteral("META-INF/manifest.xml"), manifesto, false},
                               {QStringLiteral("content.xml"), conteudo, false}});
}

// The text of a PDF file, as pdftotext reads it.
inline QString textoPdf(const QString& arquivo)
{
    QProcess leitor;
    leitor.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    leitor.waitForFinished();
    return QString::fromUtf8(leitor.readAllStandardOutput());
}

} // namespace modelos_fixture
