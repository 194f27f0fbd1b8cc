/*
 * Tests document templates from the merge of field values up to the form that prints or previews
 * them. The first test merges DOCX and ODT bytes directly and converts the result to PDF. The form
 * tests store a template with its query and list parameter, then call the form without showing it:
 * the parameter's lines go into a key list, the query reads that list, and each row becomes one
 * document. Files are read back from a temporary folder, while print, open and queue calls come
 * from a recording shell. The last test runs the demo data's own templates the same way.
 */
#include "edoc_companions/U_ImprimeDocumento.h"
#include "edoc_companions/mescla_documento.h"
#include "edoc_companions/programa_escritorio.h"
#include "edoc_companions/zip_archive.h"
#include "modelos_fixture.h"

#include "platform/db/params.h"
#include "platform/db/query.h"
#include "platform/desktop/shell.h"
#include "platform/ui/scripted_ui.h"
#include "support/fixture_helpers.h"
#include "support/test_database.h"
#include "standin/erp/erp_database.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A DOCX and an ODT template: placeholders split over two pieces of formatting, in any letter
// case, one that names no column, and a value with characters that XML escapes.
struct Caso
{
    const char* nome;
    // Builds a complete template archive from the body XML, so both formats go through the same
    // test.
    QByteArray (*fazer)(const QString&);
    const char* corpo;
};
// Both bodies have to merge to the same text. In each, NUMERO_DOCUMENTO is cut after "NUMERO_", so
// a search within a single XML text node would miss it, and RAZAO_SOCIAL is written in another
// letter case than its key.
const Caso kCasos[] = {
    {"contrato.docx", modelos_fixture::docx,
     "<w:p><w:r><w:t>Contrato do CT-e &lt;&lt;NUMERO_</w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
     "<w:t>DOCUMENTO&gt;&gt; emitido</w:t></w:r></w:p>"
     "<w:p><w:r><w:t xml:space=\"preserve\">Contratado: &lt;&lt;razao_social&gt;&gt; e &lt;&lt;NAO_EXISTE&gt;&gt;</w:t>"
     "</w:r></w:p>"},
    {"contrato.odt", modelos_fixture::odt,
     "<text:p>Contrato do CT-e &lt;&lt;NUMERO_<text:span>DOCUMENTO&gt;&gt; emitido</text:span></text:p>"
     "<text:p>Contratado: &lt;&lt;Razao_Social&gt;&gt; e &lt;&lt;NAO_EXISTE&gt;&gt;</text:p>"},
};

