// The CT-e and trip pages' common buttons that work on the CT-e's files: e-mail, XML export,
// printing and preview, and the refusal of the number disabling. The routines live in edoc_core
// (DocumentosCTe); here they meet the page's selection, the manager's log, dialogs and printer.

#include "edoc_frame/conferencia_documentos.h"
#include "edoc_kit/edoc_operacoes_cte.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/cte/documentos_cte.h"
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

void OperacoesCTeKit::enviarEmailAposAutorizacao(PaginaCTeComum& pagina, db::Query& selecao)
{
    try {
        // The selection as the send left it: the CT-e it authorised read again.
        selecao.close();
        selecao.open();
        DocumentosCTe(m_spdCTe, pagina.moldura()).gerenciaReenvioEmailsCte(selecao, true);
    } catch (const std::exception& e) {
        pagina.moldura().exibirLog(platform::messageOf(e), cor::falha());
    }
}

bool OperacoesCTeKit::reenviarEmail(PaginaCTeComum& pagina)
{
    IMolduraManager& m = pagina.moldura();
    pagina.executarNaSelecao([&](db::Query& selecao) {
        verificaSelecaoReenviarEmailCTe(selecao, false);
        if (!confirmarCTe(QStringLiteral("Deseja reenviar o email da CTe?")))
            return;
        m.limparLog();
        DocumentosCTe(m_spdCTe, m).gerenciaReenvioEmailsCte(selecao, false);
    });
    return true;
}

bool OperacoesCTeKit::exportarXml(PaginaCTeComum& pagina, db::Query& selecao)
{
    IMolduraManager& m = pagina.moldura();
    try {
        verificaSelecaoExportaXMLCTe(selecao);
        if (!confirmarCTe(QStringLiteral("Deseja realmente Exportar o XML?")))
            return true;
        const QString pasta = escolherPasta(pagina.aba()->window());
        if (pasta.isEmpty())
            return true;
        m.limparLog();
        DocumentosCTe(m_spdCTe, m).exportarXMLCTe(selecao, pasta);
    } catch (const platform::Abort&) {
        // Stopped by the user, or its message was already shown.
    } catch (const std::exception& e) {
        m.exibirLog(QStringLiteral(" "), cor::falha());
        m.exibirLog(platform::messageOf(e), cor::falha());
    }
    return true;
}

bool OperacoesCTeKit::imprimir(PaginaCTeComum& pagina)
{
    IMolduraManager& m = pagina.moldura();
    try {
        DocumentosCTe(m_spdCTe, m).imprimirCTe(*pagina.selecionarCTe(), m.impressora());
    } catch (const platform::Abort&) {
        // Stopped by the user, or its message was already shown.
    }
    return true;
}

bool OperacoesCTeKit::preview(PaginaCTeComum& pagina)
{
    IMolduraManager& m = pagina.moldura();
    QList<double> conferencia;
    QList<double> conferenciaManual;
    try {
        DocumentosCTe(m_spdCTe, m).previewCTe(*pagina.selecionarCTe(), conferencia, conferenciaManual);
    } catch (const std::exception&) {
        // The PDFs' gathering ends quietly: what it could not do is already in the log.
    }
    try {
        if (!conferencia.isEmpty())
            report::preview(conferenciaCTe(conferencia, false), pagina.aba()->window());
        if (!conferenciaManual.isEmpty())
            report::preview(conferenciaCTe(conferenciaManual, true), pagina.aba()->window());
    } catch (const std::exception& e) {
        m.exibirLog(platform::messageOf(e), cor::falha());
    }
    return true;
}

bool OperacoesCTeKit::inutilizar(PaginaCTeComum& pagina)
{
    (void)pagina;
    ui::error(QStringLiteral("A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de "
                             "produção o serviço de Inutilização de CT-e será desativado pela SEFAZ conforme Norma "
                             "Técnica 2023.001"));
    return true;
}

} // namespace edoc
