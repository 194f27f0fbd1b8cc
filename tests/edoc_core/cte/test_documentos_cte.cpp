#include "edoc_core/cte/documentos_cte.h"

#include "cte_fixture.h"
#include "edoc_frame/avisos_janela.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/desktop/shell.h"
#include "platform/report/output.h"
#include "platform/ui/scripted_ui.h"
#include "standin/services/smtp/smtp_sink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// CT-e 501 and 502 authorised by the simulated authority, 503 still in typing; the selection with
// the page's columns, the notices answered by a script, the desktop's shell recorded.
class DocumentosCTeTest : public CTeFixture
{
protected:
    void SetUp() override
    {
        CTeFixture::SetUp();
        edoc::instalarAvisosJanela();
        m_tmpdirAnterior = qgetenv("TMPDIR");
        QDir(m_pasta.path()).mkpath(QStringLiteral("tmp"));
        qputenv("TMPDIR", caminho(QStringLiteral("tmp")).toLocal8Bit());
        enviarCTe({501, 502});
        ASSERT_EQ(colunaCTe("SITUACAO", 501).toString(), QStringLiteral("A"));
        ASSERT_EQ(colunaCTe("SITUACAO", 502).toString(), QStringLiteral("A"));
        m_log.linhas.clear();
    }

    void TearDown() override
    {
        m_selecao.reset();
        edoc::retirarAvisosJanela();
        if (m_tmpdirAnterior.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdirAnterior);
        CTeFixture::TearDown();
    }

    db::Query& selecao(const QList<int>& ids)
    {
        LimpaClausulaIn(1);
        for (const int id : ids)
            InsereClausulaIn(1, id);
        m_selecao = std::make_unique<db::Query>();
        m_selecao->setSqlText(QStringLiteral(
            "SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SITUACAO, C.FORMA_EMISSAO, C.CHAVE_ACESSO, C.ARQUIVO_CTE, "
            "C.CODIGO_EMPRESA, C.TOMADOR_PAPEL, C.REMETENTE_ID_ENTIDADE, C.REMETENTE_RAZAO_SOCIAL, "
            "C.EXPEDIDOR_ID_ENTIDADE, C.EXPEDIDOR_RAZAO_SOCIAL, C.RECEBEDOR_ID_ENTIDADE, C.RECEBEDOR_RAZAO_SOCIAL, "
            "C.DESTINATARIO_ID_ENTIDADE, C.DESTINATARIO_RAZAO_SOCIAL, C.TOMADOR_ID_ENTIDADE, C.TOMADOR_RAZAO_SOCIAL, "
            "0 DOCUMENTO_MANUAL FROM MERVA_FIS.CTE C "
            "WHERE C.ID_CTE IN (SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 1) ORDER BY C.NUMERO_DOCUMENTO"));
        m_selecao->open();
        return *m_selecao;
    }

    QString numero(int id) { return colunaCTe("NUMERO_DOCUMENTO", id).toString(); }

    QStringList textosDialogos() const
    {
        QStringList textos;
        for (const auto& r : m_dialogs.records())
            textos << r.text;
        return textos;
    }

    ui::ScriptedDialogs m_dialogs;
    desktop::RecordingShell m_shell;
    std::unique_ptr<db::Query> m_selecao;
    QByteArray m_tmpdirAnterior;
};

TEST_F(DocumentosCTeTest, MailAndExportAreRefusedForCTeNotAuthorisedOrCancelled)
{
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = 502"));
    m_dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(verificaSelecaoReenviarEmailCTe(selecao({501, 502, 503}), false), platform::Abort);
    m_dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(verificaSelecaoExportaXMLCTe(selecao({503})), platform::Abort);
    m_dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(verificaSelecaoExportaXMLCTe(selecao({})), platform::Abort);
    // A cancelled CT-e may go; after a send nothing is checked.
    EXPECT_NO_THROW(verificaSelecaoReenviarEmailCTe(selecao({501, 502}), false));
    EXPECT_NO_THROW(verificaSelecaoReenviarEmailCTe(selecao({503}), true));
    EXPECT_EQ(textosDialogos(),
              (QStringList{QStringLiteral("Para a(s) cte(s) ") + numero(503) +
                               QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido "
                                              "enviar e-mail de CTes Autorizadas ou Canceladas! "),
                           QStringLiteral("A(s) CTe(s) ") + numero(503) +
                               QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar "
                                              "XML de CTes Autorizadas ou Canceladas! "),
                           QStringLiteral("Atenção! Selecione uma CTe para prosseguir! ")}));
}

