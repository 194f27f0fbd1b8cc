/*
 * Checks that creating the electronic document manager picks a mode from the company's MENSAGEIRO
 * parameter, and that kit mode hands the company's data to the kit components. The fixture
 * registers one creator per mode, each building a fake manager that carries a mode label, so a
 * test can read back which creator ran. A test first writes the parameters row, copies ini files
 * if it needs them, and then calls criar(). Registered creators, loaded company parameters and the
 * host folders live outside the fixture, so TearDown resets them.
 */
#include "edoc_core/U_ControleTipoDocumento.h"

#include "frame/host_settings.h"
#include "kit/kit_fixture.h"
#include "platform/core/error.h"
#include "platform/db/params.h"
#include "platform/kit/kit.h"
#include "support/gerenciador_nulo.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A manager that only says which mode built it.
class GerenciadorFalso : public GerenciadorNulo
{
public:
    explicit GerenciadorFalso(QString modo) : modo(std::move(modo)) {}

    QString modo;
};

class Fabrica : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        ASSERT_TRUE(m_host.isValid());
        frame::setHostFolder(m_host.path());
        frame::setUserConfigFolder(QDir(m_host.path()).filePath(QStringLiteral("usuario")));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_MAT.ESTADO (UF, NOME, FUSO_HORARIO) VALUES ('SP', 'São Paulo', '-03:00')"));
        m_banco.exec(QStringLiteral(
            "INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES (1, 'Teste', '12.345.678/0001-90', 'SP')"));
        // Company 9 exists but has no parameters row, because parametros() inserts for company 1
        // only.
        m_banco.exec(QStringLiteral(
            "INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES (9, 'Sem parâmetros', '1', 'SP')"));
        // The creator returns raw pointers while the fixture's unique_ptrs keep ownership. A
        // second call destroys the manager built by the first, so pointers from an earlier criar()
        // must not be kept.
        registrarCriadorGerenciador(ModoGerenciador::Servidor, [this] {
            m_servidor = std::make_unique<GerenciadorFalso>(QStringLiteral("servidor"));
            return GerenciadorCriado{m_servidor.get(), nullptr, nullptr, nullptr, {}};
        });
        registrarCriadorGerenciador(ModoGerenciador::Kit, [this] {
            m_kit = std::make_unique<GerenciadorFalso>(QStringLiteral("kit"));
            m_nfe = kit::criarKitNFe();
            m_cte = kit::criarKitCTe();
            m_mdfe = kit::criarKitMDFe();
            // The last member is a message callback; it collects into m_log what is reported while
            // the components are being set up.
            return GerenciadorCriado{m_kit.get(), m_nfe.get(), m_cte.get(), m_mdfe.get(),
                                     [this](const QString& texto) { m_log.append(texto); }};
        });
    }

    void TearDown() override
    {
        // The creators capture `this`, so they are replaced by empty ones before the fixture is
        // destroyed.
        registrarCriadorGerenciador(ModoGerenciador::Servidor, {});
        registrarCriadorGerenciador(ModoGerenciador::Kit, {});
        limparParametrosEmpresa();
        frame::setHostFolder({});
        frame::setUserConfigFolder({});
    }

    // Deletes every row before inserting, so a test can call it repeatedly and company 1 has
    // exactly one row. `mensageiro` is a QVariant so that NULL can be stored as well as text; an
    // empty `logo` is also stored as NULL.
    void parametros(const QVariant& mensageiro, const QString& logo = {})
    {
        m_banco.exec(QStringLiteral("DELETE FROM MERVA_NFE.PARAMETROS"));
        db::Params valores;
        valores.add(QStringLiteral("MENSAGEIRO")).setValue(mensageiro);
        valores.add(QStringLiteral("CERTIFICADO")).setAsString(certificado());
        valores.add(QStringLiteral("SENHA")).setAsString(amostra::kSenha);
        valores.add(QStringLiteral("LOGO")).setValue(logo.isEmpty() ? QVariant() : QVariant(logo));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.PARAMETROS (CODIGO_EMPRESA, MENSAGEIRO, CAMINHO_CERTIFICADO, "
                                    "SENHA_CERTIFICADO, ARQUIVO_LOGO) VALUES (1, :MENSAGEIRO, :CERTIFICADO, :SENHA, :LOGO)"),
                     valores);
    }

    void ini(const QString& nome)
    {
        QFile::copy(m_ini, QDir(m_host.path()).filePath(nome));
    }

    // Returns the label of the manager created, or an empty string if none was set. The downcast
    // holds because both creators registered in SetUp return a GerenciadorFalso.
    QString criar(double empresa = 1)
    {
        IImplementsEdoc* gerenciador = nullptr;
        criarGerenciadorEdoc(2, gerenciador, empresa);
        return gerenciador ? static_cast<GerenciadorFalso*>(gerenciador)->modo : QString();
    }

    QTemporaryDir m_host;
    TestDatabase m_banco;
    std::unique_ptr<GerenciadorFalso> m_servidor;
    std::unique_ptr<GerenciadorFalso> m_kit;
    std::unique_ptr<kit::IKitNFe> m_nfe;
    std::unique_ptr<kit::IKitCTe> m_cte;
    std::unique_ptr<kit::IKitMDFe> m_mdfe;
    QStringList m_log;
};

} // namespace

