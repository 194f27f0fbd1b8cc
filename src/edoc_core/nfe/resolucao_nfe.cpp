#include "edoc_core/nfe/resolucao_nfe.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/log_retorno.h"
#include "edoc_core/nfe/contingencia_nfe.h"
#include "edoc_core/nfe/situacao_nfe.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"

#include <exception>

ResolucaoNFe::ResolucaoNFe(EnvioNFe& envio, kit::IKitNFe& spdNFe, IExibirLog& log, DialogosResolucaoNFe dialogos)
    : m_envio(envio), m_spdNFe(spdNFe), m_log(log), m_dialogos(std::move(dialogos))
{
}

void ResolucaoNFe::resolverNFeFacade(db::DataSet& notas, const TFormaEmissao& forma)
{
    m_log.limparLog();
    if (forma.codigo != 1 && forma.codigo != 3) {
        if (m_dialogos.avisar)
            m_dialogos.avisar(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return;
    }
    if (!resolverPorRecibo(notas)) {
        if (m_dialogos.verificaSelecao && !m_dialogos.verificaSelecao())
            return;
        for (; !notas.eof(); notas.next()) {
            const double id = notas.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
            const QString chave = notas.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed();
            if (!chave.isEmpty()) {
                m_log.exibirLog(QStringLiteral("Consultando NFe ..."));
                const TRetornoManager consultado = consultarNFe(chave, id);
                // Unknown to the authority and issued in EPEC or FS-DA: the note as it was signed and
                // printed goes to the authority now, never back to typing under a key its DANFE
                // already carries.
                if (consultado.situacao == QLatin1String("D") && nfeContingenciaPendente(id))
                    transmitirContingencia(id);
                else
                    resolverRetornoNFe(id, chave, consultado);
                gravarArquivoSeFaltar(id, chave, notas.fieldByName(QStringLiteral("ARQUIVO_NFE")).asString());
            } else {
                // Never sent under a key: nothing to ask the authority.
                m_log.exibirLog(QStringLiteral("Resolvendo NFe..."));
                setarSituacaoNFeDigitacao(id);
                m_log.exibirLog(QStringLiteral("NFe Resolvida!!"));
            }
            m_log.exibirLog(QString());
        }
    }
    if (m_dialogos.aposResolver)
        m_dialogos.aposResolver(notas);
}

bool ResolucaoNFe::resolverPorRecibo(db::DataSet& notas)
{
    const QString recibo = notas.fieldByName(QStringLiteral("NUMERO_RECIBO")).asString().trimmed();
    if (recibo.isEmpty() || notas.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("P"))
        return false;
    db::Query doRecibo;
    doRecibo.setSqlText(QStringLiteral("SELECT /*PRG#5240*/ count(1)over() qtde_nfe, numero_recibo, chave_acesso, "
                                       "id_nota_fiscal, situacao, arquivo_nfe, numero_documento "
                                       "FROM MERVA_NFE.NOTA_FISCAL WHERE NUMERO_RECIBO = :P_RECIBO"));
    doRecibo.paramByName(QStringLiteral("P_RECIBO")).setAsString(recibo);
    doRecibo.open();
    const int quantidade = doRecibo.isEmpty() ? 0 : int(doRecibo.fieldByName(QStringLiteral("QTDE_NFE")).asInteger());
    if (quantidade <= 1)
        return false;

    TRetornoRecibo retorno;
    m_envio.consultarRecibo(recibo, quantidade, retorno);
    if (retorno.cStat != QLatin1String("104") || !m_dialogos.confirmar ||
        !m_dialogos.confirmar(QStringLiteral("Deseja resolver todos os documentos em \"Processamento\" deste mesmo "
                                             "Lote/Recibo?")))
        return false;
    for (const TRetornoManager& protocolo : retorno.protNFe) {
        if (protocolo.chaveAcesso.isEmpty() || !doRecibo.locate(QStringLiteral("CHAVE_ACESSO"), protocolo.chaveAcesso) ||
            doRecibo.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("P"))
            continue;
        const double id = doRecibo.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
        TRetornoManager completo;
        try {
            completarRetornoManager(protocolo, completo, id);
        } catch (const std::exception& e) {
            m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
            continue;
        }
        completo.numero_documento = doRecibo.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
        resolverRetornoNFe(id, protocolo.chaveAcesso, completo);
        gravarArquivoSeFaltar(id, protocolo.chaveAcesso, doRecibo.fieldByName(QStringLiteral("ARQUIVO_NFE")).asString());
    }
    return true;
}

void ResolucaoNFe::transmitirContingencia(double id)
{
    try {
        m_log.exibirLog(QStringLiteral("Transmitindo a NFe emitida em contingência...aguardando retorno da SEFAZ"));
        db::Query nota;
        nota.setSqlText(QStringLiteral("SELECT /*PRG#5240*/ ID_NOTA_FISCAL, CHAVE_ACESSO, ARQUIVO_NFE "
                                       "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID_NOTA"));
        nota.paramByName(QStringLiteral("ID_NOTA")).setAsFloat(id);
        nota.open();
        m_envio.enviar_nfeEpec_completo(nota);
    } catch (const std::exception& e) {
        // The note keeps its status: a later resolve transmits it again.
        m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}

void ResolucaoNFe::gravarArquivoSeFaltar(double id, const QString& chave, const QString& arquivoAtual)
{
    if (arquivoAtual.trimmed().isEmpty())
        gravarXmlNFe(id, m_envio.arquivoAutorizado(chave));
}

TRetornoManager ResolucaoNFe::consultarNFe(const QString& chave, double id)
{
    const QString resposta = m_spdNFe.ConsultarNF(chave);
    validaException(resposta, QStringLiteral("|"));
    TRetornoManager resultado;
    completarRetornoManager(lerRetornoConsultaDocumento(resposta), resultado, id);
    return resultado;
}

TRetornoManager ResolucaoNFe::resolverRetornoNFe(double id, const QString& /*chave*/, const TRetornoManager& retorno)
{
    TRetornoManager resultado = retorno;
    resultado.id_documento = id;
    try {
        static const QStringList kSemDecisao{QStringLiteral("P"), QString(), QStringLiteral("REGISTRADA"),
                                             QStringLiteral("ENVIADA"), QStringLiteral("RECEBIDA")};
        if (kSemDecisao.contains(resultado.situacao)) {
            // Still unsettled at the authority: the note stays in process and the answer is shown.
            m_log.exibirLog(QStringLiteral("Setando parâmetros ..."));
            m_log.exibirLog(QStringLiteral("Resolvendo NFe..."));
            if (resultado.situacao.isEmpty())
                resultado.situacao = QStringLiteral("P");
        }
        m_log.exibirLog(QStringLiteral("Processando retorno..."));
        m_envio.aplicarSituacaoNFe(resultado, true);
        exibirRetornoDocumento(m_log, resultado, QStringLiteral("NFe"));
    } catch (const std::exception& e) {
        m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
    return resultado;
}
