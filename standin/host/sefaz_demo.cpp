#include "standin/host/sefaz_demo.h"
#include "standin/host/sefaz_demo_comum.h"

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/mdfe/envio_mdfe.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/horario_mdfe.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/params.h"
#include "platform/db/query.h"
#include "platform/kit/cliente_sefaz.h"
#include "platform/kit/kit.h"
#include "standin/erp/sql_connection.h"
#include "standin/services/sefaz/armazem_estado.h"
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
    return sefaz_demo::parametroInteiro(QStringLiteral("ID"), id);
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

QString campoXml(const QString& xml, const QString& nome)
{
    const qsizetype inicio = xml.indexOf(QStringLiteral("<%1>").arg(nome));
    if (inicio < 0)
        return {};
    const qsizetype de = inicio + nome.size() + 2;
    return xml.mid(de, xml.indexOf(QLatin1Char('<'), de) - de);
}

// A manifest the data gives as closed or cancelled, authorised a moment ago, gets that event at
// the authority too: it then answers for it as for one closed or cancelled from the workspace.
// True when the authority registered the event; the manifest keeps the letter the data gave it.
bool registrarEvento(kit::IKitMDFe& componente, db::Connection& conexao, const ManifestoDemo& manifesto)
{
    // The trip ends where its last document is unloaded.
    const db::Connection::Result linha = conexao.select(
        QStringLiteral("SELECT M.CHAVE_ACESSO, M.NUMERO_PROTOCOLO, M.UF_DESCARREGAMENTO_FINAL_COD, "
                       "(SELECT MAX(D.MUNICIPIO_DESCARREGAMENTO_COD) FROM MERVA_FIS.MDFE_DOCUMENTO D WHERE D.ID_MDFE = M.ID_MDFE) "
                       "FROM MERVA_FIS.MDFE M WHERE M.ID_MDFE = :ID"),
        parametroId(manifesto.id));
    if (linha.rows.empty())
        return false;
    const QString chave = linha.rows[0][0].toString();
    const QString protocolo = linha.rows[0][1].toString();
    // The emitter is the company whose parameters the send loaded.
    const QString uf = parametrosEmpresa().UF;
    const QString fuso = textoFuso(fusoDoEstado(QString(), uf));
    const QString dhEvento = dataHoraDoEstado(QString(), uf);
    QString resposta;
    if (manifesto.situacao == QLatin1String("E")) {
        const QString cUF = linha.rows[0][2].isNull() ? chave.left(2) : linha.rows[0][2].toString();
        // Without an unloading town the trip ends in Curitiba, the demo emitter's town.
        const QString cMun = linha.rows[0][3].isNull() ? QStringLiteral("4106902") : linha.rows[0][3].toString();
        resposta = componente.EncerrarMDFe(chave, protocolo, dhEvento, QStringLiteral("1"), dhEvento.left(10), cUF, cMun,
                                          fuso, QString());
    } else {
        resposta = componente.CancelarMDFe(chave, protocolo, QStringLiteral("Manifesto emitido em duplicidade na demonstracao"),
                                           dhEvento, QStringLiteral("1"), fuso);
    }
    const QString cStat = campoXml(resposta.section(QStringLiteral("<retEvento"), 1), QStringLiteral("cStat"));
    if (cStat != QLatin1String("135") && cStat != QLatin1String("136")) {
        QTextStream(stderr) << QStringLiteral("Evento do MDF-e %1 de demonstração não registrado pela SEFAZ de demonstração: %2 %3\n")
                                   .arg(manifesto.numero, cStat,
                                        campoXml(resposta.section(QStringLiteral("<retEvento"), 1), QStringLiteral("xMotivo")));
        return false;
    }
    db::Params params = parametroId(manifesto.id);
    params.add(QStringLiteral("SITUACAO")).setAsString(manifesto.situacao);
    conexao.execute(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = :SITUACAO WHERE ID_MDFE = :ID"), params);
    return true;
}

} // namespace

void semearSefazDemonstracao(const QString& caminhoBanco)
{
    const QString pastaKit = QFileInfo(caminhoBanco).absoluteDir().filePath(QStringLiteral("kit"));
    standin::sefaz::SefazSimulada sefaz(QDir(pastaKit).filePath(QString::fromLatin1(standin::sefaz::kNomeEstado)), true);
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

    // The company's parameters the sends loaded are the module's to load again.
    struct Parametros
    {
        ~Parametros() { limparParametrosEmpresa(); }
    } parametros;
    const QTemporaryDir pastaIni;
    sefaz_demo::semearMDFe(banco, pastaIni);
    sefaz_demo::semearNFe(banco, pastaIni);
    sefaz_demo::semearCTe(banco, pastaIni);
    try {
        sefaz_demo::entregarAoServidor(conexao, QDir(pastaKit).filePath(QStringLiteral("servidor/documentos.json")));
    } catch (const std::exception& e) {
        QTextStream(stderr) << QStringLiteral("Documentos de demonstração não entregues ao servidor de documentos fiscais: %1\n")
                                   .arg(platform::messageOf(e));
    }
}

namespace sefaz_demo {

void semearMDFe(db::Database& banco, const QTemporaryDir& pastaIni)
{
    db::Connection& conexao = banco.connection();
    // Only a company with a certificate can send; the demo makes one for each company that has a
    // certificate password.
    QList<ManifestoDemo> manifestos;
    for (const auto& linha :
         conexao.select(QStringLiteral("SELECT ID_MDFE, CODIGO_EMPRESA, NUMERO_MDFE, SITUACAO_MDFE, NUMERO_PROTOCOLO, "
                                       "TO_CHAR(DATA_AUTORIZACAO, 'YYYY-MM-DD HH24:MI:SS') FROM MERVA_FIS.MDFE M "
                                       "WHERE SITUACAO_MDFE IN ('A', 'P', 'E', 'C') AND CHAVE_ACESSO IS NOT NULL AND ARQUIVO_MDFE IS NULL "
                                       "AND EXISTS (SELECT 1 FROM MERVA_NFE.PARAMETROS P WHERE P.CODIGO_EMPRESA = M.CODIGO_EMPRESA "
                                       "AND P.CAMINHO_CERTIFICADO IS NOT NULL) "
                                       "ORDER BY CODIGO_EMPRESA, NUMERO_MDFE"),
                        {})
             .rows)
        manifestos.append({linha.at(0).toInt(), linha.at(1).toInt(), linha.at(2).toString(), linha.at(3).toString(),
                           linha.at(4), linha.at(5)});

    LogDescartado log;
    int empresa = 0;
    std::unique_ptr<kit::IKitMDFe> componente;
    for (const ManifestoDemo& manifesto : manifestos) {
        bool autorizado = false;
        try {
            if (manifesto.empresa != empresa || !componente) {
                componente.reset();
                empresa = manifesto.empresa;
                sefaz_demo::usarEmpresa(conexao, empresa);
                componente = kit::criarKitMDFe();
                sefaz_demo::configurarComponente(*componente, pastaIni, QStringLiteral("mdfeConfig.ini"));
            }
            EnvioMDFe envio(*componente, banco, log);
            const bool enviado = enviar(envio, conexao, manifesto);
            const bool comEvento = manifesto.situacao == QLatin1String("E") || manifesto.situacao == QLatin1String("C");
            autorizado = enviado && (!comEvento || registrarEvento(*componente, conexao, manifesto));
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

} // namespace sefaz_demo

} // namespace host
