#include "logistica_fixture.h"

#include "integrations/ravex_soap/U_IntegracaoMonitoramento.h"
#include "platform/core/error.h"
#include "platform/net/http_client.h"
#include "platform/net/soap.h"

#include <QXmlStreamWriter>

using standin::RavexSoapStandin;
using standin::Roteiro;

namespace {

class MonitoramentoR : public LogisticaFixture
{
protected:
    struct Envio
    {
        QString xmlEnvio;
        QString xmlRetorno;
        int codigo = 0;
        QString mensagem;
    };
    Envio enviar(bool gravar = true)
    {
        Envio e;
        integracoes::EnviarViagemMonitoramento(e.xmlEnvio, e.xmlRetorno, e.codigo, 5, 605, gravar, e.mensagem);
        return e;
    }
    QVariant romaneio(const char* coluna)
    {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 605").arg(QLatin1String(coluna)));
    }
    // The trip of the last request the service received.
    net::XmlElement viagemRecebida()
    {
        return *envelope(m_ravex.http().requisicoes().constLast().corpo).child(u"Body")->children.front().child(u"Viagem");
    }
};

TEST_F(MonitoramentoR, AnAcceptedTripIsRecordedWithItsProtocol)
{
    m_ravex.setProximoId(4711);
    m_ravex.setMensagemAceite(QStringLiteral("OK"));
    const Envio e = enviar();

    EXPECT_EQ(e.codigo, 4711);
    EXPECT_EQ(e.mensagem, QStringLiteral("4711 - OK"));
    EXPECT_EQ(romaneio("STATUS_MONITORAMENTO").toString(), QStringLiteral("A"));
    EXPECT_EQ(romaneio("PROTOCOLO_ENVIO_MONI").toInt(), 4711);
    EXPECT_EQ(romaneio("USUARIO_ENVIO_MONITORAMENTO").toString(), QStringLiteral("MERVA"));
    EXPECT_FALSE(romaneio("DATA_ENVIO_MONITORAMENTO").isNull());
    EXPECT_EQ(romaneio("XML_ENVIO_MONITORAMENTO").toString(), e.xmlEnvio);

    const auto recebidas = m_ravex.http().requisicoes();
    ASSERT_EQ(recebidas.size(), 1);
    EXPECT_EQ(recebidas[0].status, 200); // every field passed the service's check
    EXPECT_EQ(recebidas[0].cabecalho("SOAPAction"),
              "\"http://sivirafull.example/sivirafull/Service.asmx/ImportarViagem\"");
    const net::XmlElement viagem = viagemRecebida();
    EXPECT_EQ(viagem.childText(u"Identificador"), QStringLiteral("605"));
    EXPECT_EQ(viagem.childText(u"CodigoOrigem"), QStringLiteral("4106902"));
    EXPECT_EQ(viagem.childText(u"Valor"), QStringLiteral("25.6"));
    EXPECT_EQ(viagem.childText(u"Peso"), QStringLiteral("18450.5"));
    // Every delivery carries the latest delivery date of the trip's invoices.
    EXPECT_EQ(viagem.childText(u"EstimativaInicio"), QStringLiteral("2025-03-08T08:00:00.000Z"));
    EXPECT_EQ(viagem.childText(u"EstimativaFim"), QStringLiteral("2025-03-08T08:00:00.000Z"));
    EXPECT_EQ(viagem.child(u"NumeroOrdemCarregamento"), nullptr); // never set: left out
    EXPECT_TRUE(viagem.child(u"InicioCarregamento")->isNil());
    const auto entregas = viagem.child(u"Entregas")->childrenNamed(u"Entrega");
    ASSERT_EQ(entregas.size(), 2u);
    // Two invoices of 10.04 for the customer: one delivery, its sums rounded to one place.
    EXPECT_EQ(entregas[0]->childText(u"Codigo"), QStringLiteral("01.234.567/0001-95"));
    EXPECT_EQ(entregas[0]->childText(u"Valor"), QStringLiteral("20.1"));
    EXPECT_EQ(entregas[0]->childText(u"Peso"), QStringLiteral("50.4"));
    EXPECT_EQ(entregas[0]->childText(u"Longitude"), QStringLiteral("0"));
    EXPECT_EQ(entregas[0]->child(u"NotasFiscais")->childrenNamed(u"NotaFiscal").size(), 2u);
    EXPECT_EQ(entregas[1]->childText(u"Codigo"), QStringLiteral("5")); // the delivery place's own code
    EXPECT_EQ(entregas[1]->childText(u"Cidade"), QStringLiteral("Ponta Grossa"));
    const net::XmlElement* item =
        entregas[0]->child(u"NotasFiscais")->child(u"NotaFiscal")->child(u"Itens")->child(u"Item");
    EXPECT_EQ(item->childText(u"Sequencia"), QStringLiteral("1"));
    EXPECT_EQ(item->childText(u"Unidade"), QStringLiteral("KG"));

    // The logs: the user in "Login", no password anywhere, the dates as sent.
    const net::XmlElement requisicao = envelope(e.xmlEnvio.toUtf8());
    const net::XmlElement* operacao = requisicao.child(u"Body")->child(u"ImportarViagem");
    ASSERT_NE(operacao, nullptr);
    EXPECT_EQ(operacao->namespaceUri, m_ravex.urlServico());
    EXPECT_EQ(operacao->childText(u"Login"), QStringLiteral("frigo"));
    EXPECT_TRUE(operacao->childText(u"Senha").isEmpty());
    EXPECT_FALSE(e.xmlEnvio.contains(QLatin1String("segredo-ravex")));
    EXPECT_EQ(operacao->child(u"Viagem")->childText(u"EstimativaFim"), QStringLiteral("2025-03-08 08:00:00"));
    EXPECT_EQ(operacao->child(u"Viagem")->childText(u"PossuiOrdemEspecial"), QStringLiteral("False"));
    const net::XmlElement retorno = envelope(e.xmlRetorno.toUtf8());
    const net::XmlElement* resposta =
        retorno.child(u"Body")->child(u"ImportarViagemResponse")->child(u"ImportarViagemResponse");
    ASSERT_NE(resposta, nullptr);
    EXPECT_EQ(resposta->childText(u"Id"), QStringLiteral("4711"));
}

TEST_F(MonitoramentoR, ARefusedTripGoesBackToPending)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A', PROTOCOLO_ENVIO_MONI = 12, "
                        "USUARIO_ENVIO_MONITORAMENTO = 'X', DATA_ENVIO_MONITORAMENTO = SYSDATE"));
    m_ravex.http().roteirizar(
        Roteiro{.resposta = RavexSoapStandin::resposta(QStringLiteral("ImportarViagem"), 0, QStringLiteral("Placa não cadastrada"))});
    const Envio e = enviar();
    EXPECT_EQ(e.codigo, 0);
    EXPECT_EQ(e.mensagem, QStringLiteral("0 - Placa não cadastrada"));
    EXPECT_EQ(romaneio("STATUS_MONITORAMENTO").toString(), QStringLiteral("P"));
    for (const char* coluna : {"PROTOCOLO_ENVIO_MONI", "USUARIO_ENVIO_MONITORAMENTO", "DATA_ENVIO_MONITORAMENTO"})
        EXPECT_TRUE(romaneio(coluna).isNull()) << coluna;
    EXPECT_FALSE(romaneio("XML_ENVIO_MONITORAMENTO").isNull());
    EXPECT_FALSE(romaneio("XML_RETORNO_MONITORAMENTO").isNull());

    // Without the store flag the service is called and nothing is written.
    exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET XML_ENVIO_MONITORAMENTO = NULL"));
    EXPECT_GT(enviar(false).codigo, 0);
    EXPECT_EQ(romaneio("STATUS_MONITORAMENTO").toString(), QStringLiteral("P"));
    EXPECT_TRUE(romaneio("XML_ENVIO_MONITORAMENTO").isNull());
}

