// Every trip-monitoring service failing a send in each way the wire can fail: the clerk reads the
// cause in red, the call has a pending row and no concluded one, and the romaneio is as it was.
#include "monitoramento_fixture.h"

#include "edoc_core/cores_log.h"

#include <functional>

using integracoes::Acao;
using standin::Falha;
using standin::RespostaHttp;
using standin::Roteiro;

namespace {

class FalhasServicos : public MonitoramentoFixture
{
protected:
    struct Servico
    {
        const char* nome;
        int empresa;
        int romaneio;
        std::function<standin::ServidorHttpGravado&()> http;
    };
    QList<Servico> servicos()
    {
        return {{"Trafegus", 1, 601, [this]() -> standin::ServidorHttpGravado& { return m_trafegus.http(); }},
                {"SMP", 2, 602, [this]() -> standin::ServidorHttpGravado& { return m_smp.http(); }},
                {"Pathfind", 3, 603, [this]() -> standin::ServidorHttpGravado& { return m_pathfind.http(); }}};
    }
    // The failed call's row: the SMP service logs every failure as the server's and Pathfind's login
    // (the first call) as a failure seen; the REST calls by their status, or by the failure seen.
    static QString situacaoEsperada(const Servico& servico, const QString& caso)
    {
        const QString nome = QLatin1String(servico.nome);
        if (nome == QLatin1String("SMP") || (caso == QLatin1String("500") && nome == QLatin1String("Trafegus")))
            return QStringLiteral("Integração Pendente (Servidor)");
        if (caso == QLatin1String("down") && nome == QLatin1String("Trafegus"))
            return QStringLiteral("Conexão Recusada (Servidor não está online)");
        return QStringLiteral("Integração Pendente (Falha)");
    }
    QVariant romaneio(int sequencial, const char* coluna)
    {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = %2")
                         .arg(QLatin1String(coluna))
                         .arg(sequencial));
    }
};

TEST_F(FalhasServicos, EachFailureIsToldByItsCauseLeftPendingAndChangesNoRomaneio)
{
    const struct
    {
        const char* caso;
        std::function<void(standin::ServidorHttpGravado&)> preparar;
        QString causa; // in a red line
    } casos[] = {
        {"500",
         [](standin::ServidorHttpGravado& s) {
             s.roteirizar(Roteiro{.resposta = RespostaHttp::texto(QStringLiteral("indisponível"), 500), .fixo = true});
         },
         QStringLiteral("HTTP 500")},
        {"cut", [](standin::ServidorHttpGravado& s) { s.roteirizar(Roteiro{.falha = Falha::CorpoParcial, .fixo = true}); },
         QStringLiteral("Falha de comunicação com ")},
        {"too large",
         [](standin::ServidorHttpGravado& s) {
             s.roteirizar(Roteiro{.resposta = RespostaHttp::binario(QByteArray(64 * 1024, ' '), "application/json"),
                                  .fixo = true});
         },
         QStringLiteral("excede o limite de 4096 bytes")},
        {"slow", [](standin::ServidorHttpGravado& s) { s.roteirizar(Roteiro{.atrasoMs = 1500, .fixo = true}); },
         QStringLiteral("Tempo esgotado aguardando a resposta de ")},
        // Last: nothing listens after it.
        {"down", [](standin::ServidorHttpGravado& s) { s.parar(); }, QStringLiteral("conexão recusada")},
    };
    for (const Servico& servico : servicos()) {
        const QVariant status = romaneio(servico.romaneio, "STATUS_MONITORAMENTO");
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(servico.nome) + ": " + c.caso);
            exec(QStringLiteral("DELETE FROM MERVA_MAT.INTEGRACAO_LOG"));
            m_log.linhas.clear();
            servico.http().limparRoteiros();
            c.preparar(servico.http());
            auto m = abrir(servico.empresa, servico.romaneio);
            m->configuracao.tempoLimiteMs = 400;
            m->configuracao.limiteRespostaBytes = 4096;
            m->executarAcao(Acao::Envia);

            QStringList vermelhas;
            for (const auto& [texto, cor] : m_log.linhas)
                if (cor == edoc::cor::falha())
                    vermelhas << texto;
            EXPECT_FALSE(vermelhas.filter(c.causa).isEmpty()) << m_log.textos().join(QLatin1Char('\n')).toStdString();
            const QStringList linhas = linhasDoLog();
            ASSERT_FALSE(linhas.isEmpty());
            EXPECT_TRUE(linhas.filter(QStringLiteral("Concluida")).isEmpty()) << linhas.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(linhas.filter(QStringLiteral("ERRO DESCONHECIDO")).isEmpty())
                << linhas.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(linhas.last().contains(QLatin1Char('|') + situacaoEsperada(servico, c.caso) + QLatin1Char('|')))
                << linhas.last().toStdString();
            EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.INTEGRACAO_LOG WHERE RESOLVE_INTEGRACAO = 1")).toInt(),
                      linhas.size());
            EXPECT_EQ(romaneio(servico.romaneio, "STATUS_MONITORAMENTO"), status);
            EXPECT_FALSE(m->vViagemFaturada);
        }
    }
}

} // namespace
