/*
 * Exercises what can be done with manifests once they are issued: mailing them, previewing and
 * printing the DAMDFE, and exporting the XML. A test usually authorises its manifests, passes a
 * page of identifiers to the operation, then compares the dialogs, the log and what came out.
 * Output is collected by an SMTP sink, a recording shell and a print capture, so no real mailbox,
 * viewer or printer takes part. Replies to dialogs are queued before the call that shows them. The
 * log also holds the lines of the authorisation, so tests that compare it whole clear it first.
 */
#include "operacoes_fixture.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/documentos_mdfe.h"
#include "edoc_core/email_mdfe.h"
#include "edoc_core/verificacoes_mdfe.h"
#include "platform/core/error.h"
#include "platform/desktop/shell.h"
#include "platform/report/output.h"
#include "standin/services/smtp/smtp_sink.h"
#include "support/smtp_tls.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stored as the SMTP password in SetUp and then searched for in the log lines, to show that
// neither a successful nor a failed mail writes it there.
const QString kSenhaSmtp = QStringLiteral("s3nh@-smtp");

QString textoPdf(const QString& arquivo)
{
    QString texto;
    // The "-" makes pdftotext write to standard output, which is collected in texto. EXPECT is
    // used because ASSERT cannot appear in a function that returns a value; after a failure the
    // caller still gets whatever text there was.
    EXPECT_EQ(executar(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")}, &texto), 0);
    return texto;
}

// The key as the DAMDFE writes it, in groups of four.
QString chaveEmGrupos(const QString& chave)
{
    QStringList grupos;
    // The last group may be shorter, since mid stops at the end of the string: "1234567890"
    // becomes "1234 5678 90". An empty key gives an empty string, which every text contains, so
    // callers need a real key.
    for (int i = 0; i < chave.size(); i += 4)
        grupos << chave.mid(i, 4);
    return grupos.join(QLatin1Char(' '));
}

// Prepares the mail route from end to end: sink with certificate, kit configuration, SMTP
// parameters in the database and the addresses of the parties. The order matters, because the
// configuration is loaded after the certificate path is saved, and the port is known only after
// the sink has started.
class EmailMDFeTest : public OperacoesMDFeFixture
{
protected:
    void SetUp() override
    {
        OperacoesMDFeFixture::SetUp();
        // A login goes out only over STARTTLS, the sink's certificate trusted through the INI.
        habilitarStartTlsDeTeste(m_sink, caminho(QStringLiteral("smtp.pem")));
        // The temporary QSettings is destroyed at the end of this statement, which writes the
        // value to the file. LoadConfig on the next line can therefore read it.
        QSettings(m_ini, QSettings::IniFormat)
            .setValue(QStringLiteral("Kit/AutoridadesCertificadorasEmail"), caminho(QStringLiteral("smtp.pem")));
        m_mdfe->LoadConfig(m_ini);
        m_porta = m_sink.iniciar();
        exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :PORTA, "
                            "USUARIO_AUT_SMTP = 'documentos', SENHA_EMAIL = :SENHA"),
             {{"PORTA", m_porta}, {"SENHA", kSenhaSmtp}});
        // Entity 533 receives manifest 7's CT-e and an invoice of it; 531 receives another document
        // and shares an address with 533; 10 is the emitter.
        exec(QStringLiteral("DELETE FROM MERVA_VEN.ENTIDADE_EMAIL"));
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET DESTINATARIO_ID_ENTIDADE = 533 WHERE ID_CTE = 311"));
        exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, ID_NOTA_FISCAL) "
                            "VALUES (901, 7, 3, 601)"));
        exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                            "DESTINATARIO_ID_ENTIDADE) VALUES (902, 7, 4, 531)"));
        // Three of the four rows have type FA and lead to mails: 533, 10 and 531. Row 102 is of
        // type CO and must stay out, which is why three messages are expected rather than four.
        for (const auto& [id, entidade, email, tipo] :
             {std::tuple{101, 533, "nfe@graospaulista.com.br", "FA"}, std::tuple{102, 533, "compras@graospaulista.com.br", "CO"},
              std::tuple{103, 10, "documentos@transportesdemo.com.br", "FA"},
              std::tuple{104, 531, "nfe@graospaulista.com.br", "FA"}})
            exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                                "VALUES (:ID, :ENTIDADE, :EMAIL, :TIPO)"),
                 {{"ID", id}, {"ENTIDADE", entidade}, {"EMAIL", email}, {"TIPO", tipo}});
    }

    standin::SmtpSink m_sink;
    quint16 m_porta = 0;
};

