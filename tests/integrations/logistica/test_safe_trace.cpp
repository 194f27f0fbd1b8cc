#include "logistica_fixture.h"

#include "frame/host_settings.h"
#include "integrations/safetrace/U_IntegracaoSafeTrace.h"
#include "integrations/safetrace/biblioteca_safe_trace.h"
#include "integrations/safetrace/dados_safe_trace.h"
#include "platform/core/error.h"
#include "platform/core/windows1252.h"
#include "platform/db/connection.h"
#include "standin/erp/erp_database.h"

#include <dlfcn.h>
#include <functional>

namespace {

class SafeTrace : public LogisticaFixture
{
protected:
    // Runs the export as the managers do; the error's text when it raises.
    QString exportar()
    {
        QString xml;
        try {
            safetrace::EnviarSafeTrace(xml, true, 5, 605);
        } catch (const platform::Error& e) {
            return e.message();
        }
        m_xml = xml;
        return {};
    }
    QList<standin::PedidoRastreabilidade> recebidos() const { return m_rastreabilidade.recebidos(); }
    QVariant safetrace(const char* coluna)
    {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 605").arg(QLatin1String(coluna)));
    }
    int notificacoes() { return valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTIFICACAO")).toInt(); }

    QString m_xml;
};

TEST_F(SafeTrace, EachOrderDocumentIsKeptAndSentThroughTheLibrary)
{
    EXPECT_EQ(exportar(), QString());

    // Order 6052's customer takes no part; the service took 6051 (it judges every field).
    ASSERT_EQ(recebidos().size(), 1);
    const standin::PedidoRastreabilidade recebido = recebidos().at(0);
    EXPECT_EQ(recebido.numero, QStringLiteral("6051"));
    EXPECT_EQ(recebido.usuario, QStringLiteral("frigo-st")); // trimmed
    const standin::RequisicaoGravada requisicao = m_rastreabilidade.http().requisicoes().at(0);
    EXPECT_EQ(requisicao.cabecalho("Authorization"), "Basic " + QByteArray("frigo-st:segredo-st").toBase64());
    EXPECT_EQ(requisicao.cabecalho("Content-Type"), "application/xml; charset=windows-1252");
    EXPECT_TRUE(recebido.bytes.contains("CONTRAFIL\xC9 BOVINO RESFRIA")); // Windows-1252, cut to 25 characters
    EXPECT_EQ(recebido.documento, m_xml);
    EXPECT_EQ(valor(QStringLiteral("SELECT XML_REMESSA FROM MERVA_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 6051"))
                  .toString(),
              m_xml);
    EXPECT_EQ(safetrace("SITUACAO").toString(), QStringLiteral("E"));
    EXPECT_EQ(safetrace("USUARIO_ENVIO").toString(), QStringLiteral("MERVA"));
    EXPECT_FALSE(safetrace("DATA_ENVIO").isNull());
    EXPECT_TRUE(safetrace("XML_REMESSA").toString().startsWith(QLatin1String("<?xml version=\"1.0\"?>\r\n<pedidos><pedido>")));
    EXPECT_EQ(notificacoes(), 0);

    const net::XmlElement pedido = net::parseXml(recebido.documento.toUtf8());
    EXPECT_EQ(pedido.name, QStringLiteral("pedido"));
    EXPECT_EQ(pedido.childText(u"numeroPedido"), QStringLiteral("6051"));
    EXPECT_EQ(pedido.childText(u"sifFrigorifico"), QStringLiteral("4512"));
    EXPECT_EQ(pedido.childText(u"emailRetorno"), QStringLiteral("qualidade@frigoteste.com.br"));
    EXPECT_EQ(pedido.childText(u"siglaWebService"), QStringLiteral("SAFETRACE"));
    // Two invoices: each box is listed once per invoice.
    const auto caixas = pedido.child(u"caixas")->childrenNamed(u"caixa");
    ASSERT_EQ(caixas.size(), 4u);
    EXPECT_EQ(caixas[0]->childText(u"cnpjDestino"), QStringLiteral("1234567000195"));
    EXPECT_EQ(caixas[0]->childText(u"codigoProduto"), QStringLiteral("7891234551012")); // its EAN-13
    EXPECT_EQ(caixas[0]->childText(u"pesoLiquidoProduto"), QStringLiteral("24.600"));
    EXPECT_EQ(caixas[0]->childText(u"dataDesossa"), QStringLiteral("2025-03-05 06:30:00 UTC"));
    // Slaughter here: the raw material is the batch's own date and SIF.
    EXPECT_EQ(caixas[0]->child(u"loteDesossa")->childText(u"inter"), QStringLiteral("2025-03-04 UTC"));
    EXPECT_EQ(caixas[2]->childText(u"codigoProduto"), QStringLiteral("1789123455102")); // the bar code, cut
    EXPECT_TRUE(caixas[2]->child(u"loteDesossa")->childText(u"inter").isEmpty());
    EXPECT_EQ(caixas[2]->childText(u"sifFrigorifico"), QStringLiteral("4513"));

    const auto entradas = pedido.child(u"entradas")->childrenNamed(u"entrada");
    ASSERT_EQ(entradas.size(), 2u);
    // The quarter slaughtered here...
    EXPECT_EQ(entradas[0]->childText(u"numeroPedido"), QStringLiteral("701"));
    EXPECT_EQ(entradas[0]->childText(u"razaoSocialPropriedade"), QStringLiteral("João Batista Moreira"));
    EXPECT_EQ(entradas[0]->childText(u"cnpjPropriedade"), QStringLiteral("48201573617"));
    EXPECT_EQ(entradas[0]->childText(u"pesoCarcacaQuente"), QStringLiteral("132.400"));
    EXPECT_EQ(entradas[0]->childText(u"municipioPropriedade"), QStringLiteral("Ponta Grossa"));
    EXPECT_EQ(entradas[0]->childText(u"GTA"), QStringLiteral("PR-0123456"));
    // ...and the one from the other unit's database, reached through its link.
    EXPECT_EQ(entradas[1]->childText(u"numeroPedido"), QStringLiteral("702"));
    EXPECT_EQ(entradas[1]->childText(u"razaosocialFrigorifico"), QStringLiteral("Frigorífico Teste - Unidade Abate"));
    EXPECT_EQ(entradas[1]->childText(u"dataAbate"), QStringLiteral("2025-03-01 09:15:00 UTC"));
    EXPECT_EQ(entradas[1]->childText(u"pesoCarcacaQuente"), QStringLiteral("1,117.350")); // side 2
    EXPECT_EQ(entradas[1]->childText(u"municipioPropriedade"), QStringLiteral("Castro"));
    EXPECT_EQ(entradas[1]->childText(u"razaoSocialPropriedade"), QStringLiteral("Fazenda Boa Vista"));
    EXPECT_EQ(pedido.childText(u"tipoProteina"), QStringLiteral("BOVINOS DE CORTE")); // of the last record read

    // Loaded for the document and unloaded after it.
    EXPECT_EQ(dlopen((QStringLiteral(MDFE_PASTA_DLL_SAFETRACE "/") + QLatin1String(safetrace::kArquivoBibliotecaSafeTrace))
                         .toLocal8Bit()
                         .constData(),
                     RTLD_NOW | RTLD_NOLOAD),
              nullptr);

    // A second run sends again and rewrites both documents in their rows.
    exec(QStringLiteral("UPDATE MERVA_FIN.CLIENTE SET RAZAO_SOCIAL = 'Outra' WHERE CODIGO_CLIENTE = 551"));
    EXPECT_EQ(exportar(), QString());
    EXPECT_EQ(recebidos().size(), 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_VEN.SAFETRACE_PEDIDO")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_VEN.SAFETRACE")).toInt(), 1);
}

