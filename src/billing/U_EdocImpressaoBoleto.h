#pragma once

#include "billing/geracao_boleto.h"
#include "edoc_core/impressao_boleto.h"
#include "forms/C_Filter.h"

#include <QPointer>

class QToolButton;

// The slip form of the document managers ("Detalhe Nota Faturada"), a window that is never shown:
// the managers create it for one slip step, set the company and the "only when none exists yet"
// choice, call one entry point and release it. Its work is the run without widgets it holds
// (GeracaoBoleto); the form adds the range warning window and the managers' interface.
class TF_eDocImpressaoBoleto : public TFilter, public IImpressaoBoleto
{
    Q_OBJECT
public:
    explicit TF_eDocImpressaoBoleto(QWidget* parent = nullptr);
    ~TF_eDocImpressaoBoleto() override;

    QToolButton* b_Sair;
    // The print-only path's button; nothing shows it.
    QToolButton* B_ImpressaoLaser;

    // The run with the form's fields (Empresa, Imprimir, Faturamento, ID_SERASA_PEFIN_ITEM,
    // ImpressaoBoletoPelaTelaTituloReceber...), its queries and its slip.
    billing::GeracaoBoleto& boletos() const { return *m_boletos; }

    void b_SairClick();
    // The print-only path: the slips of the notes in key list 9 printed or previewed one by one.
    void B_ImpressaoLaserClick();

    // IImpressaoBoleto
    void setEmpresa(double empresa) override;
    void SetEnviaBoletoApenasSeNaoExistir(int valor) override;
    bool GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel) override;
    bool ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar) override;
    bool abrirDuplicatas() override;
    void setConsultaDuplicata(ConsultaDuplicata consulta) override;
    report::Report& ppRpDuplicata() override;
    void fecharConsultas() override;

    bool GerarBoleto(const QString& Origem, const QString& Operacao, int OpcaoValor, const QDate& DataBase,
                     const QString& Justificativa, bool regerar, bool Enviar, bool SomenteLinhaDigitavel);

private:
    billing::GeracaoBoleto* m_boletos;
};

// The unit's form while a caller holds it.
extern QPointer<TF_eDocImpressaoBoleto> F_eDocImpressaoBoleto;