// The merged document is still a document: LibreOffice turns it into a PDF that shows the values.
TEST(MesclaDocumento, DocxAndOdtTemplatesMergeAndStillOpen)
{
    // The company name contains &, < and >. Put into the XML unescaped, they would break the
    // document.
    const mescla_documento::Campos campos{{QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("305")},
                                          {QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Transportes Sul & Cia <Ltda>")}};
    QTemporaryDir pasta;
    for (const Caso& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        const QByteArray mesclado = mescla_documento::mesclar(caso.fazer(QString::fromUtf8(caso.corpo)), campos);
        // Paragraphs come back separated by a line break, and a placeholder without a matching
        // field stays in the text as it was.
        EXPECT_EQ(mescla_documento::texto(mesclado),
                  QStringLiteral("Contrato do CT-e 305 emitido\nContratado: Transportes Sul & Cia <Ltda> e <<NAO_EXISTE>>"));
        const QList<zip_archive::Entry> partes = zip_archive::read(mesclado);
        // The OpenDocument format wants "mimetype" as the first archive entry, stored without
        // compression, so that the file type can be recognised from its first bytes. Rewriting the
        // archive must keep that.
        if (QByteArray(caso.nome).endsWith(".odt")) {
            ASSERT_EQ(partes.front().name, QStringLiteral("mimetype"));
            EXPECT_TRUE(partes.front().stored);
        }

        const QString arquivo = pasta.filePath(QString::fromUtf8(caso.nome));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mesclado);
        // Closing flushes the file, so the converter finds all of its bytes on disk.
        f.close();
        const QString texto = modelos_fixture::textoPdf(programa_escritorio::converterParaPdf(arquivo));
        EXPECT_TRUE(texto.contains(QStringLiteral("Contrato do CT-e 305 emitido"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Transportes Sul & Cia <Ltda> e <<NAO_EXISTE>>"))) << texto.toStdString();
    }
    // Input that is not an archive is refused with an exception instead of being returned
    // unchanged.
    EXPECT_THROW(mescla_documento::mesclar(QByteArray("não é um documento"), campos), std::exception);
}

// The template form, unseen, as the managers print the commitment term of their romaneios: the
// list parameter's lines reach its key list, the master query gives one document per romaneio, each
// printed in turn once the printer's queue has emptied.
class ImprimeDocumentoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exec("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (501)");
        exec("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (502)");
        exec("INSERT INTO MERVA.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (1, 'Expedição')");
        exec("INSERT INTO MERVA.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO) VALUES (9, 1)");
        exec("INSERT INTO MERVA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (1, 'MERVA')");
        db::Params modelo;
        // The escaped &lt;&lt; and &gt;&gt; read as << and >> in the document text, which is the
        // placeholder form the merge looks for.
        modelo.add(QStringLiteral("MODELO")).setAsBlob(
            modelos_fixture::odt(QStringLiteral("<text:p>Termo do romaneio &lt;&lt;SEQUENCIAL_ROMANEIO&gt;&gt; - &lt;&lt;NOME&gt;&gt;"
                               "</text:p>")));
        // The stored name has a "../" part, yet the print test expects the files directly in
        // m_pasta.
        m_banco.exec(QStringLiteral("INSERT INTO MERVA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, "
                                    "MODELO, ID_GRUPO_DOCUMENTO_PASTA) VALUES (50, 'Termo de compromisso', 'D', "
                                    "'../termo.odt', :MODELO, 9)"),
                     modelo);
        // Quotes are doubled because the query is itself stored as an SQL string; when run, it
        // gives NOME as "Carga 501". ORDER BY 1 fixes the order of the documents, which the tests
        // rely on. CHAVE = 3 has to agree with the ORDEM of the parameter below.
        exec("INSERT INTO MERVA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, COMANDO_SQL) "
             "VALUES (1, 50, 'ROMANEIOS', 'SELECT R.SEQUENCIAL_ROMANEIO, ''Carga '' || R.SEQUENCIAL_ROMANEIO NOME "
             "FROM MERVA_VEN.ROMANEIO R WHERE TO_CHAR(R.SEQUENCIAL_ROMANEIO) IN (SELECT CARACTER FROM "
             "MERVA.CLAUSULA_IN WHERE CHAVE = 3) ORDER BY 1')");
        // ORDEM 3 also serves as the key list number: the print test finds it in the control's
        // Tag, and the query above reads its values from key 3.
        exec("INSERT INTO MERVA.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO, NOME, LABEL, TIPO, TAMANHO, ORDEM) "
             "VALUES (50, 'SEQUENCIAL_ROMANEIO', 'Romaneios', 'Lista de Valores', 120, 3)");
        m_form.DiretorioTemp = m_pasta.path() + QLatin1Char('/');
    }

    void exec(const char* sql) { m_banco.exec(QString::fromUtf8(sql)); }
    // A list parameter takes one value per line, so this asks for two romaneios and therefore two
    // documents.
    db::Params romaneios() const { return parametrosSql({{"SEQUENCIAL_ROMANEIO", QStringLiteral("501\n502")}}); }

    TestDatabase m_banco;
    QTemporaryDir m_pasta;
    desktop::RecordingShell m_shell;
    ui::ScriptedDialogs m_dialogos;
    ui::ScriptedModals m_modais;
    // Declared last, so it is destroyed first, while the database and the recorders still exist.
    TF_ImprimeDocumento m_form;
};

TEST_F(ImprimeDocumentoTest, PrintsOneDocumentPerMasterRecordWaitingForThePrintersQueue)
{
    m_modais.answer(int(QDialog::Accepted)); // the print dialog
    m_dialogos.answer(ui::Button::Ok);
    // The queue lengths the shell reports, one per query: after the first print it answers 1 and
    // then 0, which lets the second print go; after that print it answers 0 at once.
    m_shell.jobCounts = {1, 0, 0};
    m_form.ImprimeDocumentoSemTela(50, romaneios(), m_form.B_Imprime);

    // The form builds its parameter controls at run time and names them after the parameter, with
    // "lbl" in front for the label, so they are looked up by name.
    auto* lista = m_form.gbParametros->findChild<QPlainTextEdit*>(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->property("Tag").toInt(), 3);
    EXPECT_NE(m_form.gbParametros->findChild<QLabel*>(QStringLiteral("lblSEQUENCIAL_ROMANEIO")), nullptr);
    EXPECT_EQ(m_form.lblDocumento->text(), QStringLiteral("Termo de compromisso"));

    // The template's file name stays inside the temporary folder.
    QStringList textos;
    // The first document gets a number in its name and the last keeps the plain one, so 501 is in
    // termo0.odt and 502 in termo.odt.
    for (const QString& nome : {QStringLiteral("termo0.odt"), QStringLiteral("termo.odt")}) {
        QFile f(m_pasta.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
        textos << mescla_documento::texto(f.readAll());
    }
    EXPECT_EQ(textos, QStringList({QStringLiteral("Termo do romaneio 501 - Carga 501"),
                                   QStringLiteral("Termo do romaneio 502 - Carga 502")}));

    QStringList chamadas;
    // Turns the shell's calls into one list of prints and queue queries, because their order
    // relative to each other is what this test is about.
    for (const auto& c : m_shell.calls())
        chamadas << (c.kind == desktop::RecordingShell::Kind::Print
                         ? QStringLiteral("imprime %1 %2").arg(QFileInfo(c.file).fileName(), c.arguments.value(1))
                         : QStringLiteral("fila"));
    // The second print comes after the query that answered 0, not after the one that answered 1.
    EXPECT_EQ(chamadas, QStringList({QStringLiteral("imprime termo0.pdf 1"), QStringLiteral("fila"), QStringLiteral("fila"),
                                     QStringLiteral("imprime termo.pdf 1"), QStringLiteral("fila")}));
    ASSERT_EQ(m_dialogos.records().size(), 1u);
    EXPECT_EQ(m_dialogos.records()[0].text, QStringLiteral("Processo Concluído!"));
    EXPECT_EQ(m_dialogos.records()[0].caption, QStringLiteral(".:: Aviso ::."));
    // The data components exist only during the print.
    EXPECT_EQ(m_form.findChild<db::Query*>(QStringLiteral("RBqry_ROMANEIOS")), nullptr);
}

// The preview joins the documents into one PDF for the desktop's viewer; a cancelled print dialog
// prints nothing; a template outside the user's groups is not found.
TEST_F(ImprimeDocumentoTest, PreviewsCancelsAndRefusesTemplatesOutsideTheUsersGroups)
{
    // Answers the message that ends the preview. No modal answer is queued, as previewing needs no
    // print dialog.
    m_dialogos.answer(ui::Button::Ok);
    m_form.VisualizaDocumentoSemTela(50, romaneios(), m_form.B_Visualiza);
    ASSERT_EQ(m_shell.calls().size(), 1u);
    EXPECT_EQ(m_shell.calls()[0].kind, desktop::RecordingShell::Kind::Open);
    EXPECT_TRUE(m_shell.calls()[0].file.endsWith(QStringLiteral("termo-todos.pdf")));

    // Cancels the print dialog. The counts below stay at 1, both left by the preview: no shell
    // call and no closing message are added.
    m_modais.answer(int(QDialog::Rejected));
    m_form.ImprimeDocumentoSemTela(50, romaneios(), m_form.B_Imprime);
    EXPECT_EQ(m_shell.calls().size(), 1u);
    EXPECT_EQ(m_dialogos.records().size(), 1u);

    // Gives the group to another user, so template 50 still exists but can no longer be reached by
    // the current one.
    exec("UPDATE MERVA.GRUPO_DOCUMENTO_USUARIO SET USUARIO = 'OUTRO'");
    // A new form, so nothing loaded by the earlier calls can answer for the template.
    TF_ImprimeDocumento outro;
    m_dialogos.answer(ui::Button::Ok);
    outro.ImprimeDocumentoSemTela(50, romaneios(), outro.B_Imprime);
    EXPECT_EQ(m_dialogos.records().back().text, QStringLiteral("Atenção! Documento não localizado. Por favor verifique."));
    EXPECT_EQ(m_shell.calls().size(), 1u);
}

// The demo's companies have their commitment term set: the template prints the romaneio's load,
// vehicle, seal and driver (romaneio 821 of company 2, truck JKL4M56, driver 102).
TEST(TermoCompromissoDemo, EachCompanysTermPrintsTheRomaneiosLoadAndDriver)
{
    TestDatabase banco;
    erp::loadDemoData(banco.connection());
    desktop::RecordingShell shell;
    ui::ScriptedDialogs dialogos;
    // Each company names its own template, and the same romaneio 821 goes through both.
    for (const int empresa : {1, 2}) {
        SCOPED_TRACE(empresa);
        db::Query parametro;
        parametro.setSqlText(QStringLiteral("SELECT ID_DOCUMENTO_TERMO_COMPROMISSO FROM MERVA_VEN.PARAMETROS "
                                            "WHERE CODIGO_EMPRESA = %1").arg(empresa));
        parametro.open();
        // A null id would mean the demo company has no term set, and asFloat below would have no
        // template to pass on.
        ASSERT_FALSE(parametro.fields(0).isNull());
        // A new folder on each pass, so the file count below covers this company alone.
        QTemporaryDir pasta;
        TF_ImprimeDocumento form;
        form.DiretorioTemp = pasta.path() + QLatin1Char('/');
        dialogos.answer(ui::Button::Ok);
        form.VisualizaDocumentoSemTela(parametro.fields(0).asFloat(),
                                       parametrosSql({{"SEQUENCIAL_ROMANEIO", QStringLiteral("821")}}), form.B_Visualiza);
        EXPECT_EQ(dialogos.records().back().text, QStringLiteral("Processo Concluído!"));
        // The file name comes from the template, so the document is found by its extension. One
        // romaneio gives exactly one ODT; the PDFs beside it are left out by the filter.
        const QStringList modelos = QDir(pasta.path()).entryList({QStringLiteral("*.odt")}, QDir::Files);
        ASSERT_EQ(modelos.size(), 1) << modelos.join(QLatin1Char(' ')).toStdString();
        QFile f(pasta.filePath(modelos.first()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString texto = mescla_documento::texto(f.readAll());
        for (const QString& valor : {QStringLiteral("TERMO DE COMPROMISSO"), QStringLiteral("Romaneio: 821 de "),
                                     QStringLiteral("Veículo: JKL4M56 - Lacre: LAC-0821"),
                                     QStringLiteral("Eu, MARCOS ANTÔNIO RIBEIRO, motorista")})
            EXPECT_TRUE(texto.contains(valor)) << texto.toStdString();
        // The merge leaves unknown placeholders in the text, so a remaining "<<" would mean the
        // template names a column its queries do not return.
        EXPECT_FALSE(texto.contains(QStringLiteral("<<"))) << texto.toStdString();
        ASSERT_FALSE(shell.calls().empty());
        // The shell is shared by both passes, so the last call is the one that belongs to this
        // company. The size is read before the temporary folder goes away at the end of the pass.
        EXPECT_EQ(shell.calls().back().kind, desktop::RecordingShell::Kind::Open);
        EXPECT_TRUE(QFileInfo(shell.calls().back().file).size() > 0);
    }
}

} // namespace
