// The bank-slip web API's stand-in as the client and the demo rely on it, spoken to in plain HTTP.

#include "platform/net/http_client.h"
#include "standin/services/plugboleto/plugboleto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using standin::AmbientePlugBoleto;

class PlugBoletoStandinTest : public ::testing::Test
{
protected:
    PlugBoletoStandinTest()
    {
        api.adicionarSoftwareHouse(QStringLiteral("11222333000181"), QStringLiteral("segredo"));
        api.iniciar();
        cliente.setErrorOnStatus(false);
        cliente.setHeader("cnpj-sh", "11222333000181");
        cliente.setHeader("token-sh", "segredo");
        cliente.setHeader("cnpj-cedente", "47382915000172");
    }

    net::HttpReply post(const QString& base, const QString& recurso, const QByteArray& corpo)
    {
        return cliente.post(QUrl(base + QStringLiteral("/api/v1/") + recurso), corpo, "application/json");
    }
    net::HttpReply get(const QString& base, const QString& recurso)
    {
        return cliente.get(QUrl(base + QStringLiteral("/api/v1/") + recurso));
    }
    static QJsonObject objeto(const net::HttpReply& r) { return QJsonDocument::fromJson(r.body).object(); }
    static QJsonObject dados(const net::HttpReply& r)
    {
        return objeto(r).value(QStringLiteral("_dados")).toObject();
    }

    // The id of the first slip a registration created.
    static QString incluido(const net::HttpReply& r)
    {
        const QJsonObject primeiro = dados(r).value(QStringLiteral("_sucesso")).toArray().at(0).toObject();
        return primeiro.value(QStringLiteral("idintegracao")).toString();
    }

    QString sandbox() const { return api.urlPrincipal(AmbientePlugBoleto::Sandbox); }

    static QByteArray boleto(const char* nossoNumero)
    {
        return QByteArray("[{\"CedenteContaNumero\":\"1\",\"CedenteContaCodigoBanco\":\"237\","
                          "\"CedenteConvenioNumero\":"
                          "\"6\",\"TituloNossoNumero\":\"") +
               nossoNumero + "\",\"SacadoNome\":\"Jos\xe9\",\"TituloValor\":\"1,00\"}]";
    }

    standin::PlugBoletoStandin api;
    net::HttpClient cliente;
};

TEST_F(PlugBoletoStandinTest, EveryCallNeedsTheSoftwareHouseAndABeneficiary)
{
    const struct
    {
        QByteArray nome;
        QByteArray valor;
    } casos[] = {
        {"token-sh", "outro"},
        {"cnpj-sh", "99999999000191"},
        {"cnpj-cedente", "4738291500017"},
    };
    for (const auto& caso : casos) {
        net::HttpClient outro;
        outro.setErrorOnStatus(false);
        for (const auto& [nome, valor] : cliente.headers())
            outro.setHeader(nome, nome == caso.nome ? caso.valor : valor);
        const net::HttpReply r =
            outro.get(QUrl(sandbox() + QStringLiteral("/api/v1/boletos?IdIntegracao=x")));
        EXPECT_EQ(r.status, 403) << caso.nome.constData();
        EXPECT_EQ(objeto(r).value(QStringLiteral("_status")).toString(), QStringLiteral("erro"));
    }
    net::HttpClient anonimo;
    anonimo.setErrorOnStatus(false);
    EXPECT_EQ(anonimo.get(QUrl(sandbox() + QStringLiteral("/api/v1/boletos"))).status, 403);
}

