// The NF-e cycle of the server-mode manager's note pages (NF-e, romaneio, purchase order): what the
// buttons hand to CicloNFeServidor and the follow-ups they run around it.
#include "edoc_server/U_eDoc.h"
#include "edoc_server/edoc_servidor_pagina_notas.h"

#include "edoc_core/nfe/cancelamento_nfe_banco.h"
#include "edoc_core/nfe/boletos_notas_servidor.h"
#include "edoc_core/nfe/cartao_notas.h"
#include "edoc_core/nfe/ciclo_nfe_servidor.h"
#include "edoc_core/nfe/email_nfe.h"
#include "edoc_core/forma_emissao.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/paineis_manager.h"
#include "edoc_frame/documentos_notas.h"
#include "edoc_frame/manifesto_ativo.h"
#include "edoc_frame/pasta_exportacao.h"
#include "platform/core/error.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/message_dialogs.h"

#include <QSet>
#include <QTextEdit>

namespace edoc {

namespace {

// Key that matches a row of the working selection with its row in the page's list.
const QString kIdNotaCiclo = QStringLiteral("ID_NOTA_FISCAL");

// Supplier Pay's steps around a send and after a resolve or a cancellation (over the working
// selection, key list 1), and the registration of the notes' receivables with the bank-slip API,
// run by the form's financial follow-ups; nothing without the form.
struct PassosSupplierPay
{
    // The data set is not used in these steps; the parameter lets them be called with the notes
    // the cycle hands over.
    static void antesDoLote(db::DataSet&)
    {
        if (F_eDoc)
            F_eDoc->validarPreAutorizacaoSupplierPay();
    }
    static void depoisDoLote(db::DataSet&)
    {
        if (!F_eDoc)
            return;
        // Billing goes first, and an exception from it leaves the bank slips unrequested.
        F_eDoc->enviarFaturamentoSupplierPay();
        F_eDoc->solicitarBoletosSupplierPay();
    }
    static void cancelar(double id_nota_fiscal)
    {
        if (F_eDoc)
            F_eDoc->cancelarSupplierPay(id_nota_fiscal);
    }
    static void registrarBoletosPlugBoleto(db::DataSet&)
    {
        if (F_eDoc)
            F_eDoc->registrarBoletosPlugBoleto();
    }
};

} // namespace

::OpcoesCicloNFeServidor PaginaNotasServidor::opcoesCiclo()
{
    // Takes a picture of the panel at the moment of the call: mode, reason, environment and
    // printer. It is built anew for each operation, so later changes on the panel do not reach a
    // cycle already started. The log pointer and the numbering callback refer to the frame and the
    // page, which must outlive the options.
    IMolduraManager& m = moldura();
    ::OpcoesCicloNFeServidor opcoes;
    const IComboModo& modos = m.listaModos();
    opcoes.forma = formaEmissaoNFe(modos.currentIndex(), modos.itemText(modos.currentIndex()));
    opcoes.motivoContingencia = m.motivoContingencia();
    opcoes.opcoesTX2.rotuloAmbiente = m.ambiente();
    opcoes.opcoesTX2.log = &m;
    opcoes.opcoesTX2.impressora = m.impressora();
    opcoes.pagina = tipo();
    opcoes.avisar = [](const QString& texto) { ui::warning(texto); };
    opcoes.mostrarErro = [](const QString& texto) { ui::error(texto); };
    opcoes.cancelarSupplierPay = &PassosSupplierPay::cancelar;
    opcoes.manifestoAtivo = [](double id_nota) { return descricaoMDFeAtivo(0, id_nota); };
    opcoes.atualizarNumeracao = [this](int id) { atualizarNumeracaoNota(id); };
    // Evaluated when called, not when the options are built. NF-e counts as in use when the form
    // is missing, its parameters are closed or the field does not exist; only a field that reads 0
    // turns it off.
    opcoes.utilizaNFe = [] {
        db::DataSet* vendas = F_eDoc ? F_eDoc->Q_ParametrosVendas() : nullptr;
        const db::Field* campo = vendas && vendas->active() ? vendas->findField(QStringLiteral("UTILIZA_NFE")) : nullptr;
        return !campo || campo->asInteger() != 0;
    };
    return opcoes;
}

// Reopens the list to show the new state of the notes and ticks again the ones just handled.
// Errors are logged and not raised, because this runs after the server's work and must not turn a
// finished operation into a failure.
void PaginaNotasServidor::atualizarSelecaoDocumentos(db::DataSet& selecao)
{
    try {
        // The ids are collected before the list is closed. Repeated notes count once and those no
        // longer listed are skipped: for 10, 11 and 11 with 11 gone from the list, only 10 is
        // ticked.
        QSet<int> tratadas;
        for (selecao.first(); !selecao.eof(); selecao.next())
            tratadas.insert(int(selecao.fieldByName(kIdNotaCiclo).asInteger()));
        Q_Lista->close();
        Q_Lista->open();
        if (!lista())
            return;
        db::Field& sel = Q_Lista->fieldByName(QStringLiteral("SEL"));
        for (const int id : tratadas) {
            if (!Q_Lista->locate(kIdNotaCiclo, id))
                continue;
            Q_Lista->edit();
            sel.setAsInteger(1);
            Q_Lista->post();
        }
    } catch (const std::exception& e) {
        moldura().exibirLog(platform::messageOf(e));
    }
}

// Copies the number, series and key stored in the database to the note's row in the list, without
// reopening it. An unknown note or a closed list leaves everything as it is.
void PaginaNotasServidor::atualizarNumeracaoNota(int id_nota)
{
    db::Query nota;
    nota.setSqlText(QStringLiteral("SELECT /*PRG#5311*/ NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM MERVA_NFE.NOTA_FISCAL "
                                   "WHERE ID_NOTA_FISCAL = :ID_NOTA"));
    nota.paramByName(QStringLiteral("ID_NOTA")).setAsInteger(id_nota);
    nota.open();
    if (nota.isEmpty() || !Q_Lista->active())
        return;
    const db::Field* numero = Q_Lista->findField(QStringLiteral("NUMERO_DOCUMENTO"));
    const db::Field* serie = Q_Lista->findField(QStringLiteral("SERIE"));
    const db::Field* chave = Q_Lista->findField(QStringLiteral("CHAVE_ACESSO"));
    // The row is written only when all three fields exist and the note is found, so it cannot end
    // up with a new number beside an old key. The search also leaves the cursor on the row to
    // edit.
    if (!numero || !serie || !chave || !Q_Lista->locate(kIdNotaCiclo, id_nota))
        return;
    // The list's cached updates keep the values on screen only.
    Q_Lista->edit();
    Q_Lista->fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).setValue(nota.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).value());
    Q_Lista->fieldByName(QStringLiteral("SERIE")).setValue(nota.fieldByName(QStringLiteral("SERIE")).value());
    Q_Lista->fieldByName(QStringLiteral("CHAVE_ACESSO")).setValue(nota.fieldByName(QStringLiteral("CHAVE_ACESSO")).value());
    Q_Lista->post();
}

