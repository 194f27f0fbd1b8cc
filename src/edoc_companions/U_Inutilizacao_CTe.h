#pragma once

#include "edoc_core/cte/inutilizacao_cte.h"
#include "forms/C_DetailGrid5.h"

#include <memory>

class ClienteManagerEdoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace db {
class Query;
} // namespace db

namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

// "Inutilização CTe": a range of CT-e numbers of one series of one emitter (a transporter) that
// will never be used, disabled at the authority through the fiscal-document server, with the
// emitter's accepted ranges below. The company is chosen among the user's; its own transporter is
// the emitter proposed. Created by a manager with itself as owner, shown modally, released by it.
class TF_Inutilizacao_CTe : public TF_DetailGrid5
{
    Q_OBJECT
public:
    explicit TF_Inutilizacao_CTe(QWidget* parent = nullptr);
    ~TF_Inutilizacao_CTe() override;

    QComboBox* DBLookupComboBox1; // the companies ("Razão Social"), by code
    QLineEdit* edtEmitente;       // the emitter's entity code
    QToolButton* sbEmitente;
    QLabel* lblEmitente;
    QLineEdit* DBEdit1; // series
    QLineEdit* DBEdit2; // first number
    QLineEdit* DBEdit3; // last number
    QLineEdit* DBEdit4; // motive
    db::Query* Q_Empresa;
    db::Query* Q_Inutilizacoes;
    ui::DataSource* DS_Inutilizacoes;
    ui::DBGrid* cxGrid1;

    // An emitter handed in before showing (0: the company's own transporter).
    void fncSetEmitente(double pEmitente);
    double vEmitente = 0;
    // The emitter of the range being typed (0: none) and its default for the company.
    double idEntidadeEmit() const { return m_idEntidadeEmit; }

    void B_GravaClick() override;
    void inutiliza();
    // The range as typed, after its checks (a refusal is shown and aborts).
    FaixaInutilizacaoCTe verificarFaixaDigitada();
    void setarEmitenteDefault();
    void atualizaGrid();
    void sbEmitenteClick();
    void edtEmitenteExit();
    void DBLookupComboBox1CloseUp();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int empresaSelecionada() const;

    std::unique_ptr<ClienteManagerEdoc> m_cliente;
    double m_idEntidadeEmit = 0;
};
