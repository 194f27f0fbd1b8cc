// What the kit-mode manager prints besides the fiscal documents: freight letters, delivery receipts
// and the stub list, and the notes of a company that prints them on paper forms.
#include "edoc_kit/U_eDoc_Nativo.h"

#include "edoc_companions/U_eDoc_Impressao_Comprovantes.h"
#include "edoc_core/avisos_usuario.h"
#include "edoc_core/nfe/cancelamento_nfe.h"
#include "edoc_core/relatorios/carta_frete_consulta.h"
#include "edoc_core/relatorios/comprovante_consulta.h"
#include "edoc_core/relatorios/comprovante_rastreabilidade.h"
#include "edoc_core/cores_log.h"
#include "edoc_frame/cancelamento_selecao_nfe.h"
#include "edoc_frame/pergunta_reimpressao.h"
#include "forms/print_or_preview.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/document.h"
#include "platform/report/report.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <memory>

namespace {

// The ids in this key list decide what is printed: btnComprovanteClick rewrites the list, and both
// print routines read it back through notasChaveSelecao.
constexpr int kChaveSelecao = 1;
// Key list 13 is emptied before the receipts dialog opens. The 13 passed to imprimeComprovante is
// a number of lines and has nothing to do with this key.
constexpr int kChavePedidosComprovante = 13;

// The report's function captures the document by value, so the report works on its own copy and
// does not depend on the caller's temporary.
void imprimirOuVisualizar(const report::Document& documento, bool imprimir, QWidget* dono)
{
    report::Report relatorio([documento] { return documento; });
    forms::printOrPreview(relatorio, imprimir, dono);
}

} // namespace