// Only prepares the steps around the send; the cycle decides when each one runs. The hooks refer
// to the page and its frame and are used while this call lasts.
void PaginaNotasServidor::enviar()
{
    IMolduraManager& m = moldura();
    db::Query& selecao = *selecionarNFe();
    CicloNFeServidor ciclo(m.clienteManager(), m, opcoesCiclo());
    EtapasEnvioNFe etapas;
    etapas.paginaRomaneio = romaneio();
    // Supplier Pay is validated before the card pre-authorisations are looked up; an exception
    // from the first leaves the second undone.
    etapas.antesDoLote = [](db::DataSet& notas) {
        PassosSupplierPay::antesDoLote(notas);
        if (F_eDoc)
            F_eDoc->consultarPreAutorizacoesCartao();
    };
    etapas.depoisDoLote = [](db::DataSet& notas) {
        PassosSupplierPay::depoisDoLote(notas);
        if (F_eDoc)
            F_eDoc->capturarTransacoesCartao();
    };
    // The bank-slip registration is passed as a function, so the slip routine decides whether and
    // when to call it.
    etapas.boletosAposFaturamento = [&m](db::DataSet& notas) {
        gerarBoletosNotas(notas, m, &PassosSupplierPay::registrarBoletosPlugBoleto);
    };
    // Reads the note from the data set's current row, so the cycle must have positioned it.
    etapas.valePallet = [this](db::DataSet& notas) {
        visualizarValePallet(notas.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat(), aba()->window());
    };
    etapas.remarcarSelecao = [this](db::DataSet& notas) { atualizarSelecaoDocumentos(notas); };
    etapas.monitoramento = [](db::DataSet&) {
        if (!F_eDoc)
            return;
        F_eDoc->enviarXmlMonitoramentoViagem();
        F_eDoc->enviarXmlSafeTrace();
        F_eDoc->integrarMonitoramentoViagem();
    };
    ciclo.enviarNFe(selecao, etapas);
}

void PaginaNotasServidor::resolver()
{
    resolverNotas(*selecionarNFe());
}

// Shared by the page's own button and by the form's facade, which brings its own set of notes
// instead of the page's selection.
void PaginaNotasServidor::resolverNotas(db::Query& selecao)
{
    IMolduraManager& m = moldura();
    CicloNFeServidor ciclo(m.clienteManager(), m, opcoesCiclo());
    ciclo.resolverNFeFacade(selecao, [this](db::DataSet& notas) {
        atualizarSelecaoDocumentos(notas);
        PassosSupplierPay::depoisDoLote(notas);
        if (F_eDoc)
            F_eDoc->capturarTransacoesCartao();
        // Re-ticking walked this data set to its end, so the cursor must return to the first row.
        // The Supplier Pay cancellation is called for each note without looking at its state here.
        for (notas.first(); !notas.eof(); notas.next())
            PassosSupplierPay::cancelar(notas.fieldByName(kIdNotaCiclo).asFloat());
    });
}

