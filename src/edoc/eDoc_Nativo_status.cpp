// The kit-mode manager's work through the kit: the service status, the issue-mode lists and
// switches, and the certificate's expiry.
#include "edoc/U_eDoc_Nativo.h"

#include "edoc_core/certificado_manager.h"
#include "edoc_core/forma_emissao.h"
#include "edoc_core/modos_emissao.h"
#include "edoc_frame/pagina_edoc.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/ui/guarded.h"

#include <QComboBox>
#include <QSettings>
#include <QTextEdit>
#include <QTimer>

using edoc::TipoPagina;

namespace {

// The NF-e mode list's entry of a component mode.
QString textoModoNFe(kit::ModoNFe modo)
{
    switch (modo) {
    case kit::ModoNFe::moEPEC:
        return QStringLiteral("EPEC");
    case kit::ModoNFe::moSVCAN:
        return QStringLiteral("SVC-AN");
    case kit::ModoNFe::moSVCRS:
        return QStringLiteral("SVC-RS");
    case kit::ModoNFe::moNormal:
        break;
    }
    return QStringLiteral("Normal");
}

} // namespace

void TF_eDoc_Nativo::prepararPainelPagina(TipoPagina tipo)
{
    prepararPainelImpressao(tipo);
    QString certificado = QStringLiteral("nfe");
    switch (tipo) {
    case TipoPagina::CTe:
    case TipoPagina::Viagem:
        // The list marks FS-DA by the permission of the listed documents' company.
        if (retornaQueryPagina())
            aplicarPermissaoFSDA(::verificarPermiteContingenciaFSDA(codigoEmpresaPagina()));
        ::carregarModosEmissaoCTe(listaModos(), *this, spdCTe->UF(), vPermiteContigenciaFSDA);
        certificado = QStringLiteral("cte");
        break;
    case TipoPagina::NFe:
    case TipoPagina::Romaneio:
    case TipoPagina::OrdemCompra: {
        ::carregarModosEmissaoNFe(listaModos(), *this, spdNFe->UF());
        // The list names the mode the component issues in, also one chosen in an earlier session.
        const int atual = comboModo->findText(textoModoNFe(spdNFe->ModoOperacao()));
        if (atual > 0) {
            listaModos().setCurrentIndex(atual);
            listaModos().setTag(atual);
        }
        break;
    }
    case TipoPagina::MDFe:
        certificado = QStringLiteral("mdfe");
        break;
    case TipoPagina::NFSe:
        certificado = QStringLiteral("nfse");
        break;
    case TipoPagina::DFe:
        break;
    }
    ::VerificaVencimentoCertificado(certificado, {spdNFe, spdCTe, spdMDFe}, codigoEmpresaPagina(), *this);
}

// --- issue modes ------------------------------------------------------------------------------

void TF_eDoc_Nativo::setarModoNFe(const QString& modo)
{
    const kit::ModoNFe anterior = spdNFe->ModoOperacao();
    // FS-DA is a paper contingency: the component stays normal, the reason is still asked for.
    const bool fsda = modo.toUpper() == QLatin1String("FS-DA");
    trocarModo(
        modo,
        [&] {
            const std::optional<kit::ModoNFe> novo = modoNFePorTexto(modo);
            if (novo)
                spdNFe->setModoOperacao(*novo);
            return novo.has_value();
        },
        [&] { spdNFe->setModoOperacao(anterior); },
        [&] { return fsda || spdNFe->ModoOperacao() != kit::ModoNFe::moNormal; });
    // The mode chosen stays for the next openings, as the kit reads it from the user's INI.
    if (spdNFe->ModoOperacao() != anterior)
        ui::runGuarded([this] {
            QSettings ini(frame::userConfigFile(QStringLiteral("nfeConfig.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Kit/ModoOperacao"), int(spdNFe->ModoOperacao()));
            ini.sync();
            if (ini.status() != QSettings::NoError)
                throw platform::Error(QStringLiteral("Não foi possível gravar o modo de emissão em %1").arg(ini.fileName()));
        });
}

void TF_eDoc_Nativo::setarModoMDFe(const QString& modo)
{
    const kit::ModoMDFe anterior = spdMDFe->ModoOperacao();
    trocarModo(
        modo,
        [&] {
            const std::optional<kit::ModoMDFe> novo = modoMDFePorTexto(modo);
            if (novo)
                spdMDFe->setModoOperacao(*novo);
            return novo.has_value();
        },
        [&] { spdMDFe->setModoOperacao(anterior); },
        [&] { return spdMDFe->ModoOperacao() != kit::ModoMDFe::moNormal; });
}

void TF_eDoc_Nativo::alterarModoEmissaoFacade()
{
    ::alterarModoEmissaoFacade(paginaAtiva().tipo(), listaModos(),
                               {[this](const QString& modo) { ::alterarModoEmissaoCTe(modo, *spdCTe, *this); },
                                [this](const QString& modo) { setarModoMDFe(modo); },
                                [this] { return formaEmissaoMDFe(comboModo->currentIndex()).descricao; },
                                [this](const QString& modo) { setarModoNFe(modo); },
                                [this] {
                                    TFormaEmissao forma;
                                    obterFormaEmissao(forma);
                                    return forma.descricao;
                                },
                                [this](bool habilitar) { HabilitarControleContingenciaEPEC(habilitar); }});
}

// --- service status ---------------------------------------------------------------------------

void TF_eDoc_Nativo::atualizarStatusServicoNFe()
{
    if (codigoPaisEmpresa() == 5860)
        return;
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    if (forma.descricao == QLatin1String("FS-DA") || forma.descricao == QLatin1String("EPEC"))
        return;
    atualizarStatusServico(
        *this, *this, [this] { ::consultarStatusServicoNFe(*spdNFe, *this); },
        [this] { return spdNFe->GetVencimentoCertificado(); },
        [this] {
            if (spdNFe->ModoOperacao() == kit::ModoNFe::moEPEC)
                TimerAtualizaStatus->stop();
            RichProgresso->clear();
        });
}

void TF_eDoc_Nativo::atualizarStatusFacade()
{
    const bool livre = btnAtualizaStatusHabilitado();
    ::atualizarStatusFacade(paginaAtiva().tipo(),
                            {[this] { ::atualizarStatusMDFe(*spdMDFe, *this, *this); },
                             [this] { ::atualizarStatusCTe(*spdCTe, *this, *this); },
                             [this] { paginaAtiva().exibirStatusServico(); }, [this] { atualizarStatusServicoNFe(); }},
                            *this);
    // The button stays grey until the timer lets the next query go: the log says the query is
    // over and what it answered.
    if (livre && !btnAtualizaStatusHabilitado())
        registrarStatusServico();
}
