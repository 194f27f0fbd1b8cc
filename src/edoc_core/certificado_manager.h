#pragma once

#include "edoc_core/paineis_manager.h"

#include <QString>

class ClienteManagerEdoc;

namespace kit {
class IKitCTe;
class IKitMDFe;
class IKitNFe;
} // namespace kit

// The kit-mode manager's components, as the certificate warning reads them (null when absent).
struct ComponentesKit
{
    kit::IKitNFe* spdNFe = nullptr;
    kit::IKitCTe* spdCTe = nullptr;
    kit::IKitMDFe* spdMDFe = nullptr;
};

// The certificate expiry warning of a page ("nfe", "cte", "mdfe" or "nfse"): days left against
// the company's qtd_dias_notificacao (50 when null), counted from the database server's date. Never
// raises: a certificate that cannot be read gives the error dialog.
void VerificaVencimentoCertificado(const QString& tipo, const ComponentesKit& componentes, double codigoEmpresa,
                                   IPainelCertificado& painel);

// How a failure text shows: over 99 characters as it is, small and left-aligned; a shorter one
// after two line breaks, large, bold and centred.
ApresentacaoFalha apresentacaoFalhaComunicacao(const QString& texto);
// Shows or hides the failure panel; the progress and manager boxes and the action buttons take
// the opposite.
void exibirFalhaComunicacao(bool visivel, const QString& texto, IPainelFalhaComunicacao& painel);
// True, with the panel showing "Atenção! " and 43 characters from the phrase, when a status reply
// says the certificate expired ("CERTIFICADO VENCIDO EM" in any case); else hides the panel.
bool verificarCertificadoVencido(const QString& texto, IPainelFalhaComunicacao& painel);

// Whether the server's CT-e is in contingency: "CONTINGENCIA" (the environment label, the mode
// list's contingency entry and the reason box follow) or "NORMAL". Error replies and transport
// failures raise.
QString retornaModoCTe(ClienteManagerEdoc& cliente, IComboModo& comboModo, IContingenciaManager& contingencia);

// The server's "NumeroAutomatico" for "NFCE", "NFE", "MDFE" or "CTE" (empty when absent, and for
// any other kind). Error replies and transport failures raise.
QString buscarNumeracaoAutomatica(ClienteManagerEdoc& cliente, const QString& tipo);
