// The service status, issue modes and contingency of the kit-mode manager, and its printer choice.
#include "edoc/U_eDoc_Nativo.h"

#include "edoc/edoc_modo_combo.h"
#include "edoc_core/contingencia_nfe.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/forma_emissao.h"
#include "edoc_core/modelo_documento.h"
#include "edoc_core/modos_emissao.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/desktop/ini_file.h"
#include "platform/ui/message_dialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace {

using edoc::TipoPagina;

// The page on display as the routines of edoc_core know it.
PaginaManager paginaManager(TipoPagina tipo)
{
    switch (tipo) {
    case TipoPagina::NFe:
        return PaginaManager::NFe;
    case TipoPagina::CTe:
        return PaginaManager::CTe;
    case TipoPagina::Viagem:
        return PaginaManager::Viagem;
    case TipoPagina::MDFe:
        return PaginaManager::MDFe;
    case TipoPagina::NFSe:
        return PaginaManager::NFSe;
    default:
        return PaginaManager::Outra;
    }
}

const QString kTextoPendentes = QStringLiteral("Documentos em Contingência não Autorizados: %s (Transmitir)");

} // namespace

void TF_eDoc_Nativo::carregarMotivosContingencia(const QString& motivos)
{
    ComboBoxMotivoContingencia->clear();
    ComboBoxMotivoContingencia->addItems(separarMotivosContingencia(motivos));
    ComboBoxMotivoContingencia->setCurrentIndex(-1);
}

