#include "edoc_core/envio_mdfe.h"

#include "edoc_core/contingencia_mdfe.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/evento_mdfe.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/resolucao_mdfe.h"
#include "edoc_core/situacao_mdfe.h"
#include "edoc_core/tx2_armazenamento.h"
#include "edoc_core/tx2_mdfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "platform/kit/erro_kit.h"
#include "platform/kit/operacao_kit.h"


namespace {

// The manifests of the working selection (key list 1).
const QString kSelecionados =
    QStringLiteral("SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 1");

} // namespace

QString verificarOperacaoMDFe(const QString& operacao, const OpcoesEnvioMDFe& opcoes)
{
    db::Query selecionados;
    selecionados.setSqlText(QStringLiteral("SELECT /*PRG#5050*/ COUNT(*) QUANTIDADE FROM MERVA_FIS.MDFE M "
                                           "WHERE M.ID_MDFE IN (") +
                            kSelecionados + QLatin1Char(')'));
    selecionados.open();
    // Nothing selected, nothing to check.
    if (selecionados.fieldByName(QStringLiteral("QUANTIDADE")).asInteger() == 0)
        return QStringLiteral("Atenção! Selecione um MDFe para prosseguir! ");

    db::Query fora;
    fora.setSqlText(QStringLiteral("SELECT /*PRG#5051*/ M.NUMERO_MDFE FROM MERVA_FIS.MDFE M WHERE M.ID_MDFE IN (") +
                    kSelecionados +
                    QStringLiteral(") AND NVL(M.SITUACAO_MDFE, ' ') <> DECODE(:OPERACAO, 'E', 'D', 'R', 'P', ' ') "
                                   // Issued in contingency and not yet seen by the authority: a
                                   // normal send transmits the printed document.
                                   "AND NOT (:OPERACAO = 'E' AND :NORMAL = 1 AND M.SITUACAO_MDFE = 'P' "
                                   "AND NVL(M.FORMA_EMISSAO, 1) = 2)"));
    fora.paramByName(QStringLiteral("OPERACAO")).setAsString(operacao);
    fora.paramByName(QStringLiteral("NORMAL")).setAsInteger(opcoes.formaEmissao.codigo != 2 ? 1 : 0);
    fora.open();
    if (!fora.isEmpty()) {
        if (operacao == QLatin1String("E"))
            return QStringLiteral("Atenção! Somente é permitido enviar MDFe em Digitação!\r"
                                  "Utilize o botão resolver caso tenha MDFe em Processamento.");
        if (operacao == QLatin1String("R"))
            return QStringLiteral("Atenção! Somente é permitido resolver MDFe em Processamento!\r"
                                  "Utilize o botão enviar caso tenha MDFe em Digitação.");
    }
    if (operacao == QLatin1String("E") && opcoes.formaEmissao.codigo == 2 && opcoes.motivoContingencia.trimmed().isEmpty())
        return QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! ");
    return {};
}

QString verificarNotasRomaneioMDFe()
{
    db::Query notas;
    notas.setSqlText(
        QStringLiteral("SELECT /*PRG#5052*/ M.NUMERO_MDFE FROM MERVA_FIS.MDFE M "
                       "JOIN MERVA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_ROMANEIO = M.SEQUENCIAL_ROMANEIO "
                       "JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
                       "WHERE M.ID_MDFE IN (") +
        kSelecionados +
        QStringLiteral(") AND NVL(N.SITUACAO, ' ') NOT IN ('A', 'T', 'C') "
                       "AND NOT (NVL(N.SITUACAO, ' ') = 'D' AND NVL(N.FORMA_EMISSAO, 0) = 2) "
                       "ORDER BY M.NUMERO_MDFE, M.ID_MDFE"));
    notas.open();
    if (notas.isEmpty())
        return {};
    return QStringLiteral("Atenção! Não foi possível transmitir MDFe: Documento ") +
           notas.fieldByName(QStringLiteral("NUMERO_MDFE")).asString() + QStringLiteral("\r") +
           QStringLiteral("Possui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência.");
}

QList<int> ordemEnvioMDFe(db::DataSet& selecao, const QList<int>& ordemExibicao)
{
    // Rows are told apart by their id: two series may share a number.
    QList<int> ordem = ordemExibicao;
    if (ordem.isEmpty())
        for (selecao.first(); !selecao.eof(); selecao.next())
            ordem.append(int(selecao.fieldByName(QStringLiteral("ID_MDFE")).asInteger()));
    return ordem;
}

LinhaRetornoMDFe linhaRetornoMDFe(const TRetornoManager& retorno)
{
    const QString inicio = QStringLiteral("MDFe: ") + retorno.numero_documento + QStringLiteral(" : Resultado: ");
    const QString completa = inicio + retorno.codigoRetorno.trimmed() + QStringLiteral("  ") + retorno.descricaoRetorno;
    const QString& letra = retorno.situacao;
    if (letra == QLatin1String("C") ||
        (letra == QLatin1String("P") && retorno.descricaoFormaEmissao == QLatin1String("CONTINGENCIA")))
        return {inicio + retorno.descricaoRetorno, edoc::cor::sucesso()};
    if (letra == QLatin1String("P") || letra == QLatin1String("D") || letra == QLatin1String("G"))
        return {completa, edoc::cor::falha()};
    if (letra == QLatin1String("A") || letra == QLatin1String("E"))
        return {completa, edoc::cor::sucesso()};
    return {completa, edoc::cor::progresso()};
}

void exibirRetornoMDFe(IExibirLog& log, const TRetornoManager& retorno)
{
    const LinhaRetornoMDFe linha = linhaRetornoMDFe(retorno);
    log.exibirLog(linha.texto, linha.cor);
}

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
