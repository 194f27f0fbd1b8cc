/*
 * Cancels and closes manifests by posting form fields to the server, then consults each accepted
 * one by its key to learn what to store. A selection run takes one manifest at a time; an
 * exception leaves the loop, while a manifest in the wrong state only produces a warning.
 * Cancellation reserves the manifest, posts, and gives the reply to validaRetornoCancelamentoMDFe,
 * which stores the result in one update. Closing makes no reservation and takes its outcome from
 * the consult, not from the event's reply.
 */
#include "edoc_core/mdfe/eventos_mdfe_servidor.h"

#include "edoc_core/avisos_usuario.h"
#include "edoc_core/mdfe/ciclo_mdfe_servidor.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/mdfe/envio_mdfe.h"
#include "edoc_core/mdfe/evento_mdfe.h"
#include "edoc_core/mdfe/situacao_mdfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

namespace {

const QString kCaminhoEventos = QStringLiteral("/ManagerAPIWeb/mdfe/");
const QString kFormatoDataHora = QStringLiteral("dd/MM/yyyy HH:mm:ss");

QString texto(const db::DataSet& query, const char* coluna)
{
    return query.fieldByName(QLatin1String(coluna)).asString();
}

// The event date-time in the zone of the manifest's emitter state.
QString dataHoraEvento(const db::DataSet& mdfe, const char* colunaFuso)
{
    // The zone's column is a parameter because the two event queries name it differently: FUSO for
    // cancellation, FUSO_HORARIO for closing.
    return dataHoraEventoMDFe(texto(mdfe, colunaFuso), texto(mdfe, "EMITENTE_UF"));
}

} // namespace

// The three references are kept, so the client, database and log must outlive this object.
EventosMDFeServidor::EventosMDFeServidor(ClienteManagerEdoc& cliente, db::Database& banco, IExibirLog& log)
    : m_cliente(cliente), m_banco(banco), m_log(log)
{
}

void EventosMDFeServidor::cancelarMDFeSelecionados(db::DataSet& selecao, const TDadosCancelamento& dados)
{
    if (!dados.cancelar)
        return;
    // The one justification typed in the dialog goes to every manifest of the run. The loop moves
    // the selection's own cursor.
    for (selecao.first(); !selecao.eof(); selecao.next())
        processarCancelamentoMDFe(selecao.fieldByName(QStringLiteral("ID_MDFE")).asFloat(), dados.justificativa);
}

void EventosMDFeServidor::processarCancelamentoMDFe(double id_mdfe, const QString& justificativa)
{
    const auto mdfe = abrirCancelamentoMDFe(id_mdfe, m_banco.databaseName());
    // The state is tested first, so no reservation is tried for a manifest that was not read as
    // authorised. A reservation that is refused, although the row read "A", ends in the same
    // warning.
    if (texto(*mdfe, "SITUACAO_MDFE") != QLatin1String("A") ||
        !reservarMDFeParaCancelamento(id_mdfe, m_banco.databaseName())) {
        avisosUsuario().aviso(QStringLiteral("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"));
        return;
    }
    m_log.exibirLog(QStringLiteral("Configurando Cancelamento..."));
    const QString chave = texto(*mdfe, "CHAVE_ACESSO");
    const net::FormFields campos{
        {QStringLiteral("ChaveNota"), chave},
        {QStringLiteral("Justificativa"), justificativa},
        {QStringLiteral("DHEvento"), dataHoraEvento(*mdfe, "FUSO")},
    };
    m_log.exibirLog(QStringLiteral("Carregando dados Cancelamento..."));
    m_log.exibirLog(QStringLiteral("Recebendo Retorno..."));
    // An exception from the post or from the check leaves before anything is stored here. The
    // reservation is not undone, so the manifest stays in process and the run ends.
    const QString resposta = m_cliente.postCampos(kCaminhoEventos + QStringLiteral("cancela"), campos);
    m_cliente.validaException(resposta);
    validaRetornoCancelamentoMDFe(resposta, id_mdfe, chave, justificativa);
}

