/*
 * Reads the observations of the selection's first note into a query and shows them in a modal
 * dialog. A check of the whole selection comes first, and any warning text it returns is shown and
 * ends the call with an Abort, before the observations query is touched.
 */
#include "edoc_frame/observacoes_notas.h"

#include "edoc_companions/U_eDocObservacao.h"
#include "edoc_core/nfe/email_nfe.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

namespace edoc {

void abrirObservacoesNotas(db::Query& selecao, db::Query& Q_Observacoes, ui::DataSource* DS_Observacoes,
                           IImplementsEdoc& gerenciador, QWidget* dono)
{
    selecao.first();
    const QString aviso = verificaSelecaoObservacoes(selecao);
    if (!aviso.isEmpty()) {
        ui::warning(aviso);
        throw platform::Abort();
    }
    // Back to the first note, since the check may have moved the cursor.
    selecao.first();
    Q_Observacoes.close();
    Q_Observacoes.paramByName(QStringLiteral("ID_NOTA_FISCAL"))
        .setAsFloat(selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat());
    Q_Observacoes.open();

    TF_eDocObservacao dialogo(dono);
    dialogo.prc_set_situacaoDocumento(selecao.fieldByName(QStringLiteral("SITUACAO")).asString());
    // Taken from the row the reopened query stands on, so the query must be open by now.
    dialogo.prc_set_tipoObservacao(Q_Observacoes.fieldByName(QStringLiteral("TIPO")).asString());
    dialogo.prc_set_database(&Q_Observacoes.database());
    dialogo.prc_set_dsObservacoes(DS_Observacoes);
    dialogo.prc_set_telaEdoc(&gerenciador);
    ui::showModal(dialogo);
}

} // namespace edoc