TEST_F(MonitoramentoR, WithoutTheSettingsNothingIsSent)
{
    const struct
    {
        const char* ajuste;
        const char* mensagem;
    } casos[] = {
        {"WEB_SERVICE_URL = NULL, WEB_SERVICE_USUARIO = NULL", "URL do webservice não está parametrizado!"},
        {"WEB_SERVICE_USUARIO = NULL", "O Usuário do webservice não está parametrizado!"},
        {"WEB_SERVICE_SENHA = NULL", "A Senha do webservice não está parametrizado!"},
        {"LAYOUT_INTEGRACAO = 'T'", ""},
        {"UTILIZA_MONITORAMENTO_VIAGEM = NULL", ""},
    };
    for (const auto& c : casos) {
        m_db.connection().startTransaction();
        exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET %1 WHERE CODIGO_EMPRESA = 5").arg(QLatin1String(c.ajuste)));
        const Envio e = enviar();
        QString xmlRetorno;
        QString mensagemCancelamento;
        int codigoCancelamento = 0;
        integracoes::CancelarViagemMonitoramento(1, QStringLiteral("605"), QString(), 5, xmlRetorno, codigoCancelamento,
                                                 true, mensagemCancelamento);
        m_db.connection().rollback();
        EXPECT_EQ(e.codigo, -1) << c.ajuste;
        EXPECT_EQ(e.mensagem, QString::fromUtf8(c.mensagem)) << c.ajuste;
        EXPECT_EQ(codigoCancelamento, -1) << c.ajuste;
        EXPECT_EQ(mensagemCancelamento, QString::fromUtf8(c.mensagem)) << c.ajuste;
    }
    EXPECT_TRUE(m_ravex.http().requisicoes().isEmpty());
    EXPECT_EQ(romaneio("STATUS_MONITORAMENTO").toString(), QStringLiteral("P"));
}