TEST_F(EmailMDFeTest, EveryBillingAddressOfTheManifestsPartiesGetsOneMailWithBothFiles)
{
    autorizar(kManifestoDemo);
    // Drops the lines written by the authorisation, so that the whole log can be compared with the
    // expected list below.
    m_log.linhas.clear();
    EmailMDFe email(*m_mdfe, m_log);
    email.gerenciaReenvioEmailsMDFe(pagina({kManifestoDemo}), false);

    ASSERT_TRUE(m_sink.aguardarMensagens(3));
    const QList<standin::SmtpMensagem> mensagens = m_sink.mensagens();
    ASSERT_EQ(mensagens.size(), 3);
    // The first and third address are equal because entities 533 and 531 share it. Repetition is
    // judged by entity, not by address: 533 is reached through two documents yet gets one mail,
    // while the shared address gets two.
    const QStringList enderecos{QStringLiteral("nfe@graospaulista.com.br"), QStringLiteral("documentos@transportesdemo.com.br"),
                                QStringLiteral("nfe@graospaulista.com.br")};
    const QString xml = coluna("ARQUIVO_MDFE", kManifestoDemo).toString();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mensagens[i].destinatarios, QStringList{enderecos[i]});
        EXPECT_EQ(mensagens[i].remetente, QStringLiteral("documentos@transportesdemo.com.br"));
        EXPECT_EQ(mensagens[i].usuario, QStringLiteral("documentos"));
        EXPECT_TRUE(mensagens[i].tls);
        EXPECT_EQ(mensagens[i].assunto, QStringLiteral("Envio de Manifesto Eletrônico de Documentos Fiscais"));
        EXPECT_EQ(mensagens[i].corpo.trimmed(),
                  QStringLiteral("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais"));
        ASSERT_EQ(mensagens[i].anexos.size(), 2);
        EXPECT_EQ(mensagens[i].anexos[0].nomeArquivo, kChave7 + QStringLiteral(".xml"));
        // The attachment must match the stored XML byte for byte in UTF-8, so reformatting it on
        // the way out would fail here.
        EXPECT_EQ(mensagens[i].anexos[0].conteudo, xml.toUtf8());
        EXPECT_EQ(mensagens[i].anexos[1].nomeArquivo, kChave7 + QStringLiteral(".pdf"));
        EXPECT_TRUE(mensagens[i].anexos[1].conteudo.startsWith("%PDF-"));
    }
    QStringList esperado{QStringLiteral("Configurando envio de email..."), QStringLiteral("Carregando parâmetros...")};
    // Three lines for each address follow the two opening ones, 2 + 3 × 3 = 11 in all. The 107 is
    // the number of the manifest, not its identifier, 7.
    for (const QString& endereco : enderecos)
        esperado << QStringLiteral("Enviando email...") << QStringLiteral("Recuperando retorno...")
                 << QStringLiteral("! MDFe: 107 ! Destinatário :") + endereco;
    EXPECT_EQ(m_log.textos(), esperado);
    EXPECT_EQ(m_log.linhas.last().cor, kVerde);
    for (const LogGravado::Linha& linha : m_log.linhas)
        EXPECT_FALSE(linha.texto.contains(kSenhaSmtp));
    // The temporary files hold fiscal data: their owner alone reads them.
    const QString pdf = arquivoTemporarioMDFe(kChave7, QStringLiteral(".pdf"));
    // The mask keeps the read bits of group and others, and both must be off.
    EXPECT_EQ(QFile::permissions(pdf) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST_F(EmailMDFeTest, AfterAnAuthorisationOnlyAuthorisedManifestsAreMailedWithoutProgressLines)
{
    autorizar(kManifestoDemo);
    // Leaves the emitter's address alone in the table, so one manifest means exactly one mail.
    exec(QStringLiteral("DELETE FROM MERVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE_EMAIL <> 103"));
    m_log.linhas.clear();
    EmailMDFe email(*m_mdfe, m_log);
    // With true as second argument, manifest 6, which is not authorised, is passed over silently
    // and the progress lines are left out, hence the empty log after a successful mail.
    email.gerenciaReenvioEmailsMDFe(pagina({6, kManifestoDemo}), true);
    ASSERT_TRUE(m_sink.aguardarMensagens(1));
    EXPECT_EQ(m_sink.mensagens().size(), 1);
    EXPECT_TRUE(m_log.linhas.isEmpty());

    // A mail that fails is said so, also after a send; nothing else stops.
    m_sink.parar();
    email.gerenciaReenvioEmailsMDFe(pagina({kManifestoDemo}), true);
    ASSERT_EQ(m_log.linhas.size(), 1);
    EXPECT_EQ(m_log.linhas[0].cor, kVermelho);
    EXPECT_FALSE(m_log.linhas[0].texto.contains(kSenhaSmtp));
}

TEST_F(EmailMDFeTest, AManifestWithoutBillingAddressesSendsNothing)
{
    autorizar(kManifestoDemo);
    // With no address of type FA left, the run ends after loading its parameters: two log lines
    // and no mail.
    exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'CO'"));
    m_log.linhas.clear();
    EmailMDFe(*m_mdfe, m_log).gerenciaReenvioEmailsMDFe(pagina({kManifestoDemo}), false);
    EXPECT_EQ(m_log.textos(), (QStringList{QStringLiteral("Configurando envio de email..."),
                                           QStringLiteral("Carregando parâmetros...")}));
    EXPECT_FALSE(m_sink.aguardarMensagens(1, 300));
}

TEST_F(EmailMDFeTest, TheMailCheckWantsAuthorisedManifests)
{
    m_dialogs.answer(ui::Button::Ok);
    // Nothing is authorised in this test, so 6 and 7 fail the check and appear in the warning as
    // 106 and 107, while 2 passes. The warning is shown first and Abort then stops the caller.
    EXPECT_THROW(verificaSelecaoReenviarEmailMDFe(pagina({2, 6, 7}), false), platform::Abort);
    m_dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(verificaSelecaoReenviarEmailMDFe(pagina({}), false), platform::Abort);
    // With true, the same manifest 6 passes without a dialog. The list below proves it, holding
    // just the two warnings from before.
    EXPECT_NO_THROW(verificaSelecaoReenviarEmailMDFe(pagina({6}), true));
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("aviso: Para a(s) mdfe(s) 106,107 selecionada(s) não é permitido "
                                                       "envio de email! Somente é permitido enviar e-mail de MDFes "
                                                       "Autorizadas! "),
                                        QStringLiteral("aviso: Atenção! Selecione uma MDFe para prosseguir! ")}));
}

