#include "edoc_core/nfe/resolucao_nfe.h"
#include "nfe_fixture.h"

#include <gtest/gtest.h>

using standin::sefaz::Componente;
using standin::sefaz::Resultado;

// Notes left in process by a batch whose receipt never settled, then settled by "Resolve".
class ResolucaoNFeTeste : public NFeFixture
{
protected:
    void SetUp() override
    {
        NFeFixture::SetUp();
        ConfiguracaoEnvioNFe configuracao;
        // With no waiting and no further attempts, the single "in process" answer scripted below
        // is enough to leave a batch in P. More attempts could use up that answer and settle the
        // notes before the resolve runs.
        configuracao.intervaloConsulta = 0;
        configuracao.numeroTentativas = 0;
        configuracao.opcoesTX2.rotuloAmbiente = QStringLiteral("Homologação");
        m_envio = std::make_unique<EnvioNFe>(*m_nfe, m_log, configuracao);
    }

    // Sends the notes as one batch whose receipt answers "in process" once.
    void deixarEmProcessamento(const QList<int>& ids)
    {
        Resultado processando;
        processando.tipo = Resultado::EmProcessamento;
        processando.consultas = 1;
        m_sefaz.roteiro().proxima(Componente::NFe, QStringLiteral("ConsultarRecibo"), QStringLiteral("*"), processando);
        m_envio->enviarLoteNFe(selecionar(ids));
        // ASSERT_EQ needs a function that returns void, and a failure leaves this helper only; the
        // calling test goes on.
        for (const int id : ids)
            ASSERT_EQ(situacao(id), QStringLiteral("P"));
    }

    // The reference returned points into m_selecao, and the next call destroys that query, so it
    // must not be kept across calls. The list must not be empty, as IN () is not valid SQL; {3501,
    // 3502} gives IN (3501,3502).
    db::Query& selecionar(const QList<int>& ids)
    {
        QStringList lista;
        for (const int id : ids)
            lista << QString::number(id);
        m_selecao = std::make_unique<db::Query>();
        m_selecao->setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, FORMA_EMISSAO, TIPO_DOCUMENTO, "
                                             "CHAVE_ACESSO, SITUACAO, NUMERO_RECIBO, ARQUIVO_NFE "
                                             "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (%1) "
                                             "ORDER BY ID_NOTA_FISCAL")
                                  .arg(lista.join(QLatin1Char(','))));
        m_selecao->open();
        return *m_selecao;
    }

    // Selects the notes afresh, so the resolve works on the situation they have now. The value of
    // sim answers each question asked during the run.
    void resolver(const QList<int>& ids, bool sim = true, short modo = 1)
    {
        DialogosResolucaoNFe dialogos;
        dialogos.avisar = [this](const QString& aviso) { avisos << aviso; };
        dialogos.confirmar = [this, sim](const QString& pergunta) {
            perguntas << pergunta;
            return sim;
        };
        dialogos.verificaSelecao = [] { return true; };
        ResolucaoNFe(*m_envio, *m_nfe, m_log, dialogos).resolverNFeFacade(selecionar(ids), {modo, QStringLiteral("Normal")});
    }

    QString situacao(int id)
    {
        return valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), {{"ID", id}})
            .toString();
    }
    // The count is cumulative, so a test that has already caused requests takes it beforehand and
    // compares the difference.
    int atendimentos(const char* servico) const
    {
        return int(m_sefaz.inspecao().atendimentos(QLatin1String(servico)).size());
    }

    std::unique_ptr<EnvioNFe> m_envio;
    std::unique_ptr<db::Query> m_selecao;
    QStringList avisos;
    QStringList perguntas;
};

TEST_F(ResolucaoNFeTeste, NotesSharingAReceiptAreSettledByTheReceiptWhenTheUserAgrees)
{
    deixarEmProcessamento({3501, 3502, 3503});
    // Takes 3503 out of P, which leaves 3501 and 3502 as the pending notes of the receipt, the
    // same two that are selected below.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 3503"));
    const int recibos = atendimentos("NFeRetAutorizacao4");
    resolver({3501, 3502});
    EXPECT_EQ(perguntas.size(), 1);
    EXPECT_EQ(atendimentos("NFeRetAutorizacao4"), recibos + 1);
    EXPECT_EQ(atendimentos("NFeConsultaProtocolo4"), 0);
    for (const int id : {3501, 3502}) {
        EXPECT_EQ(situacao(id), QStringLiteral("A")) << id;
        // nfeProc is the root that joins a note to its authorisation protocol, so its presence
        // shows that the stored XML was completed and not just the situation changed.
        EXPECT_TRUE(valor(QStringLiteral("SELECT ARQUIVO_NFE FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                          {{"ID", id}})
                        .toString()
                        .contains(QStringLiteral("<nfeProc")))
            << id;
    }
}

// The first pass has one note and a user who would agree; the second has two notes under one
// receipt and a user who says no. Both go by key, one query per note: 1, then 2.
TEST_F(ResolucaoNFeTeste, ANoteAloneOrARefusedReceiptQuestionIsSettledByItsKey)
{
    for (const bool sim : {true, false}) {
        SCOPED_TRACE(sim);
        const QList<int> notas = sim ? QList<int>{3504} : QList<int>{3505, 3506};
        deixarEmProcessamento(notas);
        // Taken inside the loop, or the second pass would count the first pass's query as well.
        const int consultas = atendimentos("NFeConsultaProtocolo4");
        resolver(notas, sim);
        EXPECT_EQ(atendimentos("NFeConsultaProtocolo4") - consultas, notas.size());
        for (const int id : notas)
            EXPECT_EQ(situacao(id), QStringLiteral("A")) << id;
    }
}

// Mode 4 stops with a warning and the note stays in P. In mode 1 the same note, with no key to ask
// about, goes to D without a query to the authority.
TEST_F(ResolucaoNFeTeste, ANoteWithoutKeyGoesBackToTypingAndContingencyModesAreRefused)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = 3507"));
    resolver({3507}, true, 4);
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!")});
    EXPECT_EQ(situacao(3507), QStringLiteral("P"));
    resolver({3507});
    EXPECT_EQ(situacao(3507), QStringLiteral("D"));
    EXPECT_EQ(atendimentos("NFeConsultaProtocolo4"), 0);
    EXPECT_TRUE(m_log.textos().contains(QStringLiteral("NFe Resolvida!!")));
}
