#include "edoc_core/mdfe/envio_mdfe.h"

#include "edoc_core/mdfe/contingencia_mdfe.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/mdfe/evento_mdfe.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/mdfe/resolucao_mdfe.h"
#include "edoc_core/mdfe/situacao_mdfe.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "edoc_core/tx2/tx2_mdfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/operacao_kit.h"

EnvioMDFe::EnvioMDFe(kit::IKitMDFe& spdMDFe, db::Database& banco, IExibirLog& log)
    : m_spdMDFe(spdMDFe), m_banco(banco), m_log(log)
{
}

std::optional<TRetornoManager> EnvioMDFe::enviarSelecao(db::DataSet& selecao, const QList<int>& ordemExibicao,
                                                        const OpcoesEnvioMDFe& opcoes,
                                                        const std::function<void(const QString&)>& avisar,
                                                        const std::function<void()>& aoIniciar)
{
    // Every selected manifest is checked, each check stops the send at its first refusal.
    for (const QString& aviso : {verificarNotasRomaneioMDFe(), verificarOperacaoMDFe(QStringLiteral("E"), opcoes)}) {
        if (!aviso.isEmpty()) {
            avisar(aviso);
            return std::nullopt;
        }
    }
    if (aoIniciar)
        aoIniciar();
    return enviarLoteMDFe(selecao, ordemExibicao, opcoes);
}

TRetornoManager EnvioMDFe::enviarLoteMDFe(db::DataSet& selecao, const QList<int>& ordemExibicao,
                                          const OpcoesEnvioMDFe& opcoes)
{
    m_log.exibirLog(QStringLiteral("Montando lote de envio MDFe..."));
    // The company's certificate is read once for the whole batch and one connection carries it.
    const kit::OperacaoKit operacaoKit;
    const qint64 lote = GeraSequencial(QStringLiteral("merva_fis.sq_mdfe_numero_lote"));

    TRetornoManager resultado;
    for (const int id : ordemEnvioMDFe(selecao, ordemExibicao)) {
        if (!selecao.locate(QStringLiteral("ID_MDFE"), id))
            continue;
        TMDFe mdfe;
        mdfe.id_mdfe = id;
        resultado = enviarMDFe(mdfe, selecao.fieldByName(QStringLiteral("NUMERO_MDFE")).asString(), lote, opcoes);
    }
    return resultado;
}

