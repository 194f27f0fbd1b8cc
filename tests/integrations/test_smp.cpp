#include "monitoramento_fixture.h"

#include "integrations/cores_monitoramento.h"
#include "integrations/smp_mensagens.h"
#include "platform/net/http_client.h"
#include "platform/net/xml_tree.h"

using integracoes::Acao;
using standin::RespostaHttp;
using standin::Roteiro;

namespace {

class Smp : public MonitoramentoFixture
{
protected:
    QString romaneio(const char* coluna)
    {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 602").arg(QLatin1String(coluna)))
            .toString();
    }
    QStringList logDoSmp()
    {
        QStringList saida;
        const auto linhas = m_db.connection().select(
            QStringLiteral("SELECT IDENTIFICADOR, SITUACAO, JSON_RETORNO FROM MERVA_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG"),
            {});
        for (const auto& l : linhas.rows)
            saida << l.at(0).toString() + QLatin1Char('|') + l.at(1).toString() + QLatin1Char('|') + l.at(2).toString();
        return saida;
    }
};

TEST_F(Smp, EnviaRegistersTheRomaneioAsAnSmpThatResolveReadsAndCancelaCancels)
{
    m_smp.setProximoNumero(77);
    auto m = abrir(2, 602);
    EXPECT_EQ(m->Caption, QStringLiteral("Integração Monioramento de Viagem - ApisulLog"));
    m->executarAcao(Acao::Envia);

    const auto r = m_smp.http().requisicoes();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].status, 200); // the service's check of the envelope passed
    EXPECT_EQ(r[0].cabecalho("SOAPAction"), "\"http://tempuri.org/ISMP/InsereSMP\"");
    const net::XmlElement envelope = net::parseXml(r[0].corpo);
    const net::XmlElement& smp = envelope.child(u"Body")->child(u"InsereSMP")->children.at(1);
    EXPECT_EQ(envelope.child(u"Body")->child(u"InsereSMP")->childText(u"token"), QStringLiteral("4521"));
    EXPECT_EQ(smp.childText(u"DataInicioViagem"), QStringLiteral("2025-03-07T00:00:00.000-03:00"));
    EXPECT_EQ(smp.childText(u"CNPJEmbarcador"), QStringLiteral("47.382.915/0002-53"));
    EXPECT_EQ(smp.childText(u"Observacao"), QStringLiteral("Carga & descarga"));
    const net::XmlElement* veiculo = smp.child(u"Veiculos")->child(u"VeiculoModeloIntegracao");
    EXPECT_EQ(veiculo->childText(u"Placa"), QStringLiteral("JKL4M56"));
    EXPECT_EQ(veiculo->childText(u"TipoVeiculo"), QStringLiteral("TRUCK"));
    EXPECT_EQ(smp.child(u"Motoristas")->child(u"MotoristaModeloIntegracao")->childText(u"IdTipoDocumento"), QStringLiteral("1"));
    const auto pontos = smp.child(u"Pontos")->childrenNamed(u"SMPPontoModeloIntegracao");
    ASSERT_EQ(pontos.size(), 2u);
    // Each place carries the value of its own orders, with a point.
    EXPECT_EQ(pontos[0]->childText(u"Identificador"), QStringLiteral("531"));
    EXPECT_EQ(pontos[0]->childText(u"Endereco"), QStringLiteral("Avenida Portuária,2000"));
    EXPECT_EQ(pontos[0]->child(u"Cargas")->children.at(0).childText(u"ValorCarga"), QStringLiteral("32000"));
    EXPECT_EQ(pontos[1]->childText(u"Cidade"), QStringLiteral("Santos"));
    EXPECT_EQ(pontos[1]->childText(u"CEP"), QStringLiteral("11095000"));
    EXPECT_EQ(pontos[1]->child(u"Cargas")->children.at(0).childText(u"ValorCarga"), QStringLiteral("18500.5"));

    EXPECT_EQ(romaneio("ID_INTEGRACAO_APISUL"), QStringLiteral("77/2025"));
    EXPECT_EQ(romaneio("STATUS_MONITORAMENTO"), QStringLiteral("5"));
    EXPECT_TRUE(m->vViagemFaturada);
    EXPECT_TRUE(m_log.contem(QStringLiteral("Código: 5 - SMP cadastrada."), edoc::cor::sucesso()));
    EXPECT_TRUE(m_log.contem(QStringLiteral("SMP Inserido"), edoc::cor::sucesso()));
    const QString envio = valor(QStringLiteral("SELECT JSON_ENVIO FROM MERVA_MAT.INTEGRACAO_LOG")).toString();
    EXPECT_TRUE(envio.contains(QLatin1String(":token>*****</"))) << envio.toStdString();
    EXPECT_FALSE(envio.contains(QLatin1String("4521")));
    EXPECT_EQ(linhasDoLog(), QStringList{QStringLiteral("InsereSMP INCLUSÃO|Integração Concluida|SMP")});

    // Sent once: a second press only says so.
    m->executarAcao(Acao::Envia);
    EXPECT_TRUE(m_log.contem(QStringLiteral("Romaneio já possui SMP"), edoc::cor::sucesso()));
    EXPECT_EQ(m_smp.http().requisicoes().size(), 1);

    m->executarAcao(Acao::Resolve);
    EXPECT_TRUE(m_log.contem(QStringLiteral("Em análise"), edoc::cor::sucesso()));
    EXPECT_EQ(m_smp.http().requisicoes().last().cabecalho("SOAPAction"), "\"http://tempuri.org/ISMP/BuscaSMP\"");

    m->executarAcao(Acao::Cancela);
    EXPECT_TRUE(m_log.contem(QStringLiteral("Cancelamento SMP Concluído"), edoc::cor::sucesso()));
    EXPECT_TRUE(m_smp.smps().first().cancelada);
    EXPECT_EQ(romaneio("STATUS_MONITORAMENTO"), QStringLiteral("0"));
    EXPECT_EQ(romaneio("ID_INTEGRACAO_APISUL"), QString());
    EXPECT_EQ(linhasDoLog().mid(1), (QStringList{QStringLiteral("BuscaSMP INCLUSÃO|Integração Concluida|SMP"),
                                                 QStringLiteral("CancelamentoSMP INCLUSÃO|Integração Concluida|SMP")}));
}