// Each way the document fails to reach the service, after an earlier send: the romaneio pending,
// its send date kept, one notification that carries the reply, the export's error.
TEST_F(SafeTrace, AFailureLeavesTheRomaneioPendingWithOneNotification)
{
    const QString endereco = m_rastreabilidade.urlServico();
    const struct
    {
        const char* nome;
        std::function<void()> preparar;
        QString erro;       // the export's error, or its beginning when `final` is set
        QString final;      // the error's end, when the middle depends on the machine
        QString resposta;   // what the notification's message holds of the reply
    } casos[] = {
        {"FALHA reply",
         [this] { m_rastreabilidade.recusarPedido(QStringLiteral("6051"), QStringLiteral("Falha de estrutura")); },
         QStringLiteral("Falha no envio do XML. Erro: FALHA: Falha de estrutura Pedido: 6051"), {},
         QStringLiteral("FALHA: Falha de estrutura")},
        {"content the service refuses",
         [this] { exec(QStringLiteral("UPDATE MERVA_PCP.LOTE_ENTRADA SET CODIGO_SIF = NULL WHERE ID_LOTE_ENTRADA = 96052")); },
         QStringLiteral("Falha no envio do XML. Erro: FALHA: caixa 3 do pedido 6051: sifFrigorifico \"\" inválido "
                        "(obrigatório). Pedido: 6051"),
         {}, QStringLiteral("sifFrigorifico \"\" inválido (obrigatório).")},
        {"wrong password",
         [this] { exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET SENHA_SAFE_TRACE = 'outra'")); },
         QStringLiteral("Falha no envio do XML. Erro: FALHA: usuário ou senha inválidos. Pedido: 6051"), {},
         QStringLiteral("FALHA: usuário ou senha inválidos.")},
        {"missing library",
         [this] { frame::setHostFolder(m_pasta.filePath(QStringLiteral("sem_biblioteca"))); },
         QStringLiteral("Falha no envio do XML. Erro: DLLSafeTrace não localizada na raiz da aplicação! Por favor "
                        "verifique."),
         {}, QStringLiteral("romanenio 605.")},
        {"service down (the last case: it stays down)", [this] { m_rastreabilidade.parar(); },
         QStringLiteral("Falha no envio do XML. Erro: FALHA: Falha de comunicação com ") + endereco,
         QStringLiteral(" Pedido: 6051"), QStringLiteral("FALHA: Falha de comunicação com ") + endereco},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("DELETE FROM MERVA.NOTIFICACAO"));
        m_rastreabilidade.limparRecusas();
        frame::setHostFolder(QStringLiteral(MDFE_PASTA_DLL_SAFETRACE));
        ASSERT_EQ(exportar(), QString());
        const QString enviado = safetrace("DATA_ENVIO").toString();

        c.preparar();
        const QString erro = exportar();
        if (c.final.isEmpty()) {
            EXPECT_EQ(erro, c.erro);
        } else {
            EXPECT_TRUE(erro.startsWith(c.erro)) << erro.toStdString();
            EXPECT_TRUE(erro.endsWith(c.final)) << erro.toStdString();
        }
        EXPECT_EQ(safetrace("SITUACAO").toString(), QStringLiteral("P"));
        EXPECT_EQ(safetrace("DATA_ENVIO").toString(), enviado); // the earlier send's date stays
        ASSERT_EQ(notificacoes(), 1);
        const QString mensagem = valor(QStringLiteral("SELECT MENSAGEM FROM MERVA.NOTIFICACAO")).toString();
        EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Falha ao enviar o XML de Integração Safe Trace para o romanenio 605.")))
            << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(c.resposta)) << mensagem.toStdString();

        exec(QStringLiteral("UPDATE MERVA_PCP.LOTE_ENTRADA SET CODIGO_SIF = '4513' WHERE ID_LOTE_ENTRADA = 96052"));
        exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET SENHA_SAFE_TRACE = 'segredo-st'"));
    }
}

