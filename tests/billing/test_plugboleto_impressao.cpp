// The PDFs of registered slips fetched from the bank-slip web API (its stand-in) and stored with
// their titles.

#include "billing/U_PlugBoleto.h"
#include "platform/core/error.h"
#include "plugboleto_fixture.h"

#include <QDate>

namespace {

using standin::RespostaHttp;

const QString kAvisoFalha =
    QStringLiteral("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título.");

class PlugBoletoImpressaoTest : public PlugBoletoFixture
{
protected:
    // Titles 9001 and 9002 registered; 9003 never was. The record of requests starts empty.
    void SetUp() override
    {
        abrirTitulos({9001, 9002});
        incluir(&log);
        abrirTitulos({9001, 9002, 9003});
        api.principal().limparRequisicoes();
        exec(QStringLiteral("DELETE MERVA_FIN.HISTORICO_PLUGBOLETO"));
    }

    void imprimir(const QString& origem, const QString& justificativa, const QString& tela)
    {
        billing::ImprimirBoletosPlugBoleto(titulos, origem, justificativa, tela);
    }

    // The stored slips: title, name, origin, justification, value, first bytes.
    QList<QVariantList> armazenados()
    {
        return linhas(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO, ORIGEM, JUSTIFICATIVA, "
                                     "VALOR_BOLETO, BOLETO_IMPRESSO FROM MERVA_FIN.TITULO_RECEBER_BOLETO "
                                     "ORDER BY ID_TITULO_RECEBER_BOLETO"));
    }

    // "METHOD path?query" of every request, both hosts, in order within each.
    static QStringList alvos(const standin::ServidorHttpGravado& servidor)
    {
        QStringList lista;
        for (const standin::RequisicaoGravada& r : servidor.requisicoes())
            lista << QString::fromLatin1(r.metodo + ' ' + r.alvo);
        return lista;
    }

    QString nome(int titulo)
    {
        return QStringLiteral("pb_%1_%2.pdf")
            .arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")), idIntegracao(titulo));
    }
};

TEST_F(PlugBoletoImpressaoTest, FromTheManagersATitleWithAStoredSlipIsPassedOver)
{
    exec(QStringLiteral(
        "INSERT INTO MERVA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, "
        "SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO, BOLETO_IMPRESSO) VALUES (0, 9001, 'antigo.pdf', NULL)"));

    imprimir(QStringLiteral("GESTAO_VENDAS"), QStringLiteral("Reemissão"), QStringLiteral("E-DOC"));

    const QString id1 = idIntegracao(9001), id2 = idIntegracao(9002);
    EXPECT_EQ(alvos(api.principal()),
              QStringList({QStringLiteral("GET /sandbox/api/v1/boletos?IdIntegracao=") + id1,
                           QStringLiteral("POST /sandbox/api/v1/boletos/impressao/lote"),
                           QStringLiteral("GET /sandbox/api/v1/boletos?IdIntegracao=") + id2,
                           QStringLiteral("POST /sandbox/api/v1/boletos/impressao/lote")}));
    EXPECT_EQ(alvos(api.impressao()),
              QStringList({QStringLiteral("GET /sandbox/api/v1/boletos/impressao/lote/P0001"),
                           QStringLiteral("GET /sandbox/api/v1/boletos/impressao/lote/P0002")}));
    EXPECT_EQ(api.principal().requisicoes().at(1).corpo,
              "{\"TipoImpressao\":0,\"Boletos\":[\"" + id1.toLatin1() + "\"]}");

    const QList<QVariantList> slips = armazenados();
    ASSERT_EQ(slips.size(), 2);
    EXPECT_EQ(slips.at(1).at(0).toInt(), 9002);
    EXPECT_EQ(slips.at(1).at(1).toString(), nome(9002));
    EXPECT_EQ(slips.at(1).at(2).toString(), QStringLiteral("A"));
    EXPECT_EQ(slips.at(1).at(3).toString(), QStringLiteral("Reemissão"));
    EXPECT_DOUBLE_EQ(slips.at(1).at(4).toDouble(), 2000.5);
    EXPECT_TRUE(slips.at(1).at(5).toByteArray().startsWith("%PDF-"));
    const QList<QVariantList> chamadas = historico();
    ASSERT_EQ(chamadas.size(), 2);
    EXPECT_EQ(chamadas.at(0).at(1).toString(), QStringLiteral("Sucesso"));
    EXPECT_EQ(chamadas.at(1).at(1).toString(), QStringLiteral("Sucesso"));
    EXPECT_EQ(chamadas.at(1).at(3).toString(), api.urlPrincipal(standin::AmbientePlugBoleto::Sandbox) +
                                                   QStringLiteral("/api/v1/boletos?IdIntegracao=") + id2);

    // From the receivables screen every title's slip is stored again.
    imprimir(QStringLiteral("FINANCEIRO"), QString(), QStringLiteral("TITULOS_RECEBER"));
    const QList<QVariantList> depois = armazenados();
    ASSERT_EQ(depois.size(), 4);
    EXPECT_EQ(depois.at(2).at(0).toInt(), 9001);
    EXPECT_EQ(depois.at(2).at(1).toString(), nome(9001));
    EXPECT_EQ(depois.at(2).at(2).toString(), QStringLiteral("M"));
}

