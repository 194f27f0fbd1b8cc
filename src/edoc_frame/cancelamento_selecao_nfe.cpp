/*
 * Sifts a selection of notes before a cancellation. One pass over the rows separates cancellable
 * ids from left-out ones and gathers what speaks against the whole batch. Only then are the
 * refusals tested one after the other, each ending in a warning and platform::Abort, so the result
 * reaches the caller only when none applied.
 */
#include "edoc_frame/cancelamento_selecao_nfe.h"

#include "edoc_core/consultas_manager_nativo.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/message_dialogs.h"

#include <QStringList>

namespace edoc {

namespace {

void recusarCancelamento(const QString& aviso)
{
    ui::warning(aviso);
    throw platform::Abort();
}

} // namespace

SelecaoCancelamentoNFe verificarSelecaoCancelamentoNFe(db::DataSet& selecao, const RegrasCancelamentoNFe& regras)
{
    SelecaoCancelamentoNFe resultado;
    QStringList fora;
    bool scan = false;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const double id = selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
        const qint64 numero = selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asInteger();
        if (VerificaBO(int(id))) {
            // The number is padded with zeros to eight digits: 1234 reads 00001234.
            ui::information(QStringLiteral("Nota fiscal [%1] %2contem Ocorrencia de Devolução não podendo ser cancelada!")
                                .arg(numero, 8, 10, QLatin1Char('0'))
                                .arg(regras.quebraLinha));
            resultado.comOcorrencia << id;
            // A note left out here counts for none of the later checks, neither for its status nor
            // for its issue mode.
            continue;
        }
        if (selecao.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("A"))
            fora << selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
        scan = scan || selecao.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger() == 3;
        // Unauthorised notes land here too, but then fora is not empty and the refusal below
        // throws before the list is returned.
        resultado.cancelaveis << id;
    }
    if (!fora.isEmpty())
        recusarCancelamento(QStringLiteral("Não é permitido o cancelamento da(s) nota(s) ") + fora.join(QLatin1Char(',')) +
                            QStringLiteral(" pois somente é permitido o cancelamento de notas fiscais Autorizadas! "));
    // Also reached when rows were selected but all of them had an occurrence.
    if (resultado.cancelaveis.isEmpty())
        recusarCancelamento(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "));
    if (scan && !regras.modoScan)
        recusarCancelamento(QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe "
                                           "NFe selecionada transmitida em Contigência SCAN "));
    // An unset callback skips its check. Both callbacks run only after the checks on the rows have
    // passed.
    if (regras.abateFechado && regras.abateFechado())
        recusarCancelamento(QStringLiteral("Atenção! Operação não permitida, Data de Abate está fechada na Apuração do "
                                           "Mapa de Abate SIGSIF. Caso seja necessário reabra a apuração.!"));
    if (regras.guiaRecolhimento && regras.guiaRecolhimento())
        recusarCancelamento(QStringLiteral(
            "Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) Guia(s) de "
            "Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia Recolhimento ICMS Antes de prosseguir com "
            "o cancelamento."));
    return resultado;
}

} // namespace edoc
