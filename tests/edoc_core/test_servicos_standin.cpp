#include "platform/kit/identificacao.h"
#include "platform/net/http_client.h"
#include "standin/services/servicos_standin.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

using standin::ContaManager;

// The fiscal-document server stand-in as the server-mode manager relies on it, spoken to in plain HTTP.
class ServicosStandinTest : public ::testing::Test
{
protected:
    ServicosStandinTest()
    {
        servicos.managerEdoc().adicionarConta(
            {QStringLiteral("11222333000181"), QStringLiteral("g"), QStringLiteral("u"), QStringLiteral("s&;")});
        portas = servicos.iniciar();
        cliente.setHeader("Cookie", "ManagerAPIWeb=cnpj=11222333000181&grupo=g&usuario=u&senha=s%26%3B;");
    }

    QString get(const QString& alvo)
    {
        return cliente.get(QUrl(servicos.managerEdoc().urlBase() + alvo)).text();
    }
    QString post(const QString& caminho, const QByteArray& corpo)
    {
        return cliente.post(QUrl(servicos.managerEdoc().urlBase() + caminho), corpo, "application/x-www-form-urlencoded")
            .text();
    }
    static QByteArray arquivo(const QStringList& linhas)
    {
        return "arquivo=" + net::formEncode(linhas.join(QStringLiteral("\r\n")));
    }
    static QString chave(const QString& modelo, int numero)
    {
        const QString sem = QStringLiteral("35261211222333000181") + modelo + QStringLiteral("001") +
                            QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + QStringLiteral("112345678");
        return sem + QString::number(kit::digitoChave(sem));
    }

    standin::ServicosStandin servicos;
    standin::PortasServicos portas;
    net::HttpClient cliente;
};

TEST_F(ServicosStandinTest, TheHarnessHostsEveryServiceOnLoopback)
{
    EXPECT_NE(portas.managerEdoc, 0);
    EXPECT_NE(portas.smtp, 0);
    EXPECT_TRUE(servicos.descricaoPortas().startsWith(
        QStringLiteral("manager_edoc=%1\nsmtp=%2\n").arg(portas.managerEdoc).arg(portas.smtp)));
    EXPECT_TRUE(servicos.descricaoPortas().contains(QStringLiteral("plugboleto=%1\nplugboleto_impressao=%2\n")
                                                        .arg(portas.plugBoleto)
                                                        .arg(portas.plugBoletoImpressao)));
    EXPECT_TRUE(servicos.descricaoPortas().endsWith(QStringLiteral("seguradora=%1\nravex_soap=%2\nrastreabilidade=%3\n")
                                                        .arg(portas.seguradora)
                                                        .arg(portas.ravexSoap)
                                                        .arg(portas.rastreabilidade)));
    for (const quint16 porta : {portas.pathfind, portas.trafegus, portas.smp, portas.ravex, portas.plugBoleto,
                                portas.plugBoletoImpressao, portas.seguradora, portas.ravexSoap, portas.rastreabilidade})
        EXPECT_NE(porta, 0);
    QTcpSocket smtp;
    smtp.connectToHost(QStringLiteral("127.0.0.1"), portas.smtp);
    ASSERT_TRUE(smtp.waitForReadyRead(5000));
    EXPECT_TRUE(smtp.readAll().startsWith("220"));

    // A second harness cannot take the same ports: nothing stays half started.
    standin::ServicosStandin outro;
    EXPECT_THROW(outro.iniciar(portas), platform::Error);
    EXPECT_EQ(outro.portas().managerEdoc, 0);
    EXPECT_EQ(outro.portas().smtp, 0);
    EXPECT_EQ(outro.portas().plugBoleto, 0);

    // Without the account's login every path answers an error reply.
    net::HttpClient anonimo;
    EXPECT_TRUE(anonimo.get(QUrl(servicos.managerEdoc().urlBase() + QStringLiteral("/ManagerAPIWeb/nfe/status")))
                    .text()
                    .startsWith(QLatin1String("EXCEPTION|EspdManAutenticacaoException|")));
}

