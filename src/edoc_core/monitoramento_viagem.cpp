/*
 * Hands trips of a prepared key list to the monitoring service, and answers whether a romaneio has
 * items with lots. The pass reads its candidates with one query, whose key list 14 must be filled
 * before the call, and checks each row again before sending it. A refusal comes back as a result
 * and a failure as an exception; both end as red log lines, so the loop reaches the last row. The
 * lot check is a separate count that shares no state with the pass.
 */
#include "edoc_core/monitoramento_viagem.h"

#include "edoc_core/cores_log.h"
#include "platform/core/error.h"
#include "platform/db/query.h"

namespace {

// For a transshipped romaneio the number returned is the master's, while the note counts and the
// status still come from the listed romaneio itself. A null status is read as 'P' and a note with
// null SITUACAO as 'G', so both count as pending.
const QString kSqlRomaneios = QStringLiteral(
    "SELECT /*PRG#5072*/ NVL(P.UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM, "
    "DECODE(NVL(R.TRANSBORDO_CARGA, 0), 1, R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO) SEQUENCIAL_ROMANEIO, "
    "NVL(R.TRANSBORDO_CARGA, 0) POSSUI_ROMANEIO_TRANSBORDO, "
    "(SELECT COUNT(*) FROM MERVA_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
    "AND NVL(NS.SITUACAO, 'G') = 'G') POSSUI_NOTA_PENDENTES, "
    "(SELECT COUNT(*) FROM MERVA_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
    "AND NS.SITUACAO = 'I') POSSUI_NOTA_APROVADAS, "
    "NVL(R.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO "
    "FROM MERVA_VEN.ROMANEIO R "
    "JOIN MERVA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
    "WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 14) "
    "AND P.UTILIZA_MONITORAMENTO_VIAGEM = 1 AND P.LAYOUT_INTEGRACAO IN ('T', 'A') "
    "ORDER BY R.SEQUENCIAL_ROMANEIO");

// Pending: 'P', or a status that reads as the number 0. Any other status (a letter of the
// service's) is not pending: it never ends the pass.
bool pendente(const QString& status)
{
    const QString s = status.trimmed();
    if (s == QLatin1String("P"))
        return true;
    // toInt returns 0 for text it cannot read, so the flag is what separates "0" from a letter:
    // "0" gives true and 0, pending; "F" gives false and 0, not pending.
    bool numero = false;
    const int valor = s.toInt(&numero);
    return numero && valor == 0;
}

} // namespace

void integrarMonitoramentoViagem(IMonitoramentoViagem* monitoramento, int codigoEmpresa, IExibirLog& log)
{
    db::Query romaneios;
    romaneios.setSqlText(kSqlRomaneios);
    romaneios.open();
    // The opening line depends only on the query having rows, so it also appears when every row is
    // then skipped below.
    if (!romaneios.isEmpty())
        log.exibirLog(QStringLiteral("Iniciando Integração"));
    for (; !romaneios.eof(); romaneios.next()) {
        if (romaneios.fieldByName(QStringLiteral("UTILIZA_MONITORAMENTO_VIAGEM")).asInteger() != 1 ||
            romaneios.fieldByName(QStringLiteral("POSSUI_NOTA_PENDENTES")).asInteger() != 0 ||
            !pendente(romaneios.fieldByName(QStringLiteral("STATUS_MONITORAMENTO")).asString()))
            continue;
        // Read outside the try because the catch block needs it for its message.
        const QString romaneio = romaneios.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asString();
        log.exibirLog(QString());
        // The try sits inside the loop so that one romaneio's exception does not keep the
        // following ones from being sent.
        try {
            // Thrown inside the try so that a null service takes the same path as a failed send:
            // one red line for each romaneio.
            if (!monitoramento)
                throw platform::Error(QStringLiteral("O monitoramento de viagens não está disponível nesta instalação."));
            const IMonitoramentoViagem::Retorno retorno =
                monitoramento->enviarViagem(codigoEmpresa, romaneios.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asFloat());
            if (retorno.viagemFaturada) {
                log.exibirLog(QStringLiteral("Envio da Integração Concluída!"), edoc::cor::sucesso());
                log.exibirLog(retorno.mensagem, edoc::cor::sucesso());
            } else {
                log.exibirLog(QStringLiteral("Erro: ") + retorno.mensagem, edoc::cor::falha());
            }
        } catch (const std::exception& e) {
            log.exibirLog(QStringLiteral("Falha ao enviar o integração da Viagem Monitoramento do Romaneio: ") + romaneio +
                              QStringLiteral(". Erro: ") + platform::messageOf(e),
                          edoc::cor::falha());
        }
    }
}

bool romaneioPossuiItensComLote(double sequencial_romaneio)
{
    db::Query itens;
    // All joins are inner, so an item counts only when every linked record exists. An item with
    // three lots adds 3 to the count, which does no harm because only zero or more matters.
    itens.setSqlText(QStringLiteral(
        "SELECT /*PRG#5073*/ COUNT(*) QUANTIDADE FROM MERVA_VEN.PEDIDO PE "
        "JOIN MERVA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO "
        "JOIN MERVA_VEN.CONTA_CORRENTE_PRODUTO CC ON CC.SEQUENCIAL_CONTA_CORRENTE = IP.SEQUENCIAL_CC_ENTRADA "
        "AND CC.TIPO = 'E' "
        "JOIN MERVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO "
        "JOIN MERVA_VEN.ITEM_PEDIDO_LOTE L ON L.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO "
        "JOIN MERVA_MAT.MATERIAL MA ON MA.CODIGO_MATERIAL = PR.CODIGO_MATERIAL "
        "JOIN MERVA_FIS.TIPO_ITEM_EFD TE ON TE.ID_TIPO_ITEM_EFD = MA.ID_TIPO_ITEM_EFD "
        "WHERE PE.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"));
    itens.paramByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(sequencial_romaneio);
    itens.open();
    // COUNT(*) without GROUP BY returns exactly one row, so the field can be read without an empty
    // check; an unknown romaneio gives 0 and false.
    return itens.fieldByName(QStringLiteral("QUANTIDADE")).asInteger() > 0;
}
