#include "edoc_fixture.h"

#include "edoc_frame/avisos_janela.h"
#include "edoc_kit/edoc_registro.h"
#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/kit/certificado.h"
#include "platform/report/output.h"
#include "platform/ui/guarded.h"
#include "standin/erp/erp_database.h"
#include "standin/services/sefaz/configuracao_kit.h"
#include "standin/services/sefaz/raiz_teste.h"
#include "support/controles_janela.h"
#include "support/fixture_helpers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>

namespace {

const QString kSenhaCertificado = QStringLiteral("senha-do-teste");

QTemporaryDir& pastaCertificados()
{
    static QTemporaryDir pasta;
    return pasta;
}

// The root the company's test certificates are issued under, which the authority's stand-in trusts.
const standin::sefaz::RaizTeste& raizTeste()
{
    static const standin::sefaz::RaizTeste raiz(pastaCertificados().path());
    return raiz;
}

} // namespace

PaginaTeste::PaginaTeste(TF_eDoc_Nativo& gerenciador, edoc::TipoPagina tipo, const QString& sql)
    : edoc::PaginaEdoc(gerenciador, tipo, gerenciador.pagina(tipo).aba()), m_lista(new db::Query(this))
{
    m_lista->setSqlText(sql);
    m_lista->setCachedUpdates(true);
}

void PaginaTeste::enviar()
{
    ++envios;
    if (aoEnviar)
        aoEnviar();
}

void PaginaTeste::selecionarTodos()
{
    for (m_lista->first(); !m_lista->eof(); m_lista->next()) {
        m_lista->edit();
        m_lista->fieldByName(QStringLiteral("sel")).setAsInteger(1);
        m_lista->post();
    }
}

void PaginaTeste::linhaRemarcada(db::DataSet& lista)
{
    remarcadas << int(lista.fieldByName(QStringLiteral("id_nota_fiscal")).asInteger());
}

void EdocTest::SetUpTestSuite()
{
    if (!QFile::exists(certificadoValido()))
        geraCertificado(certificadoValido(), QDateTime::currentDateTimeUtc().addDays(365));
}

QString EdocTest::certificadoValido()
{
    return pastaCertificados().filePath(QStringLiteral("empresa1.pfx"));
}

QString EdocTest::raizCertificados()
{
    return raizTeste().certificadoPem();
}

void EdocTest::geraCertificado(const QString& caminho, const QDateTime& ate)
{
    QFile::remove(caminho);
    raizTeste().emitir(caminho, kSenhaCertificado, QStringLiteral("47382915000172"),
                       QStringLiteral("TRANSPORTES DEMONSTRACAO LTDA"), ate.addDays(-400), ate);
}

std::pair<QString, QString> EdocTest::certificadoDaEmpresa(const QString& cnpj)
{
    const QString pfx = pastaCertificados().filePath(QStringLiteral("empresa-%1.pfx").arg(cnpj));
    if (!QFile::exists(pfx)) {
        const QDateTime agora = QDateTime::currentDateTimeUtc();
        raizTeste().emitir(pfx, kSenhaCertificado, cnpj, QStringLiteral("EMPRESA ") + cnpj, agora.addDays(-30),
                           agora.addDays(365));
    }
    return {pfx, kSenhaCertificado};
}

EdocTest::EdocTest()
{
    sefaz.sefaz().configuracao().raizes = {raizTeste().certificado()};
    edoc::instalarAvisosJanela();
    erp::loadDemoData(database.connection());
    ui::setExceptionHandler([this](const std::exception& e) { erros << platform::messageOf(e); });
    frame::setHostFolder(m_pasta.path());
    frame::setUserConfigFolder(QDir(m_pasta.path()).filePath(QStringLiteral("usuario")));
    QDir(m_pasta.path()).mkpath(QStringLiteral("tmp"));
    for (const char* nome : {"nfeConfig.ini", "cteConfig.ini", "mdfeConfig.ini"})
        escreveIniKit(QString::fromLatin1(nome));
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :CAMINHO, SENHA_CERTIFICADO = :SENHA "
                        "WHERE CODIGO_EMPRESA = 1"),
         {{"CAMINHO", certificadoValido()}, {"SENHA", kSenhaCertificado}});

    // The temporary folder of the manager is the test's.
    m_tmpdirAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", caminho(QStringLiteral("tmp")).toLocal8Bit());
    report::setPrinterListSource([this] { return impressoras; });
}

EdocTest::~EdocTest()
{
    edoc::retirarAvisosJanela();
    edoc::liberarGerenciadorNativo();
    registrarCriadorGerenciador(ModoGerenciador::Kit, {});
    report::setPrinterListSource({});
    if (m_tmpdirAnterior.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_tmpdirAnterior);
    frame::setHostFolder({});
    frame::setUserConfigFolder({});
    ui::setExceptionHandler({});
}