class DocumentosMDFeTest : public OperacoesMDFeFixture
{
protected:
    desktop::RecordingShell m_shell;
};

TEST_F(DocumentosMDFeTest, ThePreviewMergesOnlyThePrintableManifestsAndNamesTheOthers)
{
    autorizar(kManifestoDemo);
    // Manifest 9 is in typing; 8 was issued in contingency and is still in process.
    liberar(9);
    // Manifest 8 is authorised first to obtain its key and XML, then put back to 'P' with emission
    // form 2. In that state it still counts as printable, unlike 9.
    autorizar(8);
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'P', FORMA_EMISSAO = 2 WHERE ID_MDFE = 8"));
    const QString chave8 = coluna("CHAVE_ACESSO", 8).toString();
    m_dialogs.answer(ui::Button::Ok);

    DocumentosMDFe documentos(*m_mdfe, m_log);
    const QString mesclado = documentos.previewMDFe(pagina({kManifestoDemo, 8, 9}));

    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Os Documentos 109 não serão impressos pois não se "
                                                      "encontram Autorizados, Cancelados ou Denegados!\rOS outros "
                                                      "Documentos Selecionados foram impressos!")});
    ASSERT_EQ(m_shell.calls().size(), 1u);
    EXPECT_EQ(m_shell.calls()[0].kind, desktop::RecordingShell::Kind::Open);
    // The file handed to the shell is the very path returned to the caller, so both refer to the
    // merged PDF.
    EXPECT_EQ(m_shell.calls()[0].file, mesclado);
    EXPECT_TRUE(QFileInfo(mesclado).fileName().startsWith(QStringLiteral("MDFe")));
    // The name carries the time of the run, so just its length can be compared: "MDFe", 14 digits
    // and ".pdf" make 22 characters.
    EXPECT_EQ(QFileInfo(mesclado).fileName().size(), QStringLiteral("MDFe05032024140709.pdf").size());
    // One page for each printable manifest; a third page would mean that manifest 9 had slipped
    // in.
    EXPECT_EQ(paginasDoArquivoPdf(mesclado), 2);
    const QString texto = textoPdf(mesclado);
    EXPECT_TRUE(texto.contains(chaveEmGrupos(kChave7)));
    EXPECT_TRUE(texto.contains(chaveEmGrupos(chave8)));
    EXPECT_FALSE(texto.contains(chaveEmGrupos(coluna("CHAVE_ACESSO", 9).toString())));
    // Each group of the manifests, in Brazilian formats: 107's CIOT, toll voucher, insurance with
    // its endorsements and two trailers; 108's route through Mato Grosso do Sul.
    for (const QString& esperado :
         {QStringLiteral("112233445566"), QStringLiteral("76.543.210/0001-98"), QStringLiteral("10070001"),
          QStringLiteral("318,40"), QStringLiteral("APL-2026-0001"), QStringLiteral("0010012026000117"),
          QStringLiteral("DEF2G34"), QStringLiteral("GHI3J45"), QStringLiteral("JOÃO CARLOS PEREIRA"),
          QStringLiteral("284.615.390-60"), QStringLiteral("35.000,0000 kg"), QStringLiteral("R$ 130.000,00"),
          QStringLiteral("GO > MS > PR"), QStringLiteral("05/03/2024 14:00:00")})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
}

