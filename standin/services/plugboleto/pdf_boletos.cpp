#include "standin/services/plugboleto/pdf_boletos.h"

#include "platform/core/windows1252.h"

namespace standin {
namespace {

QByteArray textoPdf(const QString& texto)
{
    QByteArray bytes = platform::paraWindows1252(texto);
    bytes.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return '(' + bytes + ')';
}

QByteArray conteudo(const QStringList& linhas)
{
    QByteArray c = "BT /F1 12 Tf 16 TL 56 780 Td\n";
    for (const QString& linha : linhas)
        c += textoPdf(linha) + " Tj T*\n";
    return c + "ET\n";
}

} // namespace

QByteArray pdfBoletos(const QList<QStringList>& paginas)
{
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content per slip.
    QList<QByteArray> objetos;
    QByteArray filhos;
    for (qsizetype i = 0; i < paginas.size(); ++i)
        filhos += QByteArray::number(4 + 2 * i) + " 0 R ";
    objetos << "<< /Type /Catalog /Pages 2 0 R >>";
    objetos << "<< /Type /Pages /Kids [" + filhos.trimmed() + "] /Count " +
                   QByteArray::number(paginas.size()) + " >>";
    objetos << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    for (qsizetype i = 0; i < paginas.size(); ++i) {
        const QByteArray c = conteudo(paginas.at(i));
        objetos
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents " +
                   QByteArray::number(5 + 2 * i) + " 0 R >>";
        objetos << "<< /Length " + QByteArray::number(c.size()) + " >>\nstream\n" + c + "endstream";
    }

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    for (qsizetype i = 0; i < objetos.size(); ++i) {
        posicoes << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objetos.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype p : posicoes)
        pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace standin
