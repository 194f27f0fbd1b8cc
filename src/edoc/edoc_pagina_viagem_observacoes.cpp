// The trip page's observations: the general observations of a CT-e in typing.
#include "edoc/edoc_pagina_viagem.h"

#include "edoc_companions/U_eDocObservacao.h"
#include "edoc_core/moldura_manager.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QPushButton>

namespace edoc {

void PaginaViagem::criaObservacoes(QWidget* aba)
{
    Q_Observacoes = new db::Query(this);
    Q_Observacoes->setObjectName(QStringLiteral("Q_Observacoes"));
    Q_Observacoes->setSqlText(QStringLiteral("SELECT 'ct' TIPO, C.OBSERVACOES_GERAIS OBSERVACOES, C.ID_CTE, C.SITUACAO "
                                             "FROM MERVA_FIS.CTE C WHERE C.ID_CTE = :ID_CTE"));
    // The dialog edits the text in the cache and writes it itself to every selected CT-e.
    Q_Observacoes->setCachedUpdates(true);
    DS_Observacoes = new ui::DataSource(this);
    DS_Observacoes->setObjectName(QStringLiteral("DS_Observacoes"));
    DS_Observacoes->setDataSet(Q_Observacoes);
    btnObservacoesViagem = new QPushButton(QStringLiteral("Observações"), aba);
    btnObservacoesViagem->setObjectName(QStringLiteral("btnObservacoesViagem"));
    // Keeps Enter in a dialog from pressing this button just because it has the focus.
    btnObservacoesViagem->setAutoDefault(false);
    // The click can leave with platform::Abort, and Qt does not support exceptions passing through
    // its signal delivery, hence the guarded connection.
    ui::connectGuarded(btnObservacoesViagem, &QPushButton::clicked, this, &PaginaViagem::btnObservacoesViagemClick);
}

void PaginaViagem::verificaSelecaoObservacoesCTe(db::DataSet& query)
{
    QString aviso;
    if (query.isEmpty())
        aviso = QStringLiteral("Selecione um conhecimento para prosseguir!");
    // The first CT-e not in "D" sets the message and ends the walk: with D, A, D the third is not
    // examined. An empty selection already has its message, so the loop does not start.
    for (query.first(); aviso.isEmpty() && !query.eof(); query.next())
        if (query.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("D"))
            aviso = QStringLiteral("Somente é permitido alterar observações de conhecimento de transporte em digitaçao!");
    if (!aviso.isEmpty()) {
        ui::warning(aviso);
        // The user has seen the reason by now; the exception keeps the caller from opening the
        // dialog.
        throw platform::Abort();
    }
}

void PaginaViagem::btnObservacoesViagemClick()
{
    db::Query* selecao = selecionarCTe();
    verificaSelecaoObservacoesCTe(*selecao);
    // The check above moved the cursor, up to eof when every CT-e passed; the id and the situation
    // read below are those of the first one.
    selecao->first();
    // Closed and reopened so that the new ID_CTE takes effect; only the first selected CT-e
    // supplies the text the dialog starts from.
    Q_Observacoes->close();
    Q_Observacoes->paramByName(QStringLiteral("ID_CTE")).setAsFloat(selecao->fieldByName(QStringLiteral("ID_CTE")).asFloat());
    Q_Observacoes->open();

    // The dialog gets its situation, type, database, data source and manager before showModal, as
    // it is on screen from then on.
    TF_eDocObservacao dialogo(aba()->window());
    dialogo.prc_set_situacaoDocumento(selecao->fieldByName(QStringLiteral("SITUACAO")).asString());
    dialogo.prc_set_tipoObservacao(Q_Observacoes->fieldByName(QStringLiteral("TIPO")).asString());
    dialogo.prc_set_database(&Q_Observacoes->database());
    dialogo.prc_set_dsObservacoes(DS_Observacoes);
    dialogo.prc_set_telaEdoc(&moldura().gerenciador());
    ui::showModal(dialogo);
}

} // namespace edoc