TEST_F(DocumentosMDFeTest, WithNothingPrintableThePreviewOnlyWarns)
{
    m_dialogs.answer(ui::Button::Ok);
    DocumentosMDFe documentos(*m_mdfe, m_log);
    // Nothing is authorised here, so the returned path is empty and the warning lacks its second
    // sentence about the others. The numbers read 107, 108 although 8 was passed first.
    EXPECT_EQ(documentos.previewMDFe(pagina({8, kManifestoDemo})), QString());
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Os Documentos 107, 108 não serão impressos pois não se "
                                                      "encontram Autorizados, Cancelados ou Denegados!")});
    m_dialogs.answer(ui::Button::Ok);
    // An empty selection is treated differently from one with nothing printable: it warns and then
    // throws Abort instead of returning an empty path.
    EXPECT_THROW(documentos.previewMDFe(pagina({})), platform::Abort);
    EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Nenhum Documento Selecionado para ser Impresso!"));
    EXPECT_TRUE(m_shell.calls().empty());
}

TEST_F(DocumentosMDFeTest, PrintingSendsThePrintableDamdfeToThePrinterAndReports)
{
    autorizar(kManifestoDemo);
    // The capture has to exist before the first print call, as it collects the documents that
    // would otherwise go to a printer.
    report::PrintCapture captura;
    DocumentosMDFe documentos(*m_mdfe, m_log);
    m_dialogs.answer(ui::Button::Ok);
    documentos.imprimirMDFe(pagina({kManifestoDemo}), QString());
    m_dialogs.answer(ui::Button::Ok);
    // A mixed selection prints manifest 7 and shows the warning in place of the success message,
    // so each call ends in one dialog. Both calls print the same manifest, giving two journal
    // entries and two documents.
    documentos.imprimirMDFe(pagina({kManifestoDemo, 8}), QString());
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("informação: Documentos impressos na impressora padrão!"),
                                        QStringLiteral("aviso: Os Documentos 108 não serão impressos pois não se "
                                                       "encontram Autorizados, Cancelados ou Denegados!\rOS outros "
                                                       "Documentos Selecionados foram impressos!")}));
    ASSERT_EQ(m_diario.impressoes().size(), 2);
    EXPECT_EQ(m_diario.impressoes().last().chave, kChave7);
    EXPECT_EQ(captura.documents().size(), 2u);
}

// An authorised manifest whose XML the database lacks is named in the log with why; the others
// print, and with none printed the warning names it.
TEST_F(DocumentosMDFeTest, AManifestWithoutItsAuthorisedXmlIsNamedAndTheOthersPrint)
{
    autorizar(kManifestoDemo);
    autorizar(8);
    // The manifest keeps its authorised status and loses just the XML, so it passes the status
    // check and fails later, when its document is to be built.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET ARQUIVO_MDFE = NULL WHERE ID_MDFE = 8"));
    report::PrintCapture captura;
    DocumentosMDFe documentos(*m_mdfe, m_log);
    m_dialogs.answer(ui::Button::Ok);
    // Manifest 8 comes first on purpose: its failure must not keep the next one from printing. The
    // dialog is then the ordinary success message, and the log alone tells of 108.
    documentos.imprimirMDFe(pagina({8, kManifestoDemo}), QString());
    m_dialogs.answer(ui::Button::Ok);
    documentos.imprimirMDFe(pagina({8}), QString());
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("informação: Documentos impressos na impressora padrão!"),
                                        QStringLiteral("aviso: Os Documentos 108 não foram impressos: o motivo está no log.")}));
    EXPECT_EQ(captura.documents().size(), 1u);
    // Picking the lines by the failure colour leaves out those written by the two authorisations,
    // as this log was not cleared.
    QStringList falhas;
    for (const auto& linha : m_log.linhas)
        if (linha.cor == edoc::cor::falha())
            falhas << linha.texto;
    // The constructor builds a list of two equal texts, one for each print call that met manifest
    // 8.
    EXPECT_EQ(falhas, QStringList(2, QStringLiteral("MDFe 108: o XML autorizado não está gravado no banco de dados; não foi "
                                                    "impresso.")));
}

