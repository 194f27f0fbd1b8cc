// Titles registered with the bank-slip web API (its stand-in): the requests as the API received
// them, the ids written into the titles, the call history and the log or the dialogs.

#include "billing/U_PlugBoleto.h"
#include "edoc_core/cores_log.h"
#include "platform/core/error.h"
#include "plugboleto_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {

using standin::Falha;
using standin::RespostaHttp;

const QString kCaminhoInclusao = QStringLiteral("/sandbox/api/v1/boletos/lote");

// The keys of a request body's first object, in the order they were written.
QStringList chaves(const QString& corpo)
{
    QStringList encontradas;
    static const QRegularExpression chave(QStringLiteral("[{,]\"([^\"]+)\":"));
    for (const QRegularExpressionMatch& m : chave.globalMatch(corpo))
        encontradas << m.captured(1);
    return encontradas;
}

QJsonObject primeiroObjeto(const QString& corpo)
{
    return QJsonDocument::fromJson(corpo.toUtf8()).array().first().toObject();
}

class PlugBoletoInclusaoTest : public PlugBoletoFixture
{
};

TEST_F(PlugBoletoInclusaoTest, EachTitleGoesAsTheApiReadsItAndItsIdIsWrittenBack)
{
    exec(QStringLiteral(
        "UPDATE MERVA_FIN.TITULO_RECEBER SET VALOR = 1234.5 WHERE SEQUENCIAL_TITULO_RECEBER = 9001"));
    exec(QStringLiteral(
        "INSERT INTO MERVA_FIN.INSTRUCAO_COBRANCA (ID_INSTRUCAO_COBRANCA, DESCRICAO, "
        "CAMPO_MODIFICACAO, TIPO_COMPLEMENTO, TIPO_MODIFICACAO) VALUES (1, 'Abatimento', 'A', 'N', 'A')"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.TITULO_RECEBER_INSTRUCAO (SEQUENCIAL_TITULO_RECEBER, "
                        "ID_INSTRUCAO_COBRANCA, COMPLEMENTO) VALUES (9001, 1, '12,5')"));
    exec(QStringLiteral(
        "UPDATE MERVA_FIN.BANCO SET OBSERVACAO_BOLETO = 'Referente à NF <numero nota> do cliente "
        "<codigo cliente>.<valor abatimento>. Multa de R$ <valor_multa>. Sem ponto final' "
        "WHERE CODIGO_BANCO = 1"));
    abrirTitulos({9001, 9002});

    incluir(&log);

    const QList<standin::RequisicaoGravada> recebidas = api.principal().requisicoes();
    ASSERT_EQ(recebidas.size(), 2);
    const standin::RequisicaoGravada& r = recebidas.front();
    EXPECT_EQ(r.metodo, "POST");
    EXPECT_EQ(r.caminho(), kCaminhoInclusao);
    EXPECT_EQ(r.cabecalho("cnpj-sh"), kCnpjSoftwareHouse);
    EXPECT_EQ(r.cabecalho("token-sh"), kToken);
    EXPECT_EQ(r.cabecalho("cnpj-cedente"), kCnpjEmpresa);
    EXPECT_TRUE(r.cabecalho("Content-Type").startsWith("application/json"));
    // One title per request, in Windows-1252: the payer's street keeps its "á" as one byte.
    EXPECT_TRUE(r.corpo.startsWith("[{\"TituloLocalPagamento\":"));
    EXPECT_TRUE(r.corpo.contains("\"SacadoEnderecoLogradouro\":\"Avenida Portu\xe1ria\""));
    const QString texto = corpo(r);
    EXPECT_TRUE(texto.contains(QStringLiteral("\"TituloValor\":\"1.234,50\"")));
    EXPECT_TRUE(texto.contains(QStringLiteral("\"titulocodprotesto\":\"\"")));
    EXPECT_TRUE(texto.contains(QStringLiteral("\"TituloDataVencimento\":\"15/01/2027\"")));
    EXPECT_TRUE(texto.contains(QStringLiteral("\"TituloDocEspecie\":\"\"")));
    EXPECT_TRUE(texto.contains(QStringLiteral("\"hibrido\":false")));
    const QStringList ordem = chaves(texto);
    ASSERT_EQ(ordem.size(), 59 + 3);
    EXPECT_EQ(ordem.mid(0, 6),
              QStringList({QStringLiteral("TituloLocalPagamento"), QStringLiteral("CedenteContaNumero"),
                           QStringLiteral("CedenteContaNumeroDV"), QStringLiteral("CedenteConvenioNumero"),
                           QStringLiteral("CedenteContaCodigoBanco"), QStringLiteral("SacadoCPFCNPJ")}));
    EXPECT_EQ(ordem.at(37), QStringLiteral("titulocodprotesto"));
    EXPECT_EQ(ordem.at(58), QStringLiteral("hibrido"));
    const QJsonObject boleto = primeiroObjeto(texto);
    EXPECT_EQ(boleto.value(QStringLiteral("TituloMensagem01")).toString(),
              QStringLiteral("Referente a NF 1236 do cliente 531."));
    EXPECT_EQ(boleto.value(QStringLiteral("TituloMensagem02")).toString(),
              QStringLiteral("Conceder Abatimento de R$12,50 sobre o Valor do Titulo."));
    EXPECT_EQ(boleto.value(QStringLiteral("TituloMensagem03")).toString(),
              QStringLiteral("Multa de R$ 24,69."));

    // The ids the API gave are the titles', with the account's remittance kind.
    const QList<standin::BoletoPlugBoleto> boletos = api.boletos();
    ASSERT_EQ(boletos.size(), 2);
    EXPECT_EQ(idIntegracao(9001), boletos.at(0).idIntegracao);
    EXPECT_EQ(idIntegracao(9002), boletos.at(1).idIntegracao);
    EXPECT_EQ(valor(QStringLiteral(
                        "SELECT TIPO_REMESSA FROM MERVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = "
                        "9001"))
                  .toString(),
              QStringLiteral("PG"));
    const QList<QVariantList> chamadas = historico();
    ASSERT_EQ(chamadas.size(), 2);
    EXPECT_EQ(chamadas.at(0).at(0).toInt(), 9001);
    EXPECT_EQ(chamadas.at(0).at(1).toString(), QStringLiteral("Sucesso"));
    EXPECT_EQ(chamadas.at(0).at(2).toString(),
              QStringLiteral("Boleto com título nosso número 0000009001 foi incluído."));
    EXPECT_EQ(chamadas.at(0).at(3).toString(), texto);
    EXPECT_TRUE(chamadas.at(0).at(4).toString().contains(boletos.at(0).idIntegracao));
    ASSERT_EQ(log.linhas.size(), 2u);
    EXPECT_EQ(log.linhas[1].first, QStringLiteral("Boleto com título nosso número 0000009002 foi incluído."));
    EXPECT_EQ(log.linhas[1].second, edoc::cor::sucesso());
    EXPECT_TRUE(dialogos().isEmpty());
}

TEST_F(PlugBoletoInclusaoTest, MessageLinesAreTheSentencesOfTheSlipText)
{
    const QString longa =
        QStringLiteral("Uma frase bem comprida que passa de setenta caracteres e por isso é "
                       "cortada no limite da linha.");
    const struct
    {
        QString observacao;
        QStringList linhas;
    } casos[] = {
        {QStringLiteral("A. B. C"), {QStringLiteral("A."), QStringLiteral("B.")}},
        {longa, {longa.left(70).replace(QStringLiteral("é"), QStringLiteral("e"))}},
        {QStringLiteral("Linha\r\num. Ação única."),
         {QStringLiteral("Linhaum."), QStringLiteral("Acao unica.")}},
        {QStringLiteral("1. 2. 3. 4. 5. 6. 7. 8. 9."),
         {QStringLiteral("1."), QStringLiteral("2."), QStringLiteral("3."), QStringLiteral("4."),
          QStringLiteral("5."), QStringLiteral("6."), QStringLiteral("7."), QStringLiteral("8.")}},
        {QStringLiteral("Sem abatimento:<valor abatimento>. <dias protesto>Fim."),
         {QStringLiteral("Sem abatimento:."), QStringLiteral("Fim.")}},
        {QStringLiteral("   "), {}},
    };
    abrirTitulos({9001});
    for (const auto& caso : casos) {
        exec(QStringLiteral("UPDATE MERVA_FIN.BANCO SET OBSERVACAO_BOLETO = :O WHERE CODIGO_BANCO = 1"),
             parametrosSql({{"O", caso.observacao}}));
        const QList<billing::ObjetoJson> boletos = billing::GeraJSONBoletos(titulos, observacoes);
        ASSERT_EQ(boletos.size(), 1);
        QStringList linhas;
        for (int i = 1; i <= 8; ++i) {
            const QJsonValue linha =
                boletos.front().valor(QStringLiteral("TituloMensagem%1").arg(i, 2, 10, QLatin1Char('0')));
            if (!linha.isUndefined())
                linhas << linha.toString();
        }
        EXPECT_EQ(linhas, caso.linhas) << caso.observacao.toStdString();
    }

    // Protest days of the portfolio (bank 104: 10 days) in the text.
    exec(QStringLiteral(
        "UPDATE MERVA_FIN.BANCO SET OBSERVACAO_BOLETO = '<dias protesto>.' WHERE CODIGO_BANCO = 104"));
    abrirTitulos({9002});
    const QList<billing::ObjetoJson> boletos = billing::GeraJSONBoletos(titulos, observacoes);
    EXPECT_EQ(boletos.front().valor(QStringLiteral("TituloMensagem01")).toString(),
              QStringLiteral("Sujeito a Protesto apos 10 dias do Vencimento."));
}

TEST_F(PlugBoletoInclusaoTest, ATitleThatHasAnIdIsNotSentAgain)
{
    exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'JA1' "
                        "WHERE SEQUENCIAL_TITULO_RECEBER = 9001"));
    abrirTitulos({9001, 9002});
    incluir(&log);
    const QList<standin::RequisicaoGravada> recebidas = api.principal().requisicoes();
    ASSERT_EQ(recebidas.size(), 1);
    EXPECT_TRUE(corpo(recebidas.front()).contains(QStringLiteral("\"TituloNossoNumero\":\"0000009002\"")));
    ASSERT_EQ(historico().size(), 1);
    EXPECT_EQ(historico().front().front().toInt(), 9002);
    EXPECT_EQ(idIntegracao(9001), QStringLiteral("JA1"));
}

