#pragma once

#include "edoc_core/exibir_log.h"
#include "edoc_core/paineis_manager.h"

#include <QStringList>

// Records what the manager's routines show, as the form would.
class PainelGravado : public IPainelStatusServico,
                      public IContingenciaManager,
                      public IPainelCertificado,
                      public IPainelFalhaComunicacao,
                      public IExibirLog
{
public:
    QString servicoContingencia, lblSefaz, lblScan;
    bool btnAtualizaStatus = true;
    int timerIniciado = 0;
    int timerParado = 0;
    int certificadoAguardado = 0;
    bool grupoMotivoVisivel = false;
    int motivoLimpo = 0;
    QString lblAmbiente;
    QString lblInfoCertificado = QStringLiteral("(não tocado)");
    QString lblInfoDataCertificado;
    bool dataVermelha = false;
    bool painelFalhaVisivel = false;
    ApresentacaoFalha falha;
    bool caixasVisiveis = true;
    bool botoesHabilitados = true;
    QStringList log; // "cor: texto"

    void setNomeServicoContingencia(const QString& t) override { servicoContingencia = t; }
    void setLblSefaz(const QString& t) override { lblSefaz = t; }
    void setLblScan(const QString& t) override { lblScan = t; }
    bool btnAtualizaStatusHabilitado() const override { return btnAtualizaStatus; }
    void setBtnAtualizaStatusHabilitado(bool h) override { btnAtualizaStatus = h; }
    void iniciarTimerAtualizaStatus() override { ++timerIniciado; }
    void pararTimerAtualizaStatus() override { ++timerParado; }
    void aguardarCertificadoValido(std::function<QDateTime()>) override { ++certificadoAguardado; }

    void setGroupBoxMotivoContingenciaVisivel(bool v) override { grupoMotivoVisivel = v; }
    void limparMotivoContingencia() override { ++motivoLimpo; }
    void setLblAmbiente(const QString& t) override { lblAmbiente = t; }

    void setLblInfoCertificado(const QString& t) override { lblInfoCertificado = t; }
    void setLblInfoDataCertificado(const QString& d) override { lblInfoDataCertificado = d; }
    void destacarDataCertificado() override { dataVermelha = true; }

    void setPainelFalhaComunicacao(bool v, const ApresentacaoFalha& a) override
    {
        painelFalhaVisivel = v;
        falha = a;
    }
    void setCaixasManagerVisiveis(bool v) override { caixasVisiveis = v; }
    void habilitarBotoesAcao(bool h) override { botoesHabilitados = h; }

    void exibirLog(const QString& texto, const QColor& cor) override { log << cor.name() + QStringLiteral(": ") + texto; }
};