void TF_eDoc_Nativo::FormShow()
{
    edoc::MolduraEdoc::FormShow();
    // Without the preferences the notes go to the default printer: the form still opens.
    try {
        carregarPreferenciasUsuario();
    } catch (const std::exception& e) {
        exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}

void TF_eDoc_Nativo::carregarPreferenciasUsuario()
{
    // The leading :: picks the free function; a plain name would find this method, which returns
    // nothing. The assignment happens only once the load has returned, so a failed load leaves the
    // former preferences in place.
    preferenciasUsuario = ::carregarPreferenciasUsuario();
}

// --- freight letters ----------------------------------------------------------------------------

void TF_eDoc_Nativo::imprimeCartaFrete(bool p_imprimir)
{
    travarOperacoes(true);
    // Unlocks on every way out, including the Abort thrown below for an empty selection and any
    // failure while printing.
    const auto destravar = qScopeGuard([this] { travarOperacoes(false); });
    LimpaClausulaIn(5);
    LimpaClausulaIn(6);
    // Emptied before the selection is checked: when this print stops early,
    // geraNotaEntradaCartaFrete finds no letters left from the previous one.
    m_cartasFrete = {};
    db::Query* selecao = selecionarCTe();
    if (!selecao || selecao->isEmpty()) {
        ui::warning(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
        // Unlike a plain return, the Abort also stops what the caller would do next; the user has
        // already seen the reason in the warning.
        throw platform::Abort();
    }
    // Kept in the member and not in a local, because geraNotaEntradaCartaFrete needs the same
    // letters after the dialog has closed.
    m_cartasFrete = selecionarCartasFrete(*selecao, avisosUsuario());
    imprimirCartasFrete(
        m_cartasFrete, [&](const report::Document& documento) { imprimirOuVisualizar(documento, p_imprimir, this); },
        edoc::perguntarReimpressaoCartaFrete);
}

void TF_eDoc_Nativo::geraNotaEntradaCartaFrete()
{
    ::geraNotaEntradaCartaFrete(m_cartasFrete);
}

// --- delivery receipts and the stub list --------------------------------------------------------

QList<double> TF_eDoc_Nativo::notasChaveSelecao() const
{
    // The ids come from the database and not from the page's list, so a change made through
    // LimpaClausulaIn and InsereClausulaIn is what the print routines see. An empty key list gives
    // an empty result.
    db::Query chave;
    chave.setSqlText(QStringLiteral("SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = %1 ORDER BY NUMERO")
                         .arg(kChaveSelecao));
    chave.open();
    QList<double> ids;
    for (chave.first(); !chave.eof(); chave.next())
        ids << chave.fieldByName(QStringLiteral("NUMERO")).asFloat();
    return ids;
}

void TF_eDoc_Nativo::btnComprovanteClick()
{
    // The warnings are the button's only messages: a failure inside it ends it quietly.
    try {
        db::Query* selecao = selecionarNFe();
        if (!selecao || selecao->isEmpty()) {
            ui::warning(QStringLiteral("Nenhum Documento Selecionado para Impressão do Comprovante!"));
            return;
        }
        // Splits the ticked notes in two: the printable ones go back into key list 1, and the
        // refused ones are only named in the warning at the end.
        const SelecaoComprovantes escolha = selecionarComprovantes(*selecao);
        // The notes left out are taken out of the selection; the others are printed.
        LimpaClausulaIn(kChaveSelecao);
        // With ten notes ticked and two refused, key list 1 ends up with eight ids, and both print
        // routines work on those eight.
        for (double id : escolha.imprimiveis)
            InsereClausulaIn(kChaveSelecao, id);
        // Stays false when every note was refused, when the dialog was cancelled and when nothing
        // was found to print. The refusal warning takes it to word its text.
        bool impressos = false;
        if (!escolha.imprimiveis.isEmpty()) {
            LimpaClausulaIn(kChavePedidosComprovante);
            const std::unique_ptr<TF_eDoc_Impressao_Comprovantes> dialogo(new TF_eDoc_Impressao_Comprovantes(this));
            if (ui::showModal(*dialogo) == QDialog::Accepted) {
                // The receipts are laid out for 13 lines; the same number goes to the reading and
                // to the document.
                if (dialogo->cbxComprovanteEntrega->isChecked())
                    impressos = imprimeComprovante(13, dialogo->vVisualiza);
                // The call must stand to the left of the ||. The other way round, receipts already
                // printed would short-circuit the expression and the stub list would be skipped.
                if (dialogo->cbxRelacaoCanhotos->isChecked())
                    impressos = imprimirRelacaoCanhotos(dialogo->vVisualiza) || impressos;
                // Reached only after the dialog was accepted, so cancelling it brings no message.
                // Accepting it with neither box ticked does.
                if (!impressos)
                    ui::information(avisoSemComprovantes());
            }
        }
        // Comes last because its text depends on whether the other notes were printed. It is shown
        // even when the dialog never opened.
        if (!escolha.recusadas.isEmpty())
            ui::warning(avisoComprovantesRecusados(escolha.recusadas, impressos));
    } catch (const platform::Abort&) {
        // Stopped by the user, or its message was already shown.
    } catch (const std::exception& e) {
        // No dialog: the cause goes to the log.
        exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}

// The result tells whether there was anything to show: false without receipts, true after a print
// and after a preview alike.
bool TF_eDoc_Nativo::imprimeComprovante(int linhas, bool Visualiza)
{
    const std::vector<ReciboComprovante> recibos = lerRecibosComprovante(notasChaveSelecao(), linhas);
    if (recibos.empty())
        return false;
    // The flag is turned round here: Visualiza true means preview, while imprimirOuVisualizar
    // expects true for printing.
    imprimirOuVisualizar(
        documentoComprovantesRastreados(recibos, linhas, Q_ParametrosVendas, lerRastreabilidadeComprovante()),
        !Visualiza, this);
    return true;
}

bool TF_eDoc_Nativo::imprimirRelacaoCanhotos(bool Visualiza)
{
    const std::vector<QVariantMap> canhotos = lerCanhotos(notasChaveSelecao());
    if (canhotos.empty())
        return false;
    imprimirOuVisualizar(documentoCanhotos(canhotos), !Visualiza, this);
    return true;
}

// --- notes on paper forms -----------------------------------------------------------------------

void TF_eDoc_Nativo::cancelarImpressao(int pImprime)
{
    db::Query* selecao = selecionarNFe();
    if (!selecao)
        return;
    // Worked out before the question is asked, and handed unchanged to the cancellation further
    // down.
    const QList<double> comOcorrencia = edoc::verificarSelecaoCancelamentoNFe(*selecao, {}).comOcorrencia;
    // Any answer but Yes leaves before the guard below exists, so the print controls are not
    // touched.
    if (ui::confirmation(QStringLiteral("Deseja realmente Cancelar esta(s) Nota(s)?")) != ui::Button::Yes)
        return;
    // Declared outside the try, so the controls come back after a success and after a failure that
    // the handler has logged.
    const auto habilitar = qScopeGuard([this] { habilitaControlesImpressao(true, false); });
    try {
        // The first note's company is used for the whole selection when the cancellation data are
        // asked for.
        selecao->first();
        const double empresa = selecao->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
        habilitaControlesImpressao(false, false);
        const TDadosCancelamento dados = solicitarCancelamento(selecao, empresa, pImprime);
        DialogosCancelamentoNFe dialogos;
        dialogos.avisar = [](const QString& texto) { ui::warning(texto); };
        dialogos.mostrarErro = [](const QString& texto) { ui::error(texto); };
        // Evaluated when the cancellation asks, not here. Closed or empty sales parameters count
        // as not using NF-e, which also keeps the field from being read without a row.
        dialogos.utilizaNFe = [this] {
            return Q_ParametrosVendas->active() && !Q_ParametrosVendas->isEmpty() &&
                   Q_ParametrosVendas->fieldByName(QStringLiteral("UTILIZA_NFE")).asInteger() != 0;
        };
        dialogos.cancelarNotaImpressa = [this](double id) { cancelarNotaImpressa(id); };
        CancelamentoNFe(*spdNFe, selecao->database(), *this, dialogos).gerenciaCancelamento(*selecao, dados, comOcorrencia);
        remarcarSelecao(*selecao);
        exibirCancelamentoNotaImpressa();
    } catch (const std::exception& e) {
        // The ticks are restored on this path too, as after a successful cancellation. Failures of
        // the selection check above the try are not handled here and reach the caller.
        remarcarSelecao(*selecao);
        exibirLog(QString(), edoc::cor::falha());
        exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}

