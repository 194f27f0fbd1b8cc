#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// What the kit-mode manager's routines show on its form, as narrow interfaces the form implements
// (tests record them). Names follow the form's controls.

// The issue-mode list `comboModo`: entries with an attached value (1 marks an entry unavailable)
// and the list's tag (−1 after the selected entry was marked).
class IComboModo
{
public:
    virtual void clear() = 0;
    virtual void addItem(const QString& texto) = 0;
    virtual int count() const = 0;
    virtual QString itemText(int indice) const = 0;
    virtual void setItemText(int indice, const QString& texto) = 0;
    virtual int itemData(int indice) const = 0; // 0 when nothing is attached
    virtual void setItemData(int indice, int valor) = 0;
    virtual int currentIndex() const = 0; // −1 with nothing selected
    virtual void setCurrentIndex(int indice) = 0;
    virtual int tag() const = 0;
    virtual void setTag(int tag) = 0;

protected:
    ~IComboModo() = default;
};

// The service-status part of the manager panel.
class IPainelStatusServico
{
public:
    // `Label22`, the caption that names the contingency service whose situation `lblScan` shows
    // ("Situação SVC-SP").
    virtual void setNomeServicoContingencia(const QString& texto) = 0;
    virtual void setLblSefaz(const QString& texto) = 0;
    virtual void setLblScan(const QString& texto) = 0;
    virtual bool btnAtualizaStatusHabilitado() const = 0;
    virtual void setBtnAtualizaStatusHabilitado(bool habilitado) = 0;
    // Starts `TimerAtualizaStatus`, which enables "Atualiza" again when it fires.
    virtual void iniciarTimerAtualizaStatus() = 0;
    // Stops it: "Atualiza" stays as it is.
    virtual void pararTimerAtualizaStatus() = 0;
    // The certificate has expired: "Atualiza" stays disabled until `vencimento` (the kind's
    // certificate expiry, asked again at each interval of the timer) is no longer past.
    virtual void aguardarCertificadoValido(std::function<QDateTime()> vencimento) = 0;

protected:
    ~IPainelStatusServico() = default;
};

// The contingency reason and the environment label.
class IContingenciaManager
{
public:
    virtual void setGroupBoxMotivoContingenciaVisivel(bool visivel) = 0;
    // Clears the selection of `ComboBoxMotivoContingencia`.
    virtual void limparMotivoContingencia() = 0;
    virtual void setLblAmbiente(const QString& texto) = 0;

protected:
    ~IContingenciaManager() = default;
};

// The certificate labels of the top panel `pnlVerificaCertificado`.
class IPainelCertificado
{
public:
    virtual void setLblInfoCertificado(const QString& texto) = 0;
    virtual void setLblInfoDataCertificado(const QString& data) = 0;
    // The date label's font turns red.
    virtual void destacarDataCertificado() = 0;

protected:
    ~IPainelCertificado() = default;
};

// How the failure text shows in `MemoMensagemFalhaComunicacao`.
struct ApresentacaoFalha
{
    QString texto;
    int tamanhoFonte = 8; // points
    bool negrito = false;
    bool centralizado = false;
};

// The failure panel `pnlStatusComunicacaoManager` and what it hides.
class IPainelFalhaComunicacao
{
public:
    virtual void setPainelFalhaComunicacao(bool visivel, const ApresentacaoFalha& apresentacao) = 0;
    // `GroupBoxProgresso` and `GroupBoxEdoc`.
    virtual void setCaixasManagerVisiveis(bool visiveis) = 0;
    // The action buttons; the observation, documents, commitment-term and receipt buttons stay
    // enabled whatever `habilitar` says.
    virtual void habilitarBotoesAcao(bool habilitar) = 0;

protected:
    ~IPainelFalhaComunicacao() = default;
};
