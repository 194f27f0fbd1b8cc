#include "monitoramento_fixture.h"

#include "integrations/cores_monitoramento.h"

using integracoes::Acao;
using standin::RespostaHttp;
using standin::Roteiro;

namespace {

class Pathfind : public MonitoramentoFixture
{
protected:
    QStringList rotas()
    {
        QStringList saida;
        for (const auto& r : m_pathfind.http().requisicoes())
            saida << QString::fromLatin1(r.metodo) + QLatin1Char(' ') + r.caminho();
        return saida;
    }
    QString status() { return valor(QStringLiteral("SELECT STATUS_MONITORAMENTO FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 603")).toString(); }
    void ponteiroDoLogin(const QDateTime& quando, const QString& token)
    {
        exec(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = '%1' WHERE ID_INTEGRACAO_RECURSO = 30")
                 .arg(quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
        exec(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET TOKEN = '%1' WHERE ID_INTEGRACAO_API = 3").arg(token));
    }
};

TEST_F(Pathfind, EnviaConfirmsTheLoadingOfTheRouteAndAsksForTheLiberation)
{
    auto m = abrir(3, 603);
    EXPECT_EQ(m->Caption, QStringLiteral("Integração Monioramento de Viagem - PathFind"));
    m->executarAcao(Acao::Envia);

    EXPECT_EQ(rotas(), (QStringList{QStringLiteral("POST /api/auth/login"), QStringLiteral("POST /api/carregamento/confirmar"),
                                    QStringLiteral("POST /api/rota/15/liberacao")}));
    const auto r = m_pathfind.http().requisicoes();
    EXPECT_EQ(r[0].corpo, "{\"operationCode\":\"OPT\",\"userCode\":\"usuario-p\",\"uuid\":\"uuid-secreto\"}");
    EXPECT_EQ(r[1].corpo, "[{\"idRoute\":\"15\",\"pois\":[\"301\",\"302\"]}]");
    EXPECT_EQ(r[1].cabecalho("Authorization"), "Bearer " + m->accessToken.toUtf8());
    EXPECT_EQ(r[2].corpo, "{}");
    EXPECT_EQ(m_pathfind.rota(QStringLiteral("15")).estado, 2);
    EXPECT_EQ(status(), QStringLiteral("2"));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Carregamento de Pedidos confirmado"), edoc::cor::sucesso()));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Liberação de Viagem enviada, utilize o botão Resolve para verificar se a Viagem "
                                            "foi Liberada pelo sistema de monitoramento"),
                             integracoes::cor::destaque()));
    EXPECT_EQ(linhasDoLog(),
              (QStringList{QStringLiteral("Atualização Token INCLUSÃO|Integração Concluida|Authenticate"),
                           QStringLiteral("Confirmação de Careregamento Concluído INCLUSÃO|Integração Concluida|confirmarCarregamento"),
                           QStringLiteral("Liberação de Viagem Concluído INCLUSÃO|Integração Concluida|consultarliberacaoViagem")}));
    // The password never reaches the log; the token is kept for the next forms.
    EXPECT_EQ(valor(QStringLiteral("SELECT JSON_ENVIO FROM MERVA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = 1")).toString(),
              QStringLiteral("{\"operationCode\":\"OPT\",\"userCode\":\"usuario-p\",\"uuid\":\"********\"}"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.INTEGRACAO_LOG WHERE JSON_ENVIO LIKE '%uuid-secreto%' OR "
                                   "JSON_RETORNO LIKE '%uuid-secreto%'"))
                  .toInt(),
              0);
    EXPECT_EQ(valor(QStringLiteral("SELECT JSON_ENVIO FROM MERVA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = 3")).toString(),
              m_pathfind.urlBase() + QStringLiteral("rota/15/liberacao"));
    EXPECT_EQ(valor(QStringLiteral("SELECT TOKEN FROM MERVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 3")).toString(),
              m->accessToken);

    // Resolve asks until the service says it is done, and only "DONE" counts.
    m_pathfind.http().roteirizar({.metodo = "GET", .resposta = RespostaHttp::binario("{\"status\":\"done\"}", "application/json")});
    m->executarAcao(Acao::Resolve);
    EXPECT_TRUE(m_log.contem(QStringLiteral("Processo de Liberação Viagem pendente no Pathfind"), integracoes::cor::destaque()));
    EXPECT_EQ(status(), QStringLiteral("2"));
    EXPECT_EQ(linhasDoLog().size(), 3);
    m_pathfind.setConsultasAteLiberar(1);
    m->executarAcao(Acao::Resolve);
    EXPECT_EQ(status(), QStringLiteral("3"));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Processo de Liberação de Viagem Concluído"), edoc::cor::sucesso()));

    // And Cancela reverts it.
    m->executarAcao(Acao::Cancela);
    EXPECT_EQ(status(), QStringLiteral("0"));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Liberação de Viagem Cancelada"), edoc::cor::sucesso()));
    EXPECT_EQ(rotas().count(QStringLiteral("POST /api/auth/login")), 1);
}

TEST_F(Pathfind, ALiberationAnswered200FailsUnderTheResourceCalledAndKeepsTheConfirmedLoading)
{
    m_pathfind.http().roteirizar({.metodo = "POST",
                                  .caminho = QStringLiteral("/api/rota/15/liberacao"),
                                  .resposta = RespostaHttp::binario("{\"status\":\"OK\"}", "application/json")});
    auto m = abrir(3, 603);
    m->executarAcao(Acao::Envia);
    EXPECT_EQ(status(), QStringLiteral("1"));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Atenção! Falha na Liberação da Viagem - {\"status\":\"OK\"}"), edoc::cor::falha()));
    EXPECT_EQ(linhasDoLog().last(), QStringLiteral("Liberação de Viagem Pendente INCLUSÃO|Integração Pendente (Falha)|consultarliberacaoViagem"));
    EXPECT_EQ(valor(QStringLiteral("SELECT JSON_ENVIO FROM MERVA_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG DESC "
                                   "FETCH FIRST 1 ROWS ONLY"))
                  .toString(),
              QStringLiteral("Apenas url: ") + m_pathfind.urlBase() + QStringLiteral("rota/15/liberacao"));
}

