#pragma once

#include "edoc_core/exibir_log.h"
#include "forms/C_Form5.h"

#include <QPointer>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace integracoes {
class MonitoramentoViagens;
enum class Acao;
} // namespace integracoes

// The trip-monitoring form: one romaneio of one company, its monitoring service's operations on
// buttons and their progress log. The work is MonitoramentoViagens's (monitoramento()); the form
// shows the romaneio, runs the buttons with the others disabled, and draws the log.
//
// Callers set monitoramento()->vCodigoEmpresa and vSequencialRomaneio, then FormShow(). The
// document managers do so without showing it and press btn_EnviaClick().
class TF_IntegracaoMonitoramentoViagens : public TF_Single_Form5, public IExibirLog
{
    Q_OBJECT
public:
    explicit TF_IntegracaoMonitoramentoViagens(QWidget* parent = nullptr);
    ~TF_IntegracaoMonitoramentoViagens() override;

    integracoes::MonitoramentoViagens* monitoramento() const { return m_monitoramento; }

    QLabel* lblRomaneio;
    QLabel* lblPlaca;
    QLabel* lblCodigoTransportador;
    QLabel* lblNomeTransportador;
    QGroupBox* gbOperacoes;
    QPushButton* btn_Envia;
    QPushButton* btnCorrige;
    QPushButton* btnCancela;
    QPushButton* btnEnviaCarga;
    QPushButton* btnProcessaRetorno;
    QPushButton* btnCancelaRota;
    QPushButton* btnEnviaPedidos;
    QPushButton* btnApisulEnvia;
    QPushButton* btnApisulCancela;
    QPushButton* btnApisulBusca;
    QGroupBox* gbProgresso;
    QTextEdit* memoRetorno;
    QPlainTextEdit* mmRequest;

    // Reads the company's layout and API and the romaneio; needs no visible window.
    void FormShow() override;
    // Shows the Ravex route-planning operations, as the host's route-planning screen does.
    void exibirOperacoesRoteirizacao();

    void btn_EnviaClick();
    void btnCorrigeClick();
    void btnCancelaClick(); // asks first
    void btnEnviaCargaClick();
    void btnProcessaRetornoClick();
    void btnCancelaRotaClick();
    void btnEnviaPedidosClick();
    void btnApisulEnviaClick();
    void btnApisulBuscaClick();
    void btnApisulCancelaClick();

    void exibirLog(const QString& texto, const QColor& cor = QColor(Qt::black)) override;

private:
    // Runs a button's work with every operation button disabled, then shows the romaneio again.
    void operar(const std::function<void()>& trabalho);
    void mostrarRomaneio();

    integracoes::MonitoramentoViagens* m_monitoramento;
};

// The form of the romaneio being integrated (the last one created), as the managers keep it.
extern QPointer<TF_IntegracaoMonitoramentoViagens> F_IntegracaoMonitoramentoViagens;
