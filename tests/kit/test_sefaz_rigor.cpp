#include "kit_fixture.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/certificado.h"
#include "platform/kit/envelope_sefaz.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/kit.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/kit/mensagens_sefaz.h"
#include "platform/kit/validacao_esquema.h"
#include "standin/services/sefaz/atendimento_sefaz.h"

#include <QRegularExpression>

using kit::OperacaoSefaz;
using kit::TipoDocumento;

namespace {

// The schema every reply of a service must be valid by.
QString esquemaDaResposta(TipoDocumento tipo, OperacaoSefaz operacao)
{
    switch (tipo) {
    case TipoDocumento::MDFe:
        switch (operacao) {
        case OperacaoSefaz::Autorizacao: return kit::esquema::kRetMDFe;
        case OperacaoSefaz::Consulta: return kit::esquema::kRetConsSitMDFe;
        case OperacaoSefaz::Status: return kit::esquema::kRetConsStatServMDFe;
        case OperacaoSefaz::Evento: return kit::esquema::kRetEventoMDFe;
        default: return kit::esquema::kRetConsMDFeNaoEnc;
        }
    case TipoDocumento::CTe:
        switch (operacao) {
        case OperacaoSefaz::Autorizacao: return kit::esquema::kRetCTe;
        case OperacaoSefaz::Consulta: return kit::esquema::kRetConsSitCTe;
        case OperacaoSefaz::Status: return QStringLiteral("cte-4.00/retConsStatServCTe_v4.00.xsd");
        default: return kit::esquema::kRetEventoCTe;
        }
    case TipoDocumento::NFe:
        break;
    }
    switch (operacao) {
    case OperacaoSefaz::Autorizacao: return QStringLiteral("nfe-4.00/retEnviNFe_v4.00.xsd");
    case OperacaoSefaz::RetornoAutorizacao: return QStringLiteral("nfe-4.00/retConsReciNFe_v4.00.xsd");
    case OperacaoSefaz::Consulta: return QStringLiteral("nfe-4.00/retConsSitNFe_v4.00.xsd");
    case OperacaoSefaz::Status: return QStringLiteral("nfe-4.00/retConsStatServ_v4.00.xsd");
    case OperacaoSefaz::Evento: return QStringLiteral("nfe-4.00/retEnvEvento_v1.00.xsd");
    default: return QStringLiteral("nfe-4.00/retInutNFe_v4.00.xsd");
    }
}

const QString kMotivoCancelamento = QStringLiteral("Viagem cancelada pelo cliente");
// A minute after the authority's clock (2024-03-05T14:07:09-03:00), within its tolerance.
const QString kMomentoDoEvento = QStringLiteral("2024-03-05T14:08:00-03:00");

// Requests of every kind and service, straight to the authority as the wire brings them (the
// kit refuses most of these broken requests before they leave): the documents authorised first,
// so that the events have something to speak of.
class SefazRigor : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        auto manifestos = mdfe();
        m_mdfe = manifestos->AssinarMDFe(manifestos->ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe)));
        auto notas = nfe();
        m_nfe = notas->AssinarNota(notas->ConverterLoteParaXml(amostra::tx2NFe(amostra::kChaveNFe),
                                                                QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false));
        auto conhecimentos = cte();
        m_cte = conhecimentos->AssinarCT(conhecimentos->GerarXMLporTX2(amostra::tx2CTe(amostra::kChaveCTe)));
    }

    QString pedir(TipoDocumento tipo, OperacaoSefaz operacao, const QString& mensagem, int* status = nullptr,
                  const QByteArray& tipoConteudo = {})
    {
        return pedirAutoridade(tipo, operacao, mensagem, status, tipoConteudo);
    }

    static QString assinar(const QString& xml, const QString& elemento, const QString& pfx = certificado())
    {
        return kit::assinarXml(xml, elemento, pfx, amostra::kSenha);
    }

    QString eventoMDFe(const QString& nProt, const QString& pfx = certificado(), const QString& dhEvento = kMomentoDoEvento) const
    {
        kit::mdfe::PedidoEvento pedido;
        pedido.tpEvento = kit::mdfe::kCancelamento;
        pedido.chave = amostra::kChaveMDFe;
        pedido.cnpj = QStringLiteral("12345678000195");
        pedido.dhEvento = dhEvento;
        pedido.nProt = nProt;
        pedido.xJust = kMotivoCancelamento;
        return assinar(kit::mdfe::montarEvento(pedido), QStringLiteral("infEvento"), pfx);
    }

    static QString cancelamento(TipoDocumento tipo, const QString& chave, const QString& nProt,
                                const QString& pfx = certificado(), const QString& dhEvento = kMomentoDoEvento)
    {
        kit::PedidoCancelamento pedido;
        pedido.tipo = tipo;
        pedido.cnpj = QStringLiteral("12345678000195");
        pedido.chave = chave;
        pedido.dhEvento = dhEvento;
        pedido.nProt = nProt;
        pedido.xJust = kMotivoCancelamento;
        const QString evento = assinar(kit::mensagemCancelamento(pedido), QStringLiteral("infEvento"), pfx);
        return tipo == TipoDocumento::NFe ? kit::mensagemLoteEventoNFe(QStringLiteral("7"), evento) : evento;
    }

    static QString inutilizacao(const QString& serie, const QString& pfx = certificado())
    {
        return assinar(kit::mensagemInutilizacaoNFe(2, 35, QStringLiteral("24"), QStringLiteral("12345678000195"),
                                                    QStringLiteral("55"), serie, QStringLiteral("900"), QStringLiteral("905"),
                                                    QStringLiteral("Numeracao pulada por falha do sistema")),
                       QStringLiteral("infInut"), pfx);
    }

    // The three documents authorised; their protocols.
    void autorizarTodos()
    {
        ASSERT_EQ(campoDaResposta(pedir(TipoDocumento::MDFe, OperacaoSefaz::Autorizacao, m_mdfe), QStringLiteral("cStat")),
                  QStringLiteral("100"));
        ASSERT_EQ(campoDaResposta(pedir(TipoDocumento::CTe, OperacaoSefaz::Autorizacao, m_cte), QStringLiteral("cStat")),
                  QStringLiteral("100"));
        const QString envio = pedir(TipoDocumento::NFe, OperacaoSefaz::Autorizacao, kit::mensagemLoteNFe(QStringLiteral("1"), m_nfe));
        ASSERT_EQ(campoDaResposta(envio, QStringLiteral("cStat")), QStringLiteral("103")) << qPrintable(envio);
        const QString recibo = pedir(TipoDocumento::NFe, OperacaoSefaz::RetornoAutorizacao,
                                     kit::mensagemRecibo(2, campoDaResposta(envio, QStringLiteral("nRec"))));
        ASSERT_TRUE(recibo.contains(QStringLiteral("<cStat>100</cStat>"))) << qPrintable(recibo);
        for (const QString& chave : {amostra::kChaveMDFe, amostra::kChaveNFe, amostra::kChaveCTe})
            ASSERT_EQ(m_sefaz.inspecao().estado(chave).situacao, QStringLiteral("AUTORIZADO"));
    }

    QString protocolo(const QString& chave) const { return m_sefaz.inspecao().estado(chave).nProt; }

    QString m_mdfe;
    QString m_nfe;
    QString m_cte;
};