TEST_F(DocumentosMDFeTest, TheXmlExportWritesEachManifestUnderItsKey)
{
    autorizar(kManifestoDemo);
    QTemporaryDir pasta;
    DocumentosMDFe documentos(*m_mdfe, m_log);
    documentos.exportarXMLMDFe(pagina({kManifestoDemo}), pasta.path());
    QFile arquivo(QDir(pasta.path()).filePath(kChave7 + QStringLiteral(".xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(arquivo.readAll()), coluna("ARQUIVO_MDFE", kManifestoDemo).toString());
    // The log still starts with the lines of the authorisation, so the last three are compared.
    // The middle one is an empty line.
    EXPECT_EQ(m_log.textos().mid(m_log.linhas.size() - 3),
              (QStringList{QStringLiteral("Recuperando XML"), QString(),
                           QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta.path()}));
    EXPECT_EQ(m_log.linhas.last().cor, kVerde);
}

TEST_F(DocumentosMDFeTest, AnXmlThatReportsAnExceptionOrANameOutsideTheFolderIsNotWritten)
{
    QTemporaryDir pasta;
    DocumentosMDFe documentos(*m_mdfe, m_log);
    struct Caso
    {
        QString nome;
        QString xml;
        QString mensagem;
    };
    // In the first case the XML text is really an error report: the part after EXCEPTION is split
    // at the bars, and "ErroKit|XML vazio" is shown as "ErroKit XML vazio". In the second the XML
    // is acceptable and the name, which climbs out of the folder, is refused.
    const Caso casos[] = {
        {kChave7, QStringLiteral("EXCEPTION|ErroKit|XML vazio"), QStringLiteral("Problemas ao exportar XML!\rErroKit XML vazio")},
        {QStringLiteral("../fora"), QStringLiteral("<mdfeProc/>"),
         QStringLiteral("Problemas ao exportar XML!\rNome de arquivo inválido: ../fora")},
    };
    for (const Caso& caso : casos) {
        m_dialogs.answer(ui::Button::Ok);
        try {
            documentos.salvarXMLDocumento(caso.nome, pasta.path(), caso.xml);
            // ADD_FAILURE records the failure without leaving the function, so the remaining case
            // still runs.
            ADD_FAILURE() << "written";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), caso.mensagem);
        }
        // The user sees the same text that the exception carries, so the dialog and the caller
        // agree on the reason.
        EXPECT_EQ(mensagens().last(), QStringLiteral("erro: ") + caso.mensagem);
    }
    EXPECT_TRUE(QDir(pasta.path()).isEmpty());
    // An empty folder would not be enough for the second case, whose file would have landed one
    // level above it.
    EXPECT_FALSE(QFile::exists(QDir(pasta.path()).filePath(QStringLiteral("../fora.xml"))));
}

TEST_F(DocumentosMDFeTest, TheExportCheckWantsAuthorisedOrCancelledManifests)
{
    m_dialogs.answer(ui::Button::Ok);
    // Manifests 2 and 4 are allowed and do not appear in the warning; 1 and 6 are named as 101 and
    // 106. One refused manifest stops the whole selection, and the next call, without them, passes
    // with no dialog.
    EXPECT_THROW(verificaSelecaoExportaXMLMDFe(pagina({1, 2, 4, 6})), platform::Abort);
    EXPECT_NO_THROW(verificaSelecaoExportaXMLMDFe(pagina({2, 4})));
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: O(s) MDFe(s) 101,106 selecionado(s) não podem ser "
                                                      "exportados! Somente é permitido exportar XML de MDFes "
                                                      "Autorizados ou Cancelados! ")});
}

} // namespace