TEST_F(DocumentosCTeTest, TheTakerReceivesOneMailPerInvoicingAddress)
{
    standin::SmtpSink sink;
    const quint16 porta = sink.iniciar();
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :PORTA, "
                        "USUARIO_AUT_SMTP = NULL, SENHA_EMAIL = NULL"),
         {{"PORTA", porta}});
    // 501's taker is its recipient (role 3), entity 533, with three invoicing addresses; 502's
    // taker has none.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET TOMADOR_PAPEL = 3, DESTINATARIO_ID_ENTIDADE = 533, "
                        "DESTINATARIO_RAZAO_SOCIAL = 'GRAOS PAULISTA' WHERE ID_CTE = 501"));
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET TOMADOR_PAPEL = 4, TOMADOR_ID_ENTIDADE = 999, "
                        "TOMADOR_RAZAO_SOCIAL = 'SEM EMAIL' WHERE ID_CTE = 502"));
    exec(QStringLiteral("DELETE FROM MERVA_VEN.ENTIDADE_EMAIL"));
    int id = 100;
    for (const char* email : {"nfe@graospaulista.com.br", "fiscal@graospaulista.com.br", "cte@graospaulista.com.br"})
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                            "VALUES (:ID, 533, :EMAIL, 'FA')"),
             {{"ID", ++id}, {"EMAIL", email}});
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                        "VALUES (200, 533, 'compras@graospaulista.com.br', 'CO')"));

    DocumentosCTe(*m_kitCTe, m_log).gerenciaReenvioEmailsCte(selecao({501, 502}), false);

    ASSERT_EQ(sink.mensagens().size(), 3);
    QStringList destinos;
    for (const auto& m : sink.mensagens()) {
        destinos << m.destinatarios;
        EXPECT_EQ(m.assunto, QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: ") + numero(501));
        ASSERT_EQ(m.anexos.size(), 2);
        EXPECT_EQ(m.anexos[0].nomeArquivo, kChave501 + QStringLiteral(".xml"));
        EXPECT_EQ(m.anexos[1].nomeArquivo, kChave501 + QStringLiteral(".pdf"));
    }
    destinos.sort();
    EXPECT_EQ(destinos, (QStringList{QStringLiteral("cte@graospaulista.com.br"), QStringLiteral("fiscal@graospaulista.com.br"),
                                     QStringLiteral("nfe@graospaulista.com.br")}));
    EXPECT_TRUE(m_log.textos().contains(QStringLiteral("! CTe: ") + numero(501) +
                                        QStringLiteral(" ! Destinatário :GRAOS PAULISTA")));
    EXPECT_TRUE(m_log.textos().contains(QStringLiteral("Não existe email cadastrado para destinatário: SEM EMAIL, cte :") +
                                        numero(502)));

    // After a send only the authorised ones go, with empty lines in place of the progress.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = 502"));
    m_log.linhas.clear();
    DocumentosCTe(*m_kitCTe, m_log).gerenciaReenvioEmailsCte(selecao({501, 502}), true);
    EXPECT_EQ(sink.mensagens().size(), 6);
    EXPECT_EQ(m_log.textos(), (QStringList{QString(), QString(), QString()}));
}

TEST_F(DocumentosCTeTest, PrintingSendsThePrintableDacteToThePrinterAndNamesTheOthers)
{
    // 503 in typing is left out; in FS-DA contingency, still in process, it prints.
    report::PrintCapture captura;
    const report::PrinterListScope impressoras({QStringLiteral("Zebra Expedição")});
    m_dialogs.answer(ui::Button::Ok);
    DocumentosCTe(*m_kitCTe, m_log).imprimirCTe(selecao({501, 503}), QStringLiteral("Zebra Expedição"));
    ASSERT_EQ(m_diario.impressoes().size(), 1) << m_log.textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_diario.impressoes()[0].chave, kChave501);
    EXPECT_EQ(m_diario.impressoes()[0].impressora, QStringLiteral("Zebra Expedição"));
    EXPECT_EQ(textosDialogos().last(), QStringLiteral("Os Documentos ") + numero(503) +
                                           QStringLiteral(" não serão impressos pois não se encontram Autorizados, "
                                                          "Cancelados ou Denegados!\rOS outros Documentos Selecionados "
                                                          "foram impressos!"));

    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET FORMA_EMISSAO = 5, SITUACAO = 'P', ARQUIVO_CTE = "
                        "(SELECT ARQUIVO_CTE FROM MERVA_FIS.CTE WHERE ID_CTE = 502) WHERE ID_CTE = 503"));
    m_dialogs.answer(ui::Button::Ok);
    DocumentosCTe(*m_kitCTe, m_log).imprimirCTe(selecao({502, 503}), QString());
    EXPECT_EQ(m_diario.impressoes().size(), 3);
    EXPECT_EQ(captura.documents().size(), 3u);
    EXPECT_EQ(textosDialogos().last(), QStringLiteral("Documentos impressos na impressora padrão!"));

    m_dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(DocumentosCTe(*m_kitCTe, m_log).imprimirCTe(selecao({}), QString()), platform::Abort);
    EXPECT_EQ(textosDialogos().last(), QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
}

TEST_F(DocumentosCTeTest, ThePreviewMergesTheValidDacteAndLeavesTheOthersToTheConferenceCopy)
{
    QList<double> conferencia;
    QList<double> manuais;
    const QString mesclado =
        DocumentosCTe(*m_kitCTe, m_log).previewCTe(selecao({501, 502, 503}), conferencia, manuais);
    ASSERT_FALSE(mesclado.isEmpty());
    EXPECT_TRUE(QFileInfo(mesclado).fileName().startsWith(QStringLiteral("Dactes")));
    EXPECT_EQ(paginasDoArquivoPdf(mesclado), 2);
    ASSERT_EQ(m_shell.calls().size(), 1u);
    EXPECT_EQ(m_shell.calls()[0].kind, desktop::RecordingShell::Kind::Open);
    EXPECT_EQ(m_shell.calls()[0].file, mesclado);
    EXPECT_EQ(conferencia, QList<double>{503});
    EXPECT_TRUE(manuais.isEmpty());
}

TEST_F(DocumentosCTeTest, TheXmlExportWritesEachCTeUnderItsKey)
{
    QTemporaryDir pasta;
    DocumentosCTe(*m_kitCTe, m_log).exportarXMLCTe(selecao({501, 502}), pasta.path());
    for (const auto& [id, chave] : {std::pair{501, kChave501}, std::pair{502, kChave502}}) {
        QFile arquivo(QDir(pasta.path()).filePath(chave + QStringLiteral(".xml")));
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << chave.toStdString();
        EXPECT_EQ(QString::fromUtf8(arquivo.readAll()), colunaCTe("ARQUIVO_CTE", id).toString());
    }
    EXPECT_EQ(m_log.textos().last(), QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta.path());
}

} // namespace
