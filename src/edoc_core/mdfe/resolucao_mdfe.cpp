#include "edoc_core/mdfe/resolucao_mdfe.h"

#include "edoc_core/mdfe/contingencia_mdfe.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/mdfe/evento_mdfe.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/mdfe/situacao_mdfe.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "edoc_core/avisos_usuario.h"
#include "platform/kit/operacao_kit.h"

TRetornoManager consultarMDFe(kit::IKitMDFe& spdMDFe, const QString& chave_acesso, double id_mdfe,
                              const QString& delimitador)
{
    const QString resposta = spdMDFe.ConsultarMDFe(chave_acesso);
    // A failure of the service is reported as such, not as a reply that is not XML.
    validaException(resposta, delimitador);
    TRetornoManager retorno = lerRetornoConsultaDocumento(resposta);
    if (retorno.chaveAcesso.isEmpty())
        retorno.chaveAcesso = chave_acesso;
    TRetornoManager resultado;
    completarRetornoManager(retorno, resultado, id_mdfe);
    resultado.retorno_completo = resposta;
    return resultado;
}

namespace {

// The manifest's number as the log lines write it ("000000107").
QString numeroMDFe(int id_mdfe, const QString& conexao)
{
    db::Query manifesto(nullptr, conexao);
    manifesto.setSqlText(QStringLiteral("SELECT /*PRG#5057*/ NUMERO_MDFE FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID_MDFE"));
    manifesto.paramByName(QStringLiteral("ID_MDFE")).setAsInteger(id_mdfe);
    manifesto.open();
    return QStringLiteral("%1").arg(manifesto.fieldByName(QStringLiteral("NUMERO_MDFE")).asString().trimmed().toLongLong(),
                                    9, 10, QLatin1Char('0'));
}

} // namespace

ResolucaoMDFe::ResolucaoMDFe(kit::IKitMDFe& spdMDFe, db::Database& banco, IExibirLog& log)
    : m_spdMDFe(spdMDFe), m_banco(banco), m_log(log)
{
}

bool ResolucaoMDFe::resolverMDFeSelecionados(db::DataSet& selecao, const OpcoesEnvioMDFe& opcoes)
{
    m_log.limparLog();
    if (opcoes.formaEmissao.codigo != 1) {
        avisosUsuario().aviso(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return false;
    }
    const QString aviso = verificarOperacaoMDFe(QStringLiteral("R"), opcoes);
    if (!aviso.isEmpty()) {
        avisosUsuario().aviso(aviso);
        return false;
    }
    if (!opcoes.delimitador.isEmpty())
        m_delimitador = opcoes.delimitador;
    const kit::OperacaoKit operacaoKit;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        resolverMDFe(int(selecao.fieldByName(QStringLiteral("ID_MDFE")).asInteger()),
                     selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString());
        m_log.exibirLog(QString());
    }
    return true;
}

TRetornoManager ResolucaoMDFe::resolverMDFe(int id_mdfe, const QString& chave_acesso)
{
    const QString conexao = m_banco.databaseName();
    try {
        m_log.exibirLog(QStringLiteral("Consultando MDFe ..."));
        TRetornoManager resultado = consultarMDFe(m_spdMDFe, chave_acesso, id_mdfe, m_delimitador);
        const QString& letra = resultado.situacao;
        if (letra.isEmpty() || letra == QLatin1String("P")) {
            // Still in process at the authority: the manifest stays so until a later resolve.
            m_log.exibirLog(QStringLiteral("Setando parâmetros ..."));
            m_log.exibirLog(QStringLiteral("Resolvendo MDFe..."));
            exibirRetornoMDFe(m_log, resultado);
            return resultado;
        }
        // Unknown to the authority and issued in offline contingency: the printed document is
        // transmitted now, never thrown back to typing under a key the truck already carries.
        if (letra == QLatin1String("D")) {
            if (const auto pendente = contingenciaPendenteMDFe(id_mdfe, conexao))
                return transmitirContingenciaMDFe(m_spdMDFe, m_log, id_mdfe, *pendente,
                                                  numeroMDFe(id_mdfe, conexao), m_delimitador, conexao);
        }
        m_log.exibirLog(QStringLiteral("Processando retorno..."));
        aplicarSituacaoMDFe(resultado, true, conexao);
        // An authorisation first seen here leaves its XML in the kit's folder, as a send does;
        // printing, mailing and exporting need it.
        if (letra == QLatin1String("A"))
            gravarXMLAutorizadoMDFe(m_spdMDFe, id_mdfe, resultado.chaveAcesso, conexao);
        exibirRetornoMDFe(m_log, resultado);
        return resultado;
    } catch (const std::exception& e) {
        m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
        return {};
    }
}