struct CasoRigor
{
    const char* caso;
    TipoDocumento tipo;
    OperacaoSefaz operacao;
    QString mensagem;
    const char* cStat;
    const char* motivo; // what xMotivo names
};

void conferir(const CasoRigor& caso, const QString& resposta)
{
    EXPECT_EQ(campoDaResposta(resposta, QStringLiteral("cStat")), QString::fromLatin1(caso.cStat))
        << caso.caso << ": " << qPrintable(resposta);
    EXPECT_TRUE(campoDaResposta(resposta, QStringLiteral("xMotivo")).contains(QString::fromUtf8(caso.motivo)))
        << caso.caso << ": " << qPrintable(resposta);
    const QList<kit::FalhaEsquema> falhas = kit::validarEsquema(resposta, esquemaDaResposta(caso.tipo, caso.operacao));
    EXPECT_TRUE(falhas.isEmpty()) << caso.caso << ": " << qPrintable(kit::descreverFalhas(falhas)) << "\n"
                                  << qPrintable(resposta);
}

} // namespace

TEST_F(SefazRigor, EveryServiceOfEveryKindAnswersItsOwnReplyDocument)
{
    autorizarTodos();
    const QString nRec = m_sefaz.inspecao().estado(amostra::kChaveNFe).recibo;
    const CasoRigor casos[] = {
        {"MDF-e consulta", TipoDocumento::MDFe, OperacaoSefaz::Consulta, kit::mensagemConsulta(TipoDocumento::MDFe, 2, amostra::kChaveMDFe), "100", ""},
        {"MDF-e status", TipoDocumento::MDFe, OperacaoSefaz::Status, kit::mensagemStatus(TipoDocumento::MDFe, 2, 35), "107", ""},
        {"MDF-e não encerrados", TipoDocumento::MDFe, OperacaoSefaz::NaoEncerrados, kit::mensagemNaoEncerrados(2, amostra::kCnpj), "111", ""},
        {"MDF-e duplicado", TipoDocumento::MDFe, OperacaoSefaz::Autorizacao, m_mdfe, "204", "Duplicidade"},
        {"MDF-e evento", TipoDocumento::MDFe, OperacaoSefaz::Evento, eventoMDFe(protocolo(amostra::kChaveMDFe)), "135", ""},
        {"NF-e recibo", TipoDocumento::NFe, OperacaoSefaz::RetornoAutorizacao, kit::mensagemRecibo(2, nRec), "104", ""},
        {"NF-e recibo desconhecido", TipoDocumento::NFe, OperacaoSefaz::RetornoAutorizacao, kit::mensagemRecibo(2, QStringLiteral("358249999999999")), "106", ""},
        {"NF-e consulta", TipoDocumento::NFe, OperacaoSefaz::Consulta, kit::mensagemConsulta(TipoDocumento::NFe, 2, amostra::kChaveNFe), "100", ""},
        {"NF-e status", TipoDocumento::NFe, OperacaoSefaz::Status, kit::mensagemStatus(TipoDocumento::NFe, 2, 35), "107", ""},
        {"NF-e inutilização", TipoDocumento::NFe, OperacaoSefaz::Inutilizacao, inutilizacao(QStringLiteral("1")), "102", ""},
        {"NF-e evento", TipoDocumento::NFe, OperacaoSefaz::Evento, cancelamento(TipoDocumento::NFe, amostra::kChaveNFe, protocolo(amostra::kChaveNFe)), "128", ""},
        {"NF-e consulta cancelada", TipoDocumento::NFe, OperacaoSefaz::Consulta, kit::mensagemConsulta(TipoDocumento::NFe, 2, amostra::kChaveNFe), "101", ""},
        {"CT-e consulta", TipoDocumento::CTe, OperacaoSefaz::Consulta, kit::mensagemConsulta(TipoDocumento::CTe, 2, amostra::kChaveCTe), "100", ""},
        {"CT-e status", TipoDocumento::CTe, OperacaoSefaz::Status, kit::mensagemStatus(TipoDocumento::CTe, 2, 35), "107", ""},
        {"CT-e evento", TipoDocumento::CTe, OperacaoSefaz::Evento, cancelamento(TipoDocumento::CTe, amostra::kChaveCTe, protocolo(amostra::kChaveCTe)), "135", ""},
    };
    for (const CasoRigor& caso : casos)
        conferir(caso, pedir(caso.tipo, caso.operacao, caso.mensagem));
    // The CT-e's query lists its event (procEventoCTe, which its own schema validates).
    const QString cancelado = pedir(TipoDocumento::CTe, OperacaoSefaz::Consulta,
                                    kit::mensagemConsulta(TipoDocumento::CTe, 2, amostra::kChaveCTe));
    EXPECT_EQ(campoDaResposta(cancelado, QStringLiteral("cStat")), QStringLiteral("101")) << qPrintable(cancelado);
    const qsizetype inicio = cancelado.indexOf(QLatin1String("<procEventoCTe"));
    const QString procEvento = cancelado.mid(inicio, cancelado.indexOf(QLatin1String("</procEventoCTe>")) + 16 - inicio);
    EXPECT_TRUE(kit::validarEsquema(procEvento, kit::esquema::kProcEventoCTe).isEmpty()) << qPrintable(procEvento);
    // The NF-e's event is registered inside its batch's reply.
    EXPECT_EQ(m_sefaz.inspecao().estado(amostra::kChaveNFe).situacao, QStringLiteral("CANCELADO"));
}

