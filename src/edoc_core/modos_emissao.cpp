/*
 * Fills the issue-mode lists, turns the chosen entry into a mode code, switches the kit
 * component's mode and shows the status of the authority's services. A refresh goes from
 * atualizarStatusFacade to the page's action; for CT-e and MDF-e, atualizarStatusServico wraps the
 * query with the button, timer and certificate handling. The component's mode is shared with the
 * rest of the page, so status queries change it temporarily and RestauraModo sets it afterwards.
 * The entry texts tie the parts together: those added for CT-e must match the names compared in
 * obterFormaEmissaoCTe and alterarModoEmissaoCTe.
 */
#include "edoc_core/modos_emissao.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/leitura_retorno.h"
#include "edoc_core/paineis_manager.h"
#include "frame/U_MERVA.h"
#include "platform/kit/componentes.h"
#include "edoc_core/avisos_usuario.h"

namespace {

const QString kFalhaStatus = QStringLiteral("Não foi possível verificar o status do serviço");

// What a status reply says: "Serviço em operação" for 107, else the authority's text.
QString textoStatus(const QString& resposta, bool* emOperacao = nullptr)
{
    const TRetornoManager r = lerRetornoStatusServico(resposta);
    // In a status reply, situacao holds the authority's numeric code as text, not a status letter.
    const bool operando = r.situacao == QLatin1String("107");
    if (emOperacao)
        *emOperacao = operando;
    return operando ? QStringLiteral("Serviço em operação") : r.descricaoRetorno;
}

// Asks the component for its status; a failure gives the failure text.
template <typename Componente>
QString perguntarStatus(Componente& componente, bool* emOperacao = nullptr)
{
    // Cleared before the call so that a failure counts as not operating; consultarStatusServicoNFe
    // relies on this to go on to the contingency server.
    if (emOperacao)
        *emOperacao = false;
    try {
        return textoStatus(componente.StatusServico(), emOperacao);
    } catch (const std::exception&) {
        return kFalhaStatus;
    }
}

// Puts the component back in the mode it had, whatever happens in between.
template <typename Componente, typename Modo>
struct RestauraModo
{
    // Held by reference, so the component must outlive this object. Create it before the first
    // mode change, with the mode to return to already read.
    Componente& componente;
    Modo modo;
    ~RestauraModo()
    {
        try {
            componente.setModoOperacao(modo);
        } catch (...) {
            // A destructor cannot raise; the mode group shows the mode the component was left in.
        }
    }
};

} // namespace

bool estados::contem(const QString& lista, const QString& uf)
{
    const QString procurada = uf.trimmed();
    // Without this, an empty state would match an empty entry, as in the list "SP,,MG".
    if (procurada.isEmpty())
        return false;
    // Whole entries are compared, not parts of the text: in "MT, MS" the state " MS " is found
    // after trimming, while "M" and "ms" are not.
    for (const QString& entrada : lista.split(QLatin1Char(',')))
        if (entrada.trimmed() == procurada)
            return true;
    return false;
}

void carregarModosEmissaoCTe(IComboModo& comboModo, IPainelStatusServico& painel, const QString& uf,
                             bool vPermiteContigenciaFSDA)
{
    // The order of the entries matters, because FS-DA is later disabled by its position. The two
    // server checks are independent, and a state in neither list leaves the panel's contingency
    // name as it was.
    comboModo.clear();
    comboModo.addItem(QStringLiteral("Normal"));
    comboModo.addItem(QStringLiteral("FS-DA"));
    if (estados::contem(estados::CTeSvcSp, uf)) {
        comboModo.addItem(QStringLiteral("SVC-SP"));
        painel.setNomeServicoContingencia(QStringLiteral("Situação SVC-SP"));
    }
    if (estados::contem(estados::CTeSvcRs, uf)) {
        comboModo.addItem(QStringLiteral("SVC-RS"));
        painel.setNomeServicoContingencia(QStringLiteral("Situação SVC-RS"));
    }
    comboModo.addItem(QStringLiteral("EPEC"));
    comboModo.addItem(QStringLiteral("NFF"));
    // Index 1 is FS-DA, added right after "Normal" at 0. An entry inserted before it would be
    // disabled in its place.
    desabilitarItemModo(&comboModo, 1, true, vPermiteContigenciaFSDA);
}

