#include "edoc_core/cte/cancelamento_cte.h"

#include "cte_fixture.h"
#include "platform/core/error.h"
#include "platform/db/session_context.h"
#include "standin/services/sefaz/sefaz_simulada.h"

#include <gtest/gtest.h>

// Authorised CT-e cancelled through the kit: the event at the authority's stand-in, the ERP's
// routine in the same transaction, committed or rolled back by the authority's answer.
class CancelamentoCTeTeste : public CTeFixture
{
protected:
    void SetUp() override
    {
        CTeFixture::SetUp();
        enviarCTe({501});
        ASSERT_EQ(colunaCTe("SITUACAO", 501).toString(), QStringLiteral("A"));
        m_dados.cancelar = true;
        m_dados.justificativa = QStringLiteral("Erro de digitação no valor do frete");
        m_dialogos.avisar = [this](const QString& t) { avisos << t; };
        m_dialogos.mostrarErro = [this](const QString& t) { erros << t; };
        m_log.linhas.clear();
    }

    bool cancelar(int id)
    {
        return CancelamentoCTe(*m_kitCTe, m_banco.database(), m_log, m_dialogos).cancelarCTe(id, m_dados);
    }

    TDadosCancelamento m_dados;
    DialogosCancelamentoCTe m_dialogos;
    QStringList avisos;
    QStringList erros;
};

TEST_F(CancelamentoCTeTeste, AnAcceptedEventCommitsTheErpRoutineOnceAndStoresTheCancellation)
{
    CancelamentoCTe(*m_kitCTe, m_banco.database(), m_log, m_dialogos)
        .gerenciaCancelamentoCTe(selecionarCTe({501}), m_dados);

    const auto autoridade = m_sefaz.inspecao().estado(kChave501);
    EXPECT_EQ(autoridade.situacao, QStringLiteral("CANCELADO"));
    EXPECT_EQ(colunaCTe("SITUACAO", 501).toString(), QStringLiteral("C")) << m_log.textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(colunaCTe("CANCELAMENTOS_ERP", 501).toInt(), 1);
    EXPECT_FALSE(colunaCTe("NUMERO_PROTOCOLO_CANCELAMENTO", 501).toString().isEmpty());
    EXPECT_EQ(colunaCTe("JUSTIFICATIVA_CANCELAMENTO", 501).toString(), m_dados.justificativa);
    EXPECT_FALSE(colunaCTe("DATA_CANCELAMENTO", 501).isNull());
    EXPECT_TRUE(colunaCTe("XML_CANCELAMENTO", 501).toString().contains(QStringLiteral("<cStat>135</cStat>")));
    EXPECT_FALSE(m_banco.database().inTransaction());
    EXPECT_TRUE(avisos.isEmpty());
    EXPECT_TRUE(erros.isEmpty());
}

TEST_F(CancelamentoCTeTeste, ARefusedEventRollsTheErpBackAndLeavesTheCTeInProcess)
{
    standin::sefaz::Resultado recusa;
    recusa.tipo = standin::sefaz::Resultado::Rejeitar;
    recusa.cStat = QStringLiteral("220");
    recusa.xMotivo = QStringLiteral("Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao");
    m_sefaz.roteiro().proxima(standin::sefaz::Componente::CTe, QStringLiteral("CancelarCTEvento"), QStringLiteral("*"),
                              recusa);
    EXPECT_FALSE(cancelar(501));

    EXPECT_EQ(colunaCTe("SITUACAO", 501).toString(), QStringLiteral("P"));
    EXPECT_TRUE(colunaCTe("CANCELAMENTOS_ERP", 501).isNull());
    EXPECT_TRUE(colunaCTe("NUMERO_PROTOCOLO_CANCELAMENTO", 501).isNull());
    EXPECT_EQ(m_sefaz.inspecao().estado(kChave501).situacao, QStringLiteral("AUTORIZADO"));
    EXPECT_FALSE(m_banco.database().inTransaction());
    ASSERT_FALSE(m_log.linhas.isEmpty());
    EXPECT_EQ(m_log.linhas.last().texto, recusa.xMotivo);
    EXPECT_EQ(m_log.linhas.last().cor, kVermelho);
}