TEST_F(Fabrica, OnlyTheExactMSelectsTheServerMode)
{
    // The match is case-sensitive: "M" gives the server, while "m", other letters and NULL all
    // fall to kit mode.
    const std::pair<QVariant, const char*> casos[] = {
        {QStringLiteral("M"), "servidor"},
        {QStringLiteral("m"), "kit"},
        {QStringLiteral("S"), "kit"},
        {QVariant(), "kit"},
        {QStringLiteral("N"), "kit"},
    };
    for (const auto& [mensageiro, modo] : casos) {
        parametros(mensageiro);
        EXPECT_EQ(criar(), QLatin1String(modo)) << qPrintable(mensageiro.toString());
        // A NULL MENSAGEIRO reads back as an empty string, which is what toString() gives for a
        // null QVariant.
        EXPECT_EQ(parametrosEmpresa().MENSAGEIRO, mensageiro.toString());
        EXPECT_EQ(retornaMensageiroEmpresa(1), mensageiro.toString());
    }
    // A company without parameters is served in kit mode with empty company data.
    EXPECT_EQ(criar(9), QStringLiteral("kit"));
    // Company 9's own row has CGC '1', and the loop before loaded company 1, so an empty CNPJ
    // shows that neither value is present.
    EXPECT_TRUE(parametrosEmpresa().CNPJ.isEmpty());
}

TEST_F(Fabrica, AModeWithoutItsManagerSaysItIsNotAvailable)
{
    parametros(QStringLiteral("M"));
    registrarCriadorGerenciador(ModoGerenciador::Servidor, {});
    try {
        criar();
        // Reached only if criar() returns without throwing.
        ADD_FAILURE();
    } catch (const platform::Error& erro) {
        EXPECT_EQ(erro.message(), QStringLiteral("O gerenciador de documentos eletrônicos pelo servidor de documentos "
                                                 "fiscais não está disponível nesta instalação."));
    }
    parametros(QStringLiteral("m"));
    registrarCriadorGerenciador(ModoGerenciador::Kit, {});
    EXPECT_FALSE(criadorGerenciadorRegistrado(ModoGerenciador::Kit));
    EXPECT_THROW(criar(), platform::Error);
}

TEST_F(Fabrica, KitComponentsGetTheCompanyDataWhereTheirIniExists)
{
    // mdfeConfig.ini is left out on purpose, so the MDF-e component is the one that stays
    // unconfigured.
    ini(QStringLiteral("nfeConfig.ini"));
    ini(QStringLiteral("cteConfig.ini"));
    const QString logo = caminho(QStringLiteral("logo.png"));
    parametros(QVariant(), logo);
    ASSERT_EQ(criar(), QStringLiteral("kit"));

    for (kit::IComponenteKit* componente : {static_cast<kit::IComponenteKit*>(m_nfe.get()),
                                            static_cast<kit::IComponenteKit*>(m_cte.get())}) {
        EXPECT_TRUE(componente->configurado());
        EXPECT_EQ(componente->CNPJ(), QStringLiteral("12.345.678/0001-90"));
        EXPECT_EQ(componente->UF(), QStringLiteral("SP"));
        EXPECT_EQ(componente->CaminhoCertificado(), certificado());
        EXPECT_EQ(componente->LogotipoEmitente(), logo);
        EXPECT_FALSE(componente->AtualizarArquivoServidores());
    }
    // The certificate's password reached the component: it reads the expiry.
    EXPECT_GT(m_nfe->GetVencimentoCertificado(), QDateTime::currentDateTime());

    EXPECT_FALSE(m_mdfe->configurado());
    EXPECT_TRUE(m_mdfe->CNPJ().isEmpty());
    // One message in total: the two components whose ini exists report nothing.
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_TRUE(m_log.first().contains(QStringLiteral("\"mdfeConfig.ini\""))) << qPrintable(m_log.first());
    EXPECT_FALSE(m_log.first().contains(amostra::kSenha));

    // An empty logo leaves the component's logo as it was.
    parametros(QVariant());
    criar();
    // criar() built a new m_nfe, so this reads a fresh component and not the one that received
    // logo.png.
    EXPECT_TRUE(m_nfe->LogotipoEmitente().isEmpty());
}

TEST_F(Fabrica, MessengerOfAnotherCompanyLeavesTheLoadedParametersAlone)
{
    parametros(QStringLiteral("m"));
    criar();
    // Company 9 has no parameters and 12345 has no company row; both give an empty result instead
    // of an error.
    EXPECT_EQ(retornaMensageiroEmpresa(9), QString());
    EXPECT_EQ(retornaMensageiroEmpresa(12345), QString());
    // The values loaded for company 1 by criar() survive both lookups, until
    // limparParametrosEmpresa() empties them.
    EXPECT_EQ(parametrosEmpresa().MENSAGEIRO, QStringLiteral("m"));
    EXPECT_EQ(parametrosEmpresa().SenhaCertificado, amostra::kSenha);
    limparParametrosEmpresa();
    EXPECT_TRUE(parametrosEmpresa().CaminhoCertificado.isEmpty());
}
