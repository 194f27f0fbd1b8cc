// The kit-mode manager's work shared by the pages after a send: the cancellation dialog and its
// answer, the driver inclusion button, and the romaneio page's follow-up work (carriers' e-mail,
// grid export, trip monitoring).

#include "edoc/U_eDoc_Nativo.h"
#include "edoc/edoc_pagina_mdfe.h"
#include "edoc_companions/U_eDocCancelamento.h"
#include "edoc_core/email_transportadora.h"
#include "edoc_core/monitoramento_viagem.h"
#include "frame/U_MERVA.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/modal_runner.h"

#include <QPlainTextEdit>
#include <QTextEdit>
#include <memory>

void TF_eDoc_Nativo::limparLog()
{
    RichProgresso->clear();
}

void TF_eDoc_Nativo::InformacoesDoCancelamento(QObject* sender)
{
    const auto* dialogo = qobject_cast<TF_eDocNFeCancelamento*>(sender);
    if (!dialogo)
        return;
    dadosCancelamento.justificativa = dialogo->MemoJustificativaCancelamento->toPlainText();
    dadosCancelamento.reimprime = dialogo->vReimprime;
    dadosCancelamento.cancelar = dialogo->vCancelar;
    dadosCancelamento.motivo = dialogo->vMotivoCancelamento;
    dadosCancelamento.recepcaoFisica = dialogo->vRecepcaoFisica;
    dadosCancelamento.pedidoDestino = dialogo->vPedidoDestino;
    dadosCancelamento.variosDocumentosComLeitor = dialogo->vVariosDocumentosComLeitor;
}

TDadosCancelamento TF_eDoc_Nativo::solicitarCancelamento(db::Query* selecaoNFe, double codigoEmpresa)
{
    Q_ParametrosVendas->close();
    Q_ParametrosVendas->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    Q_ParametrosVendas->open();
    dadosCancelamento = TDadosCancelamento();
    // A window of its own, released once answered, also after a failure.
    const std::unique_ptr<TF_eDocNFeCancelamento> dialogo(TF_eDocNFeCancelamento::create(
        nullptr, selecaoNFe, Q_ParametrosVendas, abaVisivel(edoc::TipoPagina::Romaneio),
        [this](QObject* sender) { InformacoesDoCancelamento(sender); }));
    dialogo->MemoJustificativaCancelamento->clear();
    ui::showModal(*dialogo);
    return dadosCancelamento;
}

void TF_eDoc_Nativo::btnInserirCondutorClick()
{
    executarOperacao([this] {
        if (edoc::PaginaMDFe* mdfe = paginaMDFe())
            mdfe->incluirCondutorMDFe();
    });
}

void TF_eDoc_Nativo::btnExportaRomaneioExcelClick()
{
    const db::DataSet* romaneios = pagina(edoc::TipoPagina::Romaneio).queryPrincipal();
    auto* grade = qobject_cast<ui::DBGrid*>(pagina(edoc::TipoPagina::Romaneio).grade());
    if (romaneios && romaneios->active() && !romaneios->isEmpty() && grade)
        ExportaGridExcel(*grade);
}

void TF_eDoc_Nativo::EnviarEmailTransportadora(db::DataSet& notas)
{
    ::EnviarEmailTransportadora(notas, *this);
}

void TF_eDoc_Nativo::integrarMonitoramentoViagem()
{
    ::integrarMonitoramentoViagem(servicos.monitoramentoViagem, int(codigoEmpresaPagina()), *this);
}
