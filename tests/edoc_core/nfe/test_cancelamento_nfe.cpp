/*
 * Checks that cancelling an authorised note keeps the ERP's rows, the authority's events and the
 * user's messages in step. SetUp first sends notes 3501 and 3502, so that each test starts from
 * authorised notes. A test then scripts the authority's answer or changes m_dados or the dialog
 * callbacks, and does so before cancelling, because they are consulted during the call. The
 * results are read back from the database, from the simulated authority and from the lists the
 * callbacks fill.
 */
#include "edoc_core/nfe/cancelamento_nfe.h"
#include "edoc_core/nfe/envio_nfe.h"
#include "nfe_fixture.h"
#include "platform/core/error.h"
#include "platform/db/session_context.h"

#include <gtest/gtest.h>

using standin::sefaz::Componente;
using standin::sefaz::Resultado;

// Authorised notes cancelled through the kit: the event at the authority's stand-in, the ERP's
// routine in the same transaction, committed or rolled back by the authority's answer.
class CancelamentoNFeTeste : public NFeFixture
{
protected:
    void SetUp() override
    {
        NFeFixture::SetUp();
        ConfiguracaoEnvioNFe configuracao;
        configuracao.intervaloConsulta = 0;
        configuracao.opcoesTX2.rotuloAmbiente = QStringLiteral("Homologação");
        db::Query selecao;
        selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, FORMA_EMISSAO, TIPO_DOCUMENTO "
                                          "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (3501, 3502)"));
        selecao.open();
        // The notes are really sent rather than marked 'A' by an update, so the authority also
        // knows their keys when the cancellation event arrives.
        EnvioNFe(*m_nfe, m_log, configuracao).enviarLoteNFe(selecao);
        // A fatal failure here keeps the test body from running, so a failed send isn't mistaken
        // for a failed cancellation.
        ASSERT_EQ(coluna("SITUACAO", 3501), QStringLiteral("A"));
        m_dados.cancelar = true;
        m_dados.justificativa = QStringLiteral("Pedido cancelado pelo cliente antes da entrega");
        m_dados.motivo = QStringLiteral("D");
        // The callbacks record into the fixture's lists instead of opening dialogs, which lets a
        // test compare exact texts, ids and their order.
        m_dialogos.avisar = [this](const QString& t) { avisos << t; };
        m_dialogos.mostrarErro = [this](const QString& t) { erros << t; };
        m_dialogos.cancelarFaturamentoSupplierPay = [this](double id) { supplierPay << id; };
    }

    // Everything is read as text: a count of one is "1", and a NULL column looks the same as a
    // missing row, so isEmpty covers both.
    QString coluna(const char* nome, int id)
    {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID").arg(QLatin1String(nome)),
                     {{"ID", id}})
            .toString();
    }
    // A new CancelamentoNFe is built for each call, with m_dados and m_dialogos as they stand at
    // that moment.
    bool cancelar(int id) { return CancelamentoNFe(*m_nfe, m_banco.database(), m_log, m_dialogos).cancelarNFe(id, m_dados); }

    TDadosCancelamento m_dados;
    DialogosCancelamentoNFe m_dialogos;
    QStringList avisos;
    QStringList erros;
    QList<double> supplierPay;
};

TEST_F(CancelamentoNFeTeste, AConfirmedCancellationCommitsTheErpRoutineOnceAndStoresTheEvent)
{
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (3501, 3502)"));
    selecao.open();
    CancelamentoNFe(*m_nfe, m_banco.database(), m_log, m_dialogos).gerenciaCancelamento(selecao, m_dados);
    for (const int id : {3501, 3502}) {
        EXPECT_EQ(coluna("SITUACAO", id), QStringLiteral("C")) << id;
        // Exactly "1" shows that the routine ran once and was committed; after a rollback the
        // column reads as empty.
        EXPECT_EQ(coluna("CANCELAMENTOS_ERP", id), QStringLiteral("1")) << id;
        EXPECT_FALSE(coluna("NUMERO_PROTOCOLO_CANCELAMENTO", id).isEmpty()) << id;
        EXPECT_FALSE(coluna("DATA_CANCELAMENTO", id).isEmpty()) << id;
        const QString evento = coluna("XML_CANCELAMENTO", id);
        // 110111 is the event type of an NF-e cancellation, and the key ties the stored XML to
        // this note rather than to the other one in the batch.
        EXPECT_TRUE(evento.contains(QStringLiteral("110111")) && evento.contains(chaveDaNota(id))) << evento.toStdString();
    }
    // Comparing whole lists also proves that the callback ran once for each note, in the order of
    // the selection.
    EXPECT_EQ(supplierPay, (QList<double>{3501, 3502}));
    // Each answer names its note and the authority's code.
    EXPECT_EQ(m_log.linhas.last().texto, QStringLiteral("NFe: 3502 : Resultado: 101  Cancelamento de NF-e homologado"));
    EXPECT_EQ(m_sefaz.inspecao().estado(chaveDaNota(3501)).eventos.size(), 1);
    EXPECT_TRUE(erros.isEmpty());
}