TEST_F(ServicosStandinTest, DocumentsFollowTheirCycleFromSendToCancellation)
{
    const QString k = chave(QStringLiteral("58"), 15);
    servicos.managerEdoc().definirDesfecho(k, {QStringLiteral("RECEBIDA"), QStringLiteral("105"), {}},
                                           standin::Desfecho());
    EXPECT_EQ(post(QStringLiteral("/ManagerAPIWeb/mdfe/envia"),
                   arquivo({QStringLiteral("Formato=tx2"), QStringLiteral("incluirenviMDFe"), QStringLiteral("idLote=9"),
                            QStringLiteral("Id_3=MDFe") + k, QStringLiteral("salvarenviMDFe")})),
              QStringLiteral("9|%1|105|Lote em processamento").arg(k));
    const QString porChave = QStringLiteral("/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=chave%2Csituacao%2Cnmdf"
                                            "%2Cserie%2Cdtencerramento&Filtro=chave%3D") +
                             k;
    EXPECT_EQ(get(porChave), QStringLiteral("%1|RECEBIDA|15|1|").arg(k));

    EXPECT_EQ(post(QStringLiteral("/ManagerAPIWeb/mdfe/resolve"), "chaveNota=" + k.toUtf8()),
              QStringLiteral("OK|Documento resolvido"));
    EXPECT_TRUE(get(porChave).startsWith(k + QStringLiteral("|AUTORIZADA|")));
    EXPECT_TRUE(post(QStringLiteral("/ManagerAPIWeb/mdfe/encerra"),
                     "ChaveNota=" + k.toUtf8() + "&DataEncerramento=2026-03-05&CodUfEncerramento=41")
                    .endsWith(QLatin1String("|135|Evento registrado")));
    EXPECT_EQ(get(porChave), QStringLiteral("%1|ENCERRADA|15|1|05/03/2026 00:00:00").arg(k));

    // Unknown keys answer the kinds the clients test for.
    EXPECT_TRUE(post(QStringLiteral("/ManagerAPIWeb/mdfe/resolve"), "chaveNota=1")
                    .startsWith(QLatin1String("EXCEPTION|EspdManCTeHandleNotFoundException|")));
    EXPECT_TRUE(post(QStringLiteral("/ManagerAPIWeb/nfe/descarta"), "chaveNota=1")
                    .startsWith(QLatin1String("EXCEPTION|EspdManNFeHandleNotFoundException|")));

    // NF-e: a lot, its consult in order, the cancellation and the PDF.
    const QString n1 = chave(QStringLiteral("55"), 1);
    const QString n2 = chave(QStringLiteral("55"), 2);
    servicos.managerEdoc().definirDesfecho(n2, {QStringLiteral("REJEITADA"), QStringLiteral("204"), {}});
    EXPECT_EQ(post(QStringLiteral("/ManagerAPIWeb/nfe/envia"),
                   arquivo({QStringLiteral("NumLote=77"), QStringLiteral("Formato=tx2"), QStringLiteral("INCLUIR"),
                            QStringLiteral("ID_A03=NFe") + n1, QStringLiteral("SALVAR"), QStringLiteral("INCLUIR"),
                            QStringLiteral("id_a03=NFe") + n2, QStringLiteral("SALVAR")})),
              QStringLiteral("OK|Lote 77 recebido"));
    const QString lote = get(QStringLiteral("/ManagerAPIWeb/nfe/consulta?Campos=chave%2Ccstat%2Csituacao"
                                            "&Filtro=lote%3D77&Ordem=handle+desc"));
    EXPECT_EQ(lote, QStringLiteral("%1|204|REJEITADA\r\n%2|100|AUTORIZADA").arg(n2, n1));
    EXPECT_TRUE(post(QStringLiteral("/ManagerAPIWeb/nfe/cancela"), "ChaveNota=" + n2.toUtf8())
                    .startsWith(QLatin1String("EXCEPTION|EspdManCancelamentoException|")));
    EXPECT_TRUE(post(QStringLiteral("/ManagerAPIWeb/nfe/cancela"),
                     "ChaveNota=" + n1.toUtf8() + "&Justificativa=Erro+na+emiss%C3%A3o")
                    .endsWith(QLatin1String("|135|Evento registrado e vinculado a NF-e")));
    const QString cancelamento =
        get(QStringLiteral("/ManagerAPIWeb/nfe/consulta?limite=1&Campos=situacao%2Cxmlcancdestinatario&Filtro=chave%3D") +
            n1);
    EXPECT_TRUE(cancelamento.startsWith(QLatin1String("CANCELADA|<![CDATA[<procCancNFe")));
    EXPECT_TRUE(cancelamento.contains(QStringLiteral("<xJust>Erro na emissão</xJust>")));
    const QString pdf = get(QStringLiteral("/ManagerAPIWeb/nfe/imprime?ChaveNota=") + n1 +
                            QStringLiteral("&url=1&ModoImpressao=PDF"));
    EXPECT_TRUE(cliente.get(QUrl(pdf)).body.startsWith("%PDF-"));
}