TEST_F(SafeTrace, TheFailureNotificationOfTheCompanysStoredText)
{
    m_rastreabilidade.recusarPedido(QStringLiteral("6051"), QStringLiteral("Falha de estrutura"));
    EXPECT_EQ(exportar(), QStringLiteral("Falha no envio do XML. Erro: FALHA: Falha de estrutura Pedido: 6051"));
    const auto linhas = m_db.connection().select(
        QStringLiteral("SELECT TIPO, TABELA, CHAVE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, CODIGO_EMPRESA "
                       "FROM MERVA.NOTIFICACAO"),
        {});
    ASSERT_EQ(linhas.rows.size(), 1u);
    const auto& n = linhas.rows.front();
    EXPECT_EQ(n.at(0).toString(), QStringLiteral("E"));
    EXPECT_EQ(n.at(1).toString(), QStringLiteral("MERVA_VEN.SAFETRACE"));
    EXPECT_EQ(n.at(2).toString(), safetrace("ID_SAFETRACE").toString());
    EXPECT_EQ(n.at(3).toString(), QStringLiteral("qualidade@frigoteste.com.br"));
    EXPECT_EQ(n.at(4).toString(), QStringLiteral("Falha envio/estrutura Integração Safe Trace"));
    EXPECT_EQ(n.at(5).toString(), QStringLiteral("Falha ao enviar o XML de Integração Safe Trace para o romanenio "
                                                 "605.FALHA: Falha de estrutura"));
    EXPECT_EQ(n.at(6).toInt(), 0);
    EXPECT_EQ(n.at(7).toInt(), 5);

    // A stored text of the company's, its marker in small letters.
    exec(QStringLiteral("INSERT INTO MERVA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
                        "VALUES (8, 'Qualidade', 'sistema@frigoteste.com.br')"));
    exec(QStringLiteral("INSERT INTO MERVA.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO) "
                        "VALUES (55, 'Rastreabilidade', 'Romaneio <sequencial_romaneio> recusado: ', 8)"));
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET ID_AUTO_TEXTO_SAFE_TRACE = 55"));
    m_rastreabilidade.recusarPedido(QStringLiteral("6051"), QStringLiteral("falha: caixa sem SIF"));
    EXPECT_EQ(exportar(), QStringLiteral("Falha no envio do XML. Erro: FALHA: falha: caixa sem SIF Pedido: 6051"));
    EXPECT_EQ(valor(QStringLiteral("SELECT MENSAGEM || '|' || REMETENTE || '|' || ID_PROCESSO_NOTIFICACAO FROM "
                                   "MERVA.NOTIFICACAO WHERE ASSUNTO = 'Rastreabilidade'"))
                  .toString(),
              QStringLiteral("Romaneio 605 recusado: FALHA: falha: caixa sem SIF|sistema@frigoteste.com.br|8"));
}

