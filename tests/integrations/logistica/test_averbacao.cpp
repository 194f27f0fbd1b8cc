#include "logistica_fixture.h"

#include "integrations/seguro/averbacao_cte.h"
#include "platform/core/error.h"
#include "standin/services/http/certificado_tls.h"

using standin::SeguradoraStandin;

namespace {

using Averbacao = LogisticaFixture;

const QString kXmlCte305 = QStringLiteral(
    "<cteProc><CTe><infCte Id=\"CTe41250347382915000172570010000012051143391160\"><ide><xObs>Carga &amp; descarga, "
    "seção frigorífica: 5 €</xObs></ide></infCte></CTe><protCTe><infProt>"
    "<chCTe>41250347382915000172570010000012051143391160</chCTe></infProt></protCTe></cteProc>");

TEST_F(Averbacao, TheCteTravelsWholeInLatin1AndAnEndorsementIsRecordedOnce)
{
    m_seguradora.setProximoProtocolo(999);
    const TXMLAverbacao r = seguro::AverbarCTe(0, 305);

    EXPECT_EQ(r.tipoRetorno, TTipoRetorno::trAverbado);
    EXPECT_EQ(r.ProtocoloAverbacao, QStringLiteral("999"));
    EXPECT_EQ(r.NumDoc, QStringLiteral("1205"));
    EXPECT_EQ(r.CNPJEmissor, QStringLiteral("47382915000172"));
    EXPECT_TRUE(r.XML.contains(QLatin1String("<AVERBADO>")));

    const auto recebidas = m_seguradora.http().requisicoes();
    ASSERT_EQ(recebidas.size(), 1);
    EXPECT_EQ(recebidas[0].status, 200); // the service's check of the RPC/encoded shape passed
    EXPECT_EQ(recebidas[0].cabecalho("SOAPAction"), "\"urn:ATMWebSvr#averbaCTe20\"");
    EXPECT_EQ(recebidas[0].cabecalho("Content-Type"), "text/xml; charset=ISO-8859-1");
    const QByteArray& corpo = recebidas[0].corpo;
    EXPECT_TRUE(corpo.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    EXPECT_TRUE(corpo.contains("se\xE7\xE3o frigor\xED" "fica")) << corpo.toStdString(); // one byte a letter
    EXPECT_TRUE(corpo.contains("&#8364;"));                                             // what Latin-1 lacks
    const net::XmlElement operacao = envelope(corpo).child(u"Body")->children.front();
    EXPECT_EQ(operacao.childText(u"xmlCTe"), kXmlCte305);
    EXPECT_EQ(operacao.childText(u"usuario"), QStringLiteral("transteste"));
    EXPECT_EQ(operacao.childText(u"codatm"), QStringLiteral("ATM-7"));

    // Endorsed again: the insurer refuses with "001" and the first protocol, which stands.
    const TXMLAverbacao repetida = seguro::AverbarCTe(0, 305);
    EXPECT_EQ(repetida.tipoRetorno, TTipoRetorno::trAverbado);
    EXPECT_EQ(repetida.CodigoErro, QStringLiteral("001"));
    EXPECT_EQ(repetida.ProtocoloAverbacao, QStringLiteral("999"));
    EXPECT_EQ(m_seguradora.averbacoes().size(), 1);
}

TEST_F(Averbacao, AlreadyEndorsedIsAnEndorsementUnderTheProtocolItCarries)
{
    m_seguradora.http().roteirizar(standin::Roteiro{
        .caminho = QStringLiteral("/index.soap"),
        .resposta = SeguradoraStandin::resposta(QStringLiteral(
            "<Retorno><ERRO><NUMDOC>1205</NUMDOC><SERIEDOC>1</SERIEDOC><FILIALDOC>1</FILIALDOC>"
            "<CNPJEMISSOR>47382915000172</CNPJEMISSOR><ERRODETALHE><CODIGO>001</CODIGO><VALORENVIADO/>"
            "<VALORESPERADO/><LIMITE/><DESCCOMPLETA>Documento já averbado</DESCCOMPLETA><PROTOCOLO>"
            "<DATA>01/02/2025</DATA><HORA>10:11:12</HORA><PROTOCOLONUMERO>999</PROTOCOLONUMERO></PROTOCOLO>"
            "</ERRODETALHE></ERRO></Retorno>"))});
    const TXMLAverbacao r = seguro::AverbarCTe(0, 305);
    EXPECT_EQ(r.tipoRetorno, TTipoRetorno::trAverbado);
    EXPECT_EQ(r.ProtocoloAverbacao, QStringLiteral("999"));
    EXPECT_EQ(r.DataAverbacao, QStringLiteral("01/02/2025"));
    EXPECT_EQ(r.HoraAverbacao, QStringLiteral("10:11:12"));
    EXPECT_EQ(r.CodigoErro, QStringLiteral("001"));
    EXPECT_EQ(r.DescCompletaErro, QStringLiteral("Documento já averbado"));
}

TEST(LeituraAverbacao, EachReplyGivesItsOutcome)
{
    const struct
    {
        const char* retorno;
        TTipoRetorno tipo;
        const char* protocolo;
        const char* codigo;
    } casos[] = {
        {"<R><TESTE><NUMDOC>7</NUMDOC><PROTOCOLO><DATA>02/02/2025</DATA><HORA>08:00:00</HORA>"
         "<PROTOCOLONUMERO>123</PROTOCOLONUMERO></PROTOCOLO></TESTE></R>",
         TTipoRetorno::trTeste, "123", ""},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><ERRO><NUMDOC>7</NUMDOC><ERRODETALHE><CODIGO>012</CODIGO>"
         "<DESCCOMPLETA>Apólice vencida</DESCCOMPLETA></ERRODETALHE></ERRO></R>",
         TTipoRetorno::trErroAverbacao, "", "012"},
        // Markers are found in any case, elements only by their exact names: no element, no data.
        {"<R><averbado><PROTOCOLO><PROTOCOLONUMERO>5</PROTOCOLONUMERO></PROTOCOLO></averbado></R>",
         TTipoRetorno::trErroAverbacao, "", ""},
        {"<R><OUTRO/></R>", TTipoRetorno::trErroAverbacao, "", ""},
    };
    for (const auto& c : casos) {
        const QString texto = QString::fromUtf8(c.retorno);
        const TXMLAverbacao r = seguro::LerRetornoAverbacao(texto);
        EXPECT_EQ(r.tipoRetorno, c.tipo) << c.retorno;
        EXPECT_EQ(r.ProtocoloAverbacao, QString::fromUtf8(c.protocolo)) << c.retorno;
        EXPECT_EQ(r.CodigoErro, QString::fromUtf8(c.codigo)) << c.retorno;
        EXPECT_EQ(r.XML, texto);
    }
    EXPECT_EQ(seguro::LerRetornoAverbacao(QString::fromUtf8(casos[1].retorno)).DescCompletaErro,
              QStringLiteral("Apólice vencida"));
    EXPECT_THROW(seguro::LerRetornoAverbacao(QStringLiteral("Serviço indisponível")), platform::Error);
}

TEST_F(Averbacao, NothingIsSentWithoutAnInsurerThatEndorsesOnline)
{
    EXPECT_EQ(seguro::AverbarCTe(0, 306).tipoRetorno, TTipoRetorno::trNaoPossuiSeguradora); // its row is cancelled
    EXPECT_EQ(seguro::AverbarCTe(0, 307).tipoRetorno, TTipoRetorno::trNaoUtilizaWebService);
    EXPECT_EQ(seguro::AverbarCTe(0, 999).tipoRetorno, TTipoRetorno::trNaoPossuiSeguradora);
    EXPECT_TRUE(m_seguradora.http().requisicoes().isEmpty());
}

TEST_F(Averbacao, TheCancellationSendsTheCancellationXml)
{
    // None stored yet: an empty xmlCTe goes, and the insurer finds no key in it.
    const TXMLAverbacao semXml = seguro::AverbarCTe(1, 305);
    EXPECT_EQ(semXml.tipoRetorno, TTipoRetorno::trErroAverbacao);
    EXPECT_EQ(semXml.CodigoErro, QStringLiteral("002"));
    EXPECT_TRUE(envelope(m_seguradora.http().requisicoes().at(0).corpo)
                    .child(u"Body")->children.front().childText(u"xmlCTe").isEmpty());

    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'C', XML_CANCELAMENTO = '<procEventoCTe><eventoCTe>"
                        "<infEvento><chCTe>41250347382915000172570010000012051143391160</chCTe><tpEvento>110111"
                        "</tpEvento></infEvento></eventoCTe></procEventoCTe>' WHERE ID_CTE = 305"));
    EXPECT_EQ(seguro::AverbarCTe(1, 305).CodigoErro, QStringLiteral("003")); // never endorsed
    m_seguradora.setProximoProtocolo(50);
    ASSERT_EQ(seguro::AverbarCTe(0, 305).tipoRetorno, TTipoRetorno::trAverbado);
    const TXMLAverbacao cancelamento = seguro::AverbarCTe(1, 305);
    EXPECT_EQ(cancelamento.tipoRetorno, TTipoRetorno::trAverbado);
    EXPECT_EQ(cancelamento.ProtocoloAverbacao, QStringLiteral("51"));
}