TEST_F(CancelamentoNFeTeste, ARefusedEventRollsTheErpBackAndLeavesTheNoteInProcess)
{
    Resultado recusa;
    recusa.tipo = Resultado::Rejeitar;
    recusa.cStat = QStringLiteral("501");
    recusa.xMotivo = QStringLiteral("Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao");
    // The refusal is queued before cancelar so that it is waiting when the event is sent.
    m_sefaz.roteiro().proxima(Componente::NFe, QStringLiteral("CancelarNFeEvento"), QStringLiteral("*"), recusa);
    // A refusal by the authority is an ordinary result and comes back as false, while the
    // transport failure in the next test is thrown.
    EXPECT_FALSE(cancelar(3501));
    // The note was 'A' after SetUp, so the 'P' survives although the ERP routine's own work is
    // rolled back.
    EXPECT_EQ(coluna("SITUACAO", 3501), QStringLiteral("P"));
    EXPECT_TRUE(coluna("CANCELAMENTOS_ERP", 3501).isEmpty());
    EXPECT_TRUE(supplierPay.isEmpty());
    EXPECT_EQ(m_log.linhas.last().cor, kVermelho);
}

TEST_F(CancelamentoNFeTeste, ATransportFailureShowsTheErrorRollsBackAndRaises)
{
    Resultado falha;
    falha.tipo = Resultado::Http500;
    falha.mensagem = QStringLiteral("indisponivel");
    m_sefaz.roteiro().proxima(Componente::NFe, QStringLiteral("CancelarNFeEvento"), QStringLiteral("*"), falha);
    EXPECT_THROW(cancelar(3501), platform::Error);
    // The exception leaves cancelar, so the single error must have been shown before it was
    // raised.
    EXPECT_EQ(erros.size(), 1);
    EXPECT_EQ(coluna("SITUACAO", 3501), QStringLiteral("P"));
    EXPECT_TRUE(coluna("CANCELAMENTOS_ERP", 3501).isEmpty());
}

TEST_F(CancelamentoNFeTeste, OnlyAuthorisedNotesFreeOfActiveManifestsAreCancelledAndAnUnconfirmedDialogDoesNothing)
{
    // For 3501 the returned text stops the cancellation and is quoted in the warning; 3502 passes
    // this check and reaches the one on its situation.
    m_dialogos.manifestoAtivo = [](double id) { return id == 3501 ? QStringLiteral("Autorizado") : QString(); };
    EXPECT_FALSE(cancelar(3501));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 3502"));
    EXPECT_FALSE(cancelar(3502));
    EXPECT_EQ(avisos, (QStringList{
                          QStringLiteral("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que "
                                         "está com a situação \"Autorizado\"!"),
                          QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                                         "\"Autorizada\"!")}));
    m_dados.cancelar = false;
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3501"));
    selecao.open();
    CancelamentoNFe(*m_nfe, m_banco.database(), m_log, m_dialogos).gerenciaCancelamento(selecao, m_dados);
    EXPECT_EQ(coluna("SITUACAO", 3501), QStringLiteral("A"));
    // This covers the whole test: neither the two refused calls nor the unconfirmed dialog sent an
    // event to the authority.
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos(QStringLiteral("NFeRecepcaoEvento4")).isEmpty());
}

TEST_F(CancelamentoNFeTeste, ANoteTheChecksRefusedIsPassedOverWhileTheOthersAreCancelled)
{
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (3501, 3502)"));
    selecao.open();
    // The last argument lists notes to pass over. 3502 is still in the selection, yet it stays 'A'
    // rather than 'P', so it is skipped before its situation is touched.
    CancelamentoNFe(*m_nfe, m_banco.database(), m_log, m_dialogos).gerenciaCancelamento(selecao, m_dados, {3502});
    EXPECT_EQ(coluna("SITUACAO", 3501), QStringLiteral("C"));
    EXPECT_EQ(coluna("SITUACAO", 3502), QStringLiteral("A"));
    EXPECT_TRUE(coluna("CANCELAMENTOS_ERP", 3502).isEmpty());
    EXPECT_TRUE(m_sefaz.inspecao().estado(chaveDaNota(3502)).eventos.isEmpty());
}

// The event is dated by the real instant in the emitter state's zone, whatever zone the machine's
// clock runs in: the suite runs again under TZ=UTC and TZ=America/Cuiaba (see CMakeLists.txt).
using HorariosCancelamentoNFe = CancelamentoNFeTeste;

TEST_F(HorariosCancelamentoNFe, TheEventCarriesTheInstantTheAuthorityReceivesItInTheStatesOffset)
{
    const QDateTime recebimento = QDateTime::fromString(QStringLiteral("2024-03-05T15:30:00-03:00"), Qt::ISODate);
    m_sefaz.roteiro().relogio(recebimento);
    // The authority's clock and the server clock are set to the same instant, so the event's date
    // can be compared with the time of receipt.
    db::ServerClock::setOffsetSeconds(QDateTime::currentDateTimeUtc().secsTo(recebimento));
    // The assertion stops the test before last() is called on what could be an empty list, and
    // prints the log to show why the cancellation failed.
    ASSERT_TRUE(cancelar(3501)) << m_log.textos().join(QLatin1Char('\n')).toStdString();

    const QString pedido = m_sefaz.inspecao().atendimentos(QStringLiteral("NFeRecepcaoEvento4")).last().mensagem;
    // The first section drops everything up to the opening tag and the second keeps what precedes
    // the closing one, leaving a text such as 2024-03-05T15:30:00-03:00.
    const QString dhEvento = pedido.section(QStringLiteral("<dhEvento>"), 1).section(QStringLiteral("</dhEvento>"), 0, 0);
    // The offset needs its own check, because 18:30:00+00:00 is the same instant and would satisfy
    // the comparison below.
    EXPECT_TRUE(dhEvento.endsWith(QStringLiteral("-03:00"))) << dhEvento.toStdString();
    // The server clock keeps running while the event is built, so two seconds are allowed:
    // 15:30:02 passes and 15:30:03 fails.
    EXPECT_LE(qAbs(QDateTime::fromString(dhEvento, Qt::ISODate).secsTo(recebimento)), 2) << dhEvento.toStdString();
}
