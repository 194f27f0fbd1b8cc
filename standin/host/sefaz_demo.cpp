#include "standin/host/sefaz_demo.h"

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/envio_mdfe.h"
#include "edoc_core/exibir_log.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/params.h"
#include "platform/db/query.h"
#include "platform/kit/cliente_sefaz.h"
#include "platform/kit/kit.h"
#include "standin/erp/sql_connection.h"
#include "standin/services/sefaz/raiz_teste.h"
#include "standin/services/sefaz/sefaz_simulada.h"
#include "standin/services/sefaz/transporte_local.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>
#include <memory>
#include <utility>

namespace host {

namespace {

// The send's progress lines are of no use at set-up; its failures are named on the error output.
class LogDescartado final : public IExibirLog
{
public:
    void exibirLog(const QString&, const QColor&) override {}
};

struct ManifestoDemo
{
    int id = 0;
    int empresa = 0;
    QString numero;
    QString situacao;
    QVariant protocolo;
    QVariant autorizacao;
};

db::Params parametroId(int id)
{
    db::Params params;
    params.add(QStringLiteral("ID")).setAsInteger(id);
    return params;
}

void usarEmpresa(db::Connection& conexao, int empresa)
{
    db::Params params;
    params.add(QStringLiteral("EMPRESA")).setAsInteger(empresa);
    conexao.execute(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(:EMPRESA); END;"), params);
    carregarParametrosEmpresa(empresa);
}

// What the data gave the manifest, back again: nothing half-sent is left behind.
void restaurar(db::Connection& conexao, const ManifestoDemo& manifesto)
{
    db::Params params = parametroId(manifesto.id);
    params.add(QStringLiteral("SITUACAO")).setAsString(manifesto.situacao);
    for (const auto& [nome, valor] : {std::pair{QStringLiteral("PROTOCOLO"), manifesto.protocolo},
                                      std::pair{QStringLiteral("AUTORIZACAO"), manifesto.autorizacao}}) {
        if (valor.isNull())
            params.add(nome).clear();
        else
            params.add(nome).setValue(valor);
    }
    conexao.execute(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = :SITUACAO, NUMERO_PROTOCOLO = :PROTOCOLO, "
                                   "DATA_AUTORIZACAO = TO_DATE(:AUTORIZACAO, 'YYYY-MM-DD HH24:MI:SS'), USUARIO_TRANSMISSAO = NULL, ARQUIVO_MDFE = NULL "
                                   "WHERE ID_MDFE = :ID"),
                    params);
}

// The company's MDF-e component as the workspace configures it, from a copy of the user's INI
// without the authority's certificate: that is made only when the services start, and the
// in-process authority is reached without TLS.
std::unique_ptr<kit::IKitMDFe> componenteMDFe(const QTemporaryDir& pasta)
{
    const QString ini = pasta.filePath(QStringLiteral("mdfeConfig.ini"));
    QFile::remove(ini);
    if (!QFile::copy(frame::configFile(QStringLiteral("mdfeConfig.ini")), ini))
        throw platform::Error(QStringLiteral("o kit de MDF-e não está configurado"));
    {
        QSettings configuracao(ini, QSettings::IniFormat);
        configuracao.remove(QStringLiteral("Sefaz/AutoridadesCertificadoras"));
        configuracao.sync();
    }
    const ParametrosEmpresa& parametros = parametrosEmpresa();
    auto componente = kit::criarKitMDFe();
    componente->setAtualizarArquivoServidores(false);
    componente->LoadConfig(ini);
    componente->setCNPJ(parametros.CNPJ);
    componente->setUF(parametros.UF);
    componente->setCaminhoCertificado(parametros.CaminhoCertificado);
    componente->setSenhaCertificado(parametros.SenhaCertificado);
    return componente;
}

// Sent as the workspace sends it; true when the authority authorised it.
bool enviar(EnvioMDFe& envio, db::Connection& conexao, const ManifestoDemo& manifesto)
{
    conexao.execute(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', NUMERO_PROTOCOLO = NULL, "
                                   "DATA_AUTORIZACAO = NULL, USUARIO_TRANSMISSAO = NULL WHERE ID_MDFE = :ID"),
                    parametroId(manifesto.id));
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_MDFE, NUMERO_MDFE FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID"));
    selecao.paramByName(QStringLiteral("ID")).setAsInteger(manifesto.id);
    selecao.open();
    OpcoesEnvioMDFe opcoes;
    opcoes.ambiente = QStringLiteral("H");
    opcoes.delimitador = QStringLiteral("|");
    const TRetornoManager retorno = envio.enviarLoteMDFe(selecao, {manifesto.id}, opcoes);
    selecao.close();
    if (retorno.situacao == QLatin1String("A"))
        return true;
    QTextStream(stderr) << QStringLiteral("MDF-e %1 de demonstração não autorizado pela SEFAZ de demonstração: %2 %3\n")
                               .arg(manifesto.numero, retorno.codigoRetorno, retorno.descricaoSituacao);
    return false;
}

} // namespace