TEST_F(MonitoramentoR, EachFaultLeavesTheRomaneioAsItWas)
{
    for (const FalhaRoteirizada& f : falhasDeTransporte()) {
        m_ravex.http().limparRoteiros();
        f.roteirizar(m_ravex.http(), QStringLiteral("/sivirafull/Service.asmx"));
        const Envio e = enviar();
        EXPECT_EQ(e.codigo, -1) << f.nome;
        EXPECT_TRUE(e.mensagem.startsWith(QLatin1String("Falha no envio do XML. Erro: "))) << f.nome;
        EXPECT_TRUE(e.mensagem.contains(QString::fromUtf8(f.trecho))) << f.nome << ": " << e.mensagem.toStdString();
        EXPECT_FALSE(e.xmlEnvio.isEmpty()) << f.nome; // produced before the call
    }
    EXPECT_EQ(romaneio("STATUS_MONITORAMENTO").toString(), QStringLiteral("P"));
    EXPECT_TRUE(romaneio("XML_ENVIO_MONITORAMENTO").isNull());
}

TEST_F(MonitoramentoR, AnAcceptedCancellationMarksTheTripCancelled)
{
    m_ravex.setProximoId(4711);
    ASSERT_EQ(enviar().codigo, 4711);
    QString xmlRetorno;
    QString mensagem;
    int codigo = 0;
    integracoes::CancelarViagemMonitoramento(4712, QStringLiteral("605"), QString(), 5, xmlRetorno, codigo, true, mensagem);
    EXPECT_EQ(codigo, 0); // unknown trip: refused, nothing changes
    EXPECT_EQ(romaneio("STATUS_MONITORAMENTO").toString(), QStringLiteral("A"));

    integracoes::CancelarViagemMonitoramento(4711, QStringLiteral("605"), QString(), 5, xmlRetorno, codigo, true, mensagem);
    EXPECT_EQ(codigo, 4711);
    EXPECT_EQ(mensagem, QStringLiteral("4711 - Viagem cancelada."));
    EXPECT_EQ(romaneio("STATUS_MONITORAMENTO").toString(), QStringLiteral("C"));
    EXPECT_EQ(romaneio("USUARIO_CANCELAMENTO_MONI").toString(), QStringLiteral("MERVA"));
    EXPECT_EQ(m_ravex.viagens().at(0).anomalia, QStringLiteral("99"));
    EXPECT_TRUE(xmlRetorno.contains(QLatin1String("<CancelarViagemResponse>")));
}

