#include "edoc_core/nfe/email_nfe.h"
#include "edoc_core/nfe/envio_nfe.h"
#include "nfe_fixture.h"
#include "platform/core/error.h"
#include "standin/services/smtp/smtp_sink.h"
#include "support/smtp_tls.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Authorised notes mailed to the SMTP sink right after their batch, and the checks and the export
// of the mail and XML buttons.
class EmailNFeTeste : public NFeFixture
{
protected:
    void SetUp() override
    {
        NFeFixture::SetUp();
        habilitarStartTlsDeTeste(m_sink, caminho(QStringLiteral("smtp.pem")));
        QSettings(m_ini, QSettings::IniFormat)
            .setValue(QStringLiteral("Kit/AutoridadesCertificadorasEmail"), caminho(QStringLiteral("smtp.pem")));
        m_nfe->LoadConfig(m_ini);
        exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :PORTA, "
                            "USUARIO_AUT_SMTP = 'documentos', SENHA_EMAIL = 'segredo-smtp'"),
             {{"PORTA", m_sink.iniciar()}});
        exec(QStringLiteral("DELETE FROM MERVA_VEN.ENTIDADE_EMAIL"));
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                            "VALUES (701, 533, 'nfe@cliente.com.br', 'FA')"));
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 533, CODIGO_EMPRESA = 1"));
    }

    db::Query& selecionar(const QList<int>& ids)
    {
        QStringList lista{QStringLiteral("0")};
        for (const int id : ids)
            lista << QString::number(id);
        m_selecao = std::make_unique<db::Query>();
        m_selecao->setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, FORMA_EMISSAO, TIPO_DOCUMENTO, "
                                             "CHAVE_ACESSO, SITUACAO, ARQUIVO_NFE, CODIGO_EMPRESA, NOME_DEST, "
                                             "ID_ENTIDADE_DEST FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (%1) "
                                             "ORDER BY ID_NOTA_FISCAL")
                                  .arg(lista.join(QLatin1Char(','))));
        m_selecao->open();
        return *m_selecao;
    }

    void enviar(const QList<int>& ids)
    {
        ConfiguracaoEnvioNFe configuracao;
        configuracao.intervaloConsulta = 0;
        configuracao.opcoesTX2.rotuloAmbiente = QStringLiteral("Homologação");
        EtapasEnvioNFe etapas;
        etapas.emailAposAutorizacao = [this, ids](db::DataSet&) {
            EmailNFe(*m_nfe, m_log).gerenciaReenvioemails(selecionar(ids), true);
        };
        EnvioNFe(*m_nfe, m_log, configuracao).enviarLoteNFe(selecionar(ids), etapas);
    }

    standin::SmtpSink m_sink;
    std::unique_ptr<db::Query> m_selecao;
};

TEST_F(EmailNFeTeste, AfterTheBatchEachAuthorisedNoteIsMailedWithItsNfeProcAndDanfeSilently)
{
    standin::sefaz::Resultado rejeicao;
    rejeicao.tipo = standin::sefaz::Resultado::Rejeitar;
    rejeicao.cStat = QStringLiteral("539");
    m_sefaz.roteiro().proxima(standin::sefaz::Componente::NFe, QStringLiteral("EnviarNF"), chaveDaNota(3502), rejeicao);
    enviar({3501, 3502});
    ASSERT_TRUE(m_sink.aguardarMensagens(1));
    const QList<standin::SmtpMensagem> mensagens = m_sink.mensagens();
    ASSERT_EQ(mensagens.size(), 1);
    const QString numero = valor(QStringLiteral("SELECT NUMERO_DOCUMENTO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3501"))
                               .toString();
    EXPECT_EQ(mensagens[0].destinatarios, QStringList{QStringLiteral("nfe@cliente.com.br")});
    EXPECT_EQ(mensagens[0].assunto, QStringLiteral("NOTA FISCAL ELETRÔNICA : ") + numero);
    ASSERT_EQ(mensagens[0].anexos.size(), 2);
    QStringList nomes;
    for (const auto& anexo : mensagens[0].anexos) {
        nomes << anexo.nomeArquivo;
        if (anexo.nomeArquivo.endsWith(QStringLiteral(".xml")))
            EXPECT_TRUE(anexo.conteudo.contains("<nfeProc") && anexo.conteudo.contains("<protNFe"));
        else
            EXPECT_TRUE(anexo.conteudo.startsWith("%PDF-"));
    }
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{chaveDaNota(3501) + QStringLiteral(".pdf"), chaveDaNota(3501) + QStringLiteral(".xml")}));
    for (const auto& linha : m_log.textos())
        EXPECT_FALSE(linha.contains(QStringLiteral("Enviando email"))) << linha.toStdString();
}

TEST_F(EmailNFeTeste, MailAndExportWantAuthorisedOrCancelledNotesAndObservationsNotesInTyping)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 3501"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 3502"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL IN (3503, 3504)"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 3505"));
    const QString n3503 = valor(QStringLiteral("SELECT NUMERO_DOCUMENTO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3503")).toString();
    EXPECT_TRUE(verificaSelecaoReenviarEmail(selecionar({3501, 3502})).isEmpty());
    EXPECT_TRUE(verificaSelecaoReenviarEmail(selecionar({3501, 3503})).contains(QStringLiteral("nota(s) ") + n3503 +
                                                                                   QStringLiteral(" selecionada(s) não é permitido")));
    EXPECT_TRUE(verificaSelecaoExportaXml(selecionar({3503})).startsWith(QStringLiteral("A(s) nota(s) ") + n3503));
    EXPECT_EQ(verificaSelecaoExportaXml(selecionar({})), QStringLiteral("Atenção! Selecione uma nota para prosseguir! "));

    EXPECT_TRUE(verificaSelecaoObservacoes(selecionar({3503, 3504})).isEmpty());
    for (const QList<int>& ids : {QList<int>{3505, 3502}, QList<int>{3503, 3502}, QList<int>{3501}})
        EXPECT_EQ(verificaSelecaoObservacoes(selecionar(ids)),
                  QStringLiteral("Somente é permitido alterar observações de notas fiscais em digitaçao!"));
    EXPECT_EQ(verificaSelecaoObservacoes(selecionar({})), QStringLiteral("Selecione uma nota para prosseguir!"));
}

TEST_F(EmailNFeTeste, TheExportWritesEachStoredXmlUnderItsKey)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', ARQUIVO_NFE = '<nfeProc>' || ID_NOTA_FISCAL || "
                        "'</nfeProc>' WHERE ID_NOTA_FISCAL IN (3501, 3502)"));
    QTemporaryDir pasta;
    EmailNFe(*m_nfe, m_log).gerenciaExportacao(selecionar({3501, 3502}), pasta.path());
    for (const int id : {3501, 3502})
        EXPECT_EQ(lerArquivo(QDir(pasta.path()).filePath(chaveDaNota(id) + QStringLiteral(".xml"))),
                  QStringLiteral("<nfeProc>%1</nfeProc>").arg(id));
}
