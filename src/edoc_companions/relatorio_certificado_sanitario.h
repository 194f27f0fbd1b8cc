#pragma once

#include "forms/C_Print_Form.h"

#include <QPointer>
#include <QString>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTimeEdit;
class TNumEdit;

namespace db {
class DataSet;
class Query;
} // namespace db
namespace report {
class CharacterGrid;
}

// The printing parameters of the sanitary inspection certificate ("Certificado Sanitário") and the
// transit guide ("Guia Trânsito") of one output note: the values the invoice does not hold, the
// page geometry of the configured layout, and the layout's print routine (layouts_certificado.h),
// which prints on the dot-matrix page RDprint1 through the public steps below.
//
// The opener (a document manager, once per selected NF-e) gives the note: vSequencialNotaSaida
// (MERVA_MAT.NOTA_SAIDA), vNumeroNota (its number) and vCodigoEmpresa, and its selection, whose
// current row's CIDADE and NOME_EMPRESA the totals blocks print.
class TF_Rel_Nota_Avulsa_Certificado_Inspecao : public TF_Print_Form
{
    Q_OBJECT
public:
    explicit TF_Rel_Nota_Avulsa_Certificado_Inspecao(QWidget* parent = nullptr);
    ~TF_Rel_Nota_Avulsa_Certificado_Inspecao() override;

    QGroupBox* rgTipoDocumento;
    QRadioButton* rbGuiaTransito;         // value 0
    QRadioButton* rbCertificadoSanitario; // value 1
    QLineEdit* edSerie;
    QLineEdit* edGrau1;
    QLineEdit* edGrau2;
    TNumEdit* edVias;
    QTimeEdit* AdrockDateTimeEdit3;
    QPlainTextEdit* Memo1;
    QLineEdit* edNumeroLacre;
    QLineEdit* edMeioTransporte;
    QLineEdit* edPlaca;
    QLabel* LblSIF;
    QLineEdit* EdtSif;
    QLineEdit* edtEstabelecimentoOrigem;
    report::CharacterGrid* RDprint1;

    db::Query* Q_Relatorio;
    db::Query* Q_RelatorioProdutoSIF;
    db::Query* Q_Parametro_Impressao;
    db::Query* Q_Verifica_Imprime_Dados;

    // The note printed, as the opener hands it.
    double vSequencialNotaSaida = 0;
    double vNumeroNota = 0;
    double vCodigoEmpresa = 0;
    QPointer<db::DataSet> vSelecaoNFe;

    // Kept by the layout routines during one print.
    int LinIni = 0;
    int Lin = 0;
    int Col = 0;
    double Total_Quantidade = 0;
    double Total_Peso = 0;
    double Total_Formulario_Qtde = 0;
    double Total_Formulario_Peso = 0;
    QString Consignatario_Ini;
    QString Consignatario_Fim;
    QString Destino_Ini;
    QString Destino_Fim;
    bool ImprimeDiversos = false;
    bool ChecouDiversos = false;
    int layout_comestivel = 0;

    // -1 while no kind is chosen, 0 transit guide, 1 certificate.
    int tipoDocumento() const;

    // The totals blocks of the pre-printed forms, at the current page.
    void ImprimeTotaisCertificadoSanitario();
    void ImprimeTotaisCertificadoSanitarioB();
    void ImprimeTotaisGuiaTransitoA();
    void ImprimeTotaisGuiaTransitoB();
    void ImprimeTotaisGuiaTransitoC();
    void ImprimeTotaisGuiaTransitoD();
    // The several-consignees rule, on the current row of Q_Relatorio.
    void VerificaDiversos();
    // Line breaks among the first (trimmed length) characters become blanks.
    QString RemoveChar(const QString& Line);
    // 1 when the note's products are edible, 0 when not; no product rows: message and silent abort.
    int VerificaProdutoComestivelNaoComestivel();

    // What the layouts print besides the query's rows.
    QString cidadeEmpresa() const;
    QString nomeEmpresa() const;
    bool imprimeDadosCertificado() const { return m_imprimeDados; }
    bool metodoC() const;

    void B_VisualizaClick(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;

protected:
    void FormShow() override;

private:
    void criaControles();
    void aplicarGeometriaGuia(const QString& layout);
    void aplicarGeometriaCertificado(const QString& layout);
    void ImprimeGuiaTransito();
    void ImprimeCertificadoSanitario();
    void executarLayout(const QString& layout, const QString& falha);

    bool m_imprimeDados = false;
};