TEST_F(SafeTrace, AnOrderDocumentThatCannotBeWrittenLeavesNoRomaneioDocument)
{
    // The order's row would take the id an unrelated row already holds: it fails after the
    // romaneio's row was written.
    exec(QStringLiteral("INSERT INTO MERVA_VEN.SAFETRACE_PEDIDO (ID_SAFETRACE_PEDIDO, SEQUENCIAL_PEDIDO) VALUES (1, 9999)"));
    const QString erro = exportar();
    EXPECT_TRUE(erro.startsWith(
        QStringLiteral("Falha no envio do XML. Erro: Erro na gravação do XML de Integração Safe Trace ")))
        << erro.toStdString();
    EXPECT_FALSE(m_db.database().inTransaction());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_VEN.SAFETRACE")).toInt(), 0);
    EXPECT_TRUE(m_rastreabilidade.http().requisicoes().isEmpty());
}

TEST_F(SafeTrace, MissingSettingsWriteNothing)
{
    const struct
    {
        const char* ajuste;
        const char* erro;
    } casos[] = {
        {"INTEGRA_SAFE_TRACE = NULL", ""},
        {"URL_SAFE_TRACE = NULL, SENHA_SAFE_TRACE = NULL", "URL do webservice não está parametrizado!"},
        {"USUARIO_SAFE_TRACE = '  '", "O Usuário do webservice não está parametrizado!"},
        {"DESTINATARIO_SAFE_TRACE = NULL",
         "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!"},
    };
    for (const auto& c : casos) {
        m_db.connection().startTransaction();
        exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET %1 WHERE CODIGO_EMPRESA = 5").arg(QLatin1String(c.ajuste)));
        const QString erro = exportar();
        m_db.connection().rollback();
        EXPECT_EQ(erro, QString::fromUtf8(c.erro)) << c.ajuste;
    }
    EXPECT_TRUE(m_rastreabilidade.http().requisicoes().isEmpty());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_VEN.SAFETRACE")).toInt(), 0);
    EXPECT_EQ(notificacoes(), 0);
}