TEST_F(Pathfind, TheStoredTokenServesForTwoHoursFromTheLoginPointer)
{
    // Exactly 120 minutes: still valid, no login.
    ponteiroDoLogin(agora.addSecs(-120 * 60), QStringLiteral("token-guardado"));
    m_pathfind.http().roteirizar({.metodo = "POST",
                                  .caminho = QStringLiteral("/api/carregamento/confirmar"),
                                  .resposta = RespostaHttp::binario("{}", "application/json", 201)});
    auto m = abrir(3, 603);
    m->executarAcao(Acao::Envia);
    EXPECT_EQ(rotas(), QStringList{QStringLiteral("POST /api/carregamento/confirmar")});
    EXPECT_EQ(m_pathfind.http().requisicoes()[0].cabecalho("Authorization"), "Bearer token-guardado");
    // The confirmation answered 201 is a failure, filed under the confirmation.
    EXPECT_EQ(linhasDoLog(), QStringList{QStringLiteral(
                                 "Confirmação de Careregamento Pendente INCLUSÃO|Integração Pendente (Falha)|confirmarCarregamento")});
    EXPECT_EQ(status(), QString());

    // A second later the stored token is old: a login, its reply logged with the uuid masked.
    m_pathfind.http().limparRequisicoes();
    ponteiroDoLogin(agora.addSecs(-120 * 60 - 1), QStringLiteral("token-guardado"));
    auto outro = abrir(3, 603);
    outro->executarAcao(Acao::Envia);
    EXPECT_EQ(rotas().first(), QStringLiteral("POST /api/auth/login"));
    EXPECT_NE(outro->accessToken, QStringLiteral("token-guardado"));
    EXPECT_EQ(valor(QStringLiteral("SELECT PONTEIRO_INTEGRACAO FROM MERVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 30"))
                  .toString(),
              agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

TEST_F(Pathfind, AFailedLoginLeavesTheStoredTokenItsOwnTime)
{
    const QDateTime antes = agora.addSecs(-3 * 3600);
    ponteiroDoLogin(antes, QStringLiteral("velho"));
    exec(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET SENHA = 'errada' WHERE ID_INTEGRACAO_API = 3"));
    auto m = abrir(3, 603);
    m->executarAcao(Acao::Envia);
    EXPECT_EQ(rotas(), QStringList{QStringLiteral("POST /api/auth/login")});
    EXPECT_TRUE(m_log.contem(QStringLiteral("Erro ao executar (HTTP 401) {\"error\":\"credenciais inválidas\"}"), edoc::cor::falha()));
    EXPECT_EQ(linhasDoLog(), QStringList{QStringLiteral("Atualização Token Falha INCLUSÃO|Integração Pendente (Falha)|Authenticate")});
    EXPECT_EQ(valor(QStringLiteral("SELECT PONTEIRO_INTEGRACAO FROM MERVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 30"))
                  .toString(),
              antes.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    EXPECT_EQ(valor(QStringLiteral("SELECT JSON_ENVIO FROM MERVA_MAT.INTEGRACAO_LOG")).toString(),
              QStringLiteral("{\"operationCode\":\"OPT\",\"userCode\":\"usuario-p\",\"uuid\":\"********\"}"));
    EXPECT_EQ(m->vRecurso, QStringLiteral("Authenticate"));
    EXPECT_EQ(m->vIdentificador, QStringLiteral("Validação Token Pendente"));
}

TEST_F(Pathfind, AReversionRefusedOrUnreachableIsOnlyReported)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '3' WHERE SEQUENCIAL_ROMANEIO = 603"));
    m_pathfind.http().roteirizar({.metodo = "POST",
                                  .caminho = QStringLiteral("/api/rota/15/liberacao/reversao"),
                                  .resposta = RespostaHttp::binario("{\"status\":\"ERROR\"}", "application/json", 400)});
    auto m = abrir(3, 603);
    EXPECT_TRUE(m->Autenticacao(QStringLiteral("Authenticate"), 3));
    EXPECT_TRUE(m->ReverterLiberacaoViagem(QStringLiteral("reverterliberacaoViagem"), 3));
    EXPECT_TRUE(m_log.contem(QStringLiteral("statuscode: 400 error: {\"status\":\"ERROR\"}"), edoc::cor::falha()));

    m_pathfind.http().roteirizar({.metodo = "POST",
                                  .caminho = QStringLiteral("/api/rota/15/liberacao/reversao"),
                                  .falha = standin::Falha::DerrubarAntes,
                                  .fixo = true});
    EXPECT_FALSE(m->ReverterLiberacaoViagem(QStringLiteral("reverterliberacaoViagem"), 3));
    // The line says why: nothing came back to show.
    EXPECT_TRUE(m_log.contem(QStringLiteral("Atenção! Falha no Cancelamento da Liberação da Viagem - REST request failed: "
                                            "Falha de comunicação com ") +
                                 m_pathfind.http().urlBase() +
                                 QStringLiteral("/api/rota/15/liberacao/reversao: o servidor encerrou a conexão sem "
                                                "responder — Connection closed"),
                             edoc::cor::falha()));
    EXPECT_EQ(status(), QStringLiteral("3"));
    EXPECT_EQ(linhasDoLog().size(), 1); // the login only
}

} // namespace
