#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/cliente_manager_edoc.h"

#include <QString>
#include <functional>

class IComboModo;
class IContingenciaManager;
class IExibirLog;
class IPainelStatusServico;

namespace kit {
class IKitCTe;
class IKitMDFe;
class IKitNFe;
} // namespace kit

// The issue modes of the kit-mode manager by document kind and the company's state, the service
// status checks through the kit, and the switch of the CT-e component's mode.

// The states (UF) of each contingency service; a state belongs to a list when it is one of its
// entries.
namespace estados {
inline const QString CTeSvcSp = QStringLiteral("AP, PE, RR, SP, PR, MG");
inline const QString CTeSvcRs =
    QStringLiteral("AC, AL, AM, BA, CE, DF, ES, GO, MA, PA, PB, PI, RJ, RN, RO, SC, SE, TO, MT, MS, RS");
inline const QString CTeComContingencia = QStringLiteral(
    "AP, PE, RR, SP, PR, MG,AC, AL, AM, BA, CE, DF, ES, GO, MA, PA, PB, PI, RJ, RN, RO, SC, SE, TO, MT, MS, RS");
inline const QString NFeSvcAn =
    QStringLiteral("AC, AL, AP, CE, DF, ES, MG, PA, PB, PI, RJ, RN, RO, RR, RS, SC, SE, SP, TO");
inline const QString NFeSvcRs = QStringLiteral("AM, BA, GO, MA, MS, MT, PE, PR");
bool contem(const QString& lista, const QString& uf);
} // namespace estados

// The CT-e list: "Normal", "FS-DA", the state's SVC ("SVC-SP" or "SVC-RS", naming `Label22`),
// "EPEC", "NFF"; FS-DA marked unavailable when the company does not allow it.
void carregarModosEmissaoCTe(IComboModo& comboModo, IPainelStatusServico& painel, const QString& uf,
                             bool vPermiteContigenciaFSDA);
// The NF-e list: "Normal", the state's SVC ("SVC-AN" or "SVC-RS"), "EPEC".
void carregarModosEmissaoNFe(IComboModo& comboModo, IPainelStatusServico& painel, const QString& uf);
// The CT-e issue mode of the selected entry (code 0 with none selected).
TFormaEmissao obterFormaEmissaoCTe(const IComboModo& comboModo);
// Marks entry `indice` unavailable: value 1 and " (Desabilitado)" appended, once; a selected entry
// also sets the list's tag to −1. Only when FS-DA is not allowed and `desabilitar`.
void desabilitarItemModo(IComboModo* combo, int indice, bool desabilitar, bool vPermiteContigenciaFSDA);

// Status of the service in normal mode into `lblSefaz` and of the state's contingency service
// into `lblScan`. Kit failures become the label "Não foi possível verificar o status do serviço";
// the component ends in the mode it had.
void consultarStatusServicoCTe(kit::IKitCTe& spdCTe, IPainelStatusServico& painel);
void consultarStatusServicoNFe(kit::IKitNFe& spdNFe, IPainelStatusServico& painel);
void consultarStatusServicoMDFe(kit::IKitMDFe& spdMDFe, IPainelStatusServico& painel);

// "Atualiza" of one kind: only while the button is enabled, disables it, logs "Consultando Status
// do Serviço...", runs `consultar` and starts the timer that enables the button again (then
// `aposConsulta`). With a certificate past the database server's date the panel waits for a valid
// one instead, and a red line says so; a failure also starts the timer, so the button comes back
// after the interval, and is raised again with its message.
void atualizarStatusServico(IPainelStatusServico& painel, IExibirLog& log, const std::function<void()>& consultar,
                            const std::function<QDateTime()>& vencimento,
                            const std::function<void()>& aposConsulta = {});
// "Atualiza" on the CT-e and trip pages, and on the MDF-e page.
void atualizarStatusCTe(kit::IKitCTe& spdCTe, IPainelStatusServico& painel, IExibirLog& log);
void atualizarStatusMDFe(kit::IKitMDFe& spdMDFe, IPainelStatusServico& painel, IExibirLog& log);

// What the facades hand over to, by page.
struct AcoesStatusPagina
{
    std::function<void()> atualizarStatusMDFe;
    std::function<void()> atualizarStatusCTe;
    std::function<void()> exibirStatusNFSe;
    std::function<void()> atualizarStatusNFe;
};
// "Atualiza": nothing for CODIGO_PAIS_EMPRESA 5860; else the page's refresh; a failure is logged
// in red (a silent abort goes on).
void atualizarStatusFacade(edoc::TipoPagina pagina, const AcoesStatusPagina& acoes, IExibirLog& log);

// Switches the CT-e component to the mode named by `modo` (the entry's text) and says so.
void alterarModoEmissaoCTe(const QString& modo, kit::IKitCTe& spdCTe, IContingenciaManager& contingencia);

struct AcoesModoPagina
{
    std::function<void(const QString& modo)> alterarModoEmissaoCTe;
    std::function<void(const QString& modo)> trocarModoMDFe;
    std::function<QString()> formaEmissaoMDFe; // the text of the MDF-e page's mode
    std::function<void(const QString& modo)> trocarModoNFe;
    std::function<QString()> obterFormaEmissao; // the NF-e mode's description
    std::function<void(bool)> HabilitarControleContingenciaEPEC;
};
// A confirmed change of `comboModo`, by page.
void alterarModoEmissaoFacade(edoc::TipoPagina pagina, const IComboModo& comboModo, const AcoesModoPagina& acoes);