TEST_F(CancelamentoCTeTeste, ATransportFailureRollsBackShowsTheErrorAndRaises)
{
    standin::sefaz::Resultado falha;
    falha.tipo = standin::sefaz::Resultado::Http500;
    m_sefaz.roteiro().proxima(standin::sefaz::Componente::CTe, QStringLiteral("CancelarCTEvento"), QStringLiteral("*"),
                              falha);
    EXPECT_THROW(cancelar(501), platform::Error);
    EXPECT_EQ(colunaCTe("SITUACAO", 501).toString(), QStringLiteral("P"));
    EXPECT_TRUE(colunaCTe("CANCELAMENTOS_ERP", 501).isNull());
    EXPECT_FALSE(m_banco.database().inTransaction());
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].startsWith(QStringLiteral("Ocorreu um erro durante o cancelamento da CTe.")));
}

// Another desktop sends the same CT-e (its selection read before the CT-e was authorised) while
// this one cancels it: the send claims the CT-e between this desktop's reading and its claim. The
// cancellation is not sent, the other desktop keeps its claim, the ERP is untouched.
TEST_F(CancelamentoCTeTeste, ASendClaimedOnAnotherDesktopMeanwhileStopsTheCancellation)
{
    m_dialogos.manifestoAtivo = [this](double id) {
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = 'OUTRO' WHERE ID_CTE = :ID"),
             {{"ID", id}});
        return QString();
    };
    EXPECT_FALSE(cancelar(501));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("alterada por outro usuário"))) << avisos[0].toStdString();
    EXPECT_EQ(colunaCTe("SITUACAO", 501).toString(), QStringLiteral("P"));
    EXPECT_EQ(colunaCTe("USUARIO_TRANSMISSAO", 501).toString(), QStringLiteral("OUTRO"));
    EXPECT_EQ(colunaCTe("CANCELAMENTOS_ERP", 501).toInt(), 0);
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos(QStringLiteral("CTeRecepcaoEventoV4")).isEmpty());
    EXPECT_EQ(m_sefaz.inspecao().estado(kChave501).situacao, QStringLiteral("AUTORIZADO"));
}

TEST_F(CancelamentoCTeTeste, OnlyAnAuthorisedCTeIsCancelledAndAnUnconfirmedDialogTouchesNothing)
{
    m_dados.cancelar = false;
    CancelamentoCTe(*m_kitCTe, m_banco.database(), m_log, m_dialogos)
        .gerenciaCancelamentoCTe(selecionarCTe({501}), m_dados);
    EXPECT_EQ(colunaCTe("SITUACAO", 501).toString(), QStringLiteral("A"));

    m_dados.cancelar = true;
    EXPECT_FALSE(cancelar(502));
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!")});
    EXPECT_EQ(colunaCTe("SITUACAO", 502).toString(), QStringLiteral("D"));
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos(QStringLiteral("CTeRecepcaoEventoV4")).isEmpty());
}

// The event is dated by the real instant in the emitter state's zone, whatever zone the machine's
// clock runs in: the suite runs again under TZ=UTC and TZ=America/Cuiaba (see CMakeLists.txt).
using HorariosCancelamentoCTe = CancelamentoCTeTeste;

TEST_F(HorariosCancelamentoCTe, TheEventCarriesTheInstantTheAuthorityReceivesItInTheStatesOffset)
{
    const QDateTime recebimento = QDateTime::fromString(QStringLiteral("2024-03-05T15:30:00-03:00"), Qt::ISODate);
    m_sefaz.roteiro().relogio(recebimento);
    db::ServerClock::setOffsetSeconds(QDateTime::currentDateTimeUtc().secsTo(recebimento));
    ASSERT_TRUE(cancelar(501)) << m_log.textos().join(QLatin1Char('\n')).toStdString();

    const QString pedido = m_sefaz.inspecao().atendimentos(QStringLiteral("CTeRecepcaoEventoV4")).last().mensagem;
    const QString dhEvento = pedido.section(QStringLiteral("<dhEvento>"), 1).section(QStringLiteral("</dhEvento>"), 0, 0);
    EXPECT_TRUE(dhEvento.endsWith(QStringLiteral("-03:00"))) << dhEvento.toStdString();
    EXPECT_LE(qAbs(QDateTime::fromString(dhEvento, Qt::ISODate).secsTo(recebimento)), 2) << dhEvento.toStdString();
}