// Two desktops whose selections read the same titles without an id: while the first one's post of
// a title waits for its reply, the second registers the same selection. Each title reaches the API
// once, and each gets the id of its one slip.
TEST_F(PlugBoletoInclusaoTest, TwoDesktopsRegisteringTheSameTitlesPostEachOnce)
{
    abrirTitulos({9001, 9002});
    db::Query outrosTitulos;
    db::Query outrasObservacoes;
    prepararConsultas(outrosTitulos, outrasObservacoes);
    outrosTitulos.open();
    api.principal().roteirizar({.metodo = "POST", .caminho = kCaminhoInclusao, .atrasoMs = 800});
    LogGravado outroLog;
    bool outroRodou = false;
    QTimer::singleShot(200, [&] {
        billing::IncluirBoletosPlugBoleto(outrosTitulos, outrasObservacoes, &outroLog);
        outroRodou = true;
    });

    incluir(&log);

    ASSERT_TRUE(outroRodou);
    QMap<QString, int> postados;
    for (const standin::RequisicaoGravada& r : api.principal().requisicoes(kCaminhoInclusao))
        ++postados[primeiroObjeto(corpo(r)).value(QStringLiteral("TituloNossoNumero")).toString()];
    EXPECT_EQ(postados, (QMap<QString, int>{{QStringLiteral("0000009001"), 1}, {QStringLiteral("0000009002"), 1}}));
    ASSERT_EQ(api.boletos().size(), 2);
    QStringList ids{idIntegracao(9001), idIntegracao(9002)};
    QStringList daApi;
    for (const auto& boleto : api.boletos())
        daApi << boleto.idIntegracao;
    ids.sort();
    daApi.sort();
    EXPECT_EQ(ids, daApi);
    for (const QVariantList& chamada : historico())
        EXPECT_EQ(chamada.at(1).toString(), QStringLiteral("Sucesso")) << chamada.at(2).toString().toStdString();
}