void carregarModosEmissaoNFe(IComboModo& comboModo, IPainelStatusServico& painel, const QString& uf)
{
    comboModo.clear();
    comboModo.addItem(QStringLiteral("Normal"));
    // At most one contingency server is offered; SVC-AN is tested first and wins if a state is in
    // both lists.
    if (estados::contem(estados::NFeSvcAn, uf)) {
        comboModo.addItem(QStringLiteral("SVC-AN"));
        painel.setNomeServicoContingencia(QStringLiteral("Situação SVC-AN"));
    } else if (estados::contem(estados::NFeSvcRs, uf)) {
        comboModo.addItem(QStringLiteral("SVC-RS"));
        painel.setNomeServicoContingencia(QStringLiteral("Situação SVC-RS"));
    }
    comboModo.addItem(QStringLiteral("EPEC"));
}

TFormaEmissao obterFormaEmissaoCTe(const IComboModo& comboModo)
{
    // Maps entry texts to issue-mode codes. The codes do not follow the list's order, so a
    // position cannot stand in for them.
    static const struct
    {
        const char* entrada;
        short codigo;
    } modos[] = {{"Normal", 1}, {"FS-DA", 5}, {"SVC-RS", 7}, {"SVC-SP", 8}, {"EPEC", 2}, {"NFF", 3}};
    const int indice = comboModo.currentIndex();
    if (indice < 0)
        return {};
    // An entry marked as not allowed for the company is still its mode when the server is in it
    // (the server put the list there): the document goes as that mode, never without one.
    QString texto = comboModo.itemText(indice);
    // "FS-DA (Desabilitado)" becomes "FS-DA" and gives code 5. The suffix must be spelled as in
    // desabilitarItemModo. The description returned is the bare name too, which
    // alterarModoEmissaoCTe needs for its comparison.
    texto.remove(QStringLiteral(" (Desabilitado)"));
    for (const auto& modo : modos)
        if (texto == QLatin1String(modo.entrada))
            return {modo.codigo, texto};
    // No selection and an unlisted text both give a default-built TFormaEmissao, so callers must
    // allow for a result without a mode.
    return {};
}

void desabilitarItemModo(IComboModo* combo, int indice, bool desabilitar, bool vPermiteContigenciaFSDA)
{
    // Item data 1 marks an entry already disabled, so a second call does not add the suffix twice.
    // Passing desabilitar as false does nothing; it does not enable an entry again.
    if (!combo || vPermiteContigenciaFSDA || indice < 0 || indice >= combo->count() || !desabilitar ||
        combo->itemData(indice) == 1)
        return;
    // The tag is changed when the entry being disabled is the one selected; the selection itself
    // stays where it is.
    if (combo->currentIndex() == indice)
        combo->setTag(-1);
    combo->setItemData(indice, 1);
    combo->setItemText(indice, combo->itemText(indice) + QStringLiteral(" (Desabilitado)"));
}

void consultarStatusServicoCTe(kit::IKitCTe& spdCTe, IPainelStatusServico& painel)
{
    // Also a state without a contingency server gets its mode back: the list on screen still
    // names it.
    RestauraModo<kit::IKitCTe, kit::ModoCTe> restaura{spdCTe, spdCTe.ModoOperacao()};
    // The two queries have separate try blocks, so a failure on the normal service still lets the
    // contingency one be asked and each label gets its own result.
    try {
        spdCTe.setModoOperacao(kit::ModoCTe::moNormal);
        painel.setLblSefaz(perguntarStatus(spdCTe));
    } catch (const std::exception&) {
        painel.setLblSefaz(kFalhaStatus);
    }
    try {
        const QString uf = spdCTe.UF();
        if (!estados::contem(estados::CTeComContingencia, uf)) {
            painel.setLblScan(QStringLiteral("UF não possui servidor de SCAN"));
            return;
        }
        // The check above has settled that the state has a contingency server, so one that is not
        // in the SVC-SP list is taken to use SVC-RS.
        spdCTe.setModoOperacao(estados::contem(estados::CTeSvcSp, uf) ? kit::ModoCTe::moSVCSP
                                                                      : kit::ModoCTe::moSVCRS);
        painel.setLblScan(perguntarStatus(spdCTe));
    } catch (const std::exception&) {
        painel.setLblScan(kFalhaStatus);
    }
}

