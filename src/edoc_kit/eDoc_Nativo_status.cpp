// The kit-mode manager's work through the kit: the service status, the issue-mode lists and
// switches, and the certificate's expiry.
#include "edoc_kit/U_eDoc_Nativo.h"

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
    // The texts must match the list's entries exactly, since mostrarModoDoComponente looks them up
    // with findText. There is no default case, so the normal mode and any value outside the enum
    // both end at the last return.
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

// The CT-e mode list's entry of a component mode.
QString textoModoCTe(kit::ModoCTe modo)
{
    // Same rule as for the NF-e: a mode added to the kit without a case here would be shown as
    // "Normal".
    switch (modo) {
    case kit::ModoCTe::moFSDA:
        return QStringLiteral("FS-DA");
    case kit::ModoCTe::moSVCRS:
        return QStringLiteral("SVC-RS");
    case kit::ModoCTe::moSVCSP:
        return QStringLiteral("SVC-SP");
    case kit::ModoCTe::moEPEC:
        return QStringLiteral("EPEC");
    case kit::ModoCTe::moNFF:
        return QStringLiteral("NFF");
    case kit::ModoCTe::moNormal:
        break;
    }
    return QStringLiteral("Normal");
}

// The mode the user chose stays for the next openings: the kit reads it from the user's INI.
void guardarModoKit(const QString& arquivo, int modo)
{
    ui::runGuarded([&] {
        QSettings ini(frame::userConfigFile(arquivo), QSettings::IniFormat);
        // The mode is stored as the enum's number, so renumbering the kit's modes would change the
        // meaning of files already saved.
        ini.setValue(QStringLiteral("Kit/ModoOperacao"), modo);
        // QSettings writes lazily; without the sync, status() could still report no error for a
        // file that cannot be written.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw platform::Error(QStringLiteral("Não foi possível gravar o modo de emissão em %1").arg(ini.fileName()));
    });
}

} // namespace

void TF_eDoc_Nativo::prepararPainelPagina(TipoPagina tipo)
{
    prepararPainelImpressao(tipo);
    // Remains in force for the NF-e, romaneio, purchase order and DF-e pages; the other kinds
    // replace it in their case.
    QString certificado = QStringLiteral("nfe");
    switch (tipo) {
    case TipoPagina::CTe:
    case TipoPagina::Viagem:
        // The list marks FS-DA by the permission of the listed documents' company.
        if (retornaQueryPagina())
            aplicarPermissaoFSDA(::verificarPermiteContingenciaFSDA(codigoEmpresaPagina()));
        ::carregarModosEmissaoCTe(listaModos(), *this, spdCTe->UF(), vPermiteContigenciaFSDA);
        // The list has to be loaded by now, because the entry is searched in it. The FS-DA
        // permission comes earlier still, since it is an input of that loading.
        mostrarModoDoComponente(textoModoCTe(spdCTe->ModoOperacao()));
        certificado = QStringLiteral("cte");
        break;
    case TipoPagina::NFe:
    case TipoPagina::Romaneio:
    case TipoPagina::OrdemCompra: {
        ::carregarModosEmissaoNFe(listaModos(), *this, spdNFe->UF());
        mostrarModoDoComponente(textoModoNFe(spdNFe->ModoOperacao()));
        break;
    }
    // For MDF-e, NFS-e and DF-e no mode list is loaded here; the case settles only which
    // certificate is checked.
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

// The list names the mode the component issues in, also one chosen in an earlier session.
void TF_eDoc_Nativo::mostrarModoDoComponente(const QString& entrada)
{
    // findText gives -1 for a missing entry and 0 for the first, and in both cases the list stays
    // as loaded. If "EPEC" is the third entry, the result is 2 and that entry is selected.
    const int atual = comboModo->findText(entrada);
    if (atual > 0) {
        listaModos().setCurrentIndex(atual);
        // The tag takes the same index, so it agrees with the entry now shown.
        listaModos().setTag(atual);
    }
}

// --- issue modes ------------------------------------------------------------------------------

void TF_eDoc_Nativo::setarModoNFe(const QString& modo)
{
    // Serves twice: to put the component back when the change is undone, and to tell at the end
    // whether the mode really changed.
    const kit::ModoNFe anterior = spdNFe->ModoOperacao();
    // FS-DA is a paper contingency: the component stays normal, the reason is still asked for.
    const bool fsda = modo.toUpper() == QLatin1String("FS-DA");
    // trocarModo receives its steps as functions: apply the mode, go back to the former one, and
    // tell whether the outcome is a contingency. FS-DA has to be answered by its text, because the
    // component's own mode does not show it.
    trocarModo(
        modo,
        [&] {
            const std::optional<kit::ModoNFe> novo = modoNFePorTexto(modo);
            if (novo)
                spdNFe->setModoOperacao(*novo);
            // A text that matches no kit mode gives false and leaves the component as it was.
            return novo.has_value();
        },
        [&] { spdNFe->setModoOperacao(anterior); },
        [&] { return fsda || spdNFe->ModoOperacao() != kit::ModoNFe::moNormal; });
    // Compared after the whole exchange: going from normal to EPEC is saved, but a change that was
    // undone, or the same mode chosen again, writes nothing.
    if (spdNFe->ModoOperacao() != anterior)
        guardarModoKit(QStringLiteral("nfeConfig.ini"), int(spdNFe->ModoOperacao()));
}

void TF_eDoc_Nativo::setarModoMDFe(const QString& modo)
{
    const kit::ModoMDFe anterior = spdMDFe->ModoOperacao();
    // The same exchange as for the NF-e, with no paper mode to allow for: the last function looks
    // at the component's mode alone.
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

// The shared routine gets the active page's kind and one set of functions per document. They read
// the list and the component when called, so they see the choice as it stands at that moment.
void TF_eDoc_Nativo::alterarModoEmissaoFacade()
{
    ::alterarModoEmissaoFacade(paginaAtiva().tipo(), listaModos(),
                               {[this](const QString& modo) {
                                    // The CT-e mode is changed by a shared routine that reports
                                    // nothing back, so the comparison before and after decides
                                    // whether the INI is written.
                                    const kit::ModoCTe anterior = spdCTe->ModoOperacao();
                                    ::alterarModoEmissaoCTe(modo, *spdCTe, *this);
                                    if (spdCTe->ModoOperacao() != anterior)
                                        guardarModoKit(QStringLiteral("cteConfig.ini"), int(spdCTe->ModoOperacao()));
                                },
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
    // A company of country 5860 gets no status query at all; the log and the timer stay as they
    // are.
    if (codigoPaisEmpresa() == 5860)
        return;
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    // The choice in the list decides here: with "FS-DA" or "EPEC" nothing is asked and the
    // progress log is not cleared.
    if (forma.descricao == QLatin1String("FS-DA") || forma.descricao == QLatin1String("EPEC"))
        return;
    atualizarStatusServico(
        *this, *this, [this] { ::consultarStatusServicoNFe(*spdNFe, *this); },
        [this] { return spdNFe->GetVencimentoCertificado(); },
        [this] {
            // This looks at the component and not at the list, so it also covers a component in
            // EPEC while the list shows another entry. The automatic refresh then stops.
            if (spdNFe->ModoOperacao() == kit::ModoNFe::moEPEC)
                TimerAtualizaStatus->stop();
            RichProgresso->clear();
        });
}

void TF_eDoc_Nativo::atualizarStatusFacade()
{
    // Read before the query, because the query itself may disable the button. Enabled before and
    // disabled after means that a query went out; a button that was already grey brings no log
    // entry.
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
