#pragma once

// Slips ready for paper, and the outside tools that read their PDFs back.

#include "BolCobranca.h"
#include "boleto_exemplo.h"
#include "casos_bancos.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace impressao {

using namespace slip;

inline QString s(const char* texto)
{
    return QString::fromUtf8(texto);
}

// The first case of a bank in the table of the banks' rules.
inline const casos_bancos::CasoBanco& casoDoBanco(const char* banco)
{
    for (const casos_bancos::CasoBanco& caso : casos_bancos::casos)
        if (qstrcmp(caso.banco, banco) == 0)
            return caso;
    throw std::invalid_argument(banco);
}

// A slip of the case's bank with everything a layout prints.
inline void preencherBoleto(TBolTitulo& t, const casos_bancos::CasoBanco& caso)
{
    casos_bancos::preencher(t, caso);
    // The cases leave blank what their bank's bar code does not use; a printed slip names its
    // beneficiary and carries its Julian date whatever the kind of collection the test switches to.
    if (t.Cedente.CodigoCedente.trimmed().isEmpty())
        t.Cedente.CodigoCedente = QStringLiteral("1234567");
    if (t.DataJuliana.trimmed().isEmpty())
        t.DataJuliana = QStringLiteral("0695");
    t.NumeroDocumento = QStringLiteral("000123/1");
    t.DataDocumento = QDateTime(QDate(2025, 2, 10), QTime(0, 0));
    exemplo::preencherPessoasEInstrucoes(t);
}

inline bool ferramentaPresente(const char* nome)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(nome)).isEmpty();
}

inline QByteArray executar(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    EXPECT_TRUE(processo.waitForFinished(60000)) << programa.toStdString();
    return processo.readAllStandardOutput();
}

// Texts of the PDF with every run of blanks as one blank.
inline QString textoPdf(const QString& pdf)
{
    const QString texto = QString::fromUtf8(executar(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf,
                                                                                   QStringLiteral("-")}));
    return texto.simplified();
}

inline int paginasPdf(const QString& pdf)
{
    const QRegularExpression paginas(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption);
    return paginas.match(QString::fromUtf8(executar(QStringLiteral("pdfinfo"), {pdf}))).captured(1).toInt();
}

// The Interleaved 2 of 5 codes a scanner reads on a page of the PDF, drawn at 200 dots per inch.
inline QString codigoLidoNoPdf(const QString& pdf, int pagina, const QString& pasta)
{
    const QString prefixo = pasta + QStringLiteral("/pagina");
    executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-gray"),
                                          QStringLiteral("-singlefile"), QStringLiteral("-f"),
                                          QString::number(pagina), QStringLiteral("-l"), QString::number(pagina), pdf,
                                          prefixo});
    return QString::fromLatin1(executar(QStringLiteral("zbarimg"),
                                        {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                         QStringLiteral("-Si25.enable"), prefixo + QStringLiteral(".pgm")}))
        .trimmed();
}

} // namespace impressao
