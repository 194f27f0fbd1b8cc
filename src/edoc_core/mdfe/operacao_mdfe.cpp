/*
 * Decides whether the selected manifests may be sent or resolved, in which order they go, and how
 * each result looks in the log. The checks read the selection from the key list in the database
 * and not from a data set, so that list must be filled before they run. Each check returns a
 * warning text, and an empty text lets the operation proceed. The order comes from the grid or
 * from the data set, and the log line from the interpreted result.
 */
#include "edoc_core/mdfe/operacao_mdfe.h"

#include "edoc_core/cores_log.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"

namespace {

// The manifests of the working selection (key list 1).
const QString kSelecionados =
    QStringLiteral("SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 1");

} // namespace

// The first obstacle found is the one returned: an empty selection, then a wrong state, then a
// contingency send without its reason.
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
    // One row is enough to refuse. DECODE gives the state the operation needs: "D" to send ("E"),
    // "P" to resolve ("R"). In a normal send a manifest in "P" is refused if its FORMA_EMISSAO is
    // 1 or null, but passes if it is 2.
    fora.setSqlText(QStringLiteral("SELECT /*PRG#5051*/ M.NUMERO_MDFE FROM MERVA_FIS.MDFE M WHERE M.ID_MDFE IN (") +
                    kSelecionados +
                    QStringLiteral(") AND NVL(M.SITUACAO_MDFE, ' ') <> DECODE(:OPERACAO, 'E', 'D', 'R', 'P', ' ') "
                                   // Issued in contingency and not yet seen by the authority: a
                                   // normal send transmits the printed document.
                                   "AND NOT (:OPERACAO = 'E' AND :NORMAL = 1 AND M.SITUACAO_MDFE = 'P' "
                                   "AND NVL(M.FORMA_EMISSAO, 1) = 2)"));
    fora.paramByName(QStringLiteral("OPERACAO")).setAsString(operacao);
    // Mode 2 is a contingency send, which gets no exemption for manifests in "P". This matches
    // enviarMDFe, which transmits a pending contingency just when the current mode is not 2.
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

// A note passes in state A, T or C, or in D when its FORMA_EMISSAO is 2. The joins are inner, so a
// manifest with no linked notes yields no row and passes. The warning names the first offending
// manifest by number.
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

// A grid order that is not empty is returned as it stands, even with ids outside the selection,
// which enviarLoteMDFe skips. Otherwise the loop leaves the cursor at the end of the data set, so
// the caller has to locate each row again.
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
    // Tested before the general "P" below, otherwise a manifest issued in contingency would be
    // shown as a failure. These lines leave out the return code.
    if (letra == QLatin1String("C") ||
        (letra == QLatin1String("P") && retorno.descricaoFormaEmissao == QLatin1String("CONTINGENCIA")))
        return {inicio + retorno.descricaoRetorno, edoc::cor::sucesso()};
    if (letra == QLatin1String("P") || letra == QLatin1String("D") || letra == QLatin1String("G"))
        return {completa, edoc::cor::falha()};
    if (letra == QLatin1String("A") || letra == QLatin1String("E"))
        return {completa, edoc::cor::sucesso()};
    // Any other letter, or an empty state, is neither success nor failure and takes the progress
    // colour.
    return {completa, edoc::cor::progresso()};
}

// The send and the server-mode closing both log through here, so their lines share one layout and
// one choice of colours.
void exibirRetornoMDFe(IExibirLog& log, const TRetornoManager& retorno)
{
    const LinhaRetornoMDFe linha = linhaRetornoMDFe(retorno);
    log.exibirLog(linha.texto, linha.cor);
}