TEST_F(ServicosStandinTest, NfseDisablingModesAndMailBehaveAsTheClientsExpect)
{
    const QStringList rps{QStringLiteral("formato=tx2"), QStringLiteral("INCLUIRRPS"),
                          QStringLiteral("IdIntegracao=611"), QStringLiteral("NumeroRps=12"),
                          QStringLiteral("SerieRps=1"), QStringLiteral("SALVARRPS")};
    EXPECT_EQ(post(QStringLiteral("/ManagerAPIWeb/nfse/envia"), arquivo(rps)), QStringLiteral("1|611|RECEBIDO"));
    const QString repetido = post(QStringLiteral("/ManagerAPIWeb/nfse/envia"), arquivo(rps));
    EXPECT_EQ(repetido, QStringLiteral("EspdManNFSeJaExiste|O RPS rps(12) série(1) já existe"));
    EXPECT_FALSE(repetido.toUpper().contains(QLatin1String("EXCEPTION")));
    EXPECT_TRUE(get(QStringLiteral("/ManagerAPIWeb/nfse/consulta?Campos=handle&Visao=TspdNFSe&Filtro=cnpj%3D"
                                   "11222333000181+and+idintegracao%3D999"))
                    .contains(QLatin1String("Nenhum"), Qt::CaseInsensitive));
    EXPECT_EQ(get(QStringLiteral("/ManagerAPIWeb/nfse/consulta?limite=1&Campos=handle&Visao=TspdNFSe&Filtro=cnpj%3D"
                                 "11222333000181+and+idintegracao%3D611")),
              QStringLiteral("1"));

    // The authority takes no justification under 15 characters.
    EXPECT_EQ(post(QStringLiteral("/ManagerAPIWeb/nfe/inutiliza"),
                   "Grupo=g&CNPJ=11222333000181&Ano=26&Serie=1&NFIni=10&NFFin=20&Justificativa=Quebra"),
              QStringLiteral("EXCEPTION|EspdManJustificativaException|A justificativa deve ter no mínimo 15 caracteres"));
    const QByteArray faixa = "Grupo=g&CNPJ=11222333000181&Ano=26&Serie=1&NFIni=10&NFFin=20&Justificativa=Quebra+de+sequencia";
    EXPECT_TRUE(post(QStringLiteral("/ManagerAPIWeb/nfe/inutiliza"), faixa)
                    .endsWith(QLatin1String("|102|102,Inutilizacao de numero homologado")));
    EXPECT_TRUE(post(QStringLiteral("/ManagerAPIWeb/nfe/inutiliza"),
                     "Grupo=g&CNPJ=11222333000181&Ano=26&Serie=1&NFIni=20&NFFin=25&Justificativa=Numeros+pulados+no+sistema")
                    .contains(QLatin1String("|241|Rejeicao:")));

    EXPECT_EQ(get(QStringLiteral("/ManagerAPIWeb/cte/modo?Modo=SVCSP")), QStringLiteral("OK|Modo alterado para SVCSP"));
    EXPECT_TRUE(get(QStringLiteral("/ManagerAPIWeb/cte/status")).contains(QLatin1String("MODOATUAL=SVCSP|")));
    EXPECT_TRUE(get(QStringLiteral("/ManagerAPIWeb/cte/modo?GetConfig=1")).startsWith(QLatin1String("ModoOperacao=SVCSP")));
    EXPECT_TRUE(get(QStringLiteral("/ManagerAPIWeb/mdfe/modo?Modo=SVCSP")).startsWith(QLatin1String("EXCEPTION|")));
    EXPECT_TRUE(get(QStringLiteral("/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO&Grupo=g&CNPJ=1")).isEmpty());
    standin::ConfigManager config;
    config.vencimentoCertificado = QDateTime(QDate(2027, 1, 31), QTime(23, 59, 59));
    servicos.managerEdoc().setConfig(QStringLiteral("nfe"), config);
    EXPECT_EQ(get(QStringLiteral("/ManagerAPIWeb/nfe/modo?GETVENCIMENTOCERTIFICADO&Grupo=g&CNPJ=1")),
              QStringLiteral("31/01/2027 23:59:59"));

    // The e-mail block: one encoded text of CR LF lines; an address that is none is refused.
    EXPECT_EQ(post(QStringLiteral("/ManagerAPIWeb/nfse/email"),
                   net::formEncode(QStringLiteral("EmailTomador=ab.com.br\r\nHandle=1\r\nAssunto=Nota 12"))),
              QStringLiteral("EXCEPTION|EspdManEmailException|Endereço de e-mail inválido: ab.com.br"));
    EXPECT_EQ(post(QStringLiteral("/ManagerAPIWeb/nfse/email"),
                   net::formEncode(QStringLiteral("EmailTomador=a@b.com.br\r\nHandle=1\r\nAssunto=Nota 12"))),
              QStringLiteral("OK|E-mail enviado"));
    const standin::EventoManager email = servicos.managerEdoc().eventos().last();
    EXPECT_EQ(email.operacao, QStringLiteral("email"));
    EXPECT_EQ(email.campos.value(2).second, QStringLiteral("Nota 12"));
}

} // namespace
