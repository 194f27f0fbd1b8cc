#include "edoc_core/cte/envio_cte.h"

#include "edoc_core/chave_forma_emissao.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/rotinas_documentos.h"
#include "edoc_core/cte/situacao_cte.h"
#include "edoc_core/tx2/tx2_cte.h"
#include "edoc_core/cte/validacao_tags_cte.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "platform/kit/operacao_kit.h"

#include <QFile>

namespace {

// The CT-e of key list 1 that may not take the operation: not in typing for a send, not in
// process for a resolve, and any that is not closed.
const QString kSqlCTeForaDeEstado = QStringLiteral(
    "SELECT /*PRG#5140*/ C.ID_CTE FROM MERVA_FIS.CTE C "
    "WHERE C.ID_CTE IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = 1) "
    "AND NVL(C.SITUACAO, '-') <> :SITUACAO "
    "UNION "
    "SELECT C.ID_CTE FROM MERVA_FIS.CTE C "
    "WHERE C.ID_CTE IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = 1) AND NVL(C.FECHADO, 0) = 0");

// Q_buscaNotaporCte: the outbound notes of the selected CT-e's trip orders that are not authorised.
const QString kSqlNotasNaoAutorizadas = QStringLiteral(
    "SELECT /*PRG#5141*/ C.NUMERO_DOCUMENTO NUMERO_CTE, N.NUMERO_DOCUMENTO NUMERO_NFE "
    "FROM MERVA_FIS.CTE C "
    "JOIN MERVA_FIS.CTE_VIAGEM_PEDIDO P ON P.ID_CTE_VIAGEM_PEDIDO = C.ID_CTE_VIAGEM_PEDIDO "
    "JOIN MERVA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
    "JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
    "WHERE C.ID_CTE IN (SELECT K.NUMERO FROM MERVA.CLAUSULA_IN K WHERE K.CHAVE = 1) "
    "AND NVL(N.SITUACAO, '-') <> 'A' ORDER BY C.NUMERO_DOCUMENTO, N.NUMERO_DOCUMENTO");

QString textoArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(arquivo.readAll());
}

} // namespace