TEST_F(Smp, ALinkAlreadySetOrMissingIsOnlyReported)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET ID_INTEGRACAO_APISUL = '123/2024' WHERE SEQUENCIAL_ROMANEIO = 602"));
    auto m = abrir(2, 602);
    m->btnApisulEnviaClick();
    EXPECT_EQ(m_log.textos(), QStringList{QStringLiteral("Romaneio já possui SMP")});

    // Without "/" it counts as sent for the send and as no SMP for search and cancel.
    exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET ID_INTEGRACAO_APISUL = '2024' WHERE SEQUENCIAL_ROMANEIO = 602"));
    m_log.linhas.clear();
    m->btnApisulEnviaClick();
    m->btnApisulBuscaClick();
    m->btnApisulCancelaClick();
    EXPECT_EQ(m_log.textos(), (QStringList{QStringLiteral("Romaneio já possui SMP"),
                                           QStringLiteral("Romaneio não possui SMP, necessita ser enviado"),
                                           QStringLiteral("Romaneio não possui SMP, necessita ser enviado")}));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Romaneio não possui SMP, necessita ser enviado"), integracoes::cor::informacao()));
    EXPECT_TRUE(m_smp.http().requisicoes().isEmpty());
    EXPECT_TRUE(linhasDoLog().isEmpty());
}

TEST_F(Smp, AFailedSendIsOneRedLineAndOneRow)
{
    const struct
    {
        Roteiro roteiro;
        QString inicio; // of the red line
    } casos[] = {
        {{.resposta = standin::SmpStandin::falhaSoap(QStringLiteral("Serviço em manutenção"))},
         QStringLiteral("Erro: Serviço em manutenção")},
        {{.resposta = RespostaHttp::texto(QStringLiteral("erro"), 500)}, QStringLiteral("Erro: ")},
        {{.falha = standin::Falha::DerrubarAntes, .fixo = true}, QStringLiteral("Erro: Falha de comunicação")},
        {{.resposta = RespostaHttp::binario("<html>nada", "text/html")}, QStringLiteral("Erro: XML malformado")},
        {{.resposta = RespostaHttp::binario("<!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>", "text/xml")},
         QStringLiteral("Erro: O XML recebido traz uma DTD")},
        {{.atrasoMs = 1500}, QStringLiteral("Erro: Tempo esgotado")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.inicio.toStdString());
        exec(QStringLiteral("DELETE FROM MERVA_MAT.INTEGRACAO_LOG"));
        m_smp.http().limparRoteiros();
        m_log.linhas.clear();
        m_smp.http().roteirizar(caso.roteiro);
        auto m = abrir(2, 602);
        m->configuracao.tempoLimiteMs = 300;
        m->executarAcao(Acao::Envia);

        QStringList vermelhas;
        for (const auto& [texto, cor] : m_log.linhas)
            if (cor == edoc::cor::falha())
                vermelhas << texto;
        ASSERT_EQ(vermelhas.size(), 1) << vermelhas.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(vermelhas[0].startsWith(caso.inicio)) << vermelhas[0].toStdString();
        const QStringList log = logDoSmp();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0], QStringLiteral("InsereSMP INCLUSÃO|Integração Pendente (Servidor)|") + vermelhas[0]);
        EXPECT_EQ(romaneio("ID_INTEGRACAO_APISUL"), QString());
        EXPECT_FALSE(m->vViagemFaturada);
    }
}