void TF_eDoc_Nativo::trocarModo(const QString& modo, const std::function<bool()>& trocar,
                                const std::function<void()>& voltar, const std::function<bool()>& emContingencia)
{
    try {
        if (!trocar())
            throw platform::Error(QStringLiteral("Modo de emissão desconhecido: %1.").arg(modo));
        const bool contingencia = emContingencia();
        if (!contingencia)
            ComboBoxMotivoContingencia->setCurrentIndex(-1);
        GroupBoxMotivoContingencia->setVisible(contingencia);
        if (contingencia)
            ui::information(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                            QStringLiteral("\rInforme o Motivo da Contingência."));
        else
            ui::information(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"));
    } catch (const std::exception& e) {
        try {
            voltar();
        } catch (const std::exception&) {
            // The group below shows the mode the component was left in.
        }
        GroupBoxMotivoContingencia->setVisible(emContingencia());
        const QString mensagem = platform::messageOf(e);
        exibirLog(mensagem, edoc::cor::falha());
        ui::error(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                  mensagem);
    }
}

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

void TF_eDoc_Nativo::setarFormaEmissaoNFe(int id_nota, int forma_emissao)
{
    QString motivo;
    obterMotivoContingencia(motivo);
    ::setarFormaEmissaoNFe(id_nota, forma_emissao, motivo);
}

// --- service status ---------------------------------------------------------------------------

void TF_eDoc_Nativo::definirStatusBloqueado(bool bloqueado)
{
    m_statusBloqueado = bloqueado;
    btnAtualizaStatus->setEnabled(!bloqueado && m_bloqueios == 0);
}

void TF_eDoc_Nativo::consultarStatusServicoMDFe()
{
    ::consultarStatusServicoMDFe(*spdMDFe, *this);
}

void TF_eDoc_Nativo::consultarStatusServicoNFe()
{
    ::consultarStatusServicoNFe(*spdNFe, *this);
}

void TF_eDoc_Nativo::consultarStatusServicoCTe()
{
    ::consultarStatusServicoCTe(*spdCTe, *this);
}

void TF_eDoc_Nativo::atualizarStatusMDFe()
{
    ::atualizarStatusMDFe(*spdMDFe, *this, *this);
}

void TF_eDoc_Nativo::atualizarStatusCTe()
{
    ::atualizarStatusCTe(*spdCTe, *this, *this);
}

void TF_eDoc_Nativo::atualizarStatusServicoNFe()
{
    if (codigoPaisEmpresa() == 5860)
        return;
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    if (forma.descricao == QLatin1String("FS-DA") || forma.descricao == QLatin1String("EPEC"))
        return;
    atualizarStatusServico(
        *this, *this, [this] { consultarStatusServicoNFe(); }, [this] { return spdNFe->GetVencimentoCertificado(); },
        [this] {
            if (spdNFe->ModoOperacao() == kit::ModoNFe::moEPEC)
                TimerAtualizaStatus->stop();
            RichProgresso->clear();
        });
}

void TF_eDoc_Nativo::atualizarStatusFacade()
{
    const bool livre = btnAtualizaStatusHabilitado();
    ::atualizarStatusFacade(paginaManager(paginaAtiva().tipo()),
                            {[this] { atualizarStatusMDFe(); }, [this] { atualizarStatusCTe(); },
                             [this] { paginaAtiva().exibirStatusServico(); }, [this] { atualizarStatusServicoNFe(); }},
                            *this);
    // The button stays grey until the timer lets the next query go: the log says the query is
    // over and what it answered.
    if (livre && !btnAtualizaStatusHabilitado())
        registrarStatusServico();
}

void TF_eDoc_Nativo::registrarStatusServico()
{
    const QString emOperacao = QStringLiteral("Serviço em operação");
    const QString semResposta = QStringLiteral("Não foi possível verificar o status do serviço");
    const auto linha = [&](const QString& titulo, const QString& texto) {
        if (texto.isEmpty())
            return;
        const QColor cor = texto == emOperacao    ? edoc::cor::sucesso()
                           : texto == semResposta ? edoc::cor::falha()
                                                  : edoc::cor::progresso();
        exibirLog(titulo + QStringLiteral(": ") + texto, cor);
    };
    linha(QStringLiteral("Situação SEFAZ"), lblSefaz->text());
    linha(Label22->text(), lblScan->text());
    // With an expired certificate the button waits for a new one, as the log has said.
    if (!m_vencimentoAguardado)
        exibirLog(QStringLiteral("Consulta concluída; \"Atualiza\" volta a ficar disponível em %1 minutos.")
                  .arg(TimerAtualizaStatus->interval() / 60000));
}

void TF_eDoc_Nativo::iniciarTimerAtualizaStatus()
{
    TimerAtualizaStatus->start();
}

void TF_eDoc_Nativo::aguardarCertificadoValido(std::function<QDateTime()> vencimento)
{
    m_vencimentoAguardado = std::move(vencimento);
    TimerAtualizaStatus->start();
}

void TF_eDoc_Nativo::TimerAtualizaStatusTimer()
{
    if (m_vencimentoAguardado) {
        try {
            if (BuscaDataHoraServidor() > m_vencimentoAguardado())
                return;
        } catch (const std::exception&) {
            return; // still no readable certificate
        }
        m_vencimentoAguardado = {};
    }
    definirStatusBloqueado(false);
    TimerAtualizaStatus->stop();
}

// --- issue modes ------------------------------------------------------------------------------

void TF_eDoc_Nativo::aplicarPermissaoFSDA(bool permite)
{
    vPermiteContigenciaFSDA = permite;
    m_delegateModo->setDesenhoProprio(!permite);
    comboModo->view()->viewport()->update();
    ComboModoQt(*comboModo).setTag(comboModo->currentIndex());
}

void TF_eDoc_Nativo::comboModoChange()
{
    if (vPermiteContigenciaFSDA)
        return;
    ComboModoQt lista(*comboModo);
    const int escolhida = lista.currentIndex();
    if (escolhida >= 0 && lista.itemData(escolhida) == 1)
        lista.setCurrentIndex(lista.tag());
    else
        lista.setTag(escolhida);
}

void TF_eDoc_Nativo::comboModoCloseUp()
{
    if (!vPermiteContigenciaFSDA && entradaFSDA(comboModo->currentIndex(), comboModo->currentText())) {
        comboModo->setCurrentIndex(0);
        ComboModoQt(*comboModo).setTag(0);
        ui::warning(QStringLiteral("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."));
        throw platform::Abort();
    }
    if (ui::confirmation(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?")) == ui::Button::Yes)
        alterarModoEmissaoFacade();
}

void TF_eDoc_Nativo::alterarModoEmissaoFacade()
{
    ::alterarModoEmissaoFacade(paginaManager(paginaAtiva().tipo()), ComboModoQt(*comboModo),
                               {[this](const QString& modo) { alterarModoEmissaoCTe(modo); },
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

void TF_eDoc_Nativo::carregarModosEmissaoCTe()
{
    ComboModoQt combo(*comboModo);
    ::carregarModosEmissaoCTe(combo, *this, spdCTe->UF(), vPermiteContigenciaFSDA);
}

void TF_eDoc_Nativo::carregarModosEmissaoNFe()
{
    ComboModoQt combo(*comboModo);
    ::carregarModosEmissaoNFe(combo, *this, spdNFe->UF());
}

TFormaEmissao TF_eDoc_Nativo::obterFormaEmissaoCTe() const
{
    return ::obterFormaEmissaoCTe(ComboModoQt(*comboModo));
}

void TF_eDoc_Nativo::alterarModoEmissaoCTe(const QString& modo)
{
    ::alterarModoEmissaoCTe(modo, *spdCTe, *this);
}

void TF_eDoc_Nativo::desabilitarItemModo(QComboBox* combo, int indice, bool desabilitar)
{
    if (!combo)
        return;
    ComboModoQt lista(*combo);
    ::desabilitarItemModo(&lista, indice, desabilitar, vPermiteContigenciaFSDA);
}

// --- EPEC watch -------------------------------------------------------------------------------

void TF_eDoc_Nativo::HabilitarControleContingenciaEPEC(bool Habilitar)
{
    if (!abrirParametrosSeFechado()) {
        TimerStandBy->stop();
        return;
    }
    if (Q_Parametros->fieldByName(QStringLiteral("ativa_controle_epec")).asInteger() != 1) {
        TimerStandBy->stop();
        return;
    }
    const qint64 intervalo = Q_Parametros->fieldByName(QStringLiteral("controle_epec_intervalo")).asInteger();
    if (intervalo == 0) {
        TimerStandBy->stop();
        ui::warning(QStringLiteral("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da "
                                   "NFe. Por favor Verique!"));
        throw platform::Abort();
    }
    TimerStandBy->setInterval(int(intervalo * m_msPorMinuto));
    if (Habilitar)
        TimerStandBy->start();
    else
        TimerStandBy->stop();
}

void TF_eDoc_Nativo::TimerStandByTimer()
{
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    TrataIndicadoresContingencia(forma);
}

void TF_eDoc_Nativo::TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao)
{
    if (!abrirParametrosSeFechado())
        return;
    if (Forma_Emissao.codigo != 1 || Q_Parametros->fieldByName(QStringLiteral("ativa_controle_epec")).asInteger() != 1)
        return;
    const int pendentes =
        contarNFeEpecNaoAutorizadas(Q_Parametros->fieldByName(QStringLiteral("codigo_empresa")).asFloat());
    QString texto = kTextoPendentes;
    lblTextoDocumentosPendentes->setText(texto.replace(QStringLiteral("%s"), QString::number(pendentes)));
    pnlAlerta->setVisible(pendentes > 0);
    pnlAlerta->setEnabled(pendentes > 0);
}

void TF_eDoc_Nativo::btnContingenciaClick()
{
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    if (forma.descricao.toUpper() != QLatin1String("NORMAL")) {
        ui::warning(QStringLiteral("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por "
                                   "Favor Verifique"));
        throw platform::Abort();
    }
    if (!servicos.abrirContingenciaEPEC) {
        ui::information(QStringLiteral("A lista \"Documentos em Contingência EPEC não Autorizados\" ainda não está "
                                       "disponível nesta instalação."));
        return;
    }
    servicos.abrirContingenciaEPEC(*this);
}

// --- fiscal-document server status texts ------------------------------------------------------

QString TF_eDoc_Nativo::validarStatus(const QString& retorno)
{
    const StatusServidor status = lerStatusServidor(retorno);
    lblAmbiente->setText(status.ambiente);
    if (status.indiceModo >= 0 && status.indiceModo < comboModo->count())
        comboModo->setCurrentIndex(status.indiceModo);
    GroupBoxMotivoContingencia->setVisible(comboModo->currentIndex() != 0);
    lblScan->setText(status.situacaoScan);
    lblSefaz->setText(status.situacaoSefaz);
    return status.modo;
}

void TF_eDoc_Nativo::validarModo(const QString& retorno)
{
    exibirLog(textoAposDelimitador(retorno, m_clienteManager->delimitador()), edoc::cor::progresso());
}

// --- printer choice and model codes -----------------------------------------------------------

void TF_eDoc_Nativo::selecionarImpressoraConfigurada()
{
    cmbImpressoras->setCurrentIndex(-1);
    for (int i = 0; i < cmbImpressoras->count(); ++i)
        if (cmbImpressoras->itemText(i) == FNomeImpressora)
            cmbImpressoras->setCurrentIndex(i);
}

void TF_eDoc_Nativo::gravarImpressoraEdoc()
{
    FNomeImpressora = cmbImpressoras->currentText();
    desktop::IniFile(arquivoEdocIni()).writeString(QStringLiteral("NFe"), QStringLiteral("Printer"), FNomeImpressora);
}

void TF_eDoc_Nativo::cmbImpressorasCloseUp()
{
    gravarImpressoraEdoc();
}

void TF_eDoc_Nativo::modeloDocumentoCupom(QString& codigo, double id_cupom)
{
    codigo = ::modeloDocumentoCupom(id_cupom, conexaoPontoVenda);
}