QString EventosMDFeServidor::validaRetornoCancelamentoMDFe(const QString& retorno, double id_mdfe,
                                                           const QString& chave, const QString& justificativa)
{
    // The reply cannot be split without a delimiter, so an empty setting falls back to "|".
    const QString delimitador = m_cliente.delimitador().isEmpty() ? QStringLiteral("|") : m_cliente.delimitador();
    QString limpo = retorno;
    // Trailing line breaks would otherwise end up in the message, which is the last field, and so
    // in the log or the error text.
    while (limpo.endsWith(QLatin1Char('\n')) || limpo.endsWith(QLatin1Char('\r')))
        limpo.chop(1);
    // For "123|135|Evento|ok" the protocol is 123, the status 135 and the message "Evento|ok": the
    // rest is joined again because the message may contain the delimiter. A missing field reads as
    // empty, so a reply that is too short fails the status test below.
    const QStringList partes = separarCampos(limpo, delimitador);
    const QString protocolo = partes.value(0).trimmed();
    const QString status = partes.value(1).trimmed();
    const QString mensagem = partes.mid(2).join(delimitador);
    if (status != QLatin1String("135"))
        throw platform::Error(mensagem);

    // The event is registered: what a later consult would have stored is stored now, since a
    // cancelled manifest is never consulted again. Neither read may undo the cancellation.
    CicloMDFeServidor ciclo(m_cliente, m_log);
    QString dataCancelamento;
    try {
        dataCancelamento = ciclo.consultarMDFePorChave(chave, id_mdfe).dataCancelamento;
    } catch (const std::exception&) {
        dataCancelamento.clear();
    }
    // The update reads this text with a TO_DATE mask of the same layout, so it must parse exactly:
    // "17/12/2026 08:12:00" is kept, while an empty text or "2026-12-17" is replaced by the
    // database server's time.
    if (!QDateTime::fromString(dataCancelamento, kFormatoDataHora).isValid())
        dataCancelamento = BuscaDataHoraServidor().toString(kFormatoDataHora);
    const QString xml = ciclo.buscarXmlCancelamentoMDFe(chave);

    // The transaction opens after both server reads, so no lock waits on a request. NVL keeps an
    // XML that is already stored when the new one arrives as null, and USER is the database
    // session's user.
    try {
        db::Transaction transacao(m_banco);
        db::Query gravar(nullptr, m_banco.databaseName());
        gravar.setSqlText(QStringLiteral(
            "UPDATE /*PRG#5090*/ MERVA_FIS.MDFE SET NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO, "
            "JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA, USUARIO_CANCELAMENTO = TRIM(USER), SITUACAO_MDFE = 'C', "
            "DATA_CANCELAMENTO = TO_DATE(:DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS'), "
            "XML_CANCELAMENTO = NVL(:XML_CANCELAMENTO, XML_CANCELAMENTO) WHERE ID_MDFE = :ID_MDFE"));
        gravar.paramByName(QStringLiteral("PROTOCOLO")).setAsString(protocolo);
        gravar.paramByName(QStringLiteral("JUSTIFICATIVA")).setAsString(justificativa);
        gravar.paramByName(QStringLiteral("DATA_CANCELAMENTO")).setAsString(dataCancelamento);
        gravar.paramByName(QStringLiteral("XML_CANCELAMENTO")).setAsMemo(xml);
        gravar.paramByName(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
        gravar.execSql();
        transacao.commit();
    } catch (const std::exception& e) {
        throw platform::Error(platform::messageOf(e));
    }
    m_log.exibirLog(QString(), edoc::cor::sucesso());
    m_log.exibirLog(mensagem, edoc::cor::sucesso());
    return status;
}

void EventosMDFeServidor::encerrarMDFeSelecionados(db::DataSet& selecao)
{
    for (selecao.first(); !selecao.eof(); selecao.next())
        processarEncerramentoMDFe(selecao.fieldByName(QStringLiteral("ID_MDFE")).asFloat());
}

// Nothing is written before the request, unlike in the cancellation. The state warning stands
// outside the try block, so it returns without the error box and the selection run continues.
void EventosMDFeServidor::processarEncerramentoMDFe(double id_mdfe)
{
    const auto mdfe = abrirEncerramentoMDFe(id_mdfe, m_banco.databaseName());
    if (texto(*mdfe, "SITUACAO_MDFE") != QLatin1String("A")) {
        avisosUsuario().aviso(QStringLiteral("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"));
        return;
    }
    m_log.exibirLog(QStringLiteral("Configurando Encerramento..."));
    try {
        const QString chave = texto(*mdfe, "CHAVE_ACESSO");
        const QString dhEvento = dataHoraEvento(*mdfe, "FUSO_HORARIO");
        // Cutting the day out of dhEvento keeps both fields on the same date even when the
        // server's clock is already past midnight: "2026-12-17T23:30:00-04:00" gives "2026-12-17".
        // A stored date is sent in the same layout.
        const db::Field& encerramento = mdfe->fieldByName(QStringLiteral("DATA_ENCERRAMENTO"));
        // The day of the event, in the emitter's zone, when the manifest has no closing date.
        const QString dataEncerramento = encerramento.isNull()
                                             ? dhEvento.left(10)
                                             : encerramento.asDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        const net::FormFields campos{
            {QStringLiteral("ChaveNota"), chave},
            {QStringLiteral("DHEvento"), dhEvento},
            {QStringLiteral("NumProtocolo"), texto(*mdfe, "NUMERO_PROTOCOLO")},
            {QStringLiteral("SequenciaEvento"), QStringLiteral("1")},
            {QStringLiteral("DataEncerramento"), dataEncerramento},
            {QStringLiteral("CodUfEncerramento"), texto(*mdfe, "EMITENTE_UF_CODIGO_IBGE")},
            {QStringLiteral("CodMunicipioEncerramento"), texto(*mdfe, "EMITENTE_MUNICIPIO_CODIGO")},
        };
        m_log.exibirLog(QStringLiteral("Carregando dados Encerramento..."));
        m_log.exibirLog(QStringLiteral("Recebendo Retorno..."));
        const QString resposta = m_cliente.postCampos(kCaminhoEventos + QStringLiteral("encerra"), campos);
        m_cliente.validaException(resposta);
        // The event's own reply is not shown: the consult that follows answers with the manifest's
        // number and the authority's code, as the kit mode does.
        m_log.exibirLog(QStringLiteral("Processando retorno..."));
        CicloMDFeServidor ciclo(m_cliente, m_log);
        const TRetornoManager resultado = ciclo.consultarMDFePorChave(chave, id_mdfe);
        // Another state from the consult is not an error: it is logged below and the closed state
        // is not stored.
        if (resultado.situacao == QLatin1String("E"))
            setarSituacaoMDFeEncerrado(resultado, m_banco.databaseName());
        exibirRetornoMDFe(m_log, resultado);
    } catch (const std::exception& e) {
        // Any failure since the try began, building the fields included, shows the box. The
        // exception raised after it is what stops encerrarMDFeSelecionados.
        avisosUsuario().erro(QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem "
                                            "destacada em vermelho no campo \"Progresso\" !"));
        throw platform::Error(platform::messageOf(e));
    }
}