TEST_F(Smp, ARefusalListsTheServicesErrorsAndChangesNothing)
{
    exec(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET TOKEN = '99' WHERE ID_INTEGRACAO_API = 2"));
    auto m = abrir(2, 602);
    m->executarAcao(Acao::Envia);
    EXPECT_TRUE(m_log.contem(QStringLiteral("Código: 1 - Mensagem: Token inválido ou expirado."), edoc::cor::falha()));
    const QStringList log = logDoSmp();
    ASSERT_EQ(log.size(), 1);
    // The row keeps the log's text as the reply.
    EXPECT_EQ(log[0], QStringLiteral("InsereSMP INCLUSÃO|Integração Pendente (Cliente)|") + m->textoMemo());
    EXPECT_TRUE(m->textoMemo().contains(QLatin1String("Enviando Romaneio:602")));
    EXPECT_EQ(romaneio("STATUS_MONITORAMENTO"), QString());
    EXPECT_TRUE(m_smp.smps().isEmpty());
}

TEST_F(Smp, TheServiceRefusesAnEnvelopeOutOfTheContractsShape)
{
    const QString acao = QStringLiteral("http://tempuri.org/ISMP/InsereSMP");
    net::HttpClient cliente;
    cliente.setErrorOnStatus(false);
    cliente.setHeader("SOAPAction", '"' + acao.toUtf8() + '"');
    smp::SMPModeloIntegracao valido;
    valido.CNPJEmbarcador = QStringLiteral("1");
    valido.DataInicioViagem = QStringLiteral("2025-03-07T00:00:00.000-03:00");
    const QByteArray bom = smp::envelopeInsereSMP(4521, valido);
    const struct
    {
        QByteArray corpo;
        QByteArray soapAction;
        const char* motivo;
    } casos[] = {
        {QByteArray(bom).replace("<api:CNPJEmbarcador>1</api:CNPJEmbarcador>", "")
             .replace("</api:DataInicioViagem>", "</api:DataInicioViagem><api:CNPJEmbarcador>1</api:CNPJEmbarcador>"),
         {}, "fora de ordem"},
        {QByteArray(bom).replace("<api:CNPJEmbarcador>", "<tem:CNPJEmbarcador>").replace("</api:CNPJEmbarcador>", "</tem:CNPJEmbarcador>"),
         {}, "namespace"},
        {QByteArray(bom).replace("CNPJEmbarcador", "CnpjEmbarcador"), {}, "não pertence"},
        {QByteArray(bom).replace("2025-03-07T00:00:00.000-03:00", "07/03/2025"), {}, "forma esperada"},
        {bom, "\"http://tempuri.org/ISMP/BuscaSMP\"", "SOAPAction"},
    };
    for (const auto& caso : casos) {
        cliente.setHeader("SOAPAction", caso.soapAction.isEmpty() ? '"' + acao.toUtf8() + '"' : caso.soapAction);
        const net::HttpReply r = cliente.post(QUrl(m_smp.urlServico()), caso.corpo, "text/xml; charset=utf-8");
        EXPECT_EQ(r.status, 500) << caso.motivo;
        EXPECT_TRUE(r.text().contains(QString::fromUtf8(caso.motivo))) << r.text().toStdString();
    }
    cliente.setHeader("SOAPAction", '"' + acao.toUtf8() + '"');
    EXPECT_EQ(cliente.post(QUrl(m_smp.urlServico()), bom, "text/xml; charset=utf-8").status, 200);
}

} // namespace