// A registration that got no id leaves the title free for the next run.
TEST_F(PlugBoletoInclusaoTest, ATitleWhoseRegistrationFailedIsFreeForTheNextRun)
{
    api.principal().roteirizar(
        {.metodo = "POST", .caminho = kCaminhoInclusao, .resposta = RespostaHttp::binario({}, "application/json", 500)});
    abrirTitulos({9001});
    incluir(&log);
    EXPECT_TRUE(idIntegracao(9001).isEmpty());
    abrirTitulos({9001});
    incluir(&log);
    EXPECT_EQ(api.principal().requisicoes(kCaminhoInclusao).size(), 2);
    ASSERT_EQ(api.boletos().size(), 1);
    EXPECT_EQ(idIntegracao(9001), api.boletos().front().idIntegracao);
}

TEST_F(PlugBoletoInclusaoTest, ErrorStatusesAreReportedInTheLogOrInADialog)
{
    const QString naoIncluido =
        QStringLiteral("Boleto com título nosso número 0000009001 não foi incluído. ");
    const struct
    {
        int status;
        bool comLog;
        QStringList linhas;
        QStringList dialogos;
    } casos[] = {
        {400,
         true,
         {QStringLiteral("Boleto com o título nosso número 0000009001 não foi incluído. "),
          QStringLiteral(
              "Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente Convenio "
              "Número. Campos Obrigatórios. ")},
         {}},
        {400,
         false,
         {},
         {QStringLiteral(
             "aviso:  Boleto 0000009001 não Gerado, Verifique os campos Cedente Conta Número, Cedente "
             "Código Banco e/ou Cedente Convenio Número. Campos Obrigatórios.")}},
        {403,
         true,
         {naoIncluido, QStringLiteral("Número do Banco, Conta e/ou Dígito Verificador Inválidos. ")},
         {}},
        {403,
         false,
         {},
         {QStringLiteral(
             "aviso:  Boleto 0000009001 não Gerado, Número do Banco, Conta e/ou Dígito Verificador "
             "Inválidos. ")}},
        {500, true, {naoIncluido + QStringLiteral("A API de boletos respondeu HTTP 500.")}, {}},
    };
    abrirTitulos({9001});
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.status);
        exec(QStringLiteral("DELETE MERVA_FIN.HISTORICO_PLUGBOLETO"));
        const QByteArray resposta =
            "{\"_status\":\"erro\",\"_mensagem\":\"recusado " + QByteArray::number(caso.status) + "\"}";
        api.principal().roteirizar(
            {.metodo = "POST",
             .caminho = kCaminhoInclusao,
             .resposta = RespostaHttp::binario(resposta, "application/json", caso.status)});
        LogGravado registro;
        ui::ScriptedDialogs respostas;
        for (int i = 0; i < caso.dialogos.size(); ++i)
            respostas.answer(ui::Button::Ok);
        billing::IncluirBoletosPlugBoleto(titulos, observacoes, caso.comLog ? &registro : nullptr);

        QStringList linhas;
        for (const auto& [linha, cor] : registro.linhas) {
            linhas << linha;
            EXPECT_EQ(cor, edoc::cor::falha());
        }
        EXPECT_EQ(linhas, caso.linhas);
        QStringList mostrados;
        for (const auto& d : respostas.records())
            mostrados << tipoDialogo(d.kind) + QStringLiteral(": ") + d.text;
        EXPECT_EQ(mostrados, caso.dialogos);
        const QList<QVariantList> chamadas = historico();
        ASSERT_EQ(chamadas.size(), 1);
        EXPECT_EQ(chamadas.front().at(1).toString(), QStringLiteral("Erro"));
        EXPECT_EQ(chamadas.front().at(2).toString(), QString::fromUtf8(resposta));
        EXPECT_TRUE(chamadas.front().at(4).isNull());
        EXPECT_TRUE(idIntegracao(9001).isEmpty());
    }
}

