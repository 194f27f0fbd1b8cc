#pragma once

#include "edoc_core/inutilizacao_edoc.h"
#include "forms/C_Form5.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace db {
class Query;
}
namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

// "Inutilização": the current company's NF-e or NFS-e number ranges declared unused. The user
// types a series, a first and a last number, the operation and a motive; "&Inutilizar" sends the
// range (InutilizacaoEdoc) and the accepted ranges are listed newest first. Both managers open it
// after setarTipoInutilizacao.
class TF_Inutilizacao_eDoc : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_Inutilizacao_eDoc(QWidget* parent = nullptr);
    ~TF_Inutilizacao_eDoc() override;

    // 0 NF-e, anything else NFS-e; kept for the process, so every opener sets it first.
    static void setarTipoInutilizacao(double pnota_servico_eletronica);
    static TipoInutilizacao tipoInutilizacao();

    QToolButton* B_Grava;
    QLineEdit* DBEdit1; // series
    QLineEdit* DBEdit2; // first number
    QLineEdit* DBEdit3; // last number
    QLineEdit* DBEdit4; // motive (60)
    QComboBox* cmbOperacao;
    db::Query* Q_Inutilizacoes;
    ui::DataSource* DS_Inutilizacoes;
    ui::DBGrid* cxGrid1;

    void B_GravaClick();
    // The checks, then the range sent; a failure is shown, nothing is stored.
    void inutiliza();
    // The range as typed, after its checks (a refusal is shown and aborts).
    FaixaInutilizacao verificarFaixaDigitada();
    // The last protocol and reply message of this process.
    static QString protocolo();
    static QString retorno();

protected:
    void FormShow() override;

private:
    void reabrir();
    // The operation of the range being typed: the combo's when its first entry was typed.
    void iniciarLinha();

    int m_operacaoLinha = -1;
};