TEST_F(SafeTrace, TheRawMaterialOfAPlantThatSlaughtersNothing)
{
    exec(QStringLiteral("DELETE FROM MERVA_PEC.REGISTRO_ABATE"));
    exec(QStringLiteral("UPDATE MERVA_PCP.LOTE_ENTRADA SET ID_ITEM_RECEPCAO_PRODUTO = 9201 WHERE ID_LOTE_ENTRADA = 96052"));
    const safetrace::romaneio r = safetrace::montarDadosSafeTrace(0, 605);
    const QList<safetrace::caixa>& caixas = *r.pedidos->at(0).caixas;
    // The batch's own date first; the production order's SIF.
    EXPECT_EQ(caixas[0].loteDesossa.inter, QStringLiteral("2025-03-04 UTC"));
    EXPECT_EQ(caixas[0].sifFrigorifico, QStringLiteral("1111"));
    // A received batch without a date of its own: the received item's, with its SIF.
    EXPECT_EQ(caixas[2].loteDesossa.inter, QStringLiteral("2025-03-01 UTC"));
    EXPECT_EQ(caixas[2].sifFrigorifico, QStringLiteral("3318"));
    // The quarter slaughtered here is gone; the other unit's stays.
    ASSERT_EQ(r.pedidos->at(0).entradas->size(), 1);
    EXPECT_EQ(r.pedidos->at(0).entradas->at(0).numeroPedido, QStringLiteral("702"));
}

TEST_F(SafeTrace, ALinkNameThatIsNotAnIdentifierNeverReachesTheStatement)
{
    exec(QStringLiteral("UPDATE MERVA.UNIDADE SET DBLINK = 'X WHERE 1=1 --'"));
    try {
        safetrace::montarDadosSafeTrace(0, 605);
        ADD_FAILURE() << "the link was used";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro na geração dos dados de Integração Safe Trace: ")));
        EXPECT_TRUE(e.message().contains(QLatin1String("X WHERE 1=1 --"))) << e.message().toStdString();
    }
    // Without a link only this database is read.
    exec(QStringLiteral("DELETE FROM MERVA.UNIDADE"));
    EXPECT_EQ(safetrace::montarDadosSafeTrace(0, 605).pedidos->at(0).entradas->size(), 1);
}

// The demo's meat plant: romaneio 605 of company 5 as the managers hand it over after authorising
// its invoices, against the demo's account at the service.
TEST(SafeTraceDemonstracao, TheServiceTakesTheDemosRomaneio)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("demo.db"));
    erp::createDatabaseFile(arquivo);
    TestDatabase banco(TestDatabase::OnFile{arquivo});
    standin::RastreabilidadeStandin servico;
    servico.iniciar();
    servico.semearDemo();
    banco.exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET URL_SAFE_TRACE = '%1' WHERE CODIGO_EMPRESA = 5")
                   .arg(servico.urlServico()));
    frame::setHostFolder(QStringLiteral(MDFE_PASTA_DLL_SAFETRACE));
    QString xml;
    EXPECT_NO_THROW(safetrace::EnviarSafeTrace(xml, true, 5, 605));
    frame::setHostFolder({});

    ASSERT_EQ(servico.recebidos().size(), 1);
    EXPECT_EQ(servico.recebidos().at(0).numero, QStringLiteral("6051"));
    const net::XmlElement pedido = net::parseXml(servico.recebidos().at(0).documento.toUtf8());
    EXPECT_EQ(pedido.child(u"entradas")->childrenNamed(u"entrada").size(), 2u); // here and at the slaughter unit
    const db::Connection::Result situacao = banco.connection().select(
        QStringLiteral("SELECT SITUACAO FROM MERVA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 605"), {});
    ASSERT_EQ(situacao.rows.size(), 1u);
    EXPECT_EQ(situacao.rows.front().front().toString(), QStringLiteral("E"));
}

TEST(DocumentoSafeTrace, TextOfAnOrderWithoutBoxesAndTheWeightMask)
{
    safetrace::pedido p;
    p.numeroPedido = QStringLiteral("7 & 8");
    p.caixas = QList<safetrace::caixa>();
    EXPECT_EQ(safetrace::textoXml(p),
              QStringLiteral("<?xml version=\"1.0\"?>\r\n<pedido><tipoProteina></tipoProteina><numeroPedido>7 &amp; 8"
                             "</numeroPedido><emailRetorno></emailRetorno><sifFrigorifico></sifFrigorifico>"
                             "<siglaWebService></siglaWebService><entradas/><caixas/></pedido>"));

    const struct
    {
        double valor;
        const char* texto;
    } pesos[] = {{24.6, "24.600"}, {0.5, "0.500"}, {1234.5, "1,234.500"}, {-3.25, "-3.250"}, {12345, "##########"}};
    for (const auto& p : pesos)
        EXPECT_EQ(safetrace::pesoMascara(p.valor), QLatin1String(p.texto)) << p.valor;
}

} // namespace