void semearSefazDemonstracao(const QString& caminhoBanco)
{
    const QString pastaKit = QFileInfo(caminhoBanco).absoluteDir().filePath(QStringLiteral("kit"));
    standin::sefaz::SefazSimulada sefaz(QDir(pastaKit).filePath(QStringLiteral("sefaz.json")), true);
    sefaz.configuracao().raizes = {standin::sefaz::RaizTeste(pastaKit).certificado()};
    standin::sefaz::TransporteLocal transporte(sefaz);
    const kit::TransporteEmUso emUso(transporte);

    // A session of its own, with the shared component the send's queries run on, gone before the
    // module attaches its own.
    erp::SqlConnection sql(erp::SqlConnection::uniqueName(QStringLiteral("SEFAZ_DEMO")), caminhoBanco);
    db::Database banco(db::kSharedDatabaseName);
    banco.attachHandle(sql.name());
    db::Connection& conexao = banco.connection();
    conexao.execute(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"), {});

    // Only a company with a certificate can send; the demo makes one for each company that has a
    // certificate password.
    QList<ManifestoDemo> manifestos;
    for (const auto& linha :
         conexao.select(QStringLiteral("SELECT ID_MDFE, CODIGO_EMPRESA, NUMERO_MDFE, SITUACAO_MDFE, NUMERO_PROTOCOLO, "
                                       "TO_CHAR(DATA_AUTORIZACAO, 'YYYY-MM-DD HH24:MI:SS') FROM MERVA_FIS.MDFE M "
                                       "WHERE SITUACAO_MDFE IN ('A', 'P') AND CHAVE_ACESSO IS NOT NULL AND ARQUIVO_MDFE IS NULL "
                                       "AND EXISTS (SELECT 1 FROM MERVA_NFE.PARAMETROS P WHERE P.CODIGO_EMPRESA = M.CODIGO_EMPRESA "
                                       "AND P.CAMINHO_CERTIFICADO IS NOT NULL) "
                                       "ORDER BY CODIGO_EMPRESA, NUMERO_MDFE"),
                        {})
             .rows)
        manifestos.append({linha.at(0).toInt(), linha.at(1).toInt(), linha.at(2).toString(), linha.at(3).toString(),
                           linha.at(4), linha.at(5)});

    // The company's parameters the send loaded are the module's to load again.
    struct Parametros
    {
        ~Parametros() { limparParametrosEmpresa(); }
    } parametros;
    LogDescartado log;
    const QTemporaryDir pastaIni;
    int empresa = 0;
    std::unique_ptr<kit::IKitMDFe> componente;
    for (const ManifestoDemo& manifesto : manifestos) {
        bool autorizado = false;
        try {
            if (manifesto.empresa != empresa || !componente) {
                componente.reset();
                empresa = manifesto.empresa;
                usarEmpresa(conexao, empresa);
                componente = componenteMDFe(pastaIni);
            }
            EnvioMDFe envio(*componente, banco, log);
            autorizado = enviar(envio, conexao, manifesto);
        } catch (const std::exception& e) {
            QTextStream(stderr) << QStringLiteral("MDF-e %1 de demonstração não enviado à SEFAZ de demonstração: %2\n")
                                       .arg(manifesto.numero, platform::messageOf(e));
        }
        if (!autorizado)
            restaurar(conexao, manifesto);
        else if (manifesto.situacao == QLatin1String("P"))
            // Sent, its answer not yet taken in: "Resolve" asks the authority for it.
            conexao.execute(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'P', NUMERO_PROTOCOLO = NULL, "
                                           "DATA_AUTORIZACAO = NULL, ARQUIVO_MDFE = NULL WHERE ID_MDFE = :ID"),
                            parametroId(manifesto.id));
    }
}

} // namespace host
