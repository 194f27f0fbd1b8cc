#include "edoc_core/nfe/envio_nfe.h"
#include "nfe_fixture.h"

#include <gtest/gtest.h>

using standin::sefaz::Componente;
using standin::sefaz::Resultado;

// The NF-e batch over the kit and the authority's stand-in: receipt polling, the notes' outcomes
// and what is stored on them.
class EnvioNFeTeste : public NFeFixture
{
protected:
    db::Query& selecionar(const QList<int>& ids)
    {
        QStringList lista;
        for (const int id : ids)
            lista << QString::number(id);
        m_selecao = std::make_unique<db::Query>();
        m_selecao->setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, FORMA_EMISSAO, TIPO_DOCUMENTO "
                                             "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (%1) "
                                             "ORDER BY ID_NOTA_FISCAL")
                                  .arg(lista.join(QLatin1Char(','))));
        m_selecao->open();
        return *m_selecao;
    }

    EnvioNFe envio(int tentativas)
    {
        ConfiguracaoEnvioNFe configuracao;
        configuracao.intervaloConsulta = 0;
        configuracao.numeroTentativas = tentativas;
        configuracao.descricaoFormaEmissao = QStringLiteral("Normal");
        configuracao.opcoesTX2.rotuloAmbiente = QStringLiteral("Homologação");
        configuracao.opcoesTX2.log = &m_log;
        configuracao.esperar = [this](int ms) { esperas.append(ms); };
        return EnvioNFe(*m_nfe, m_log, configuracao);
    }

    int consultasRecibo() const { return int(m_sefaz.inspecao().atendimentos(QStringLiteral("NFeRetAutorizacao4")).size()); }
    QString coluna(const char* nome, int id)
    {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID").arg(QLatin1String(nome)),
                     {{"ID", id}})
            .toString();
    }

    std::unique_ptr<db::Query> m_selecao;
    QList<int> esperas;
};

TEST_F(EnvioNFeTeste, AProcessedBatchStoresEachNoteAuthorisedWithProtocolReceiptAndNfeProc)
{
    const TRetornoManager ultimo = envio(2).enviarLoteNFe(selecionar({3501, 3502}));
    EXPECT_EQ(consultasRecibo(), 1);
    EXPECT_EQ(ultimo.situacao, QStringLiteral("A"));
    for (const int id : {3501, 3502}) {
        EXPECT_EQ(coluna("SITUACAO", id), QStringLiteral("A")) << id;
        EXPECT_FALSE(coluna("NUMERO_PROTOCOLO", id).isEmpty()) << id;
        EXPECT_FALSE(coluna("NUMERO_RECIBO", id).isEmpty()) << id;
        EXPECT_FALSE(coluna("DATA_AUTORIZACAO", id).isEmpty()) << id;
        const QString xml = coluna("ARQUIVO_NFE", id);
        EXPECT_TRUE(xml.contains(QStringLiteral("<nfeProc"))) << id;
        EXPECT_TRUE(xml.contains(chaveDaNota(id))) << id;
    }
    EXPECT_EQ(coluna("NUMERO_RECIBO", 3501), coluna("NUMERO_RECIBO", 3502));
}

TEST_F(EnvioNFeTeste, AReceiptThatNeverSettlesIsAskedOncePlusTheAttemptsAndLeavesTheNotesInProcess)
{
    for (const int tentativas : {2, 0}) {
        SCOPED_TRACE(tentativas);
        const int antes = consultasRecibo();
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', NUMERO_RECIBO = NULL "
                            "WHERE ID_NOTA_FISCAL = 3503"));
        Resultado processando;
        processando.tipo = Resultado::EmProcessamento;
        processando.consultas = 100;
        m_sefaz.roteiro().proxima(Componente::NFe, QStringLiteral("ConsultarRecibo"), QStringLiteral("*"), processando);
        esperas.clear();
        const TRetornoManager ultimo = envio(tentativas).enviarLoteNFe(selecionar({3503}));
        EXPECT_EQ(consultasRecibo() - antes, 1 + tentativas);
        EXPECT_EQ(esperas, QList<int>(1 + tentativas, 0));
        EXPECT_TRUE(ultimo.situacao.isEmpty());
        EXPECT_EQ(coluna("SITUACAO", 3503), QStringLiteral("P"));
        EXPECT_FALSE(coluna("NUMERO_RECIBO", 3503).isEmpty());
        EXPECT_TRUE(m_log.textos().contains(QStringLiteral("Lote em processamento")));
        m_sefaz.roteiro().limpar();
    }
}

