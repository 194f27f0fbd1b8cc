#include "edoc_core/mdfe/envio_mdfe.h"
#include "edoc_core/mdfe/resolucao_mdfe.h"

#include "mdfe_fixture.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/kit/certificado.h"
#include "platform/kit/cliente_sefaz.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"
#include "standin/services/sefaz/configuracao_kit.h"
#include "standin/services/sefaz/servidor_sefaz.h"

#include <QProcess>
#include <QSet>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

using standin::sefaz::Componente;
using standin::sefaz::Resultado;

// The MDF-e send and resolve against the authority's stand-in over loopback HTTPS, as a desktop
// meets it: the company's certificate on the connection, answers lost on the way, a desktop that
// dies before it stores the answer.
class EnvioRedeTest : public MDFeFixture
{
protected:
    void SetUp() override
    {
        MDFeFixture::SetUp();
        m_autoridade.roteiro().relogio(QDateTime::fromString(QStringLiteral("2024-03-05T14:07:09-03:00"), Qt::ISODate));
        confiarNaRaiz(m_autoridade);
        m_servidor.iniciar();
        const QString pem = caminho(QStringLiteral("sefaz.pem"));
        m_servidor.gravarCertificado(pem);
        standin::sefaz::apontarKitParaSefaz(m_ini, kit::TipoDocumento::MDFe, m_servidor.urlBase(), pem);
        QSettings(m_ini, QSettings::IniFormat).setValue(QStringLiteral("Sefaz/TempoLimite"), 3);
        m_mdfe->LoadConfig(m_ini);
    }

    QString situacao(int id) { return coluna("SITUACAO_MDFE", id).toString(); }
    int envios() const { return int(m_autoridade.inspecao().atendimentos(QStringLiteral("MDFeRecepcaoSinc")).size()); }

    standin::sefaz::SefazSimulada m_autoridade;
    standin::ServidorSefaz m_servidor{m_autoridade};
    kit::TransporteEmUso m_rede{kit::transporteHttps()};
};

TEST_F(EnvioRedeTest, AnAnswerLostAfterTheAuthorityAcceptedIsResolvedToAuthorisedWithOneSend)
{
    Resultado perdida;
    perdida.tipo = Resultado::RespostaPerdida;
    m_autoridade.roteiro().proxima(Componente::MDFe, QStringLiteral("EnviarMDFeSincrono"), kChave7, perdida);
    try {
        enviar({kManifestoDemo});
        FAIL() << "the lost answer went unnoticed";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Tempo esgotado"))) << e.message().toStdString();
    }
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("P"));
    EXPECT_EQ(coluna("CHAVE_ACESSO", kManifestoDemo).toString(), kChave7);

    ResolucaoMDFe resolucao(*m_mdfe, m_banco.database(), m_log);
    EXPECT_EQ(resolucao.resolverMDFe(kManifestoDemo, kChave7).situacao, QStringLiteral("A"));
    const standin::sefaz::EstadoDocumento autoridade = m_autoridade.inspecao().estado(kChave7);
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString(), autoridade.nProt);
    EXPECT_TRUE(coluna("ARQUIVO_MDFE", kManifestoDemo).toString().contains(QStringLiteral("<nProt>") + autoridade.nProt));
    EXPECT_EQ(envios(), 1);
}

TEST_F(EnvioRedeTest, ADuplicateIsResolvedToTheFirstAuthorisation)
{
    enviar({kManifestoDemo});
    const QString primeiro = coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString();
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', NUMERO_PROTOCOLO = NULL, USUARIO_TRANSMISSAO = NULL "
                        "WHERE ID_MDFE = 7"));
    EXPECT_EQ(enviar({kManifestoDemo}).situacao, QStringLiteral("A"));
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString(), primeiro);
    EXPECT_EQ(m_autoridade.inspecao().atendimentos(QStringLiteral("MDFeRecepcaoSinc")).last().resposta.contains(
                  QStringLiteral("<cStat>204</cStat>")),
              true);
}

