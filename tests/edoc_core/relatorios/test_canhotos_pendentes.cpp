/*
 * Checks which delivery notes lerCanhotosPendentes returns for a given day and how
 * documentoCanhotosPendentes turns those rows into pages. The fixture fills a database with notes
 * that differ from a listed one in one respect and puts romaneio 9 under key 14, from which the
 * reader takes its selection. The first test follows the rows from the query to the text of a PDF,
 * while the second repeats one row to force page breaks.
 */
#include "edoc_core/relatorios/canhotos_pendentes.h"
#include "frame/U_MERVA.h"
#include "platform/db/query.h"
#include "platform/report/document.h"
#include "platform/report/output.h"
#include "support/test_database.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Romaneio 9 in key 14 carries a note of customer 500; companies 1 (10 days, listed) and 2 (listed
// but not the user's) and 3 (not listed). Each other note of the customers shows one reason to be
// left out of the list, or none.
class CanhotosPendentesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Departure dates are counted back from this same day, which the tests also pass to the
        // reader, so the expected ages don't depend on the local clock.
        hoje = BuscaDataHoraServidor().date();
        b.exec(QStringLiteral("INSERT INTO MERVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (USER, 1)"));
        // Company 3 is open to the user, so only its 0 in PARAMETROS can keep note 10 out. Company
        // 2 is the reverse: it lists stubs but has no row here.
        b.exec(QStringLiteral("INSERT INTO MERVA.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (USER, 3)"));
        b.exec(QStringLiteral("INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigorífico Modelo')"));
        for (const char* p : {"1, 10, 1", "2, 10, 1", "3, 10, 0"})
            b.exec(QStringLiteral("INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, CANHOTO_PENDENTE_DIAS, "
                                  "IMPRIME_CANHOTO_PENDENTE_FAT) VALUES (%1)")
                       .arg(QString::fromLatin1(p)));
        b.exec(QStringLiteral("INSERT INTO MERVA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, RAZAO_SOCIAL) VALUES (7, 'Rep. Souza')"));
        b.exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_REPRESENTANTE) "
                              "VALUES (70, 1, 7)"));
        // dias is the age of the departure in days, and pedido 0 stands for no order. Only note 1
        // belongs to romaneio 9; the others sit in romaneio 5, so they can be reached only through
        // customer 500.
        const struct
        {
            int id, empresa, cliente, dias, romaneio, pedido;
            const char* situacao;
            const char* origem;
        } notas[] = {
            {1, 1, 500, 2, 9, 0, "A", "A"},     // the romaneio's own note: recent
            {2, 1, 500, 30, 5, 70, "A", "A"},   // listed, with its order's representative
            {3, 1, 500, 30, 5, 0, "A", "F"},    // listed, a transfer without order
            {4, 1, 500, 30, 5, 0, "A", "A"},    // from a sales order that no longer exists
            {5, 1, 500, 30, 5, 0, "C", "F"},    // cancelled
            {6, 1, 500, 30, 5, 0, "A", "F"},    // its stub came back
            {7, 1, 500, 10, 5, 0, "A", "F"},    // exactly the limit
            {8, 1, 600, 30, 5, 0, "A", "F"},    // another customer
            {9, 2, 500, 30, 5, 0, "A", "F"},    // a company the user may not see
            {10, 3, 500, 30, 5, 0, "A", "F"},   // a company that lists no pending stubs
        };
        for (const auto& n : notas) {
            // The document number is 800 plus the id, so note 2 is expected as 802 and note 3 as
            // 803.
            b.exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SERIE, "
                                  "SITUACAO, NOME_DEST, CODIGO_EMPRESA, VALOR_TOTAL) "
                                  "VALUES (%1, %2, 1, '%3', 'Mercado Central', %4, 1234.5)")
                       .arg(n.id)
                       .arg(800 + n.id)
                       .arg(QString::fromLatin1(n.situacao))
                       .arg(n.empresa));
            b.exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL_NFE (ID_NOTA_FISCAL, ORIGEM) VALUES (%1, '%2')")
                       .arg(n.id)
                       .arg(QString::fromLatin1(n.origem)));
            db::Query saida;
            saida.setSqlText(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                                            "CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO, "
                                            "DATA_SAIDA) VALUES (:ID, :ID, :EMPRESA, :CLIENTE, :ROMANEIO, :PEDIDO, :SAIDA)"));
            saida.paramByName(QStringLiteral("ID")).setValue(n.id);
            saida.paramByName(QStringLiteral("EMPRESA")).setValue(n.empresa);
            saida.paramByName(QStringLiteral("CLIENTE")).setValue(n.cliente);
            saida.paramByName(QStringLiteral("ROMANEIO")).setValue(n.romaneio);
            // An empty QVariant is passed in place of 0, so that the note has no order rather than
            // an order numbered 0.
            saida.paramByName(QStringLiteral("PEDIDO")).setValue(n.pedido ? QVariant(n.pedido) : QVariant());
            // The afternoon hour makes the age a matter of calendar days: from 15:00 thirty days
            // ago to midnight today is only 29.375 days, yet the test expects 30.
            saida.paramByName(QStringLiteral("SAIDA")).setValue(QDateTime(hoje.addDays(-n.dias), QTime(15, 0)));
            saida.execSql();
        }
        b.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA_CANHOTO (SEQUENCIAL_NOTA_SAIDA, NUMERO_CANHOTO) VALUES (6, 'C-6')"));
        // Note 3 has a stub row without a number and must still be listed, so the row alone
        // doesn't count as a returned stub.
        b.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA_CANHOTO (SEQUENCIAL_NOTA_SAIDA) VALUES (3)"));
        InsereClausulaIn(14, 9);
    }

    // gtest builds a new fixture object and runs SetUp for each test, so clearing key 14 in one
    // test is made good before the next.
    TestDatabase b;
    QDate hoje;
};