TEST_F(Averbacao, EachFaultRaisesWithItsText)
{
    for (const FalhaRoteirizada& f : falhasDeTransporte()) {
        m_seguradora.http().limparRoteiros();
        f.roteirizar(m_seguradora.http(), QStringLiteral("/index.soap"));
        try {
            seguro::AverbarCTe(0, 305);
            ADD_FAILURE() << f.nome << ": no error";
        } catch (const platform::Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(f.trecho))) << f.nome << ": " << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QLatin1String("segredo-atm"))) << f.nome;
        }
    }
}

TEST_F(Averbacao, AnInsurerWhoseCertificateIsNotTrustedGetsNothing)
{
    const standin::CertificadoTls proprio = standin::gerarCertificadoTls(QStringLiteral("localhost"));
    standin::ServidorHttpGravado falso(QStringLiteral("seguradora falsa"), [](const standin::RequisicaoGravada&) {
        return SeguradoraStandin::resposta(QStringLiteral("<R><AVERBADO><PROTOCOLO><PROTOCOLONUMERO>1</PROTOCOLONUMERO>"
                                                          "</PROTOCOLO></AVERBADO></R>"));
    });
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(proprio.certificado);
    tls.setPrivateKey(proprio.chave);
    const quint16 porta = falso.iniciar(0, tls);
    qputenv("MDFE_SEGURADORA_ENDERECO", QStringLiteral("https://127.0.0.1:%1/index.soap").arg(porta).toUtf8());
    try {
        seguro::AverbarCTe(0, 305);
        ADD_FAILURE() << "endorsed through a server nobody vouches for";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("não foi aceito"))) << e.message().toStdString();
    }
    for (const standin::RequisicaoGravada& r : falso.requisicoes())
        EXPECT_TRUE(r.corpo.isEmpty()); // the account never left the desktop
}

} // namespace
