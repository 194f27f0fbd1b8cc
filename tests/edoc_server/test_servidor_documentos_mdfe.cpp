// The server-mode manager's MDF-e preview and e-mail through the fiscal-document server's stand-in.
#include "platform/desktop/shell.h"
#include "platform/net/form_encoding.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

// Manifest 11 stays in typing while the fixture's manifest is sent and authorised, so one preview
// click covers both cases. The refused one must be named in the message, and the authorised one
// must still be printed and opened.
TEST_F(ServidorTest, PreviewDeAutorizadoEEmDigitacaoAvisaEAbreOPdfDoAutorizado)
{
    // Recorded here instead of being opened on the desktop; it has to exist before the preview
    // click for shell.calls() to hold the file.
    desktop::RecordingShell shell;
    // NUMERO_MDFE is set to 10 because the message names documents by number, not by id: manifest
    // 11 appears there as "10".
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', NUMERO_MDFE = 10, FORMA_EMISSAO = 1 "
                        "WHERE ID_MDFE = 11"));
    abreMDFe({11, kManifesto}, [&] {
        marcaSomente({kManifesto});
        clica(gerenciador(), "btnEnvia");
        // A failed ASSERT leaves only this lambda, not the test, so the checks after abreMDFe
        // would still run.
        ASSERT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("A"));
        marcaSomente({11, kManifesto});
        // The answer is queued before the click that raises the message, as the click needs it
        // while it runs.
        dialogs.answer(ui::Button::Ok);
        clica(gerenciador(), "btnPreview");
    });
    EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Os Documentos 10 não serão impressos pois não se encontram "
                                                 "Autorizados, Cancelados ou Denegados!\rOS outros Documentos "
                                                 "Selecionados foram impressos!"));
    // Only the authorised manifest's DAMDFE was asked for, and the merged file opened after the message.
    const auto impressoes = pedidos(QStringLiteral("mdfe/imprime"));
    ASSERT_EQ(impressoes.size(), 1);
    // The manifest is identified to the server by its access key, so the query must carry the key
    // of the authorised row.
    EXPECT_EQ(impressoes[0].valorConsulta(QStringLiteral("ChaveNota")), coluna("CHAVE_ACESSO", kManifesto).toString());
    ASSERT_EQ(shell.calls().size(), 1u);
    // Only the start of the file name is fixed; the rest may vary from run to run.
    EXPECT_TRUE(QFileInfo(shell.calls()[0].file).fileName().startsWith(QStringLiteral("MDFe")));
    EXPECT_TRUE(QFileInfo::exists(shell.calls()[0].file));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// The print request is answered with a link to the PDF, and the manager must compare its host with
// the configured server before fetching it.
TEST_F(ServidorTest, PdfForaDoServidorConfiguradoNaoEBaixado)
{
    desktop::RecordingShell shell;
    abreMDFe({kManifesto}, [&] {
        clica(gerenciador(), "btnEnvia");
        // Scripted after the send, and for the print path alone, so the manifest is authorised
        // normally and only the preview gets the foreign link.
        standin::Roteiro roteiro;
        roteiro.caminho = QStringLiteral("/ManagerAPIWeb/mdfe/imprime");
        roteiro.resposta = standin::RespostaHttp::texto(QStringLiteral("http://192.0.2.1:8080/files/x.pdf"));
        servidor().http().roteirizar(roteiro);
        clica(gerenciador(), "btnPreview");
        // Each log line is colour, bar, text; the comparison stops before the manifest's
        // identification.
        EXPECT_TRUE(linhasLog().last().startsWith(QStringLiteral("#ff0000|Não foi possível obter o DAMDFE do MDFe ")))
            << linhasLog().join(QLatin1Char('\n')).toStdString();
    });
    EXPECT_TRUE(shell.calls().empty());
}

