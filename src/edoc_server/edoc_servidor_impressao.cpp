/*
 * Connects the manager's print and preview buttons to the headless report routines. Page buttons
 * first store the user's selection, then a dispatcher reads that selection back and chooses the
 * CT-e, MDF-e or notes routine by page type. A helper builds the printing object afresh for each
 * call, with the chosen printer, the company's city and callbacks into the frame. Receipts,
 * freight letters and the cancellation of printed notes are run from the form itself, and a
 * refusal shows its message and then raises Abort.
 */
#include "edoc_server/edoc_servidor_impressao.h"

#include "edoc_companions/U_eDoc_Impressao_Comprovantes.h"
#include "edoc_core/avisos_usuario.h"
#include "edoc_core/relatorios/cartas_frete_servidor.h"
#include "edoc_frame/pergunta_reimpressao.h"
#include "edoc_core/relatorios/comprovante_entrega.h"
#include "edoc_core/relatorios/comprovante_rastreabilidade.h"
#include "edoc_frame/xml_recebido.h"
#include "edoc_core/relatorios/comprovantes_servidor.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/relatorios/impressao_documentos_servidor.h"
#include "edoc_core/moldura_manager.h"
#include "edoc_core/relatorios/preferencias_impressao.h"
#include "edoc_server/U_eDoc.h"
#include "edoc_server/edoc_servidor_pagina_mdfe.h"
#include "edoc_server/edoc_servidor_pagina_notas.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/report/document.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "platform/ui/modal_runner.h"
#include "platform/ui/guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QScopeGuard>
#include <QWidget>

