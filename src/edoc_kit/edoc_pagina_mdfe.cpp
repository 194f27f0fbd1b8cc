#include "edoc_kit/edoc_pagina_mdfe.h"

#include "edoc_core/modos_emissao.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"
#include "platform/ui/message_dialogs.h"

namespace edoc {

PaginaMDFe::PaginaMDFe(IMolduraManager& moldura, kit::IKitMDFe& spdMDFe, QWidget* aba)
    : PaginaMDFeBase(moldura, aba), m_spdMDFe(spdMDFe)
{
}

PaginaMDFe::~PaginaMDFe() = default;

// --- opening ----------------------------------------------------------------------------------

bool PaginaMDFe::abrir(int)
{
    IMolduraManager& m = moldura();
    configurarBotoes(true);
    if (!listarManifestosEntregues())
        return false;
    // The certificate's expiry is shown by the frame once the page has listed its manifests.
    m.recarregarParametros();
    prepararModoEmissao();
    ::consultarStatusServicoMDFe(m_spdMDFe, m);
    m.setLblAmbiente(m_spdMDFe.ambiente() == kit::Ambiente::Producao ? QStringLiteral("Produção")
                                                                     : QStringLiteral("Homologação"));
    return true;
}

void PaginaMDFe::aoAtivar()
{
    configurarBotoes(false);
    reabrirLista();
    if (!Q_MDFe->isEmpty()) {
        moldura().recarregarParametros();
        prepararModoEmissao();
    }
}

void PaginaMDFe::prepararModoEmissao()
{
    carregarModosMDFe();
    moldura().setGroupBoxMotivoContingenciaVisivel(m_spdMDFe.ModoOperacao() != kit::ModoMDFe::moNormal);
}

// --- send ---------------------------------------------------------------------------------------

void PaginaMDFe::enviar()
{
    IMolduraManager& m = moldura();
    executarNaSelecao(
        [&](db::Query& selecao) {
            EnvioMDFe envio(m_spdMDFe, Q_MDFe->database(), m);
            const std::optional<TRetornoManager> enviado = envio.enviarSelecao(
                selecao, ordemExibicao(), opcoesEnvioMDFe(),
                [](const QString& aviso) { ui::warning(aviso); }, [&m] { m.limparLog(); });
            if (!enviado)
                return false;
            enviarEmailAposAutorizacao();
            m.exibirLog(QString());
            return true;
        },
        false);
}

} // namespace edoc