TEST_F(ServidorTest, ReenvioDeEmailFazUmPostDeSeteCamposPorEndereco)
{
    // Existing 'FA' addresses would each add a post, so they go first and the two rows below are
    // the only ones.
    exec(QStringLiteral("DELETE FROM MERVA_VEN.ENTIDADE_EMAIL WHERE TIPO_MAIL = 'FA'"));
    // The addresses belong to the issuer, read from manifest 12 itself so that the test does not
    // depend on a fixed entity id.
    const int emitente = valor(QStringLiteral("SELECT EMITENTE_ID_ENTIDADE FROM MERVA_FIS.MDFE WHERE ID_MDFE = 12")).toInt();
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                        "VALUES (9001, :E, 'fiscal@exemplo.com.br', 'FA')"),
         {{"E", emitente}});
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                        "VALUES (9002, :E, 'frota@exemplo.com.br', 'FA')"),
         {{"E", emitente}});
    abreMDFe({kManifesto}, [&] {
        // In typing: refused.
        dialogs.answer(ui::Button::Ok);
        clica(gerenciador(), "btnReenvia");
        clica(gerenciador(), "btnEnvia");
        // Once the manifest is authorised the resend asks for confirmation, hence Yes here and not
        // the Ok that closed the refusal.
        dialogs.answer(ui::Button::Yes);
        clica(gerenciador(), "btnReenvia");
    });
    EXPECT_TRUE(mensagens().contains(QStringLiteral(
        "aviso: Para a(s) mdfe(s) 2 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail "
        "de MDFes Autorizadas ou Canceladas! ")))
        << mensagens().join(QLatin1Char('\n')).toStdString();
    // Two addresses give two posts; the attempt refused in typing must add none.
    const auto emails = pedidos(QStringLiteral("mdfe/email"));
    ASSERT_EQ(emails.size(), 2);
    const QStringList enderecos{QStringLiteral("fiscal@exemplo.com.br"), QStringLiteral("frota@exemplo.com.br")};
    for (int i = 0; i < 2; ++i) {
        // The decoded body is one text of Name=value lines. Seven fields need six CR LF
        // separators; one more at the end would give an eighth, empty entry and fail the
        // comparison, which also fixes the order. The blind-copy and copy fields are sent even
        // when empty.
        const QStringList linhas = net::formDecode(emails[i].corpo).split(QStringLiteral("\r\n"));
        EXPECT_EQ(linhas, (QStringList{QStringLiteral("EmailDestinatario=") + enderecos[i],
                                       QStringLiteral("ChaveNota=") + coluna("CHAVE_ACESSO", kManifesto).toString(),
                                       QStringLiteral("EmailCCo="), QStringLiteral("EmailCC="),
                                       QStringLiteral("Assunto=Envio de Manifesto Eletrônico de Documentos Fiscais"),
                                       QStringLiteral("Texto=Segue em anexo o XML e o PDF do Manifesto Eletrônico de "
                                                      "Documentos Fiscais"),
                                       QStringLiteral("AnexaPDF=1")}));
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorTest, ExportaOXmlDoServidorSoDeManifestoAutorizadoOuCancelado)
{
    // Declared outside the lambda because the exported file is looked for after the manager has
    // closed.
    QString pasta;
    // In typing: refused with its number, nothing asked of the server.
    abreMDFe({kManifesto}, [&] { pasta = exportaAntesEDepoisDoEnvio(QStringLiteral("exportados")); });
    EXPECT_TRUE(mensagens().contains(QStringLiteral("aviso: O(s) MDFe(s) 2 selecionado(s) não podem ser exportados! "
                                                    "Somente é permitido exportar XML de MDFes Autorizados ou "
                                                    "Cancelados! ")))
        << mensagens().join(QLatin1Char('\n')).toStdString();
    // One request in all, the one made after the send.
    ASSERT_EQ(pedidos(QStringLiteral("mdfe/xml")).size(), 1);
    // The file is named after the access key, which the row is asked for here, after
    // authorisation.
    QFile arquivo(QDir(pasta).filePath(coluna("CHAVE_ACESSO", kManifesto).toString() + QStringLiteral(".xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(arquivo.readAll().contains("<mdfeProc"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}
