// The resolve of manifests and CT-e left in process, through the one routine both server-mode
// cycles share: what each kind does differently when the server fails it.
#include "servidor_fixture.h"

#include "edoc_core/cte/ciclo_cte_servidor.h"
#include "edoc_core/mdfe/ciclo_mdfe_servidor.h"
#include "edoc_core/cliente_manager_edoc.h"

namespace {

struct LinhasResolve : IExibirLog
{
    QStringList linhas;
    void exibirLog(const QString& texto, const QColor& cor) override { linhas << cor.name() + QLatin1Char('|') + texto; }
    QString texto() const { return linhas.join(QLatin1Char('\n')); }
};

constexpr int kCTeResolve = 2601;
const QString kChaveCTeResolve = QStringLiteral("35261247382915000253570020000026011260100170");

// Manifest 12 and CT-e 2601 in process here and held by the server, still to be settled.
class ResolveServidorTest : public ServidorTest
{
protected:
    ResolveServidorTest()
    {
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'P' WHERE ID_MDFE = 12"));
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 2601"));
        chaveMDFe = coluna("CHAVE_ACESSO", kManifesto).toString();
        for (const auto& [tipo, chave] : {std::pair{QStringLiteral("mdfe"), chaveMDFe},
                                          std::pair{QStringLiteral("cte"), kChaveCTeResolve}}) {
            standin::DocumentoManager d;
            d.tipo = tipo;
            d.chave = chave;
            d.handle = tipo == QLatin1String("cte") ? QStringLiteral("78") : QStringLiteral("77");
            d.cnpj = kCnpj;
            d.situacao = QStringLiteral("ENVIADA");
            servidor().adicionarDocumento(d);
        }
        QString erro;
        EXPECT_TRUE(cliente.configurarConexaoManager(2, QVariant(), &erro)) << erro.toStdString();
    }

    QString situacaoCTe()
    {
        return valor(QStringLiteral("SELECT SITUACAO FROM MERVA_FIS.CTE WHERE ID_CTE = 2601")).toString();
    }

    QString chaveMDFe;
    ClienteManagerEdoc cliente;
    LinhasResolve log;
};

} // namespace

// The tax authority paused: the CT-e's resolve is a failure, its copy discarded and it is back to
// typing. The manifest's resolve does not look for a pause.
TEST_F(ResolveServidorTest, PausaDaSefazFazOResolveDoCTeFalhar)
{
    servidor().http().roteirizar(
        respostaPost(QStringLiteral("/ManagerAPIWeb/cte/resolve"), QStringLiteral("108|Servico Paralisado Momentaneamente")));
    CicloCTeServidor(cliente, log).resolverCTe(kCTeResolve, kChaveCTeResolve, QStringLiteral("2601"));
    EXPECT_TRUE(log.linhas.contains(QStringLiteral("#ff0000|SEFAZ: Serviço paralizado Momentaneamente"))) << log.texto().toStdString();
    EXPECT_EQ(log.linhas.last(), QStringLiteral("#ff0000|SEFAZ: Serviço paralisado"));
    EXPECT_EQ(situacaoCTe(), QStringLiteral("D"));
    EXPECT_EQ(pedidos(QStringLiteral("cte/descarta")).size(), 1);
}

// A failed post whose discard fails too: the manifest is already back to typing, the CT-e stays in
// process for the next resolve; each names its own kind.
TEST_F(ResolveServidorTest, DescarteQueFalhaDeixaOManifestoEmDigitacaoEOCTeEmProcesso)
{
    for (const QString& tipo : {QStringLiteral("mdfe"), QStringLiteral("cte")}) {
        servidor().http().roteirizar(respostaPost(QStringLiteral("/ManagerAPIWeb/%1/resolve").arg(tipo),
                                                QStringLiteral("EXCEPTION|EspdManFalha|Lote em uso")));
        servidor().http().roteirizar(respostaPost(QStringLiteral("/ManagerAPIWeb/%1/descarta").arg(tipo),
                                                QStringLiteral("EXCEPTION|EspdManFalha|Servidor ocupado")));
    }
    CicloMDFeServidor(cliente, log).resolverMDFe(kManifesto, chaveMDFe, QStringLiteral("2"));
    EXPECT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("D"));
    EXPECT_TRUE(log.linhas.last().startsWith(QStringLiteral("#ff0000|Problemas ao descartar MDFe do Manager e-Doc!")))
        << log.texto().toStdString();

    CicloCTeServidor(cliente, log).resolverCTe(kCTeResolve, kChaveCTeResolve, QStringLiteral("2601"));
    EXPECT_EQ(situacaoCTe(), QStringLiteral("P"));
    EXPECT_TRUE(log.linhas.last().startsWith(QStringLiteral("#ff0000|Problemas ao descartar CTe do Manager e-Doc!")))
        << log.texto().toStdString();
    EXPECT_EQ(pedidos(QStringLiteral("mdfe/resolve")).size(), 1);
    EXPECT_EQ(pedidos(QStringLiteral("cte/resolve")).size(), 1);
}