void PaginaNotasServidor::exportarXml()
{
    IMolduraManager& m = moldura();
    db::Query& selecao = *selecionarNFe();
    selecao.first();
    const QString aviso = verificaSelecaoExportaXml(selecao);
    // A refused selection leaves by Abort before the folder is asked for; closing the folder
    // choice just returns.
    if (!aviso.isEmpty()) {
        ui::warning(aviso);
        throw platform::Abort();
    }
    const QString pasta = escolherPasta(aba()->window());
    if (pasta.isEmpty())
        return;
    m.limparLog();
    CicloNFeServidor ciclo(m.clienteManager(), m, opcoesCiclo());
    // Keys are trimmed before the request. An exception on one note ends the export, keeps the
    // files already saved and skips the success line.
    for (selecao.first(); !selecao.eof(); selecao.next())
        ciclo.exportarXmlDocumento(selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed(), pasta,
                                   int(selecao.fieldByName(kIdNotaCiclo).asInteger()));
    m.exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, cor::sucesso());
}

void PaginaNotasServidor::cancelar()
{
    IMolduraManager& m = moldura();
    cancelarNotas(QStringLiteral("Deseja realmente Cancelar esta(s) NFe(s)?"),
                  [&m](db::Query& selecao, double empresa) { return m.solicitarCancelamento(&selecao, empresa); });
}

// The common path of a cancellation: the caller supplies the question and the way to obtain the
// justification, and this method does the checks, the loop and the follow-ups.
void PaginaNotasServidor::cancelarNotas(
    const QString& pergunta, const std::function<TDadosCancelamento(db::Query& selecao, double empresa)>& solicitar)
{
    IMolduraManager& m = moldura();
    db::Query& selecao = *selecionarNFe();
    // The ids to cancel are fixed here, so the loop below does not depend on the cursor of the
    // selection, which is moved along the way.
    const QList<int> cancelaveis = verificaSelecaoCancelamento(selecao);
    if (ui::confirmation(pergunta) != ui::Button::Yes)
        return;
    // The dialog is opened for the company of the first selected note.
    selecao.first();
    const double empresa = selecao.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    m.limparLog();
    const TDadosCancelamento dados = solicitar(selecao, empresa);
    if (!dados.cancelar)
        return;
    const ::OpcoesCicloNFeServidor opcoes = opcoesCiclo();
    // Read after the dialog, which reopened the company's sales parameters.
    auto* notasImpressas = opcoes.utilizaNFe() ? nullptr : dynamic_cast<MolduraEdoc*>(&m);
    CicloNFeServidor ciclo(m.clienteManager(), m, opcoes);
    // Runs after success and after failure alike, since notes handled before an error are already
    // cancelled and both the list and the monitoring must follow them.
    const auto fim = [&] {
        atualizarSelecaoDocumentos(selecao);
        if (F_eDoc)
            F_eDoc->cancelarIntegracaoMonitoramento();
    };
    try {
        for (const int id : cancelaveis) {
            // Without NF-e in use, and with the frame being the form's own kind, the note is
            // cancelled as a printed one. Otherwise the search puts the cursor on the note so that
            // its own data can complete the justification. With ids 7 and 8 and only 7 found, 7
            // uses the adapted data and 8 the data exactly as entered.
            if (notasImpressas)
                notasImpressas->cancelarNotaImpressa(id);
            else if (selecao.locate(QStringLiteral("ID_NOTA_FISCAL"), id))
                ciclo.cancelarNFe(id, dadosCancelamentoDaNota(dados, selecao), selecao.database());
            else
                ciclo.cancelarNFe(id, dados, selecao.database());
        }
    } catch (...) {
        // The first error ends the loop; the remaining notes are left untouched and the caller
        // receives the original exception once the follow-ups are done.
        fim();
        throw;
    }
    fim();
}

void PaginaNotasServidor::inutilizar()
{
    moldura().abrirInutilizacao(0);
}

} // namespace edoc

double TF_eDoc::codigoEmpresaEPEC() const
{
    // The company whose parameters raised the EPEC alert; else the one of the listed documents;
    // else the session's.
    if (Q_Parametros->active() && !Q_Parametros->isEmpty())
        return Q_Parametros->fieldByName(QStringLiteral("codigo_empresa")).asFloat();
    // Zero or less means the page has no company to offer. With the parameters closed and the page
    // giving 0, the session's company is used, and text that is not a number becomes 0.
    if (const double empresa = codigoEmpresaPagina(); empresa > 0)
        return empresa;
    return BuscaEmpresaAtual().toDouble();
}

void TF_eDoc::resolverNFeFacade(db::Query& notas)
{
    // If the NF-e page is of another class the cast gives null and the notes are left unresolved,
    // with no message.
    if (auto* nfe = qobject_cast<edoc::PaginaNotasServidor*>(&pagina(edoc::TipoPagina::NFe)))
        nfe->resolverNotas(notas);
}

QString TF_eDoc::textoLogGerenciador() const
{
    // Returns the words of the log without its colours, so a failure line can no longer be told
    // from a success line by format.
    return RichProgresso->toPlainText();
}