TRetornoManager EnvioMDFe::enviarMDFe(TMDFe& mdfe, const QString& numero, qint64 lote,
                                      const OpcoesEnvioMDFe& opcoes)
{
    const QString conexao = m_banco.databaseName();
    const QString numeroDocumento = QStringLiteral("%1").arg(numero.trimmed().toLongLong(), 9, 10, QLatin1Char('0'));
    // A manifest issued in offline contingency goes as it was printed, once the service answers.
    if (opcoes.formaEmissao.codigo != 2) {
        if (const auto pendente = contingenciaPendenteMDFe(mdfe.id_mdfe, conexao))
            return transmitirContingenciaMDFe(m_spdMDFe, m_log, mdfe.id_mdfe, *pendente, numeroDocumento,
                                              opcoes.delimitador, conexao);
    }
    atualizarUFChaveMDFe(mdfe.id_mdfe, conexao);
    // The manifest is this send's only if it is still in typing now: another desktop may have
    // claimed it since the selection was checked. The loser sends nothing.
    const bool transmitidoAntes = mdfeJaTransmitido(mdfe.id_mdfe, conexao);
    if (!reservarMDFeParaEnvio(mdfe.id_mdfe, conexao)) {
        m_log.exibirLog(QStringLiteral("MDFe: ") + numeroDocumento +
                            QStringLiteral(" : não foi enviado: ele não está mais em digitação (outro usuário pode "
                                           "estar transmitindo-o)."),
                        edoc::cor::falha());
        TRetornoManager nada;
        nada.numero_documento = numeroDocumento;
        return nada;
    }

    mdfe.descricaoFormaEmissao = opcoes.formaEmissao.descricao;
    QString assinado;
    try {
        montarTX2MDFe(mdfe, lote, opcoes.ambiente, opcoes.formaEmissao.codigo);
        QStringList texto{QStringLiteral("Formato=tx2")};
        texto.append(mdfe.MDFe);
        m_log.exibirLog(QStringLiteral("MDFe ") + numero + QStringLiteral(" adicionado ao lote."));
        m_log.exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"));
        // Converted, checked against the official schemas and signed before anything is stored: a
        // manifest the kit refuses goes back to typing with its issue mode and key.
        try {
            assinado = m_spdMDFe.AssinarMDFe(m_spdMDFe.ConverterTx2ParaXml(textoTX2(texto)));
        } catch (const kit::ErroKit& erro) {
            throw platform::Error(QStringLiteral("MDFe ") + numero + QStringLiteral(": ") + erro.message());
        }
        // Sent before (its answer lost, or a process that ended before it stored it): the authority
        // is asked first, so that a manifest it already holds is never sent twice.
        if (transmitidoAntes) {
            TRetornoManager conhecido = consultarMDFe(m_spdMDFe, mdfe.chave_acesso, mdfe.id_mdfe, opcoes.delimitador);
            if (!conhecido.situacao.isEmpty() && conhecido.situacao != QLatin1String("D")) {
                conhecido.numero_documento = numeroDocumento;
                aplicarSituacaoMDFe(conhecido, false, conexao);
                if (conhecido.situacao == QLatin1String("A"))
                    gravarXMLAutorizadoMDFe(m_spdMDFe, mdfe.id_mdfe, conhecido.chaveAcesso, conexao);
                exibirRetornoMDFe(m_log, conhecido);
                return conhecido;
            }
        }
    } catch (...) {
        devolverMDFeParaDigitacao(mdfe.id_mdfe, conexao);
        throw;
    }
    gravarFormaEmissaoMDFe(mdfe, opcoes.formaEmissao.codigo, opcoes.motivoContingencia, conexao);
    gravarChaveAcessoMDFe(mdfe.id_mdfe, mdfe.chave_acesso, conexao);
    // From here the manifest stays in process until the authority's answer is stored: a lost
    // answer is found by "Resolve" with the key.
    const QString resposta = m_spdMDFe.EnviarMDFeSincrono(assinado);
    mdfe.retorno_completo = resposta;

    validaException(resposta, opcoes.delimitador);
    TRetornoManager retorno = lerRetornoEnvio(resposta);
    if (retorno.chaveAcesso.isEmpty())
        retorno.chaveAcesso = mdfe.chave_acesso;

    TRetornoManager resultado;
    const QString cStat = retorno.situacao.trimmed();
    if (cStat == QLatin1String("204")) {
        // A duplicate: the authority holds the manifest from an earlier send. Its query gives the
        // first authorisation, which is what is stored.
        m_log.exibirLog(QStringLiteral("MDFe: ") + numeroDocumento + QStringLiteral(" : Resultado: 204  ") +
                            retorno.descricaoSituacao + QStringLiteral(" — consultando a SEFAZ..."),
                        edoc::cor::progresso());
        resultado = consultarMDFe(m_spdMDFe, mdfe.chave_acesso, mdfe.id_mdfe, opcoes.delimitador);
    } else {
        interpretarRetornoManager(mdfe.id_mdfe, retorno, resultado, mdfe.descricaoFormaEmissao);
    }
    gravarXMLAutorizadoMDFe(m_spdMDFe, mdfe.id_mdfe, resultado.chaveAcesso.isEmpty() ? retorno.chaveAcesso
                                                                                     : resultado.chaveAcesso,
                            conexao);
    // The line names the manifest sent, whatever key the answer carries.
    resultado.numero_documento = numeroDocumento;
    mdfe.situacao = resultado.situacao;
    mdfe.descricao_situacao = resultado.descricaoSituacao;
    if (cStat == QLatin1String("108") || cStat == QLatin1String("109")) {
        // The service was paralysed: it received nothing, and the manifest may be sent again.
        devolverMDFeParaDigitacao(mdfe.id_mdfe, conexao);
        mdfe.situacao = QStringLiteral("D");
    } else {
        aplicarSituacaoMDFe(resultado, false, conexao);
    }
    exibirRetornoMDFe(m_log, resultado);
    return resultado;
}
