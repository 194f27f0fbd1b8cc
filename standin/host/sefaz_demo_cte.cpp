#include "standin/host/sefaz_demo_comum.h"

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/cte/envio_cte.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/params.h"
#include "platform/db/query.h"
#include "platform/kit/kit.h"

#include <QList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>
#include <memory>

namespace host::sefaz_demo {

namespace {

struct ConhecimentoDemo
{
    int id = 0;
    int empresa = 0;
    QString numero;
    QString chave;
};

// What the data gave the CT-e, back again: nothing half-sent is left behind.
void restaurarConhecimento(db::Connection& conexao, const ConhecimentoDemo& cte)
{
    conexao.execute(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A', NUMERO_PROTOCOLO = NULL, DATA_AUTORIZACAO = NULL, "
                                   "ARQUIVO_CTE = NULL WHERE ID_CTE = :ID"),
                    parametroInteiro(QStringLiteral("ID"), cte.id));
}

// Sent as the kit-mode manager sends it; true when the authority authorised it and its signed
// XML is stored.
bool enviarConhecimento(kit::IKitCTe& componente, IExibirLog& log, db::Connection& conexao, const ConhecimentoDemo& cte)
{
    conexao.execute(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'D', NUMERO_PROTOCOLO = NULL, DATA_AUTORIZACAO = NULL "
                                   "WHERE ID_CTE = :ID"),
                    parametroInteiro(QStringLiteral("ID"), cte.id));
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_CTE, CHAVE_ACESSO, NUMERO_DOCUMENTO FROM MERVA_FIS.CTE WHERE ID_CTE = :ID"));
    selecao.paramByName(QStringLiteral("ID")).setAsInteger(cte.id);
    selecao.open();
    const TRetornoManager retorno = EnvioCTe(componente, log).enviarLoteCTe(selecao, {cte.id}, OpcoesEnvioCTe());
    selecao.close();
    const db::Connection::Result linha =
        conexao.select(QStringLiteral("SELECT SITUACAO, ARQUIVO_CTE FROM MERVA_FIS.CTE WHERE ID_CTE = :ID"),
                       parametroInteiro(QStringLiteral("ID"), cte.id));
    if (!linha.rows.empty() && linha.rows[0][0].toString() == QLatin1String("A") && !linha.rows[0][1].toString().isEmpty())
        return true;
    QTextStream(stderr) << QStringLiteral("CT-e %1 de demonstração não autorizado pela SEFAZ de demonstração: %2 %3\n")
                               .arg(cte.numero, retorno.codigoRetorno, retorno.descricaoSituacao);
    return false;
}

} // namespace

void semearCTe(db::Database& banco, const QTemporaryDir& pastaIni)
{
    db::Connection& conexao = banco.connection();
    // The company's own electronic CT-e (those the manifests carry without a company are not the
    // manager's).
    QList<ConhecimentoDemo> conhecimentos;
    for (const auto& linha :
         conexao.select(QStringLiteral("SELECT ID_CTE, CODIGO_EMPRESA, NUMERO_DOCUMENTO, CHAVE_ACESSO FROM MERVA_FIS.CTE C "
                                       "WHERE SITUACAO = 'A' AND ESPECIE = 'CTe' AND CHAVE_ACESSO IS NOT NULL AND ARQUIVO_CTE IS NULL "
                                       "AND EXISTS (SELECT 1 FROM MERVA_NFE.PARAMETROS P WHERE P.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                                       "AND P.CAMINHO_CERTIFICADO IS NOT NULL) "
                                       "ORDER BY CODIGO_EMPRESA, NUMERO_DOCUMENTO"),
                        {})
             .rows)
        conhecimentos.append({linha.at(0).toInt(), linha.at(1).toInt(), linha.at(2).toString(), linha.at(3).toString()});

    LogDescartado log;
    int empresa = 0;
    std::unique_ptr<kit::IKitCTe> componente;
    for (const ConhecimentoDemo& cte : conhecimentos) {
        bool autorizado = false;
        try {
            if (cte.empresa != empresa || !componente) {
                componente.reset();
                empresa = cte.empresa;
                usarEmpresa(conexao, empresa);
                componente = kit::criarKitCTe();
                configurarComponente(*componente, pastaIni, QStringLiteral("cteConfig.ini"));
            }
            if (!chaveDaEmpresaAtual(cte.chave))
                continue;
            autorizado = enviarConhecimento(*componente, log, conexao, cte);
        } catch (const std::exception& e) {
            QTextStream(stderr) << QStringLiteral("CT-e %1 de demonstração não enviado à SEFAZ de demonstração: %2\n")
                                       .arg(cte.numero, platform::messageOf(e));
        }
        if (!autorizado)
            restaurarConhecimento(conexao, cte);
    }
}

} // namespace host::sefaz_demo