// Every way the API can fail a registration without answering it: the run stops with the cause,
// the title's history says "Erro" with it, and the title is free again, without an id.
TEST_F(PlugBoletoInclusaoTest, EachFailureWithoutAnAnswerStopsWithItsCauseAndLeavesTheTitleFree)
{
    configurar(QStringLiteral("TempoLimite"), 1);
    const struct
    {
        const char* caso;
        std::function<void()> preparar;
        QString causa;
    } casos[] = {
        {"unreadable",
         [&] {
             api.principal().roteirizar({.metodo = "POST",
                                         .caminho = kCaminhoInclusao,
                                         .resposta = RespostaHttp::binario("<html>manutenção</html>", "text/html")});
         },
         QStringLiteral("<html>manutenção</html>")},
        {"cut",
         [&] { api.principal().roteirizar({.metodo = "POST", .caminho = kCaminhoInclusao, .falha = Falha::CorpoParcial, .fixo = true}); },
         QStringLiteral("Não foi possível comunicar com a API de boletos")},
        {"slow",
         [&] { api.principal().roteirizar({.metodo = "POST", .caminho = kCaminhoInclusao, .atrasoMs = 2500, .fixo = true}); },
         QStringLiteral("não respondeu a tempo")},
        // Last: nothing listens after it.
        {"down", [&] { api.principal().parar(); }, QStringLiteral("conexão recusada")},
    };
    abrirTitulos({9001});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        exec(QStringLiteral("DELETE MERVA_FIN.HISTORICO_PLUGBOLETO"));
        api.principal().limparRoteiros();
        log.linhas.clear();
        c.preparar();
        try {
            incluir(&log);
            ADD_FAILURE() << "sem erro";
        } catch (const platform::Error& e) {
            EXPECT_TRUE(e.message().contains(c.causa)) << e.message().toStdString();
        }
        for (const auto& [linha, cor] : log.linhas)
            EXPECT_NE(cor, edoc::cor::sucesso()) << linha.toStdString();
        const QList<QVariantList> chamadas = historico();
        ASSERT_EQ(chamadas.size(), 1);
        EXPECT_EQ(chamadas.front().at(1).toString(), QStringLiteral("Erro"));
        EXPECT_TRUE(chamadas.front().at(2).toString().contains(c.causa)) << chamadas.front().at(2).toString().toStdString();
        EXPECT_TRUE(idIntegracao(9001).isEmpty());
    }
}

