/*
 * Closes authorised manifests by sending the closing event to the authority through the kit. For
 * each one the event must first be accepted, then its XML is stored, and only then is the manifest
 * queried to learn its situation. The local situation changes to closed on the strength of that
 * query, not of the event answer alone. Any failure in this chain is shown and raised, which ends
 * the loop over the selection.
 */
#include "edoc_core/mdfe/encerramento_mdfe.h"

#include "edoc_core/mdfe/envio_mdfe.h"
#include "edoc_core/mdfe/evento_mdfe.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/horario_mdfe.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/mdfe/resolucao_mdfe.h"
#include "edoc_core/mdfe/situacao_mdfe.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "platform/kit/mdfe_xml.h"
#include "edoc_core/avisos_usuario.h"

namespace {

// The date of an event date-time "yyyy-mm-ddThh:mm:ss..." as "yyyy-mm-dd".
QString dataDoEvento(const QString& dataHoraEvento)
{
    // Cutting the text, rather than converting the time, keeps the day as written in the event's
    // own zone; a conversion to UTC could move a late-evening closing to the next day.
    return dataHoraEvento.left(10);
}

} // namespace

EncerramentoMDFe::EncerramentoMDFe(kit::IKitMDFe& spdMDFe, db::Database& banco, IExibirLog& log)
    : m_spdMDFe(spdMDFe), m_banco(banco), m_log(log)
{
}

void EncerramentoMDFe::encerrarMDFeSelecionados(db::DataSet& selecao)
{
    for (selecao.first(); !selecao.eof(); selecao.next())
        processarEncerramentoMDFe(selecao.fieldByName(QStringLiteral("ID_MDFE")).asFloat());
}

void EncerramentoMDFe::processarEncerramentoMDFe(double id_mdfe)
{
    const QString conexao = m_banco.databaseName();
    const auto mdfe = abrirEncerramentoMDFe(id_mdfe, conexao);
    // The row is read again here instead of relying on the selection, so the test sees the stored
    // situation. A manifest in another situation only warns and returns, and the loop goes on to
    // the next.
    if (mdfe->fieldByName(QStringLiteral("SITUACAO_MDFE")).asString() != QLatin1String("A")) {
        avisosUsuario().aviso(QStringLiteral("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"));
        return;
    }
    m_log.exibirLog(QStringLiteral("Configurando Encerramento..."));
    try {
        m_log.exibirLog(QStringLiteral("Carregando dados Encerramento..."));
        m_log.exibirLog(QStringLiteral("Recebendo Retorno..."));
        const QString chave = mdfe->fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
        // One zone for the date-time, the closing date and the time-zone argument: the emitter
        // state's.
        const QString fusoHorario = mdfe->fieldByName(QStringLiteral("FUSO_HORARIO")).asString();
        const QString uf = mdfe->fieldByName(QStringLiteral("EMITENTE_UF")).asString();
        const QString dataHoraEvento = dataHoraEventoMDFe(fusoHorario, uf);
        const db::Field& encerramento = mdfe->fieldByName(QStringLiteral("DATA_ENCERRAMENTO"));
        // A recorded closing date wins; without one, the day of the event itself is used, so the
        // two cannot disagree around midnight.
        const QString dataEncerramento = encerramento.isNull()
                                             ? dataDoEvento(dataHoraEvento)
                                             : encerramento.asDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        // The sequence is fixed at "1", and the same number is used below to read the event back.
        const QString resposta = m_spdMDFe.EncerrarMDFe(
            chave, mdfe->fieldByName(QStringLiteral("NUMERO_PROTOCOLO")).asString(), dataHoraEvento,
            QStringLiteral("1"), dataEncerramento, mdfe->fieldByName(QStringLiteral("EMITENTE_UF_CODIGO_IBGE")).asString(),
            mdfe->fieldByName(QStringLiteral("EMITENTE_MUNICIPIO_CODIGO")).asString(),
            textoFuso(fusoDoEstado(fusoHorario, uf)), QString());
        validaException(resposta, QStringLiteral("|"));
        // A refused event is a failure with the authority's line: the query that follows would
        // only say the manifest is still authorised.
        lerRetornoEvento(resposta); // a reply that is not XML raises the reader's error
        const RespostaEventoMDFe evento = lerRespostaEventoMDFe(resposta);
        // Raised before anything is stored, so a refused closing leaves neither XML nor a new
        // situation on the manifest.
        if (!evento.registrado())
            throw platform::Error(linhaRespostaMDFe(chave, evento.cStat, evento.xMotivo));
        // Stored before the query, so the event's XML is already kept if the query then fails.
        gravarXMLEncerramentoMDFe(id_mdfe, lerXMLEventoMDFe(m_spdMDFe, kit::mdfe::kEncerramento, chave, 1), conexao);
        m_log.exibirLog(QStringLiteral("Processando retorno..."));

        const TRetornoManager resultado = consultarMDFe(m_spdMDFe, chave, id_mdfe);
        // When the query reports anything other than "E", the stored situation stays as it was and
        // the result is still shown in the log.
        if (resultado.situacao == QLatin1String("E"))
            setarSituacaoMDFeEncerrado(resultado, conexao);
        exibirRetornoMDFe(m_log, resultado);
    } catch (const std::exception& e) {
        avisosUsuario().erro(QStringLiteral("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em "
                                 "vermelho no campo \"Progresso\" !"));
        // Raised again as a platform::Error with the original text, so the caller gets the reason
        // while the box only points to the log.
        throw platform::Error(platform::messageOf(e));
    }
}
