// The MDF-e page's operations after the send: resolve, cancellation, closing, e-mail, XML export,
// DAMDFE print and preview (the driver inclusion is the shared page's). The cycles themselves live
// in edoc_core; here they meet the page's selection, its re-ticking and the manager's log, dialogs
// and buttons.

#include "edoc_kit/edoc_pagina_mdfe.h"
#include "edoc_frame/pasta_exportacao.h"

#include "edoc_core/mdfe/cancelamento_mdfe.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/documentos_mdfe.h"
#include "edoc_core/email_mdfe.h"
#include "edoc_core/mdfe/encerramento_mdfe.h"
#include "edoc_core/mdfe/resolucao_mdfe.h"
#include "edoc_core/verificacoes_mdfe.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

namespace edoc {

namespace {

bool confirmar(const QString& pergunta)
{
    return ui::confirmation(pergunta) == ui::Button::Yes;
}

} // namespace

void PaginaMDFe::resolver()
{
    IMolduraManager& g = moldura();
    executarNaSelecao(
        [&](db::Query& selecao) {
            return ResolucaoMDFe(m_spdMDFe, Q_MDFe->database(), g).resolverMDFeSelecionados(selecao, opcoesEnvioMDFe());
        },
        false);
}

void PaginaMDFe::cancelar()
{
    IMolduraManager& g = moldura();
    db::Query& selecionados = *selecionarMDFe();
    verificaSelecaoCancelamentoMDFe(selecionados);
    if (!confirmar(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?")))
        return;
    Q_MDFe->first();
    const double empresa = Q_MDFe->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    executarNaSelecao(
        [&](db::Query& selecao) {
            g.limparLog();
            // The page has no invoice selection: the dialog asks the justification only.
            const TDadosCancelamento dados = g.solicitarCancelamento(nullptr, empresa);
            CancelamentoMDFe(m_spdMDFe, Q_MDFe->database(), g).cancelarMDFeSelecionados(selecao, dados);
            return true;
        },
        true);
}

void PaginaMDFe::encerrar()
{
    IMolduraManager& g = moldura();
    verificaSelecaoEncerramentoMDFe(*selecionarMDFe());
    if (!confirmar(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?")))
        return;
    g.limparLog();
    executarNaSelecao(
        [&](db::Query& selecao) {
            EncerramentoMDFe(m_spdMDFe, Q_MDFe->database(), g).encerrarMDFeSelecionados(selecao);
            return true;
        },
        true);
}

void PaginaMDFe::reenviarEmail()
{
    IMolduraManager& g = moldura();
    verificaSelecaoReenviarEmailMDFe(*selecionarMDFe(), false);
    if (!confirmar(QStringLiteral("Deseja reenviar o email da MDFe?")))
        return;
    g.limparLog();
    executarNaSelecao(
        [&](db::Query& selecao) {
            EmailMDFe(m_spdMDFe, g).gerenciaReenvioEmailsMDFe(selecao, false);
            return true;
        },
        true);
}

void PaginaMDFe::enviarEmailAposAutorizacao()
{
    IMolduraManager& g = moldura();
    // The send that authorised them stands whatever happens to their mail.
    registrarFalha(g, [&] { EmailMDFe(m_spdMDFe, g).gerenciaReenvioEmailsMDFe(*selecionarMDFe(), true); });
}

void PaginaMDFe::exportarXml()
{
    IMolduraManager& g = moldura();
    verificaSelecaoExportaXMLMDFe(*selecionarMDFe());
    if (!confirmar(QStringLiteral("Deseja realmente Exportar o XML?")))
        return;
    const QString pasta = escolherPasta(aba()->window());
    if (pasta.isEmpty())
        return;
    g.limparLog();
    registrarFalha(g, [&] { DocumentosMDFe(m_spdMDFe, g).exportarXMLMDFe(*selecionarMDFe(), pasta); },
                   QStringLiteral(" "));
}

void PaginaMDFe::imprimir()
{
    IMolduraManager& g = moldura();
    DocumentosMDFe(m_spdMDFe, g).imprimirMDFe(*selecionarMDFe(), g.impressora());
}

void PaginaMDFe::preview()
{
    IMolduraManager& g = moldura();
    registrarFalha(g, [&] { DocumentosMDFe(m_spdMDFe, g).previewMDFe(*selecionarMDFe()); });
}

} // namespace edoc
