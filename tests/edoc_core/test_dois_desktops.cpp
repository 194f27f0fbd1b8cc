// Two desktops on one database file, each with its own connection, pressing "Envia" on the same
// NF-e or CT-e: both passed the selection's check, and the other desktop's whole send runs either
// before this one claims the document or after this one claimed it, before it transmits. One
// transmission per pair, and the authorised document stays authorised.
#include "cte_fixture.h"
#include "edoc_core/cte/envio_cte.h"
#include "edoc_core/nfe/envio_nfe.h"
#include "nfe_fixture.h"
#include "platform/db/database.h"
#include "platform/kit/kit.h"
#include "standin/erp/sql_connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The progress log of one desktop; at the first line starting with `gatilho` the other desktop
// runs its send.
struct LogDoDesktop : LogGravado
{
    QString gatilho;
    std::function<void()> aoChegar;
    void exibirLog(const QString& texto, const QColor& cor) override
    {
        LogGravado::exibirLog(texto, cor);
        if (aoChegar && texto.startsWith(gatilho))
            std::exchange(aoChegar, nullptr)();
    }
};

// The test database copied to a file, and one connection of each desktop on it. The shared
// database component runs on the connection of the desktop whose code is running.
class DoisDesktops
{
public:
    DoisDesktops(TestDatabase& banco, const QString& arquivo) : m_banco(banco)
    {
        QSqlQuery copia(QSqlDatabase::database(banco.connectionName()));
        if (!copia.exec(QStringLiteral("VACUUM INTO '%1'").arg(arquivo)))
            throw std::runtime_error(copia.lastError().text().toStdString());
        m_desktops[0].emplace(erp::SqlConnection::uniqueName(QStringLiteral("desktop_a")), arquivo);
        m_desktops[1].emplace(erp::SqlConnection::uniqueName(QStringLiteral("desktop_b")), arquivo);
        ativar(0);
    }
    ~DoisDesktops() { m_banco.database().attachHandle(m_banco.connectionName()); }

    // Runs `trabalho` as desktop `desktop` (0 or 1), then gives the component back to the one
    // that was running.
    void como(int desktop, const std::function<void()>& trabalho)
    {
        const int anterior = m_ativo;
        ativar(desktop);
        trabalho();
        ativar(anterior);
    }

    QVariant valor(const QString& sql, double id)
    {
        db::Query query;
        query.setSqlText(sql);
        query.paramByName(QStringLiteral("ID")).setAsFloat(id);
        query.open();
        return query.isEmpty() ? QVariant() : query.fields(0).value();
    }
    void exec(const QString& sql, double id)
    {
        db::Query query;
        query.setSqlText(sql);
        query.paramByName(QStringLiteral("ID")).setAsFloat(id);
        query.execSql();
    }

private:
    void ativar(int desktop)
    {
        m_ativo = desktop;
        m_banco.database().attachHandle(m_desktops[desktop]->name());
    }

    TestDatabase& m_banco;
    std::optional<erp::SqlConnection> m_desktops[2];
    int m_ativo = 0;
};

// A fresh authority for one pair, its clock where the fixtures put it.
struct AutoridadeDoPar
{
    AutoridadeDoPar()
    {
        KitFixture::confiarNaRaiz(sefaz.sefaz());
        sefaz.roteiro().relogio(QDateTime::fromString(QStringLiteral("2024-03-05T14:07:09-03:00"), Qt::ISODate));
    }
    int envios(const char* servico) const { return int(sefaz.inspecao().atendimentos(QLatin1String(servico)).size()); }
    standin::sefaz::SefazEmProcesso sefaz;
};

constexpr int kPares = 20;

class DoisDesktopsNFe : public NFeFixture
{
protected:
    static constexpr int kNota = 3501;

    TRetornoManager enviar(kit::IKitNFe& kit, IExibirLog& log)
    {
        db::Query selecao;
        selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, FORMA_EMISSAO, TIPO_DOCUMENTO "
                                          "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = %1")
                               .arg(kNota));
        selecao.open();
        ConfiguracaoEnvioNFe configuracao;
        configuracao.intervaloConsulta = 0;
        configuracao.esperar = [](int) {};
        configuracao.opcoesTX2.rotuloAmbiente = QStringLiteral("Homologação");
        configuracao.opcoesTX2.log = &log;
        return EnvioNFe(kit, log, configuracao).enviarLoteNFe(selecao);
    }
};