TEST_F(MonitoramentoR, TheTripIsAssembledFromTheCargoItCarries)
{
    // The cargo went into a transshipment, whose orders the trip carries; an invoice whose order
    // has no representative is left out.
    exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET POSSUI_ROMANEIO_TRANSBORDO = 1"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO_MESTRE, "
                        "TRANSBORDO_CARGA) VALUES (606, 5, 605, 1)"));
    exec(QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 606 WHERE SEQUENCIAL_PEDIDO = 6052"));
    exec(QStringLiteral("UPDATE MERVA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 606 WHERE SEQUENCIAL_NOTA_SAIDA = 6052"));
    ravex_soap::Viagem viagem;
    integracoes::montarViagem(605, viagem);
    ASSERT_EQ(viagem.Entregas->size(), 1);
    EXPECT_EQ(viagem.Entregas->at(0).Codigo, QStringLiteral("5"));
    EXPECT_EQ(viagem.Valor, QStringLiteral("5.5"));

    exec(QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET CODIGO_REPRESENTANTE = NULL WHERE SEQUENCIAL_PEDIDO = 6052"));
    viagem = {};
    integracoes::montarViagem(605, viagem);
    EXPECT_TRUE(viagem.Entregas->at(0).NotasFiscais->isEmpty());
    EXPECT_EQ(viagem.Valor, QStringLiteral("0.0"));

    // Without deliveries the window is the departure.
    exec(QStringLiteral("UPDATE MERVA_MAT.NOTA_SAIDA SET SITUACAO = 'C'"));
    viagem = {};
    integracoes::montarViagem(605, viagem);
    EXPECT_TRUE(viagem.Entregas->isEmpty());
    EXPECT_EQ(viagem.EstimativaInicio->toString(Qt::ISODate), QStringLiteral("2025-03-07T14:20:00Z"));
}

TEST_F(MonitoramentoR, AnInvoicePastTheServicesLineNumbersIsNotSent)
{
    m_db.connection().startTransaction();
    for (int linha = 10; linha < 10 + 255; ++linha)
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, "
                            "SEQUENCIAL_PRODUTO, QUANTIDADE, VALOR_UNITARIO, PESO) VALUES (%1, 6052, 52, 1, 1, 1)")
                 .arg(linha));
    m_db.connection().commit();
    const Envio e = enviar();
    EXPECT_EQ(e.codigo, -1);
    EXPECT_TRUE(e.mensagem.contains(QLatin1String("A nota fiscal 88103 tem mais de 255 itens"))) << e.mensagem.toStdString();
    EXPECT_TRUE(m_ravex.http().requisicoes().isEmpty());
}

TEST_F(MonitoramentoR, TheServiceAlsoTakesSoap12AndRefusesAWrongShape)
{
    net::HttpClient cliente;
    cliente.setErrorOnStatus(false);
    const QUrl url(m_ravex.urlServico());
    const QString ns = QStringLiteral("http://sivirafull.example/sivirafull/Service.asmx");
    const QString acao = ns + QStringLiteral("/CancelarViagem");
    const auto cancela = [&](net::soap::Version versao, const QString& campoId) {
        return net::soap::envelope(versao, [&](QXmlStreamWriter& w) {
            w.writeStartElement(ns, QStringLiteral("CancelarViagem"));
            w.writeTextElement(ns, QStringLiteral("Login"), QStringLiteral("frigo"));
            w.writeTextElement(ns, QStringLiteral("Senha"), QStringLiteral("segredo-ravex"));
            w.writeTextElement(ns, campoId, QStringLiteral("9"));
            w.writeEndElement();
        });
    };
    const net::XmlElement ok = net::soap::call(cliente, url, net::soap::Version::Soap12, acao,
                                               cancela(net::soap::Version::Soap12, QStringLiteral("IdViagem")));
    EXPECT_EQ(ok.child(u"CancelarViagemResult")->childText(u"Id"), QStringLiteral("0")); // unknown trip

    try {
        net::soap::call(cliente, url, net::soap::Version::Soap11, acao,
                        cancela(net::soap::Version::Soap11, QStringLiteral("Id_Viagem")));
        ADD_FAILURE() << "a field the operation does not have was taken";
    } catch (const net::soap::Fault& f) {
        EXPECT_TRUE(f.message().contains(QLatin1String("Id_Viagem"))) << f.message().toStdString();
    }
}

} // namespace
