/*
 * Carries out the MDF-e page's buttons through the fiscal-document server. Each action works on
 * the manifests selected in the list: it checks them, asks the user where the step cannot be
 * undone lightly, and hands them to a helper built for that one call over the frame's client and
 * log. Sending, cancelling and closing refresh the service status first, which also sets the mode
 * combo and the contingency reason box. That query is guarded by the frame's status button and can
 * stop the action by throwing.
 */
#include "edoc_server/edoc_servidor_pagina_mdfe.h"

#include "edoc_core/certificado_manager.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/mdfe/documentos_mdfe_servidor.h"
#include "edoc_core/mdfe/eventos_mdfe_servidor.h"
#include "edoc_core/verificacoes_mdfe.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/status_servidor.h"
#include "edoc_frame/pasta_exportacao.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

namespace edoc {

PaginaMDFeServidor::PaginaMDFeServidor(IMolduraManager& moldura, IPainelFalhaComunicacao& painelFalha, QWidget* aba)
    : PaginaMDFeBase(moldura, aba), m_painelFalha(painelFalha)
{
}

PaginaMDFeServidor::~PaginaMDFeServidor() = default;

// A new cycle is built on each call, so no state of one operation reaches the next.
CicloMDFeServidor PaginaMDFeServidor::ciclo()
{
    return CicloMDFeServidor(moldura().clienteManager(), moldura());
}

bool PaginaMDFeServidor::abrir(int)
{
    IMolduraManager& m = moldura();
    configurarBotoes(true);
    // Without manifests to list the page reports false before touching the parameters or the
    // server's connection.
    if (!listarManifestosEntregues())
        return false;
    m.recarregarParametros();
    Q_MDFe->first();
    QString erro;
    if (!m.clienteManager().configurarConexaoManager(Q_MDFe->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(),
                                                     Q_MDFe->fieldByName(QStringLiteral("EMITENTE_CNPJ")).value(),
                                                     &erro))
        ui::error(erro);
    carregarModosMDFe();
    return true;
}

// Coming back to the page reopens the list but does not configure the connection again. Parameters
// and modes are reloaded only when the list has rows; with an empty one they stay as they were.
void PaginaMDFeServidor::aoAtivar()
{
    configurarBotoes(false);
    reabrirLista();
    if (!Q_MDFe->isEmpty()) {
        moldura().recarregarParametros();
        carregarModosMDFe();
    }
}

bool PaginaMDFeServidor::verificarEnvio(db::Query& selecao)
{
    // Every selected manifest's romaneio is looked at, not only the first one's.
    for (const QString& aviso : {verificarNotasRomaneioMDFe(), verificarOperacaoMDFe(QStringLiteral("E"), opcoesEnvioMDFe())}) {
        // Both checks have already run when the loop starts, but only the first warning is shown:
        // if the romaneio and the state are both refused, the user sees the romaneio message and
        // meets the other on the next attempt.
        if (!aviso.isEmpty()) {
            ui::warning(aviso);
            return false;
        }
    }
    // Comes after the checks so that a refused selection costs no server call. An error here
    // leaves by exception and the lot is not sent.
    if (!selecao.isEmpty())
        atualizarStatusMDFe();
    return true;
}

void PaginaMDFeServidor::enviar()
{
    IMolduraManager& m = moldura();
    executarNaSelecao(
        [&](db::Query& selecao) {
            if (!verificarEnvio(selecao))
                return false;
            m.limparLog();
            // The options are read again here, after the status query, instead of reusing those
            // the check saw.
            ciclo().enviarLoteMDFe(selecao, ordemExibicao(), opcoesEnvioMDFe());
            m.exibirLog(QString());
            return true;
        },
        false);
}

void PaginaMDFeServidor::resolver()
{
    // The cycle decides when to warn and when to refresh the status; its answer becomes the result
    // handed back to executarNaSelecao.
    executarNaSelecao(
        [&](db::Query& selecao) {
            return ciclo().resolverMDFeSelecionados(
                selecao, opcoesEnvioMDFe(), [](const QString& aviso) { ui::warning(aviso); },
                [this] { atualizarStatusMDFe(); });
        },
        false);
}

void PaginaMDFeServidor::atualizarStatusMDFe()
{
    IMolduraManager& m = moldura();
    // A disabled button means the query is skipped and the caller carries on with the status
    // already shown.
    if (!m.btnAtualizaStatusHabilitado())
        return;
    m.setBtnAtualizaStatusHabilitado(false);
    m.exibirLog(QStringLiteral("Consultando Status do Serviço..."));
    ClienteManagerEdoc& cliente = m.clienteManager();
    const QString resposta = cliente.get(QStringLiteral("/ManagerAPIWeb/mdfe/status"));
    // An expired certificate is dealt with before validaException would raise the reply as an
    // error; the labels and the mode then keep their old values.
    if (verificarCertificadoVencido(resposta, m_painelFalha))
        return;
    cliente.validaException(resposta);
    const StatusServidor status = lerStatusMDFe(resposta);
    m.setLblAmbiente(status.ambiente);
    IComboModo& modos = m.listaModos();
    // Only "Normal", in upper or lower case, selects item 0. Any other word, an empty one
    // included, selects item 1 and so shows the reason box.
    modos.setCurrentIndex(status.modo.compare(QLatin1String("Normal"), Qt::CaseInsensitive) == 0 ? 0 : 1);
    m.setGroupBoxMotivoContingenciaVisivel(modos.currentIndex() == 1);
    m.setLblSefaz(status.situacaoSefaz);
    m.limparLog();
    m.iniciarTimerAtualizaStatus();
}

void PaginaMDFeServidor::alterarModoMDFe(const QString& modo)
{
    IMolduraManager& m = moldura();
    try {
        m.limparLog();
        m.exibirLog(QStringLiteral("Solicitando alteração de modo ..."));
        ClienteManagerEdoc& cliente = m.clienteManager();
        const QString resposta = cliente.get(QStringLiteral("/ManagerAPIWeb/mdfe/modo"), {{QStringLiteral("Modo"), modo}});
        m.exibirLog(QStringLiteral("recuperando retorno ..."));
        cliente.validaException(resposta);
        m.exibirLog(textoAposDelimitador(resposta, cliente.delimitador()), cor::progresso());
        // The comparison is exact, unlike the one in the status query: "NORMAL" hides the reason
        // box, while another spelling is treated as contingency.
        const bool normal = modo == QLatin1String("NORMAL");
        m.setGroupBoxMotivoContingenciaVisivel(!normal);
        ui::information(normal ? QStringLiteral("Modo de Emissão alterado com sucesso para Normal")
                               : QStringLiteral("Modo de Emissão alterado com sucesso para Contingência \rInforme o "
                                                "Motivo da Contingência."));
    } catch (const platform::Abort&) {
        throw;
    } catch (const std::exception& e) {
        ui::error(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                  platform::messageOf(e));
        // After a refused switch the status query brings the combo back to the mode the server
        // reports, provided the status button is enabled.
        atualizarStatusMDFe();
    }
}

namespace {

bool confirmarMDFe(const QString& pergunta)
{
    return ui::confirmation(pergunta) == ui::Button::Yes;
}

} // namespace

void PaginaMDFeServidor::cancelar()
{
    IMolduraManager& m = moldura();
    // No result is used here, so a refusal stops the cancellation only by exception, before the
    // question is asked.
    verificaSelecaoCancelamentoMDFe(*selecionarMDFe());
    if (!confirmarMDFe(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?")))
        return;
    // The justification dialog is opened for the company of the first listed manifest, which need
    // not be a selected one.
    Q_MDFe->first();
    const double empresa = Q_MDFe->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    executarNaSelecao(
        [&](db::Query& selecao) {
            m.limparLog();
            // The page has no invoice selection: the dialog asks the justification only.
            const TDadosCancelamento dados = m.solicitarCancelamento(nullptr, empresa);
            // Giving up in the dialog comes before the status query, so nothing has been asked of
            // the server by then.
            if (!dados.cancelar)
                return true;
            atualizarStatusMDFe();
            EventosMDFeServidor(m.clienteManager(), Q_MDFe->database(), m).cancelarMDFeSelecionados(selecao, dados);
            return true;
        },
        true);
}

// Does nothing unless the MDF-e page is the active one. Closing needs no justification, so the
// question is followed directly by the status query and the events.
void PaginaMDFeServidor::encerrar()
{
    IMolduraManager& m = moldura();
    if (!paginaMDFeAtiva())
        return;
    verificaSelecaoEncerramentoMDFe(*selecionarMDFe());
    if (!confirmarMDFe(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?")))
        return;
    m.limparLog();
    executarNaSelecao(
        [&](db::Query& selecao) {
            atualizarStatusMDFe();
            EventosMDFeServidor(m.clienteManager(), Q_MDFe->database(), m).encerrarMDFeSelecionados(selecao);
            return true;
        },
        true);
}

void PaginaMDFeServidor::preview()
{
    IMolduraManager& m = moldura();
    // No check is made on this side; the selection goes to the server helper as it stands.
    DocumentosMDFeServidor(m.clienteManager(), m).previewMDFe(*selecionarMDFe());
}

void PaginaMDFeServidor::exportarXml()
{
    IMolduraManager& m = moldura();
    db::Query& selecao = *selecionarMDFe();
    verificaSelecaoExportaXMLMDFe(selecao);
    const QString pasta = escolherPasta(aba()->window());
    if (pasta.isEmpty())
        return;
    m.limparLog();
    DocumentosMDFeServidor documentos(m.clienteManager(), m);
    // An error on one manifest leaves the method: files saved before it remain, later ones are not
    // requested, and the success lines below are not written.
    for (selecao.first(); !selecao.eof(); selecao.next())
        documentos.exportarXmlMDFe(selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString(), pasta);
    m.exibirLog(QString(), cor::sucesso());
    m.exibirLog(QStringLiteral("Xml gerado com Sucesso no caminho: ") + pasta, cor::sucesso());
}

void PaginaMDFeServidor::reenviarEmail()
{
    IMolduraManager& m = moldura();
    verificaSelecaoReenviarEmailMDFeServidor(*selecionarMDFe());
    if (!confirmarMDFe(QStringLiteral("Deseja reenviar o email da MDFe?")))
        return;
    m.limparLog();
    // The selection is read again after the question rather than kept from the check above.
    DocumentosMDFeServidor(m.clienteManager(), m).gerenciaReenvioEmailsMDFe(*selecionarMDFe());
}

} // namespace edoc