TEST_F(SefazRigor, ARequestWithOneElementBrokenIsRefusedByItsSchemaNamingIt)
{
    autorizarTodos();
    const auto trocar = [](QString texto, const QString& de, const QString& para) {
        EXPECT_TRUE(texto.contains(de)) << qPrintable(de);
        return texto.replace(de, para);
    };
    const QString chaveMDFe = amostra::kChaveMDFe;
    const CasoRigor casos[] = {
        // The documents: the schema is judged before the signature that the change broke.
        {"MDF-e", TipoDocumento::MDFe, OperacaoSefaz::Autorizacao,
         trocar(m_mdfe, QStringLiteral("<serie>1</serie>"), QStringLiteral("<serie>abc</serie>")), "215", "serie"},
        {"MDF-e modal", TipoDocumento::MDFe, OperacaoSefaz::Autorizacao,
         trocar(m_mdfe, QStringLiteral("<RNTRC>12345678</RNTRC>"), QStringLiteral("<RNTRC>x</RNTRC>")), "215", "RNTRC"},
        {"MDF-e consulta", TipoDocumento::MDFe, OperacaoSefaz::Consulta,
         kit::mensagemConsulta(TipoDocumento::MDFe, 2, chaveMDFe.left(40)), "215", "chMDFe"},
        {"MDF-e status", TipoDocumento::MDFe, OperacaoSefaz::Status,
         trocar(kit::mensagemStatus(TipoDocumento::MDFe, 2, 35), QStringLiteral("<tpAmb>2</tpAmb>"), QStringLiteral("<tpAmb>9</tpAmb>")), "215", "tpAmb"},
        {"MDF-e evento", TipoDocumento::MDFe, OperacaoSefaz::Evento,
         trocar(eventoMDFe(protocolo(chaveMDFe)), QStringLiteral("<nSeqEvento>1</nSeqEvento>"), QStringLiteral("<nSeqEvento>x</nSeqEvento>")), "215", "nSeqEvento"},
        {"MDF-e evento, seu grupo", TipoDocumento::MDFe, OperacaoSefaz::Evento,
         trocar(eventoMDFe(protocolo(chaveMDFe)), kMotivoCancelamento, QStringLiteral("curta")), "215", "xJust"},
        {"MDF-e não encerrados", TipoDocumento::MDFe, OperacaoSefaz::NaoEncerrados, kit::mensagemNaoEncerrados(2, QStringLiteral("123")), "215", "CNPJ"},
        {"NF-e lote", TipoDocumento::NFe, OperacaoSefaz::Autorizacao,
         trocar(kit::mensagemLoteNFe(QStringLiteral("1"), m_nfe), QStringLiteral("<serie>1</serie>"), QStringLiteral("<serie>abc</serie>")), "225", "serie"},
        {"NF-e recibo", TipoDocumento::NFe, OperacaoSefaz::RetornoAutorizacao, kit::mensagemRecibo(2, QStringLiteral("12")), "215", "nRec"},
        {"NF-e consulta", TipoDocumento::NFe, OperacaoSefaz::Consulta,
         trocar(kit::mensagemConsulta(TipoDocumento::NFe, 2, amostra::kChaveNFe), QStringLiteral("<xServ>CONSULTAR</xServ>"),
                QStringLiteral("<xServ>X</xServ>")), "215", "xServ"},
        {"NF-e status", TipoDocumento::NFe, OperacaoSefaz::Status,
         trocar(kit::mensagemStatus(TipoDocumento::NFe, 2, 35), QStringLiteral("<cUF>35</cUF>"), QStringLiteral("<cUF>99</cUF>")), "215", "cUF"},
        {"NF-e evento", TipoDocumento::NFe, OperacaoSefaz::Evento,
         trocar(cancelamento(TipoDocumento::NFe, amostra::kChaveNFe, protocolo(amostra::kChaveNFe)), kMotivoCancelamento, QStringLiteral("curta")), "215", "xJust"},
        {"NF-e evento sem sentido", TipoDocumento::NFe, OperacaoSefaz::Evento,
         QStringLiteral("<envEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><lixo/></envEvento>"), "215", "lixo"},
        {"NF-e inutilização da série abc", TipoDocumento::NFe, OperacaoSefaz::Inutilizacao, inutilizacao(QStringLiteral("abc")), "215", "serie"},
        {"CT-e", TipoDocumento::CTe, OperacaoSefaz::Autorizacao,
         trocar(m_cte, QStringLiteral("<serie>1</serie>"), QStringLiteral("<serie>abc</serie>")), "215", "serie"},
        {"CT-e consulta", TipoDocumento::CTe, OperacaoSefaz::Consulta, kit::mensagemConsulta(TipoDocumento::CTe, 2, QStringLiteral("1")), "215", "chCTe"},
        {"CT-e status", TipoDocumento::CTe, OperacaoSefaz::Status,
         trocar(kit::mensagemStatus(TipoDocumento::CTe, 2, 35), QStringLiteral("<xServ>STATUS</xServ>"), QStringLiteral("<xServ>X</xServ>")), "215", "xServ"},
        {"CT-e evento, seu grupo", TipoDocumento::CTe, OperacaoSefaz::Evento,
         trocar(cancelamento(TipoDocumento::CTe, amostra::kChaveCTe, protocolo(amostra::kChaveCTe)),
                QStringLiteral("<nProt>%1</nProt>").arg(protocolo(amostra::kChaveCTe)), QStringLiteral("<nProt>x</nProt>")), "215", "nProt"},
    };
    for (const CasoRigor& caso : casos)
        conferir(caso, pedir(caso.tipo, caso.operacao, caso.mensagem));
    // Nothing was registered by any of them: the documents are as they were, the range is free.
    for (const QString& chave : {amostra::kChaveMDFe, amostra::kChaveNFe, amostra::kChaveCTe}) {
        EXPECT_EQ(m_sefaz.inspecao().estado(chave).situacao, QStringLiteral("AUTORIZADO")) << qPrintable(chave);
        EXPECT_TRUE(m_sefaz.inspecao().estado(chave).eventos.isEmpty()) << qPrintable(chave);
    }
    conferir({"NF-e inutilização", TipoDocumento::NFe, OperacaoSefaz::Inutilizacao, {}, "102", ""},
             pedir(TipoDocumento::NFe, OperacaoSefaz::Inutilizacao, inutilizacao(QStringLiteral("1"))));
}