namespace edoc {

namespace {

// Reads the first column of the first row. The SQL must contain the parameter :CODIGO_EMPRESA;
// without a row the result is an empty string.
QString valorEmpresa(const QString& sql, double codigoEmpresa)
{
    db::Query q;
    q.setSqlText(sql);
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    q.open();
    return q.isEmpty() ? QString() : q.fields(0).asString();
}

double empresaDaMoldura(IMolduraManager& moldura)
{
    db::Query& parametros = moldura.parametros();
    // A closed parameter query or a missing field gives company 0 instead of an error.
    const db::Field* codigo = parametros.active() ? parametros.findField(QStringLiteral("CODIGO_EMPRESA")) : nullptr;
    return codigo ? codigo->asFloat() : 0;
}

ImpressaoDocumentosServidor impressaoDaMoldura(IMolduraManager& moldura)
{
    ImpressaoDocumentosServidor impressao(moldura.clienteManager(), moldura);
    // The printer belongs to the form, not to the frame passed in, so it is read through the
    // global pointer; with no form it stays empty.
    impressao.impressora = F_eDoc ? F_eDoc->retornaImpressoraEdoc() : QString();
    impressao.cidade = valorEmpresa(QStringLiteral("SELECT CIDADE FROM MERVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                                    empresaDaMoldura(moldura));
    impressao.visualizar = [](const report::Document& documento) { report::preview(documento); };
    // Holds the frame by reference, so the returned object must not outlive it; the callers here
    // use it only within one call.
    impressao.habilitarBotoes = [&moldura](bool habilitar) { moldura.habilitarBotoesOperacao(habilitar, false); };
    return impressao;
}

bool paginaCTe(TipoPagina pagina)
{
    return pagina == TipoPagina::CTe || pagina == TipoPagina::Viagem;
}

} // namespace

PreferenciaImpressoraServidor::PreferenciaImpressoraServidor(QGroupBox& painel) : QObject(&painel)
{
    setObjectName(QStringLiteral("PreferenciaImpressoraServidor"));
    CheckUtilizaImpressaoEdoc = new QCheckBox(QStringLiteral("Utilizar Gerenciador eDoc"), &painel);
    CheckUtilizaImpressaoEdoc->setObjectName(QStringLiteral("CheckUtilizaImpressaoEdoc"));
    ComboBoxImpressoras = new QComboBox(&painel);
    ComboBoxImpressoras->setObjectName(QStringLiteral("ComboBoxImpressoras"));
    ComboBoxImpressoras->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxImpressoras->setMinimumContentsLength(22);
    ComboBoxImpressoras->hide();
    // The controls go into a new row below the existing ones and the stretch moves beneath them.
    // With 3 rows present they land in row 3, row 2 loses its stretch and row 4 takes it.
    if (auto* grade = qobject_cast<QGridLayout*>(painel.layout())) {
        const int linha = grade->rowCount();
        grade->setRowStretch(linha - 1, 0);
        grade->addWidget(CheckUtilizaImpressaoEdoc, linha, 0);
        grade->addWidget(ComboBoxImpressoras, linha, 1, 1, 2);
        grade->setRowStretch(linha + 1, 1);
    }
    // `clicked` fires for the user's action but not for setChecked, which is why
    // carregarPreferenciasUsuario calls the handler itself.
    ui::connectGuarded(CheckUtilizaImpressaoEdoc, &QCheckBox::clicked, this,
                       &PreferenciaImpressoraServidor::CheckUtilizaImpressaoEdocClick);
    // `activated` fires only when the user picks an entry, so clearing and refilling the list in
    // code cannot overwrite the remembered printer.
    ui::connectGuarded(ComboBoxImpressoras, &QComboBox::activated, this,
                       [this] { m_impressoraUsuario = ComboBoxImpressoras->currentText(); });
}

void PreferenciaImpressoraServidor::carregarPreferenciasUsuario(double codigoEmpresa)
{
    ComboBoxImpressoras->clear();
    // The company's printers and the user's own printer must both be stored before the handler at
    // the end runs, because it builds the list from them.
    m_impressorasEmpresa = valorEmpresa(
        QStringLiteral("SELECT IMPRESSORAS_EDOC FROM MERVA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        codigoEmpresa);
    const PreferenciaImpressao preferencia = lerPreferenciaImpressao();
    m_impressoraUsuario = preferencia.impressora;
    CheckUtilizaImpressaoEdoc->setChecked(preferencia.utilizaImpressaoEdoc);
    CheckUtilizaImpressaoEdocClick();
}

void PreferenciaImpressoraServidor::CheckUtilizaImpressaoEdocClick()
{
    ComboBoxImpressoras->clear();
    const bool utiliza = CheckUtilizaImpressaoEdoc->isChecked();
    ComboBoxImpressoras->setVisible(utiliza);
    if (!utiliza)
        return;
    // The list is rebuilt on each tick from the remembered printer, so unticking and ticking again
    // brings the user's choice back.
    const ListaImpressorasEdoc lista = carregarImpressorasEdoc(m_impressorasEmpresa, m_impressoraUsuario);
    ComboBoxImpressoras->addItems(lista.nomes);
    ComboBoxImpressoras->setCurrentIndex(lista.selecionada);
}

void PreferenciaImpressoraServidor::gravarPreferenciasUsuario()
{
    const bool utiliza = CheckUtilizaImpressaoEdoc->isChecked();
    // With the box unticked an empty printer name is saved, so the earlier choice is not kept in
    // the preferences.
    gravarPreferenciaImpressao({utiliza, utiliza ? ComboBoxImpressoras->currentText() : QString()});
}

QString PreferenciaImpressoraServidor::retornaImpressoraEdoc() const
{
    // Entry 0 does not count as a chosen printer, and neither does the -1 of an empty list; both
    // give an empty name, while entry 2 gives its text.
    if (CheckUtilizaImpressaoEdoc->isChecked() && ComboBoxImpressoras->currentIndex() > 0)
        return ComboBoxImpressoras->currentText();
    return {};
}

void imprimirDocumentosServidor(IMolduraManager& moldura, TipoPagina pagina)
{
    ImpressaoDocumentosServidor impressao = impressaoDaMoldura(moldura);
    // The document lists are read from the selection the page stored beforehand, so callers must
    // select first. Pages that are neither MDF-e nor CT-e or trip print as notes, with a flag
    // telling NFS-e apart.
    if (pagina == TipoPagina::MDFe)
        impressao.imprimirMDFe(lerMDFesImpressao());
    else if (paginaCTe(pagina))
        impressao.imprimirCTe(lerCTesImpressao());
    else
        impressao.imprimirNotas(lerNotasImpressao(), pagina == TipoPagina::NFSe);
}

void previewDocumentosServidor(IMolduraManager& moldura, TipoPagina pagina)
{
    ImpressaoDocumentosServidor impressao = impressaoDaMoldura(moldura);
    // There is no MDF-e branch here: a page that is not CT-e or trip takes the notes route.
    if (paginaCTe(pagina))
        impressao.previewCTe(lerCTesImpressao());
    else
        impressao.previewNotas(lerNotasImpressao(), pagina == TipoPagina::NFSe);
}

// The note pages' and the MDF-e page's buttons.

void PaginaNotasServidor::imprimir()
{
    // Stores the ticked notes first, because the dispatcher receives only the page type and reads
    // the notes itself.
    selecionarNFe();
    imprimirDocumentosServidor(moldura(), tipo());
}

void PaginaNotasServidor::preview()
{
    selecionarNFe();
    previewDocumentosServidor(moldura(), tipo());
}

void PaginaDFeServidor::exportarXml()
{
    processarDocumentoImportado(QStringLiteral("Exportar"));
}

void PaginaDFeServidor::imprimir()
{
    processarDocumentoImportado(QStringLiteral("Imprimir"));
}

void PaginaDFeServidor::preview()
{
    processarDocumentoImportado(QStringLiteral("Visualizar"));
}

void PaginaDFeServidor::processarDocumentoImportado(const QString& vTipo)
{
    db::Query& nota = *Q_NotasDestinadas;
    // Works on the current row only, so an open query with at least one row is required. Abort
    // ends the action after the message has been shown.
    if (!nota.active() || nota.isEmpty()) {
        avisosUsuario().aviso(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
        throw platform::Abort();
    }
    // Export does not go through the printing object: it needs only the access key, the frame's
    // log, emptied first, and a window. The other two words are passed on as they are.
    if (vTipo == QLatin1String("Exportar")) {
        moldura().limparLog();
        exportarXmlRecebido(moldura(), aba()->window(),
                            nota.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString());
        return;
    }
    impressaoDaMoldura(moldura())
        .processarDocumentoImportado(vTipo, nota.fieldByName(QStringLiteral("ESPECIE")).asString(),
                                     nota.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(),
                                     nota.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString());
}

void PaginaMDFeServidor::imprimir()
{
    selecionarMDFe();
    imprimirDocumentosServidor(moldura(), TipoPagina::MDFe);
}

} // namespace edoc

// --- receipts --------------------------------------------------------------------------------

void TF_eDoc::btnComprovanteClick()
{
    db::Query* selecao = selecionarNFe();
    if (!selecao || selecao->isEmpty()) {
        avisosUsuario().aviso(QStringLiteral("Nenhum Documento Selecionado para Impressão do Comprovante!"));
        throw platform::Abort();
    }
    // Checked before the dialog opens, so the user is not asked to choose receipts for a print
    // that will be refused. One blocked note is enough to stop them all.
    const QStringList bloqueadas = notasSemComprovante();
    if (!bloqueadas.isEmpty()) {
        avisosUsuario().aviso(QStringLiteral("Os Documentos ") + bloqueadas.join(QStringLiteral(", ")) +
                              QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou "
                                             "Denegados!"));
        throw platform::Abort();
    }
    LimpaClausulaIn(13);
    TF_eDoc_Impressao_Comprovantes escolha(this);
    // Closing the dialog without accepting ends quietly, with no notice about missing receipts.
    if (ui::showModal(escolha) != QDialog::Accepted)
        return;
    bool impressos = false;
    if (escolha.cbxComprovanteEntrega->isChecked())
        impressos = imprimeComprovante(13, escolha.vVisualiza);
    // The call stands to the left of || so that it always runs; with `impressos` first, printed
    // receipts would cause the stub list to be skipped.
    if (escolha.cbxRelacaoCanhotos->isChecked())
        impressos = imprimeRelacaoCanhotos(escolha.vVisualiza) || impressos;
    // Reached with false when the chosen reports had no pages, and also when neither box was
    // ticked.
    if (!impressos)
        avisosUsuario().informacao(avisoSemComprovantes());
}

bool TF_eDoc::imprimeComprovante(int linhas, bool visualiza)
{
    const std::vector<ReciboComprovante> recibos = lerRecibosComprovante(linhas);
    // `linhas` must be the same number that was used to read the receipts. The MolduraEdoc::
    // prefix is needed because this class has a method of the same name, which hides the frame's
    // query.
    const report::Document documento = documentoComprovantesRastreados(
        recibos, linhas, MolduraEdoc::Q_ParametrosVendas, lerRastreabilidadeComprovante());
    // A document without pages is neither shown nor printed; false lets the caller tell the user.
    if (documento.pageCount() == 0)
        return false;
    if (visualiza)
        report::preview(documento);
    else
        report::printDocument(documento);
    return true;
}

bool TF_eDoc::imprimeRelacaoCanhotos(bool visualiza)
{
    const report::Document documento = relacaoCanhotos();
    if (documento.pageCount() == 0)
        return false;
    if (visualiza)
        report::preview(documento);
    else
        report::printDocument(documento);
    return true;
}

// --- freight letters -------------------------------------------------------------------------

void TF_eDoc::imprimeCartaFrete(bool p_imprimir)
{
    habilitarBotoesOperacao(false, false);
    // Frees the buttons on every exit, including the Abort below and a failure while printing.
    const auto liberar = qScopeGuard([this] { habilitarBotoesOperacao(true, false); });
    // Emptied before the new selection is read, so that a refused print leaves no letters of an
    // earlier one for geraNotaEntradaCartaFrete to work on.
    m_cartasFrete = {};
    selecionarCTe();
    if (!lerCartasFreteSelecionadas(m_cartasFrete)) {
        avisosUsuario().aviso(QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"));
        throw platform::Abort();
    }
    // The routine decides which letters come out and calls back for the rest: the first function
    // prints or previews a finished document, the second puts the reprint question to the user.
    imprimirCartasFrete(
        m_cartasFrete,
        [p_imprimir](const report::Document& documento) {
            if (p_imprimir)
                report::printDocument(documento);
            else
                report::preview(documento);
        },
        [](const QString& texto) { return edoc::perguntarReimpressaoCartaFrete(texto); });
}

void TF_eDoc::geraNotaEntradaCartaFrete()
{
    ::geraNotaEntradaCartaFrete(m_cartasFrete);
}

void TF_eDoc::previewAbastecimentoViagem(bool p_imprimir)
{
    imprimirAbastecimentoViagem(p_imprimir);
}

// --- notes on pre-printed forms --------------------------------------------------------------

void TF_eDoc::cancelarImpressao(int pImprime)
{
    // Gives null when the active page is not one of the note pages, and then nothing happens.
    auto* notas = dynamic_cast<edoc::PaginaNotasServidor*>(&paginaAtiva());
    if (!notas)
        return;
    // Set up before the buttons are locked, since the lock comes only inside the callback below;
    // they are enabled again whether or not that callback was reached.
    const auto habilitar = qScopeGuard([this] { habilitaControlesImpressao(true, false); });
    try {
        notas->cancelarNotas(QStringLiteral("Deseja realmente Cancelar esta(s) Nota(s)?"),
                             [this, pImprime](db::Query& selecao, double empresa) {
                                 habilitaControlesImpressao(false, false);
                                 return solicitarCancelamento(&selecao, empresa, pImprime);
                             });
        // Reached only when cancelarNotas returned without raising.
        exibirCancelamentoNotaImpressa();
    } catch (const platform::Abort&) {
        // Abort is caught first so that a refusal goes on to the caller and does not appear in the
        // log as a failure.
        throw;
    } catch (const std::exception& e) {
        // An empty line sets the failure apart from what the log already shows.
        exibirLog(QString(), edoc::cor::falha());
        exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}