QStringList verificaSelecaoEnvioCTe(const QString& operacao, const db::DataSet& selecao, const OpcoesEnvioCTe& opcoes)
{
    QStringList avisos;
    const bool envio = operacao == QLatin1String("E");
    if (selecao.isEmpty())
        avisos.append(QStringLiteral("Atenção! Selecione um CTe para prosseguir! "));

    db::Query estado;
    estado.setSqlText(kSqlCTeForaDeEstado);
    estado.paramByName(QStringLiteral("SITUACAO")).setAsString(envio ? QStringLiteral("D") : QStringLiteral("P"));
    estado.open();
    if (!estado.isEmpty())
        avisos.append(envio ? QStringLiteral("Atenção! Somente é permitido enviar CTe fechado e em Digitação!\r"
                                             "Utilize o botão resolver caso tenha CTe em Processamento.")
                            : QStringLiteral("Atenção! Somente é permitido resolver CTe em Processamento!\r"
                                             "Utilize o botão enviar caso tenha CTe em Digitação."));

    if (opcoes.romaneioComViagem) {
        db::Query notas;
        notas.setObjectName(QStringLiteral("Q_buscaNotaporCte"));
        notas.setSqlText(kSqlNotasNaoAutorizadas);
        notas.open();
        QStringList pares;
        for (notas.first(); !notas.eof(); notas.next())
            pares.append(QStringLiteral("CTe ") + notas.fieldByName(QStringLiteral("NUMERO_CTE")).asString() +
                         QStringLiteral(" - NFe ") + notas.fieldByName(QStringLiteral("NUMERO_NFE")).asString());
        if (envio && !pares.isEmpty())
            avisos.append(QStringLiteral("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\r"
                                         "Verifique: \r") +
                          pares.join(QLatin1Char(',')));
    }

    // Every contingency states its reason (xJust): FS-DA as the list always asked, EPEC and the
    // contingency services because their layouts and the EPEC event cannot go without it.
    if (envio && emContingenciaCTe(opcoes.formaEmissao.codigo) && opcoes.motivoContingencia.trimmed().isEmpty())
        avisos.append(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
    return avisos;
}

EnvioCTe::EnvioCTe(kit::IKitCTe& spdCTe, IExibirLog& log) : m_spdCTe(spdCTe), m_log(log) {}

TRetornoManager EnvioCTe::enviarLoteCTe(db::DataSet& selecao, const QList<int>& ordemExibicao,
                                        const OpcoesEnvioCTe& opcoes)
{
    // The company's certificate is read once for the whole batch and one connection carries it.
    const kit::OperacaoKit operacaoKit;
    TRetornoManager resultado;
    for (const int id : ordemExibicao) {
        // Rows are matched by id: two CT-e of one number (other series) are two documents.
        if (!selecao.locate(QStringLiteral("ID_CTE"), id))
            continue;
        const QString numero = selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
        TCTe cte;
        cte.id_cte = id;
        cte.chave_acesso = selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
        if (!validarTagsCTe(cte.chave_acesso, id, m_log))
            continue;
        // The CT-e is this send's only if it is still in typing now: another desktop may have
        // claimed it since the selection was read. The loser sends nothing.
        if (!reservarCTeParaEnvio(id)) {
            m_log.exibirLog(QStringLiteral("CTe: ") + numero +
                                QStringLiteral(" : não foi enviado: ele não está mais em digitação (outro usuário pode "
                                               "estar transmitindo-o)."),
                            edoc::cor::falha());
            continue;
        }
        QString chaveSelecao;
        QString assinado;
        try {
            setarFormaEmissaoCTe(cte, opcoes.formaEmissao, opcoes.motivoContingencia);
            // A CT-e issued in contingency carries its issue mode in its key as well.
            cte.chave_acesso = chavearCTeParaFormaEmissao(id);
            chaveSelecao = cte.chave_acesso;
            montarTX2CTe(cte);
            QStringList texto{QStringLiteral("Formato=tx2")};
            texto.append(cte.CTe);
            m_log.exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" enviado a SEFAZ."));

            m_log.exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" aguardando retorno da SEFAZ"));
            // Converted, checked against the official schemas and signed before it goes out: a CT-e
            // the kit refuses goes back to typing.
            assinado = m_spdCTe.AssinarCT(m_spdCTe.GerarXMLporTX2(texto.join(QStringLiteral("\r\n"))));
        } catch (const std::exception&) {
            devolverCTeParaDigitacao(id);
            throw;
        }
        const QString resposta = m_spdCTe.EnviarCTSincrono(assinado);
        validaException(resposta, QStringLiteral("|"));
        resultado = aplicarRespostaEnvio(id, chaveSelecao, lerRetornoEnvio(resposta), cte.descricaoFormaEmissao, false);
        m_log.exibirLog(QString());
    }
    return resultado;
}