void EdocTest::escreveIniKit(const QString& nome)
{
    QSettings ini(caminho(nome), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Kit/DiretorioXmlDestinatario"), caminho(QStringLiteral("xml")));
    ini.setValue(QStringLiteral("Kit/DiretorioXmlTomadorServico"), caminho(QStringLiteral("cte")));
    ini.setValue(QStringLiteral("Kit/DiretorioLog"), caminho(QStringLiteral("log")));
    ini.sync();
    const kit::TipoDocumento tipo = nome.startsWith(QLatin1String("nfe"))   ? kit::TipoDocumento::NFe
                                    : nome.startsWith(QLatin1String("cte")) ? kit::TipoDocumento::CTe
                                                                            : kit::TipoDocumento::MDFe;
    standin::sefaz::apontarKitParaSefaz(caminho(nome), tipo, QStringLiteral("https://sefaz.teste"));
}

TF_eDoc_Nativo& EdocTest::criaGerenciador()
{
    edoc::registrarGerenciadorNativo(servicos);
    IImplementsEdoc* interface = nullptr;
    criarGerenciadorEdoc(2, interface, 1);
    m_gerenciador = dynamic_cast<TF_eDoc_Nativo*>(interface);
    EXPECT_NE(m_gerenciador, nullptr);
    return *m_gerenciador;
}

PaginaTeste& EdocTest::instalaPagina(edoc::TipoPagina tipo)
{
    auto* pagina = new PaginaTeste(gerenciador(), tipo,
                                   QStringLiteral("SELECT 0 SEL, N.ID_NOTA_FISCAL, N.CODIGO_EMPRESA, N.SITUACAO\n"
                                                  "  FROM MERVA_NFE.NOTA_FISCAL N\n"
                                                  " WHERE N.CODIGO_EMPRESA = 1\n"
                                                  " ORDER BY N.ID_NOTA_FISCAL"));
    gerenciador().definirPagina(tipo, pagina);
    pagina->m_lista->open();
    controle<QTabWidget>(gerenciador(), "PageControl1")
        ->setTabVisible(controle<QTabWidget>(gerenciador(), "PageControl1")->indexOf(pagina->aba()), true);
    controle<QTabWidget>(gerenciador(), "PageControl1")->setCurrentWidget(pagina->aba());
    return *pagina;
}

void EdocTest::comFormularioAberto(edoc::TipoPagina tipo, const std::function<void()>& passo)
{
    modals.answer([passo](QDialog&) {
        passo();
        return int(QDialog::Accepted);
    });
    TF_eDoc_Nativo& g = gerenciador();
    switch (tipo) {
    case edoc::TipoPagina::NFe:
        g.gerenciarNFe(606);
        break;
    case edoc::TipoPagina::CTe:
        // The CT-e screen's hand-over: the demo's CT-e 501, in typing.
        LimpaClausulaIn(15);
        InsereClausulaIn(15, 501);
        g.gerenciarCTe();
        break;
    case edoc::TipoPagina::NFSe:
        // The invoices handed over under the key given.
        LimpaClausulaIn(606);
        InsereClausulaIn(606, 601);
        g.gerenciarNFSe(606);
        break;
    case edoc::TipoPagina::Romaneio:
        // The host's hand-over: load list 502 with its invoices.
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 502);
        g.gerenciarRomaneio();
        break;
    case edoc::TipoPagina::OrdemCompra:
        // Purchase order 1 with a closed settlement holding note 606.
        exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, SITUACAO) "
                            "SELECT 9901, 1, 'F' FROM DUAL WHERE NOT EXISTS "
                            "(SELECT 1 FROM MERVA_PEC.ACERTO WHERE ID_ACERTO = 9901)"));
        exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, ID_NOTA_FISCAL, TIPO) "
                            "SELECT 9901, 606, 'P' FROM DUAL WHERE NOT EXISTS "
                            "(SELECT 1 FROM MERVA_PEC.ACERTO_NOTA_FISCAL WHERE ID_ACERTO = 9901)"));
        g.gerenciarOrdemCompra(1);
        break;
    case edoc::TipoPagina::Viagem:
        // The trip screen's hand-over: the demo's trip 520.
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 520);
        g.gerenciarViagem();
        break;
    case edoc::TipoPagina::MDFe:
        // The manifest list's hand-over: released manifest 7.
        LimpaClausulaIn(16);
        InsereClausulaIn(16, 7);
        g.gerenciarMDFe();
        break;
    case edoc::TipoPagina::DFe:
        break;
    }
}

void EdocTest::exec(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    database.exec(oracleSql, parametrosSql(valores));
}

QVariant EdocTest::valor(const QString& oracleSql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    const auto linhas = database.connection().select(oracleSql, parametrosSql(valores));
    return linhas.rows.empty() ? QVariant() : linhas.rows.front().front();
}

QStringList EdocTest::mensagens() const
{
    QStringList resultado;
    for (const auto& r : dialogs.records())
        resultado << tipoDialogo(r.kind) + QStringLiteral(": ") + r.text;
    return resultado;
}

int EdocTest::consultasStatus() const
{
    int consultas = 0;
    for (const kit::Chamada& chamada : diarioKit.diario())
        if (chamada.operacao == QLatin1String("StatusServico"))
            ++consultas;
    return consultas;
}

QStringList EdocTest::linhasLog() const
{
    QStringList linhas;
    // The manager the test made, or the one the manifest list asked the factory for.
    const TF_eDoc_Nativo* gerenciador = m_gerenciador ? m_gerenciador : F_eDoc_Nativo.data();
    const QTextDocument* documento = controle<QTextEdit>(*gerenciador, "RichProgresso")->document();
    if (documento->isEmpty())
        return linhas;
    for (QTextBlock bloco = documento->begin(); bloco.isValid(); bloco = bloco.next()) {
        QTextCharFormat formato = bloco.charFormat();
        if (bloco.begin() != bloco.end())
            formato = bloco.begin().fragment().charFormat();
        const bool negrito = formato.fontWeight() >= QFont::Bold;
        linhas << formato.foreground().color().name() + QLatin1Char('|') +
                      (negrito ? QStringLiteral("negrito") : QStringLiteral("normal")) + QLatin1Char('|') +
                      bloco.text();
    }
    return linhas;
}

QStringList itens(const QComboBox* combo)
{
    QStringList lista;
    for (int i = 0; i < combo->count(); ++i)
        lista << combo->itemText(i);
    return lista;
}

bool mostrado(const QWidget* w)
{
    return !w->isHidden();
}