void consultarStatusServicoNFe(kit::IKitNFe& spdNFe, IPainelStatusServico& painel)
{
    const kit::ModoNFe atual = spdNFe.ModoOperacao();
    // These three modes are put back after the query; another mode ends as normal.
    const bool mantido = atual == kit::ModoNFe::moSVCAN || atual == kit::ModoNFe::moSVCRS ||
                         atual == kit::ModoNFe::moEPEC;
    RestauraModo<kit::IKitNFe, kit::ModoNFe> restaura{spdNFe, mantido ? atual : kit::ModoNFe::moNormal};
    bool emOperacao = false;
    try {
        spdNFe.setModoOperacao(kit::ModoNFe::moNormal);
        painel.setLblSefaz(perguntarStatus(spdNFe, &emOperacao));
    } catch (const std::exception&) {
        painel.setLblSefaz(kFalhaStatus);
    }
    // The contingency server is asked when the normal one is not in operation or could not be
    // reached. The early return still restores the mode through restaura.
    if (emOperacao) {
        painel.setLblScan(QStringLiteral("Status do serviço não consultado - SEFAZ em Operação"));
        return;
    }
    try {
        const QString uf = spdNFe.UF();
        if (estados::contem(estados::NFeSvcAn, uf))
            spdNFe.setModoOperacao(kit::ModoNFe::moSVCAN);
        else if (estados::contem(estados::NFeSvcRs, uf))
            spdNFe.setModoOperacao(kit::ModoNFe::moSVCRS);
        else {
            painel.setLblScan(QStringLiteral("UF não possui servidor de SCAN"));
            return;
        }
        painel.setLblScan(perguntarStatus(spdNFe));
    } catch (const std::exception&) {
        painel.setLblScan(kFalhaStatus);
    }
}

void consultarStatusServicoMDFe(kit::IKitMDFe& spdMDFe, IPainelStatusServico& painel)
{
    const kit::ModoMDFe atual = spdMDFe.ModoOperacao();
    // Contingency is kept if the component was in it; another mode ends as normal. Unlike the NF-e
    // query, both services are asked whatever the first one answers.
    RestauraModo<kit::IKitMDFe, kit::ModoMDFe> restaura{
        spdMDFe, atual == kit::ModoMDFe::moContingencia ? atual : kit::ModoMDFe::moNormal};
    try {
        spdMDFe.setModoOperacao(kit::ModoMDFe::moNormal);
        painel.setLblSefaz(perguntarStatus(spdMDFe));
    } catch (const std::exception&) {
        painel.setLblSefaz(kFalhaStatus);
    }
    try {
        spdMDFe.setModoOperacao(kit::ModoMDFe::moContingencia);
        painel.setLblScan(perguntarStatus(spdMDFe));
    } catch (const std::exception&) {
        painel.setLblScan(kFalhaStatus);
    }
}

