/*
 * Runs the CT-e buttons of a page against the fiscal-document server. An operation checks the
 * selection it is given, shows what is wrong, and only then builds a short-lived CicloCTeServidor
 * over the frame's client and log to do the work. Sending, resolving and cancelling go on to the
 * insurance step, which ends by re-reading the selection and ticking the list again. The status
 * query and the mode switch share the frame's mode combo, where index 1 is FS-DA and calls for the
 * contingency reason box, so the order of its items matters throughout.
 */
#include "edoc_server/edoc_servidor_operacoes_cte.h"

#include "edoc_companions/U_Inutilizacao_CTe.h"
#include "edoc_server/edoc_servidor_impressao.h"
#include "platform/ui/modal_runner.h"

#include "edoc_core/cte/averbacao_cte_manager.h"
#include "edoc_core/certificado_manager.h"
#include "edoc_core/cte/ciclo_cte_servidor.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/modos_emissao.h"
#include "edoc_core/rotinas_documentos.h"
#include "edoc_core/status_servidor.h"
#include "edoc_frame/pasta_exportacao.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/kit/identificacao.h"
#include "platform/ui/message_dialogs.h"

namespace edoc {

OperacoesCTeServidor::OperacoesCTeServidor(IMolduraManager& moldura, IAverbacaoSeguro* seguro, Gancho gancho)
    : m_moldura(moldura), m_seguro(seguro), m_gancho(std::move(gancho))
{
}

// The connection is configured first, from the CNPJ of the list's current row reduced to its
// digits. The parameters are reloaded next, because the contingency reasons are read from them,
// and the modes are filled last. A missing hook skips only the connection step.
void OperacoesCTeServidor::prepararPainel(PaginaCTeComum& pagina)
{
    IMolduraManager& m = m_moldura;
    if (m_gancho.configurarConexao)
        m_gancho.configurarConexao(kit::somenteDigitos(pagina.Q_Lista->fieldByName(QStringLiteral("CNPJ")).asString()));
    m.recarregarParametros();
    m.carregarMotivosContingencia(m.parametros().fieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).asString());
    carregarModos(pagina);
}

void OperacoesCTeServidor::carregarModos(PaginaCTeComum& pagina)
{
    IComboModo& modos = m_moldura.listaModos();
    // A count of four means the combo already holds this page's modes, so the user's choice
    // survives the refill: index 2 stays SVC-RS. With another count the old index belongs to a
    // different list and the choice restarts at Normal. A combo with nothing selected gives -1,
    // which also becomes 0 below.
    const int atual = modos.count() == 4 ? modos.currentIndex() : 0;
    modos.clear();
    for (const char* modo : {"Normal", "FS-DA", "SVC-RS", "SVC-SP"})
        modos.addItem(QLatin1String(modo));
    modos.setCurrentIndex(atual < 0 ? 0 : atual);
    modos.setTag(0);
    // A closed or empty list has no company to read, so the FS-DA permission is then asked for
    // company 0.
    const double empresa = pagina.Q_Lista->active() && !pagina.Q_Lista->isEmpty()
                               ? pagina.Q_Lista->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat()
                               : 0;
    desabilitarItemModo(&modos, 1, true, ::verificarPermiteContingenciaFSDA(empresa));
}

void OperacoesCTeServidor::prepararModoEmissao(PaginaCTeComum&)
{
    m_moldura.setGroupBoxMotivoContingenciaVisivel(m_moldura.listaModos().currentIndex() == 1);
}

