#include "kit_fixture.h"
#include "platform/core/error.h"
#include "platform/kit/cliente_sefaz.h"
#include "platform/kit/envelope_sefaz.h"
#include "standin/services/sefaz/sefaz_simulada.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// An authority that answers in ISO-8859-1 says so in its HTTP charset or in its XML declaration;
// the kit reads the reply in that encoding, so the protocol's text keeps its accents.
namespace {

const QString kMotivo = QStringLiteral("Autorizado o uso do MDF-e: operação concluída às 14h");

TEST(CodificacaoXml, TheTextIsReadInTheEncodingTheMessageDeclares)
{
    const QString declaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    const QString documento = QStringLiteral("<r>%1</r>").arg(kMotivo);
    const QByteArray latin1Declarado = (declaracao + documento).toLatin1();
    const QByteArray latin1 = documento.toLatin1();
    const QByteArray utf8 = documento.toUtf8();
    struct Caso
    {
        const char* nome;
        QByteArray corpo;
        QByteArray tipoConteudo;
        QString esperado;
    } casos[] = {
        {"declaracao", latin1Declarado, "application/soap+xml", declaracao + documento},
        {"charset", latin1, "application/soap+xml; charset=\"ISO-8859-1\"; action=\"x\"", documento},
        {"charset e declaracao", latin1Declarado, "text/xml; CHARSET=iso-8859-1", declaracao + documento},
        {"utf-8 sem nada declarado", utf8, {}, documento},
        {"marca de utf-8", QByteArray("\xEF\xBB\xBF") + utf8, {}, documento},
        {"windows-1252", latin1, "application/soap+xml; charset=windows-1252", documento},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(kit::decodificarXml(caso.corpo, caso.tipoConteudo), caso.esperado) << caso.nome;

    // A text whose bytes are not of the encoding it declares, or an encoding nobody knows, is
    // never read into garbled text.
    EXPECT_THROW(kit::decodificarXml(latin1, "application/soap+xml; charset=utf-8"), platform::Error);
    EXPECT_THROW(kit::decodificarXml(latin1), platform::Error);
    EXPECT_THROW(kit::decodificarXml(utf8, "text/xml; charset=x-codificacao-inventada"), platform::Error);
}

// The authority's stand-in, re-encoded on the way back as an authority that writes ISO-8859-1.
class TransporteLatin1 : public kit::TransporteSefaz
{
public:
    TransporteLatin1(standin::sefaz::SefazSimulada& sefaz, bool noCabecalho) : m_local(sefaz), m_noCabecalho(noCabecalho) {}
    kit::RespostaSefaz postar(const kit::PedidoSefaz& pedido) override
    {
        kit::RespostaSefaz resposta = m_local.postar(pedido);
        QString texto = QString::fromUtf8(resposta.corpo);
        texto.replace(QStringLiteral("encoding=\"utf-8\""), m_noCabecalho ? QStringLiteral("encoding=\"utf-8\"")
                                                                             : QStringLiteral("encoding=\"ISO-8859-1\""));
        if (m_noCabecalho)
            texto.remove(QRegularExpression(QStringLiteral("^<\\?xml[^>]*\\?>")));
        resposta.corpo = texto.toLatin1();
        resposta.tipoConteudo = m_noCabecalho ? "application/soap+xml; charset=ISO-8859-1" : "application/soap+xml";
        return resposta;
    }

private:
    standin::sefaz::TransporteLocal m_local;
    bool m_noCabecalho;
};

class CodificacaoResposta : public KitFixture
{
};

TEST_F(CodificacaoResposta, AnAuthorisationAnsweredInLatin1KeepsItsText)
{
    for (const bool noCabecalho : {false, true}) {
        m_sefaz.roteiro().proxima(standin::sefaz::Componente::MDFe, QStringLiteral("EnviarMDFeSincrono"), QStringLiteral("*"),
                                  {standin::sefaz::Resultado::Autorizar, QStringLiteral("100"), kMotivo});
        TransporteLatin1 transporte(m_sefaz.sefaz(), noCabecalho);
        kit::TransporteEmUso uso(transporte);
        auto componente = mdfe();
        const QString chave = amostra::chave(58, noCabecalho ? 125 : 126);
        const QString resposta = enviarMDFe(*componente, chave);
        EXPECT_TRUE(resposta.contains(QStringLiteral("<xMotivo>") + kMotivo + QStringLiteral("</xMotivo>")))
            << noCabecalho << qPrintable(resposta);
        // The authorised document the kit keeps, and the managers store, holds the text as answered.
        const QString arquivo = lerArquivo(componente->DiretorioXmlDestinatario() + chave + QStringLiteral("-mdfe.xml"));
        EXPECT_TRUE(arquivo.contains(kMotivo)) << noCabecalho;
        EXPECT_FALSE(arquivo.contains(QChar::ReplacementCharacter));
    }
}

} // namespace