TEST_F(PlugBoletoInclusaoTest, ARefusalWithoutAnIdIsAnErrorLineOrRaisedWithoutALog)
{
    // The API refuses a slip without nosso número; the other title is registered.
    exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL WHERE "
                        "SEQUENCIAL_TITULO_RECEBER = 9001"));
    abrirTitulos({9001, 9002});
    incluir(&log);
    ASSERT_EQ(log.linhas.size(), 2u);
    EXPECT_EQ(log.linhas[0].first,
              QStringLiteral("Ocorreu um erro:\"TituloNossoNumero\":\"Campo obrigatório.\""));
    EXPECT_EQ(log.linhas[0].second, edoc::cor::falha());
    EXPECT_EQ(log.linhas[1].second, edoc::cor::sucesso());
    EXPECT_EQ(historico().front().at(1).toString(), QStringLiteral("Erro"));
    EXPECT_EQ(historico().front().at(2).toString(),
              QStringLiteral("\"TituloNossoNumero\":\"Campo obrigatório.\""));

    try {
        incluir(nullptr);
        ADD_FAILURE() << "sem erro";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Ocorreu um erro:\"TituloNossoNumero\":\"Campo obrigatório.\""));
    }
}

TEST_F(PlugBoletoInclusaoTest, AReplyLostOnTheWayIsRecoveredByTheNextRunFromTheApisDuplicateReply)
{
    // The API registers the slip, but the connection drops before its reply is whole.
    api.principal().roteirizar(
        {.metodo = "POST", .caminho = kCaminhoInclusao, .falha = Falha::DerrubarAposCabecalhos});
    abrirTitulos({9001});
    try {
        incluir(&log);
        ADD_FAILURE() << "sem erro";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível comunicar com a API de boletos")))
            << e.message().toStdString();
    }
    ASSERT_EQ(api.boletos().size(), 1);
    EXPECT_TRUE(idIntegracao(9001).isEmpty());
    ASSERT_EQ(historico().size(), 1);
    EXPECT_EQ(historico().front().at(1).toString(), QStringLiteral("Erro"));

    // The next run: the API answers that it holds that nosso número, with its id.
    log.linhas.clear();
    incluir(&log);
    EXPECT_EQ(api.principal().requisicoes().size(), 2);
    EXPECT_EQ(api.boletos().size(), 1);
    EXPECT_EQ(idIntegracao(9001), api.boletos().front().idIntegracao);
    EXPECT_TRUE(log.linhas.empty());
    EXPECT_EQ(historico().back().at(1).toString(), QStringLiteral("Erro"));
    EXPECT_TRUE(historico().back().at(2).toString().contains(QStringLiteral("Já existe")));
}