TEST_F(PlugBoletoImpressaoTest, AFailedSlipIsDiscardedAndEndsTheRun)
{
    const QString id1 = idIntegracao(9001);
    api.definirSituacao(id1, QStringLiteral("EMITIDO"), QStringLiteral("Conta do cedente sem convênio."));
    api.principal().roteirizar(
        {.metodo = "POST",
         .caminho = QStringLiteral("/sandbox/api/v1/boletos/impressao/lote"),
         .resposta = RespostaHttp::binario("{\"_status\":\"erro\",\"_dados\":{\"situacao\":\"FALHA\"}}",
                                           "application/json")});
    dialogs.answer(ui::Button::Ok);

    try {
        imprimir(QStringLiteral("GESTAO_VENDAS"), QString(), QStringLiteral("E-DOC"));
        ADD_FAILURE() << "sem erro";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), kAvisoFalha + QStringLiteral("\nConta do cedente sem convênio."));
    }
    EXPECT_EQ(dialogos(), QStringList{QStringLiteral("aviso: ") + kAvisoFalha});
    // The failure's reason asked with the other spelling, then the discard; the next title is not
    // touched.
    EXPECT_EQ(alvos(api.principal()),
              QStringList({QStringLiteral("GET /sandbox/api/v1/boletos?IdIntegracao=") + id1,
                           QStringLiteral("POST /sandbox/api/v1/boletos/impressao/lote"),
                           QStringLiteral("GET /sandbox/api/v1/boletos?idIntegracao=") + id1,
                           QStringLiteral("POST /sandbox/api/v1/boletos/descarta/lote")}));
    EXPECT_EQ(api.principal().requisicoes().at(3).corpo, "[\"" + id1.toLatin1() + "\"]");
    EXPECT_TRUE(api.boleto(id1)->descartado);
    EXPECT_TRUE(api.impressao().requisicoes().isEmpty());
    EXPECT_TRUE(armazenados().isEmpty());
    const QList<QVariantList> chamadas = historico();
    ASSERT_EQ(chamadas.size(), 1);
    EXPECT_EQ(chamadas.front().at(1).toString(), QStringLiteral("Erro"));
    EXPECT_EQ(chamadas.front().at(2).toString(),
              kAvisoFalha + QStringLiteral("\nConta do cedente sem convênio."));
}

TEST_F(PlugBoletoImpressaoTest, APdfStillProcessingIsAskedForAgainAndNeverStoredUntilItIsOne)
{
    const struct
    {
        int consultas;
        int armazenados;
        QString resultado;
        int buscas;
    } casos[] = {
        {2, 1, QStringLiteral("Sucesso"), 3},
        {99, 0, QStringLiteral("Erro"), 5},
    };
    abrirTitulos({9001});
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.consultas);
        exec(QStringLiteral("DELETE MERVA_FIN.TITULO_RECEBER_BOLETO"));
        exec(QStringLiteral("DELETE MERVA_FIN.HISTORICO_PLUGBOLETO"));
        api.impressao().limparRequisicoes();
        api.setConsultasAteImpressao(caso.consultas);

        imprimir(QStringLiteral("FINANCEIRO"), QString(), QStringLiteral("TITULOS_RECEBER"));

        EXPECT_EQ(armazenados().size(), caso.armazenados);
        EXPECT_EQ(api.impressao().requisicoes().size(), caso.buscas);
        ASSERT_EQ(historico().size(), 1);
        EXPECT_EQ(historico().front().at(1).toString(), caso.resultado);
        EXPECT_EQ(historico().front().at(2).toString(), QStringLiteral("Impressão em processamento"));
    }
}

