#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"

#include <QString>
#include <functional>

class QWidget;
class TF_eDoc_Nativo;

namespace kit {
class IKitCTe;
class IKitMDFe;
class IKitNFe;
} // namespace kit

namespace edoc {

// The answers of one service-status check of a document kind: the texts for "Situação SEFAZ" and
// for the contingency service.
struct SituacaoServico
{
    QString sefaz;
    QString scan;
};

// Work of neighbouring parts of the manager that the frame calls: the status checks and the CT-e
// mode switch of the issue-mode lists, the FS-DA permission of the company, the temporary folder
// and the EPEC list of the server-mode manager. Each slot is connected when that work joins the
// manager (edoc::registrarGerenciadorNativo). An empty slot: the status checks, the CT-e mode
// switch and the EPEC list say they are not available yet; FS-DA is allowed, as the company
// parameter reads when it is not set; the temporary folder is the system's.
struct ServicosVizinhos
{
    std::function<SituacaoServico(kit::IKitMDFe&)> consultarStatusServicoMDFe;
    std::function<SituacaoServico(kit::IKitNFe&)> consultarStatusServicoNFe;
    std::function<SituacaoServico(kit::IKitCTe&)> consultarStatusServicoCTe;
    std::function<TFormaEmissao(TF_eDoc_Nativo&)> obterFormaEmissaoCTe;
    std::function<void(TF_eDoc_Nativo&, const QString& modo)> alterarModoEmissaoCTe;
    std::function<bool(double codigoEmpresa)> verificarPermiteContingenciaFSDA;
    // The temporary folder with its closing separator.
    std::function<QString()> GetNomeDiretorioTemp;
    // Opens the list of documents issued in EPEC contingency that are not authorised yet, modally,
    // owned by the manager.
    std::function<void(QWidget& dono)> abrirContingenciaEPEC;
};

} // namespace edoc