TEST_F(EnvioRedeTest, AParalysedServiceIsReportedAndTheManifestIsLeftToBeSentAgain)
{
    m_autoridade.roteiro().status(Componente::MDFe, QStringLiteral("PR"), QStringLiteral("normal"), QStringLiteral("109"),
                                  QStringLiteral("Servico Paralisado sem Previsao"), true);
    EXPECT_EQ(enviar({kManifestoDemo}).codigoRetorno, QStringLiteral("109"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("D"));
    EXPECT_EQ(m_log.linhas.last().texto, QStringLiteral("MDFe: 000000107 : Resultado: 109  Servico Paralisado sem Previsao"));
    m_autoridade.roteiro().limpar();
    EXPECT_EQ(enviar({kManifestoDemo}).situacao, QStringLiteral("A"));
}

// The desktop's process is killed (SIGKILL) between the authority's answer and the database's
// update: the manifest was claimed and keyed before it left, so "Resolve" stores the
// authorisation the authority holds.
TEST_F(EnvioRedeTest, AModuleKilledBetweenTheAnswerAndTheDatabaseIsResolvedWithItsProtocol)
{
    // The desktops share a database file.
    const QString arquivo = caminho(QStringLiteral("banco.db"));
    erp::createDatabaseFile(arquivo);
    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("depois")), arquivo);
    db::Database depois(QStringLiteral("Depois_Da_Queda"));
    depois.attachHandle(sql.name());
    fixarManifestoDemo(depois.connection());

    QProcess desktop;
    desktop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    desktop.start(QStringLiteral(ENVIO_INTERROMPIDO_FILE),
                  {arquivo, m_ini, certificadoOutroCnpj(), amostra::kSenha, QString::number(kManifestoDemo)});
    ASSERT_TRUE(desktop.waitForFinished(60000));
    EXPECT_EQ(desktop.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(m_autoridade.inspecao().estado(kChave7).situacao, QStringLiteral("AUTORIZADO"));

    const auto linha = [&](const char* coluna) {
        const db::Connection::Result r = depois.connection().select(
            QStringLiteral("SELECT %1 FROM MERVA_FIS.MDFE WHERE ID_MDFE = 7").arg(QLatin1String(coluna)), {});
        return r.rows.empty() ? QVariant() : r.rows.front().front();
    };
    EXPECT_EQ(linha("SITUACAO_MDFE").toString(), QStringLiteral("P"));
    EXPECT_EQ(linha("CHAVE_ACESSO").toString(), kChave7);

    ResolucaoMDFe resolucao(*m_mdfe, depois, m_log);
    EXPECT_EQ(resolucao.resolverMDFe(kManifestoDemo, kChave7).situacao, QStringLiteral("A"));
    EXPECT_EQ(linha("SITUACAO_MDFE").toString(), QStringLiteral("A"));
    EXPECT_EQ(linha("NUMERO_PROTOCOLO").toString(), m_autoridade.inspecao().estado(kChave7).nProt);
    EXPECT_TRUE(linha("ARQUIVO_MDFE").toString().contains(QStringLiteral("<mdfeProc")));
    EXPECT_EQ(envios(), 1);
    depois.close();
}

TEST_F(EnvioRedeTest, ABatchReadsTheCompanysCertificateOnceAndTravelsOnOneConnection)
{
    liberar(8);
    const quint64 antes = kit::aberturasDeCertificado();
    enviar({8, kManifestoDemo});
    EXPECT_EQ(kit::aberturasDeCertificado() - antes, 1u);
    EXPECT_EQ(situacao(8), QStringLiteral("A"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    EXPECT_EQ(envios(), 2);
    QSet<int> conexoes;
    for (const standin::RequisicaoGravada& r : m_servidor.http().requisicoes())
        conexoes.insert(r.conexao);
    EXPECT_EQ(conexoes.size(), 1);
}

} // namespace