TRetornoManager EnvioCTe::aplicarRespostaEnvio(int id_cte, const QString& chave, TRetornoManager lido,
                                               const QString& modo, bool permitirDigitacao)
{
    if (lido.chaveAcesso.isEmpty())
        lido.chaveAcesso = chave;
    TRetornoManager atual;
    try {
        const QString arquivo = m_spdCTe.DiretorioXmlTomadorServico() + lido.chaveAcesso + QStringLiteral("-cte.xml");
        if (lido.chaveAcesso == chave && QFile::exists(arquivo)) {
            const QStringList linhas = textoArquivo(arquivo).split(QLatin1Char('\n'));
            gravarXMLCTe(linhas, id_cte);
            lido.XML = linhas;
        }
        interpretarRetornoManager(id_cte, lido, atual, modo);
        atual.descricaoFormaEmissao = modo;
        aplicarSituacaoCTe(atual, permitirDigitacao);
        exibirRetornoCTe(m_log, atual);
    } catch (const std::exception& e) {
        m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
    return atual;
}

std::optional<TRetornoManager> EnvioCTe::enviarSelecao(db::DataSet& selecao, const QList<int>& ordemExibicao,
                                                       const OpcoesEnvioCTe& opcoes,
                                                       const std::function<void(const QString&)>& avisar,
                                                       const std::function<void()>& aoIniciar)
{
    const QStringList avisos = verificaSelecaoEnvioCTe(QStringLiteral("E"), selecao, opcoes);
    for (const QString& aviso : avisos)
        avisar(aviso);
    if (!avisos.isEmpty())
        return std::nullopt;
    if (aoIniciar)
        aoIniciar();
    return enviarLoteCTe(selecao, ordemExibicao, opcoes);
}

bool podeResolverCTe(const db::DataSet& selecao, const OpcoesEnvioCTe& opcoes,
                     const std::function<void(const QString&)>& avisar)
{
    if (opcoes.formaEmissao.codigo != 1) {
        avisar(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return false;
    }
    const QStringList avisos = verificaSelecaoEnvioCTe(QStringLiteral("R"), selecao, opcoes);
    for (const QString& aviso : avisos)
        avisar(aviso);
    return avisos.isEmpty();
}

bool EnvioCTe::resolverSelecao(db::DataSet& selecao, const OpcoesEnvioCTe& opcoes,
                               const std::function<void(const QString&)>& avisar)
{
    if (!podeResolverCTe(selecao, opcoes, avisar))
        return false;
    const kit::OperacaoKit operacaoKit;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        TRetornoManager resultado;
        resolverCTe(int(selecao.fieldByName(QStringLiteral("ID_CTE")).asInteger()),
                    selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(), resultado);
        m_log.exibirLog(QString());
    }
    return true;
}

void EnvioCTe::consultarCTe(const QString& chave, TRetornoManager& resultado, double id_cte)
{
    const QString resposta = m_spdCTe.ConsultarCT(chave);
    TRetornoManager lido;
    try {
        lido = lerRetornoConsultaDocumento(resposta);
    } catch (const std::exception&) {
        // An unreadable answer leaves the record as far as it was read.
    }
    if (lido.chaveAcesso.isEmpty())
        lido.chaveAcesso = chave;
    completarRetornoManager(lido, resultado, id_cte);
}

void EnvioCTe::resolverCTe(int id_cte, const QString& chave, TRetornoManager& resultado)
{
    try {
        m_log.exibirLog(QStringLiteral("Consultando CTe ..."));
        TRetornoManager consultado;
        consultarCTe(chave, consultado, id_cte);
        if (consultado.situacao == QLatin1String("D")) {
            const QString documento = cteContingenciaPendente(id_cte);
            if (!documento.isEmpty()) {
                m_log.exibirLog(
                    QStringLiteral("Transmitindo o CTe emitido em contingência...aguardando retorno da SEFAZ"));
                const QString resposta = m_spdCTe.EnviarCTSincrono(documento);
                validaException(resposta, QStringLiteral("|"));
                resultado = aplicarRespostaEnvio(id_cte, chave.trimmed(), lerRetornoEnvio(resposta), QString(), true);
                return;
            }
        }
        TRetornoManager atual = consultado;
        static const QStringList pendentes{QStringLiteral("P"), QString(), QStringLiteral("REGISTRADA"),
                                           QStringLiteral("ENVIADA"), QStringLiteral("REJEITADA")};
        if (!pendentes.contains(consultado.situacao)) {
            if (atual.descricaoRetorno.isEmpty())
                atual.descricaoRetorno = QStringLiteral("CTe Resolvido, faça as correções e transmita novamente");
        } else {
            m_log.exibirLog(QStringLiteral("Setando parâmetros ..."));
            m_log.exibirLog(QStringLiteral("Resolvendo CTe..."));
            atual = TRetornoManager();
            interpretarRetornoManager(id_cte, consultado, atual, QString());
        }
        m_log.exibirLog(QStringLiteral("Processando retorno..."));
        aplicarSituacaoCTe(atual, true);
        exibirRetornoCTe(m_log, atual);
        resultado = atual;
    } catch (const std::exception& e) {
        m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}