// Warnings are gathered first and shown one after another, so the user sees every problem in one
// attempt; a single one is enough to stop before the server is contacted.
void OperacoesCTeServidor::enviar(PaginaCTeComum& pagina, db::Query& selecao)
{
    IMolduraManager& m = m_moldura;
    const OpcoesEnvioCTe opcoes = pagina.opcoesEnvioCTe();
    const QStringList avisos = verificaSelecaoEnvioCTe(QStringLiteral("E"), selecao, opcoes);
    QStringList todos = avisos;
    // The reason is demanded only for emission code 5, and one made of spaces counts as empty.
    if (opcoes.formaEmissao.codigo == 5 && opcoes.motivoContingencia.trimmed().isEmpty())
        todos << QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! ");
    for (const QString& aviso : todos)
        ui::warning(aviso);
    if (!todos.isEmpty())
        return;
    // The status goes before clearing the log because it writes lines of its own. If it throws,
    // nothing is sent. The options were read before this call, which can move the mode combo.
    if (!selecao.isEmpty())
        atualizarStatusCTe();
    m.limparLog();
    CicloCTeServidor ciclo(m.clienteManager(), m);
    // The cursor is put on the first CT-e because its company decides the layout version, and that
    // one version serves the whole lot.
    selecao.first();
    const QString versao = buscarVersaoCTeModal(selecao.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
    ciclo.enviarLoteCTe(selecao, pagina.ordemExibicao(), opcoes, versao);
    m.exibirLog(QString());
    // Reached only when the lot call returns normally; the status was already refreshed above,
    // hence false.
    averbarSeguroCTe(pagina, selecao, false);
}

// The cycle receives the warning dialog and the status query as callbacks and decides when to use
// them. The endorsement follows only when it reports true.
void OperacoesCTeServidor::resolver(PaginaCTeComum& pagina, db::Query& selecao)
{
    CicloCTeServidor ciclo(m_moldura.clienteManager(), m_moldura);
    if (ciclo.resolverSelecao(selecao, pagina.opcoesEnvioCTe(), [](const QString& aviso) { ui::warning(aviso); },
                              [this] { atualizarStatusCTe(); }))
        averbarSeguroCTe(pagina, selecao, false);
}

void OperacoesCTeServidor::cancelar(PaginaCTeComum& pagina, db::Query& selecao)
{
    IMolduraManager& m = m_moldura;
    const std::optional<TDadosCancelamento> dados = pagina.solicitarCancelamentoCTe(selecao);
    if (!dados)
        return;
    DialogosCancelamentoCTe dialogos = PaginaCTeComum::dialogosCancelamentoCTe();
    dialogos.manifestoAtivo = m_gancho.manifestoAtivo;
    CicloCTeServidor ciclo(m.clienteManager(), m);
    const QString grupo = m.parametros().fieldByName(QStringLiteral("EDOC_GRUPO")).asString();
    // The request holds the cycle by reference, so the cycle must outlive the cancellation run
    // below; the group is copied once and is the same for each CT-e.
    PedidoCancelamentoCTe pedido = [&ciclo, grupo](const QString& chave, const QString& justificativa,
                                                   const QString& fuso, const QString& cnpj) {
        return ciclo.cancelarCTeServidor(chave, justificativa, fuso, cnpj, grupo);
    };
    // A failure partway can leave some CT-e already cancelled at the server, so the insurance step
    // runs before the error is passed on. It uses a freshly read selection, since the one from
    // before the run may no longer show their state.
    try {
        CancelamentoCTe(pedido, selecao.database(), m, dialogos).gerenciaCancelamentoCTe(selecao, *dados);
    } catch (...) {
        averbarSeguroCTe(pagina, *pagina.selecionarCTe(), false);
        throw;
    }
    if (dados->cancelar)
        averbarSeguroCTe(pagina, *pagina.selecionarCTe(), false);
}

// A refused selection leaves by Abort, while giving up the folder choice returns true with nothing
// exported or logged.
bool OperacoesCTeServidor::exportarXml(PaginaCTeComum& pagina, db::Query& selecao)
{
    IMolduraManager& m = m_moldura;
    const QString aviso = avisoExportaXMLCTe(selecao);
    if (!aviso.isEmpty()) {
        ui::warning(aviso);
        throw platform::Abort();
    }
    const QString pasta = escolherPasta(pagina.aba()->window());
    if (pasta.isEmpty())
        return true;
    m.limparLog();
    CicloCTeServidor ciclo(m.clienteManager(), m);
    const QString grupo = m.parametros().fieldByName(QStringLiteral("EDOC_GRUPO")).asString();
    const QString cnpj = m.parametros().fieldByName(QStringLiteral("CNPJ")).asString();
    // The first failure ends the loop: with three CT-e and an error on the second, the first file
    // stays in the folder and the third is not requested. The buttons are set before the throw
    // because nothing after it runs here.
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        try {
            ciclo.exportarXmlCTe(selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(), pasta, grupo, cnpj);
        } catch (const std::exception& e) {
            const QString mensagem = QStringLiteral("Problemas ao exportar XML!\r") + platform::messageOf(e);
            ui::error(mensagem);
            m.habilitarBotoesOperacao(true, false);
            throw platform::Error(mensagem);
        }
    }
    m.exibirLog(QString(), cor::sucesso());
    m.exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, cor::sucesso());
    return true;
}