TEST_F(CanhotosPendentesTest, SoNotasVelhasSemCanhotoDosClientesDosRomaneiosNasEmpresasQueListam)
{
    const std::vector<QVariantMap> canhotos = lerCanhotosPendentes(hoje);
    QList<int> notas;
    for (const QVariantMap& c : canhotos)
        notas << c.value(QStringLiteral("NUMERO_DOCUMENTO")).toInt();
    // The comparison covers order as well as content: 802 must come before 803.
    EXPECT_EQ(notas, (QList<int>{802, 803}));
    // Stops the test here on a wrong count, because the lines below index both rows.
    ASSERT_EQ(canhotos.size(), 2u);
    EXPECT_EQ(canhotos[0].value(QStringLiteral("REPRESENTANTE")).toString(), QStringLiteral("Rep. Souza"));
    EXPECT_TRUE(canhotos[1].value(QStringLiteral("REPRESENTANTE")).toString().isEmpty());
    EXPECT_EQ(canhotos[0].value(QStringLiteral("DIAS_PENDENTE")).toInt(), 30);

    // Without romaneios in key 14 nothing is pending.
    LimpaClausulaIn(14);
    EXPECT_TRUE(lerCanhotosPendentes(hoje).empty());

    // Skipping leaves the test at this point, after the database checks have run, so only the PDF
    // part depends on the tool.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("canhotos.pdf"));
    // The rows were read before key 14 was cleared, so both are still there to print. The null
    // image covers a document without a picture.
    report::writePdf(documentoCanhotosPendentes(canhotos, hoje, QImage()), pdf);
    QProcess processo;
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(processo.waitForFinished(60000));
    const QString texto = QString::fromUtf8(processo.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so a single page splits into its text and an
    // empty tail; skipping empty parts leaves 1.
    EXPECT_EQ(texto.split(QLatin1Char('\f'), Qt::SkipEmptyParts).size(), 1);
    for (const QString& esperado : {QStringLiteral("RELAÇÃO DE CANHOTOS PENDENTES"),
                                    QStringLiteral("Empresa: 1 - Frigorífico Modelo"), QStringLiteral("802 / 1"),
                                    QStringLiteral("Rep. Souza"), QStringLiteral("1.234,50"),
                                    QStringLiteral("Total de canhotos pendentes: 2"), QStringLiteral("Página 1 de 1")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
}

TEST_F(CanhotosPendentesTest, ListaLongaSegueNasPaginasSeguintes)
{
    // Copies of the first listed note are enough here, since only the number of rows matters for
    // the page breaks.
    std::vector<QVariantMap> canhotos(130, lerCanhotosPendentes(hoje).front());
    const report::Document documento = documentoCanhotosPendentes(canhotos, hoje, QImage(20, 10, QImage::Format_RGB32));
    // Must hold before the pages are indexed, as the last index is derived from the count.
    ASSERT_GE(documento.pageCount(), 3);
    EXPECT_TRUE(documento.page(documento.pageCount() - 1).texts().contains(QStringLiteral("Total de canhotos pendentes: 130")));
    // Page indexes start at 0 but printed numbers at 1. The first page must already show the final
    // page count, which depends on how all 130 rows are laid out.
    EXPECT_TRUE(documento.page(0).texts().contains(QStringLiteral("Página 1 de %1").arg(documento.pageCount())));
}

} // namespace