void atualizarStatusServico(IPainelStatusServico& painel, IExibirLog& log, const std::function<void()>& consultar,
                            const std::function<QDateTime()>& vencimento, const std::function<void()>& aposConsulta)
{
    // The disabled button doubles as a lock: while a refresh is running or waiting for its timer,
    // another call returns at once.
    if (!painel.btnAtualizaStatusHabilitado())
        return;
    try {
        painel.setBtnAtualizaStatusHabilitado(false);
        log.exibirLog(QStringLiteral("Consultando Status do Serviço..."));
        consultar();
        const QDateTime validade = vencimento();
        // The certificate is checked after the query, so the labels are filled even when it has
        // expired. A certificate whose expiry equals the current time still counts as valid.
        if (BuscaDataHoraServidor() <= validade) {
            painel.iniciarTimerAtualizaStatus();
            if (aposConsulta)
                aposConsulta();
            return;
        }
        // A refresh cannot succeed before the certificate is replaced: the button waits for a valid
        // one rather than coming back after the usual interval.
        painel.aguardarCertificadoValido(vencimento);
        log.exibirLog(QStringLiteral("O certificado digital venceu em %1: o status do serviço poderá ser consultado "
                                     "novamente quando o certificado for substituído.")
                          .arg(validade.toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"))),
                      edoc::cor::falha());
    } catch (const std::exception& e) {
        // The timer must start on a failure too, or the button disabled above would stay so. The
        // error then goes on with its message alone, and atualizarStatusFacade writes it to the
        // log when the refresh came through there.
        painel.iniciarTimerAtualizaStatus();
        throw platform::Error(platform::messageOf(e));
    }
}

void atualizarStatusCTe(kit::IKitCTe& spdCTe, IPainelStatusServico& painel, IExibirLog& log)
{
    // The expiry function is also handed to the panel's wait for a valid certificate, so it
    // captures just the component, which must live as long as the panel may call it.
    atualizarStatusServico(
        painel, log, [&] { consultarStatusServicoCTe(spdCTe, painel); },
        [&spdCTe] { return spdCTe.GetVencimentoCertificado(); });
}

void atualizarStatusMDFe(kit::IKitMDFe& spdMDFe, IPainelStatusServico& painel, IExibirLog& log)
{
    atualizarStatusServico(
        painel, log, [&] { consultarStatusServicoMDFe(spdMDFe, painel); },
        [&spdMDFe] { return spdMDFe.GetVencimentoCertificado(); });
}

void atualizarStatusFacade(edoc::TipoPagina pagina, const AcoesStatusPagina& acoes, IExibirLog& log)
{
    // A setting that is missing or not a number converts to 0 and does not stop the refresh.
    if (BuscaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860)
        return;
    try {
        // Trips share the CT-e action, and pages without a case of their own use the NF-e one. An
        // action the page did not supply stays empty and is skipped.
        std::function<void()> acao;
        switch (pagina) {
        case edoc::TipoPagina::MDFe:
            acao = acoes.atualizarStatusMDFe;
            break;
        case edoc::TipoPagina::CTe:
        case edoc::TipoPagina::Viagem:
            acao = acoes.atualizarStatusCTe;
            break;
        case edoc::TipoPagina::NFSe:
            acao = acoes.exibirStatusNFSe;
            break;
        default:
            acao = acoes.atualizarStatusNFe;
            break;
        }
        if (acao)
            acao();
    } catch (const platform::Abort&) {
        // An abort passes through without a log line; other standard exceptions end here as a red
        // line, so a failed status refresh does not reach the caller.
        throw;
    } catch (const std::exception& e) {
        log.exibirLog(platform::messageOf(e), QColor(Qt::red));
    }
}

void alterarModoEmissaoCTe(const QString& modo, kit::IKitCTe& spdCTe, IContingenciaManager& contingencia)
{
    try {
        // Upper case is for comparing only; the message below shows the text as given. A text that
        // matches no branch leaves the component in its current mode.
        const QString m = modo.toUpper();
        if (m == QLatin1String("NORMAL")) {
            spdCTe.setModoOperacao(kit::ModoCTe::moNormal);
            // Cleared after the switch, so a component that refuses the normal mode leaves the
            // reason in place.
            contingencia.limparMotivoContingencia();
        } else if (m == QLatin1String("FS-DA")) {
            spdCTe.setModoOperacao(kit::ModoCTe::moFSDA);
        } else if (m == QLatin1String("SVC-SP")) {
            spdCTe.setModoOperacao(kit::ModoCTe::moSVCSP);
        } else if (m == QLatin1String("SVC-RS")) {
            spdCTe.setModoOperacao(kit::ModoCTe::moSVCRS);
        } else if (m == QLatin1String("EPEC")) {
            spdCTe.setModoOperacao(kit::ModoCTe::moEPEC);
        } else if (m == QLatin1String("NFF")) {
            spdCTe.setModoOperacao(kit::ModoCTe::moNFF);
        }
        // Read back from the component rather than from the text, so the reason box and the
        // message follow the mode actually in force.
        const bool normal = spdCTe.ModoOperacao() == kit::ModoCTe::moNormal;
        contingencia.setGroupBoxMotivoContingenciaVisivel(!normal);
        avisosUsuario().informacao(normal ? QStringLiteral("Modo de Emissão alterado com sucesso para Normal")
                               : QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                                     QStringLiteral("\nInforme o Motivo da Contingência."));
    } catch (const std::exception& e) {
        avisosUsuario().erro(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo "
                                 "Progresso!\r") +
                  platform::messageOf(e));
    }
}

void alterarModoEmissaoFacade(edoc::TipoPagina pagina, const IComboModo& comboModo, const AcoesModoPagina& acoes)
{
    switch (pagina) {
    case edoc::TipoPagina::CTe:
    case edoc::TipoPagina::Viagem:
        // The description comes without the disabled suffix, and is empty when no entry is
        // selected.
        if (acoes.alterarModoEmissaoCTe)
            acoes.alterarModoEmissaoCTe(obterFormaEmissaoCTe(comboModo).descricao);
        return;
    case edoc::TipoPagina::MDFe:
        if (acoes.trocarModoMDFe)
            acoes.trocarModoMDFe(acoes.formaEmissaoMDFe ? acoes.formaEmissaoMDFe() : QString());
        return;
    default:
        // The mode switch comes before the EPEC controls are updated. Without a function that
        // supplies the mode, the switch receives an empty text.
        if (acoes.trocarModoNFe)
            acoes.trocarModoNFe(acoes.obterFormaEmissao ? acoes.obterFormaEmissao() : QString());
        if (acoes.HabilitarControleContingenciaEPEC)
            acoes.HabilitarControleContingenciaEPEC(true);
        return;
    }
}