bool OperacoesCTeServidor::reenviarEmail(PaginaCTeComum& pagina)
{
    IMolduraManager& m = m_moldura;
    // Answering anything but Yes leaves only this lambda, so the method still returns true; a
    // refused selection leaves by Abort and does not reach that return.
    pagina.executarNaSelecao([&m](db::Query& selecao) {
        const QString aviso = avisoReenviarEmailCTe(selecao);
        if (!aviso.isEmpty()) {
            ui::warning(aviso);
            throw platform::Abort();
        }
        if (ui::confirmation(QStringLiteral("Deseja reenviar o email da CTe?")) != ui::Button::Yes)
            return;
        m.limparLog();
        CicloCTeServidor(m.clienteManager(), m).gerenciaReenvioEmailsCte(selecao);
    });
    return true;
}

void OperacoesCTeServidor::atualizarStatusCTe()
{
    IMolduraManager& m = m_moldura;
    // The disabled button doubles as the guard against a second query. Callers such as enviar then
    // simply go on with the status already on the panel.
    if (!m.btnAtualizaStatusHabilitado())
        return;
    m.setBtnAtualizaStatusHabilitado(false);
    m.exibirLog(QStringLiteral("Consultando Status do Serviço..."));
    ClienteManagerEdoc& cliente = m.clienteManager();
    const QString resposta = cliente.get(QStringLiteral("/ManagerAPIWeb/cte/status"));
    // Tested before validaException so that an expired certificate is shown on the failure panel
    // instead of being raised as an error. Without a panel the reply goes straight to
    // validaException.
    if (m_gancho.painelFalha && verificarCertificadoVencido(resposta, *m_gancho.painelFalha))
        return;
    cliente.validaException(resposta);
    const StatusServidor status = lerStatusCTe(resposta);
    m.setLblAmbiente(status.ambiente);
    IComboModo& modos = m.listaModos();
    // With four modes only 0 to 3 are accepted; a value such as -1 leaves the combo as it was. The
    // reason box then follows the combo, not the reply.
    if (status.indiceModo >= 0 && status.indiceModo < modos.count())
        modos.setCurrentIndex(status.indiceModo);
    m.setGroupBoxMotivoContingenciaVisivel(modos.currentIndex() == 1);
    m.setLblScan(status.situacaoScan);
    m.setLblSefaz(status.situacaoSefaz);
    m.limparLog();
    m.iniciarTimerAtualizaStatus();
}