TEST_F(DoisDesktopsNFe, OneTransmissionPerPairAndTheAuthorisedNoteStaysAuthorised)
{
    DoisDesktops desktops(m_banco, caminho(QStringLiteral("banco_nfe.db")));
    const auto kitB = kit::criarKitNFe();
    configurar(*kitB, certificadoOutroCnpj());
    kitB->setCNPJ(QStringLiteral("47.382.915/0001-72"));
    kitB->setUF(QStringLiteral("PR"));

    for (int par = 0; par < kPares; ++par) {
        SCOPED_TRACE(par);
        desktops.exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', NUMERO_PROTOCOLO = NULL, "
                                     "DATA_AUTORIZACAO = NULL, USUARIO_TRANSMISSAO = NULL WHERE ID_NOTA_FISCAL = :ID"),
                      kNota);
        AutoridadeDoPar autoridade;
        // Even pairs: the other desktop goes first, while this one is assembling its batch. Odd
        // pairs: it goes after this one added the note to its batch.
        const bool outroPrimeiro = par % 2 == 0;
        LogDoDesktop logA;
        LogGravado logB;
        logA.gatilho = outroPrimeiro ? QStringLiteral("Montando lote de envio NFe") : QStringLiteral("NFe 3501 adicionado");
        TRetornoManager retornoB;
        logA.aoChegar = [&] { desktops.como(1, [&] { retornoB = enviar(*kitB, logB); }); };
        const TRetornoManager retornoA = enviar(*m_nfe, logA);

        EXPECT_EQ(autoridade.envios("NFeAutorizacao4"), 1);
        const TRetornoManager& perdedor = outroPrimeiro ? retornoA : retornoB;
        const TRetornoManager& vencedor = outroPrimeiro ? retornoB : retornoA;
        EXPECT_EQ(vencedor.situacao, QStringLiteral("A"));
        EXPECT_TRUE(perdedor.situacao.isEmpty());
        const LogGravado& logPerdedor = outroPrimeiro ? static_cast<const LogGravado&>(logA) : logB;
        EXPECT_TRUE(logPerdedor.textos().contains(
            QStringLiteral("NFe: 3501 : não foi enviada: ela não está mais em digitação (outro usuário pode estar "
                           "transmitindo-a).")))
            << logPerdedor.textos().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(desktops.valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                                 kNota)
                      .toString(),
                  QStringLiteral("A"));
        EXPECT_EQ(desktops
                      .valor(QStringLiteral("SELECT NUMERO_PROTOCOLO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                             kNota)
                      .toString(),
                  autoridade.sefaz.inspecao().estado(chaveDaNota(kNota)).nProt);
    }
}

class DoisDesktopsCTe : public CTeFixture
{
protected:
    static constexpr int kCTe = 501;

    TRetornoManager enviar(kit::IKitCTe& kit, IExibirLog& log)
    {
        db::Query selecao;
        selecao.setSqlText(QStringLiteral("SELECT ID_CTE, NUMERO_DOCUMENTO, CHAVE_ACESSO, SITUACAO FROM MERVA_FIS.CTE "
                                          "WHERE ID_CTE = %1")
                               .arg(kCTe));
        selecao.open();
        return EnvioCTe(kit, log).enviarLoteCTe(selecao, {kCTe}, {});
    }
};

TEST_F(DoisDesktopsCTe, OneTransmissionPerPairAndTheAuthorisedCTeStaysAuthorised)
{
    DoisDesktops desktops(m_banco, caminho(QStringLiteral("banco_cte.db")));
    const auto kitB = kit::criarKitCTe();
    configurar(*kitB, certificadoOutroCnpj());
    kitB->setCNPJ(QStringLiteral("47.382.915/0001-72"));
    kitB->setUF(QStringLiteral("PR"));
    const QString numero =
        desktops.valor(QStringLiteral("SELECT NUMERO_DOCUMENTO FROM MERVA_FIS.CTE WHERE ID_CTE = :ID"), kCTe).toString();

    for (int par = 0; par < kPares; ++par) {
        SCOPED_TRACE(par);
        desktops.exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'D', NUMERO_PROTOCOLO = NULL, "
                                     "DATA_AUTORIZACAO = NULL, USUARIO_TRANSMISSAO = NULL WHERE ID_CTE = :ID"),
                      kCTe);
        AutoridadeDoPar autoridade;
        const bool outroPrimeiro = par % 2 == 0;
        LogGravado logB;
        TRetornoManager retornoB;
        const auto outro = [&] { desktops.como(1, [&] { retornoB = enviar(*kitB, logB); }); };
        // Even pairs: the other desktop's send runs whole after this one read its selection. Odd
        // pairs: it runs after this one claimed the CT-e, before it transmits.
        LogDoDesktop logA;
        logA.gatilho = QStringLiteral("CTe ") + numero + QStringLiteral(" enviado a SEFAZ");
        if (outroPrimeiro)
            outro();
        else
            logA.aoChegar = outro;
        const TRetornoManager retornoA = enviar(*m_kitCTe, logA);

        EXPECT_EQ(autoridade.envios("CTeRecepcaoSincV4"), 1);
        const TRetornoManager& vencedor = outroPrimeiro ? retornoB : retornoA;
        EXPECT_EQ(vencedor.situacao, QStringLiteral("A"));
        const LogGravado& logPerdedor = outroPrimeiro ? static_cast<const LogGravado&>(logA) : logB;
        EXPECT_TRUE(logPerdedor.textos().contains(QStringLiteral("CTe: ") + numero +
                                                  QStringLiteral(" : não foi enviado: ele não está mais em digitação "
                                                                 "(outro usuário pode estar transmitindo-o).")))
            << logPerdedor.textos().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(desktops.valor(QStringLiteral("SELECT SITUACAO FROM MERVA_FIS.CTE WHERE ID_CTE = :ID"), kCTe).toString(),
                  QStringLiteral("A"));
        EXPECT_EQ(desktops.valor(QStringLiteral("SELECT NUMERO_PROTOCOLO FROM MERVA_FIS.CTE WHERE ID_CTE = :ID"), kCTe)
                      .toString(),
                  autoridade.sefaz.inspecao().estado(kChave501).nProt);
    }
}

} // namespace
