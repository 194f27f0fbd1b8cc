// The CT-e and trip pages' common buttons that work on the CT-e's files: e-mail, XML export,
// printing and preview, and the refusal of the number disabling. The routines live in edoc_core
// (DocumentosCTe); here they meet the page's selection, the manager's log, dialogs and printer.

#include "edoc/edoc_conferencia.h"
#include "edoc/edoc_pagina_cte_comum.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/documentos_cte.h"
#include "edoc_frame/pasta_exportacao.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/report/preview.h"
#include "platform/ui/message_dialogs.h"

#include <QWidget>

namespace edoc {

namespace {

bool confirmarCTe(const QString& pergunta)
{
    return ui::confirmation(pergunta) == ui::Button::Yes;
}

} // namespace

void PaginaCTeComum::enviarEmailAposAutorizacao(db::Query& selecao)
{
    try {
        // The selection as the send left it: the CT-e it authorised read again.
        selecao.close();
        selecao.open();
        DocumentosCTe(m_spdCTe, moldura()).gerenciaReenvioEmailsCte(selecao, true);
    } catch (const std::exception& e) {
        moldura().exibirLog(platform::messageOf(e), cor::falha());
    }
}

void PaginaCTeComum::reenviarEmail()
{
    IMolduraManager& m = moldura();
    executarNaSelecao([&](db::Query& selecao) {
        verificaSelecaoReenviarEmailCTe(selecao, false);
        if (!confirmarCTe(QStringLiteral("Deseja reenviar o email da CTe?")))
            return;
        m.limparLog();
        DocumentosCTe(m_spdCTe, m).gerenciaReenvioEmailsCte(selecao, false);
    });
}

void PaginaCTeComum::exportarXml()
{
    IMolduraManager& m = moldura();
    db::Query& selecao = *selecionarCTe();
    try {
        verificaSelecaoExportaXMLCTe(selecao);
        if (!confirmarCTe(QStringLiteral("Deseja realmente Exportar o XML?")))
            return;
        const QString pasta = escolherPasta(aba()->window());
        if (pasta.isEmpty())
            return;
        m.limparLog();
        DocumentosCTe(m_spdCTe, m).exportarXMLCTe(selecao, pasta);
    } catch (const platform::Abort&) {
    } catch (const std::exception& e) {
        m.exibirLog(QStringLiteral(" "), cor::falha());
        m.exibirLog(platform::messageOf(e), cor::falha());
    }
}

void PaginaCTeComum::imprimir()
{
    IMolduraManager& m = moldura();
    try {
        DocumentosCTe(m_spdCTe, m).imprimirCTe(*selecionarCTe(), m.impressora());
    } catch (const platform::Abort&) {
    }
}

void PaginaCTeComum::preview()
{
    IMolduraManager& m = moldura();
    QList<double> conferencia;
    QList<double> conferenciaManual;
    try {
        DocumentosCTe(m_spdCTe, m).previewCTe(*selecionarCTe(), conferencia, conferenciaManual);
    } catch (const std::exception&) {
        // The PDFs' gathering ends quietly: what it could not do is already in the log.
    }
    try {
        if (!conferencia.isEmpty())
            report::preview(conferenciaCTe(conferencia, false), aba()->window());
        if (!conferenciaManual.isEmpty())
            report::preview(conferenciaCTe(conferenciaManual, true), aba()->window());
    } catch (const std::exception& e) {
        m.exibirLog(platform::messageOf(e), cor::falha());
    }
}

void PaginaCTeComum::inutilizar()
{
    ui::error(QStringLiteral("A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de "
                             "produção o serviço de Inutilização de CT-e será desativado pela SEFAZ conforme Norma "
                             "Técnica 2023.001"));
}

} // namespace edoc