void OperacoesCTeServidor::alterarModoCTe(const QString& modo)
{
    IMolduraManager& m = m_moldura;
    try {
        m.limparLog();
        m.exibirLog(QStringLiteral("Solicitando alteração de modo ..."));
        ClienteManagerEdoc& cliente = m.clienteManager();
        QString palavra = modo;
        // The server is given the mode without hyphens: "SVC-RS" goes as "SVCRS" and "FS-DA" as
        // "FSDA". The original text is kept for the comparison and the messages below.
        palavra.remove(QLatin1Char('-'));
        const QString resposta =
            cliente.get(QStringLiteral("/ManagerAPIWeb/cte/modo"), {{QStringLiteral("Modo"), palavra.trimmed()}});
        m.exibirLog(QStringLiteral("recuperando retorno ..."));
        cliente.validaException(resposta);
        m.exibirLog(textoAposDelimitador(resposta, cliente.delimitador()), cor::progresso());
        // Read before the status query, which can move the combo. With FS-DA selected that query
        // is skipped.
        const bool fsda = m.listaModos().currentIndex() == 1;
        if (!fsda)
            atualizarStatusCTe();
        if (maiusculasAscii(modo) != QLatin1String("FS-DA")) {
            m.setGroupBoxMotivoContingenciaVisivel(false);
            ui::information(QStringLiteral("Modo de Emissão alterado com sucesso para ") + modo);
        } else {
            m.setGroupBoxMotivoContingenciaVisivel(true);
            ui::information(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                            QStringLiteral("\rInforme o Motivo da Contingência."));
        }
    } catch (const platform::Abort&) {
        // Abort passes through so that it is not reported as a mode problem; other standard
        // exceptions end in the dialog below and the caller is not told.
        throw;
    } catch (const std::exception& e) {
        ui::error(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                  platform::messageOf(e));
    }
}

void OperacoesCTeServidor::averbarSeguroCTe(PaginaCTeComum& pagina, db::Query& selecao, bool atualizarStatus)
{
    // Without an insurance service nothing happens at all, not even the new ticking of the list.
    if (!m_seguro)
        return;
    // Only the status query is covered: its failure is logged and the endorsement still runs. An
    // error of the endorsement itself reaches the caller.
    try {
        if (!selecao.isEmpty() && atualizarStatus)
            atualizarStatusCTe();
    } catch (const std::exception& e) {
        m_moldura.exibirLog(platform::messageOf(e), cor::falha());
    }
    ::averbarSeguroCTe(*m_seguro, selecao, m_moldura);
    // The run left the selection on the pending cancellations; the user's ticks are what the list
    // shows again.
    pagina.remarcarSelecaoCTe(*pagina.selecionarCTe());
}

void OperacoesCTeServidor::btnAverbarSeguroClick(PaginaCTeComum& pagina)
{
    // An unset hook counts as having control. The refusal comes before the log is cleared, so
    // earlier lines stay readable.
    if (m_gancho.semControle && m_gancho.semControle()) {
        ui::warning(QStringLiteral("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem "
                                   "Controle."));
        throw platform::Abort();
    }
    m_moldura.limparLog();
    m_moldura.exibirLog(QStringLiteral("Iniciando processo de Averbação Seguro CTe..."));
    try {
        averbarSeguroCTe(pagina, *pagina.selecionarCTe(), false);
    } catch (const std::exception&) {
        // The manual endorsement ends quietly; its lines are in the log.
    }
}

bool OperacoesCTeServidor::imprimir(PaginaCTeComum& pagina)
{
    // Called for its effect, not its result: it leaves the page's selection in the key list that
    // the print routine reads. The preview below depends on the same step.
    pagina.selecionarCTe();
    imprimirDocumentosServidor(pagina.moldura(), pagina.tipo());
    return true;
}

bool OperacoesCTeServidor::preview(PaginaCTeComum& pagina)
{
    pagina.selecionarCTe();
    previewDocumentosServidor(pagina.moldura(), pagina.tipo());
    return true;
}

bool OperacoesCTeServidor::inutilizar(PaginaCTeComum& pagina)
{
    // The dialog lives only for this modal run and takes no selection from the page.
    TF_Inutilizacao_CTe dialogo(pagina.aba()->window());
    ui::showModal(dialogo);
    return true;
}

} // namespace edoc