TEST_F(PlugBoletoImpressaoTest, IdsAndProtocolsFromRepliesArePercentEncodedAndNeverNameAFile)
{
    exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'a/../b c?d' "
                        "WHERE SEQUENCIAL_TITULO_RECEBER = 9001"));
    abrirTitulos({9001});
    api.principal().roteirizar(
        {.metodo = "GET",
         .caminho = QStringLiteral("/sandbox/api/v1/boletos"),
         .resposta = RespostaHttp::binario("{\"_dados\":[{\"situacao\":\"EMITIDO\"}]}", "application/json")});
    api.principal().roteirizar(
        {.metodo = "POST",
         .caminho = QStringLiteral("/sandbox/api/v1/boletos/impressao/lote"),
         .resposta = RespostaHttp::binario("{\"_dados\":{\"protocolo\":\"P/1 x\"}}", "application/json")});
    api.impressao().roteirizar({.metodo = "GET",
                                .caminho = QStringLiteral("/sandbox/api/v1/boletos/impressao/lote/P/1 x"),
                                .resposta = RespostaHttp::binario("%PDF-1.4 boleto", "application/pdf")});

    imprimir(QStringLiteral("FINANCEIRO"), QString(), QStringLiteral("TITULOS_RECEBER"));

    EXPECT_EQ(api.principal().requisicoes().front().alvo,
              "/sandbox/api/v1/boletos?IdIntegracao=a%2F..%2Fb%20c%3Fd");
    EXPECT_EQ(api.impressao().requisicoes().front().alvo, "/sandbox/api/v1/boletos/impressao/lote/P%2F1%20x");
    const QList<QVariantList> slips = armazenados();
    ASSERT_EQ(slips.size(), 1);
    EXPECT_EQ(
        slips.front().at(1).toString(),
        QStringLiteral("pb_%1_abcd.pdf").arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"))));
    EXPECT_EQ(slips.front().at(5).toByteArray(), "%PDF-1.4 boleto");
}

TEST_F(PlugBoletoImpressaoTest, ReplyFaultsEndTheRunWithTheirMessage)
{
    const struct
    {
        const char* nome;
        std::function<void()> preparar;
        QString mensagem;
    } casos[] = {
        {"sem _dados",
         [&] {
             api.principal().roteirizar(
                 {.metodo = "POST",
                  .caminho = QStringLiteral("/sandbox/api/v1/boletos/impressao/lote"),
                  .resposta = RespostaHttp::binario("{\"_status\":\"ok\"}", "application/json")});
         },
         QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado")},
        {"servidor de impressão fechado", [&] { api.impressao().parar(); },
         QStringLiteral("Não foi possível comunicar com a API de boletos")},
        {"sem resposta a tempo",
         [&] {
             configurar(QStringLiteral("TempoLimite"), 1);
             api.principal().roteirizar(
                 {.metodo = "GET", .caminho = QStringLiteral("/sandbox/api/v1/boletos"), .atrasoMs = 3000});
         },
         QStringLiteral("A API de boletos (PlugBoleto) não respondeu a tempo")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        exec(QStringLiteral("DELETE MERVA_FIN.HISTORICO_PLUGBOLETO"));
        caso.preparar();
        try {
            imprimir(QStringLiteral("FINANCEIRO"), QString(), QStringLiteral("TITULOS_RECEBER"));
            ADD_FAILURE() << "sem erro";
        } catch (const platform::Error& e) {
            EXPECT_TRUE(e.message().startsWith(caso.mensagem)) << e.message().toStdString();
        }
        EXPECT_TRUE(armazenados().isEmpty());
        ASSERT_EQ(historico().size(), 1);
        EXPECT_EQ(historico().front().at(0).toInt(), 9001);
        EXPECT_EQ(historico().front().at(1).toString(), QStringLiteral("Erro"));
        EXPECT_TRUE(historico().front().at(2).toString().startsWith(caso.mensagem));
    }
}

TEST_F(PlugBoletoImpressaoTest, AStoreThatFailsIsTheTitlesErrorAndTheRunGoesOn)
{
    exec(QStringLiteral("DROP TABLE MERVA_FIN.TITULO_RECEBER_BOLETO"));
    dialogs.answer(ui::Button::Ok);
    dialogs.answer(ui::Button::Ok);

    imprimir(QStringLiteral("FINANCEIRO"), QString(), QStringLiteral("TITULOS_RECEBER"));

    ASSERT_EQ(dialogs.records().size(), 2u);
    EXPECT_EQ(dialogs.records().front().kind, ui::DialogKind::Information);
    const QList<QVariantList> chamadas = historico();
    ASSERT_EQ(chamadas.size(), 2);
    for (const QVariantList& chamada : chamadas) {
        EXPECT_EQ(chamada.at(1).toString(), QStringLiteral("Erro"));
        EXPECT_EQ(chamada.at(2).toString(), dialogs.records().front().text);
    }
}

} // namespace