TEST_F(PlugBoletoStandinTest, SlipsAreUniquePerBeneficiaryAndNossoNumeroInEachEnvironment)
{
    const net::HttpReply primeiro = post(sandbox(), QStringLiteral("boletos/lote"), boleto("123"));
    ASSERT_EQ(primeiro.status, 200);
    const QString id = incluido(primeiro);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(api.boleto(id)->json.toUtf8())
                  .object()
                  .value(QStringLiteral("SacadoNome"))
                  .toString(),
              QStringLiteral("José"));

    // The same nosso número again: the id the API holds, as a failure.
    const QJsonObject repetido = dados(post(sandbox(), QStringLiteral("boletos/lote"), boleto("123")));
    EXPECT_TRUE(repetido.value(QStringLiteral("_sucesso")).toArray().isEmpty());
    const QJsonObject falha = repetido.value(QStringLiteral("_falha")).toArray().at(0).toObject();
    EXPECT_EQ(
        falha.value(QStringLiteral("_dados")).toObject().value(QStringLiteral("idintegracao")).toString(),
        id);
    EXPECT_TRUE(falha.value(QStringLiteral("_erro")).toObject().contains(QStringLiteral("erros")));

    // Production is another store; a missing required field is a 400.
    EXPECT_EQ(dados(post(api.urlPrincipal(AmbientePlugBoleto::Producao), QStringLiteral("boletos/lote"),
                         boleto("123")))
                  .value(QStringLiteral("_sucesso"))
                  .toArray()
                  .size(),
              1);
    EXPECT_EQ(post(sandbox(), QStringLiteral("boletos/lote"), "[{\"TituloNossoNumero\":\"9\"}]").status, 400);

    // Either spelling of the query key finds it; discarding frees the nosso número.
    for (const QString& chave : {QStringLiteral("IdIntegracao"), QStringLiteral("idIntegracao")}) {
        const QJsonArray achados = objeto(get(sandbox(), QStringLiteral("boletos?%1=%2").arg(chave, id)))
                                       .value(QStringLiteral("_dados"))
                                       .toArray();
        ASSERT_EQ(achados.size(), 1);
        EXPECT_EQ(achados.at(0).toObject().value(QStringLiteral("situacao")).toString(),
                  QStringLiteral("EMITIDO"));
    }
    EXPECT_EQ(post(sandbox(), QStringLiteral("boletos/descarta/lote"), "[\"" + id.toLatin1() + "\"]").status,
              200);
    EXPECT_TRUE(api.boleto(id)->descartado);
    EXPECT_EQ(dados(post(sandbox(), QStringLiteral("boletos/lote"), boleto("123")))
                  .value(QStringLiteral("_sucesso"))
                  .toArray()
                  .size(),
              1);
}

TEST_F(PlugBoletoStandinTest, APrintProtocolGivesItsPdfOnThePrintHostAfterTheSetPolls)
{
    api.setConsultasAteImpressao(1);
    const QString id = incluido(post(sandbox(), QStringLiteral("boletos/lote"), boleto("55")));
    const net::HttpReply pedido = post(sandbox(), QStringLiteral("boletos/impressao/lote"),
                                       "{\"TipoImpressao\":0,\"Boletos\":[\"" + id.toLatin1() + "\"]}");
    EXPECT_EQ(dados(pedido).value(QStringLiteral("situacao")).toString(), QStringLiteral("PROCESSANDO"));
    const QString protocolo = dados(pedido).value(QStringLiteral("protocolo")).toString();
    const QString caminho = QStringLiteral("boletos/impressao/lote/") + protocolo;

    EXPECT_EQ(get(sandbox(), caminho).status, 404); // the main host has no PDFs
    const QString impressao = api.urlImpressao(AmbientePlugBoleto::Sandbox);
    EXPECT_EQ(dados(get(impressao, caminho)).value(QStringLiteral("situacao")).toString(),
              QStringLiteral("PROCESSANDO"));
    const net::HttpReply pdf = get(impressao, caminho);
    EXPECT_EQ(pdf.header("Content-Type"), "application/pdf");
    EXPECT_TRUE(pdf.body.startsWith("%PDF-1.4"));
    EXPECT_TRUE(pdf.body.contains("(Nosso n\xfamero: 55)"));
    EXPECT_TRUE(pdf.body.endsWith("%%EOF\n"));

    // A slip in failure is refused with its situation; a closed host refuses connections.
    api.definirSituacao(id, QStringLiteral("FALHA"), QStringLiteral("Conta inválida"));
    EXPECT_TRUE(
        post(sandbox(), QStringLiteral("boletos/impressao/lote"), "{\"Boletos\":[\"" + id.toLatin1() + "\"]}")
            .body.contains("FALHA"));
    api.impressao().parar();
    try {
        get(impressao, caminho);
        ADD_FAILURE() << "sem erro";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.kind(), net::HttpError::Kind::Connection);
    }
}

} // namespace
