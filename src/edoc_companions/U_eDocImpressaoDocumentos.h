#pragma once

#include "forms/C_Print_Form5.h"

#include <QPointer>
#include <QString>
#include <memory>

class ImpressaoModelos;
class QCheckBox;
class QLabel;

namespace db {
class Query;
}

// What the CT-e documents dialog hands back to the manager that opened it: the freight letter and
// the trip's fuel-supply report of the CT-e in key list 16, printed (true) or previewed.
class IGerenciadorDocumentosCTe
{
public:
    virtual void imprimeCartaFrete(bool imprimir) = 0;
    virtual void previewAbastecimentoViagem(bool imprimir) = 0;
    // After the dialog closed: the inbound note of each letter of the last print that has none.
    virtual void geraNotaEntradaCartaFrete() = 0;

protected:
    ~IGerenciadorDocumentosCTe() = default;
};

// The CT-e documents dialog ("Impressão de Documentos"): for the CT-e whose ids the manager put in
// key list 16, the service-contract and declaration templates that apply (each run with key list
// 17 holding its CT-e), and the freight letter and the fuel-supply report through the manager.
class TF_eDocImpressaoDocumentos : public TF_Print_Form5
{
    Q_OBJECT
public:
    TF_eDocImpressaoDocumentos(IGerenciadorDocumentosCTe& gerenciador, QWidget* dono);
    ~TF_eDocImpressaoDocumentos() override;

    QCheckBox* chkContrato;
    QCheckBox* chkDeclaracao;
    QCheckBox* chkCartaFrete;
    QCheckBox* chkAbastecimento;
    // Says why a document cannot be chosen when none can.
    QLabel* lblSemDocumentos;
    db::Query* ppQ_Reports;

    QString DiretorioTemp;
    QString Software; // "OPENOFFICE" or "NENHUM", detected as the dialog shows
    int cont = 0;     // template runs of the current action

    void B_VisualizaClick(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;

protected:
    void FormShow() override;

private:
    bool executarModelo(bool imprimir, QStringList& documentos);

    IGerenciadorDocumentosCTe& m_gerenciador;
    std::unique_ptr<ImpressaoModelos> m_modelos;
};

extern QPointer<TF_eDocImpressaoDocumentos> F_eDocImpressaoDocumentos;