TEST_F(PlugBoletoInclusaoTest, TheEnvironmentAndTheBeneficiaryComeFromTheTitlesColumns)
{
    // Without conta_homologada and CNPJ: the sandbox and the default beneficiary.
    db::Query minimo;
    minimo.setSqlText(QStringLiteral(
        "SELECT 9003 SEQUENCIAL_TITULO_RECEBER, NULL ID_INTEGRACAO_PLUGBOLETO, '77' NUMERO_TITULO_BANCO, "
        "3 SEQ_CONTA_CORRENTE_DEFAULT, '1234567' CONTA_CORRENTE_DEFAULT, 237 CODIGO_BANCO, 3 "
        "ID_ESPECIE_COBRANCA "
        "FROM DUAL"));
    minimo.open();
    db::Query semTexto;
    semTexto.setSqlText(QStringLiteral("SELECT NULL OBSERVACAO_BOLETO FROM DUAL WHERE 1 = 0"));
    billing::IncluirBoletosPlugBoleto(minimo, semTexto, &log);
    // The titles' account approved: production.
    exec(QStringLiteral(
        "UPDATE MERVA_FIN.CONTA_CORRENTE SET CONTA_HOMOLOGADA = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 1"));
    abrirTitulos({9001});
    incluir(&log);

    const QList<standin::RequisicaoGravada> recebidas = api.principal().requisicoes();
    ASSERT_EQ(recebidas.size(), 2);
    EXPECT_EQ(recebidas.at(0).caminho(), kCaminhoInclusao);
    EXPECT_EQ(recebidas.at(0).cabecalho("cnpj-cedente"), "11444777000161");
    EXPECT_EQ(recebidas.at(1).caminho(), QStringLiteral("/producao/api/v1/boletos/lote"));
    EXPECT_EQ(recebidas.at(1).cabecalho("cnpj-cedente"), kCnpjEmpresa);
    EXPECT_EQ(api.boletos().at(0).ambiente, standin::AmbientePlugBoleto::Sandbox);
    EXPECT_EQ(api.boletos().at(1).ambiente, standin::AmbientePlugBoleto::Producao);
}

TEST_F(PlugBoletoInclusaoTest, MissingSettingsStopBeforeAnythingIsSent)
{
    abrirTitulos({9001});
    qputenv("MDFE_PLUGBOLETO_TOKEN", "curto");
    try {
        incluir(&log);
        ADD_FAILURE() << "sem erro";
    } catch (const platform::Error& e) {
        // The setting is named, the token is not shown.
        EXPECT_TRUE(e.message().contains(QStringLiteral("32 dígitos hexadecimais")));
        EXPECT_FALSE(e.message().contains(QStringLiteral("curto")));
    }
    qputenv("MDFE_PLUGBOLETO_TOKEN", kToken);
    configurar(QStringLiteral("Sandbox"), QString());
    try {
        incluir(&log);
        ADD_FAILURE() << "sem erro";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(
            e.message().contains(QStringLiteral("informe Sandbox na seção [PlugBoleto] de mdfe.ini")));
    }
    EXPECT_TRUE(api.principal().requisicoes().isEmpty());
    // Each title's attempt is in the history, without the token.
    for (const QVariantList& chamada : historico())
        for (const QVariant& coluna : chamada)
            EXPECT_FALSE(coluna.toString().contains(QLatin1String(kToken)));
}

} // namespace