TEST_F(SefazRigor, WhatAnotherCompanySignedOrWhatIsDatedAheadIsRefusedAndChangesNothing)
{
    const QString outra = certificadoOutroCnpj();
    auto manifestos = mdfe();
    manifestos->setCaminhoCertificado(outra);
    const QString mdfeDeOutra = manifestos->AssinarMDFe(manifestos->ConverterTx2ParaXml(amostra::tx2MDFe(amostra::kChaveMDFe)));
    auto notas = nfe();
    notas->setCaminhoCertificado(outra);
    const QString nfeDeOutra = notas->AssinarNota(notas->ConverterLoteParaXml(
        amostra::tx2NFe(amostra::kChaveNFe), QStringLiteral("lkTXTDataSet"), QStringLiteral("pl_009"), false));
    auto conhecimentos = cte();
    conhecimentos->setCaminhoCertificado(outra);
    const QString cteDeOutra = conhecimentos->AssinarCT(conhecimentos->GerarXMLporTX2(amostra::tx2CTe(amostra::kChaveCTe)));
    const CasoRigor documentos[] = {
        {"MDF-e", TipoDocumento::MDFe, OperacaoSefaz::Autorizacao, mdfeDeOutra, "213", "CNPJ-Base"},
        {"CT-e", TipoDocumento::CTe, OperacaoSefaz::Autorizacao, cteDeOutra, "213", "CNPJ-Base"},
    };
    for (const CasoRigor& caso : documentos)
        conferir(caso, pedir(caso.tipo, caso.operacao, caso.mensagem));
    // The note is refused in its batch's receipt.
    const QString envio = pedir(TipoDocumento::NFe, OperacaoSefaz::Autorizacao, kit::mensagemLoteNFe(QStringLiteral("1"), nfeDeOutra));
    const QString recibo = pedir(TipoDocumento::NFe, OperacaoSefaz::RetornoAutorizacao,
                                 kit::mensagemRecibo(2, campoDaResposta(envio, QStringLiteral("nRec"))));
    EXPECT_TRUE(recibo.contains(QStringLiteral("<cStat>213</cStat>"))) << qPrintable(recibo);
    for (const QString& chave : {amostra::kChaveMDFe, amostra::kChaveNFe, amostra::kChaveCTe})
        EXPECT_FALSE(m_sefaz.inspecao().estado(chave).existe) << qPrintable(chave);

    autorizarTodos();
    const QString adiante = QStringLiteral("2024-03-05T14:20:00-03:00");
    const CasoRigor eventos[] = {
        {"MDF-e evento de outra empresa", TipoDocumento::MDFe, OperacaoSefaz::Evento, eventoMDFe(protocolo(amostra::kChaveMDFe), outra), "213", "CNPJ-Base"},
        {"NF-e evento de outra empresa", TipoDocumento::NFe, OperacaoSefaz::Evento,
         cancelamento(TipoDocumento::NFe, amostra::kChaveNFe, protocolo(amostra::kChaveNFe), outra), "128", ""},
        {"CT-e evento de outra empresa", TipoDocumento::CTe, OperacaoSefaz::Evento,
         cancelamento(TipoDocumento::CTe, amostra::kChaveCTe, protocolo(amostra::kChaveCTe), outra), "213", "CNPJ-Base"},
        {"NF-e inutilização de outra empresa", TipoDocumento::NFe, OperacaoSefaz::Inutilizacao, inutilizacao(QStringLiteral("1"), outra), "213", "CNPJ-Base"},
        {"MDF-e evento adiante", TipoDocumento::MDFe, OperacaoSefaz::Evento,
         eventoMDFe(protocolo(amostra::kChaveMDFe), certificado(), adiante), "578", "posterior"},
        {"CT-e evento adiante", TipoDocumento::CTe, OperacaoSefaz::Evento,
         cancelamento(TipoDocumento::CTe, amostra::kChaveCTe, protocolo(amostra::kChaveCTe), certificado(), adiante), "578",
         "posterior"},
    };
    for (const CasoRigor& caso : eventos)
        conferir(caso, pedir(caso.tipo, caso.operacao, caso.mensagem));
    // The NF-e's events are answered inside the batch's reply (128), each with its own code.
    const QString deOutra = pedir(TipoDocumento::NFe, OperacaoSefaz::Evento,
                                  cancelamento(TipoDocumento::NFe, amostra::kChaveNFe, protocolo(amostra::kChaveNFe), outra));
    EXPECT_TRUE(deOutra.contains(QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb>"))) << qPrintable(deOutra);
    EXPECT_TRUE(deOutra.contains(QStringLiteral("<cStat>213</cStat>"))) << qPrintable(deOutra);
    const QString notaAdiante = pedir(TipoDocumento::NFe, OperacaoSefaz::Evento,
                                      cancelamento(TipoDocumento::NFe, amostra::kChaveNFe, protocolo(amostra::kChaveNFe),
                                                   certificado(), adiante));
    EXPECT_TRUE(notaAdiante.contains(QStringLiteral("<cStat>578</cStat>"))) << qPrintable(notaAdiante);
    for (const QString& chave : {amostra::kChaveMDFe, amostra::kChaveNFe, amostra::kChaveCTe})
        EXPECT_TRUE(m_sefaz.inspecao().estado(chave).eventos.isEmpty()) << qPrintable(chave);
}

TEST_F(SefazRigor, AMessageForAnotherOperationOrNotSoap12IsNeverRead)
{
    const QString status = kit::mensagemStatus(TipoDocumento::MDFe, 2, 35);
    int codigo = 0;
    // The action of another service at this one's address, a SOAP 1.1 content type, no action.
    const QByteArray outra = kit::tipoConteudoSoap(*kit::servicoSefaz(TipoDocumento::MDFe, OperacaoSefaz::Consulta));
    for (const QByteArray& tipo : {outra, QByteArray("text/xml; charset=utf-8"), QByteArray("application/soap+xml; charset=utf-8")}) {
        const QString resposta = pedir(TipoDocumento::MDFe, OperacaoSefaz::Status, status, &codigo, tipo);
        EXPECT_GE(codigo, 400) << tipo.constData();
        EXPECT_TRUE(resposta.contains(QStringLiteral("Fault"))) << tipo.constData() << qPrintable(resposta);
    }
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos().value(0).resposta.isEmpty());
    EXPECT_EQ(campoDaResposta(pedir(TipoDocumento::MDFe, OperacaoSefaz::Status, status, &codigo), QStringLiteral("cStat")),
              QStringLiteral("107"));
}