TEST_F(EnvioNFeTeste, RejectedAndDeniedNotesGoBackToTypingInNormalModeOrToTheDenialRoutine)
{
    Resultado rejeicao;
    rejeicao.tipo = Resultado::Rejeitar;
    rejeicao.cStat = QStringLiteral("539");
    rejeicao.xMotivo = QStringLiteral("Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso");
    m_sefaz.roteiro().proxima(Componente::NFe, QStringLiteral("EnviarNF"), chaveDaNota(3504), rejeicao);
    Resultado denegacao;
    denegacao.tipo = Resultado::Denegar;
    m_sefaz.roteiro().proxima(Componente::NFe, QStringLiteral("EnviarNF"), chaveDaNota(3505), denegacao);
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4 WHERE ID_NOTA_FISCAL = 3504"));

    QList<double> normais;
    ConfiguracaoEnvioNFe configuracao;
    configuracao.intervaloConsulta = 0;
    configuracao.opcoesTX2.rotuloAmbiente = QStringLiteral("Homologação");
    configuracao.voltarModoNormal = [&](double id) { normais.append(id); };
    EnvioNFe(*m_nfe, m_log, configuracao).enviarLoteNFe(selecionar({3504, 3505}));

    EXPECT_EQ(coluna("SITUACAO", 3504), QStringLiteral("D"));
    EXPECT_EQ(normais, QList<double>{3504});
    EXPECT_EQ(coluna("SITUACAO", 3505), QStringLiteral("G"));
}

TEST_F(EnvioNFeTeste, AFailedSendLeavesTheNotesInProcessAndTheFacadeLogsItInRed)
{
    Resultado falha;
    falha.tipo = Resultado::Http500;
    falha.mensagem = QStringLiteral("fora do ar");
    m_sefaz.roteiro().proxima(Componente::NFe, QStringLiteral("EnviarNF"), QStringLiteral("*"), falha);
    int remarcadas = 0;
    EtapasEnvioNFe etapas;
    etapas.remarcarSelecao = [&](db::DataSet&) { ++remarcadas; };
    etapas.emailAposAutorizacao = [&](db::DataSet&) { ADD_FAILURE() << "mailed after a failed send"; };
    envio(2).enviarNFeFacade(selecionar({3506}), etapas);
    EXPECT_EQ(coluna("SITUACAO", 3506), QStringLiteral("P"));
    EXPECT_EQ(remarcadas, 1);
    EXPECT_EQ(consultasRecibo(), 0);
    ASSERT_FALSE(m_log.linhas.isEmpty());
    EXPECT_EQ(m_log.linhas.last().cor, kVermelho);
    EXPECT_TRUE(m_log.linhas.last().texto.contains(QStringLiteral("ErroComunicacao"))) << m_log.linhas.last().texto.toStdString();
}

TEST_F(EnvioNFeTeste, TheFacadeRunsTheOtherSubsystemsStepsInOrderAroundTheBatch)
{
    QStringList passos;
    EtapasEnvioNFe etapas;
    etapas.paginaRomaneio = true;
    const auto anotar = [&](const char* nome) { return [&passos, nome](db::DataSet&) { passos << QLatin1String(nome); }; };
    etapas.antesDoLote = anotar("antes");
    etapas.depoisDoLote = anotar("depois");
    etapas.boletosAposFaturamento = anotar("boletos");
    etapas.valePallet = [&](db::DataSet&) {
        passos << QStringLiteral("pallet");
        throw std::runtime_error("sem impressora");
    };
    etapas.remarcarSelecao = anotar("remarcar");
    etapas.monitoramento = anotar("monitoramento");
    etapas.emailAposAutorizacao = anotar("email");
    envio(0).enviarNFeFacade(selecionar({3501}), etapas);
    EXPECT_EQ(passos, (QStringList{"antes", "email", "depois", "boletos", "pallet", "remarcar", "monitoramento"}));
    EXPECT_EQ(coluna("SITUACAO", 3501), QStringLiteral("A"));
}
