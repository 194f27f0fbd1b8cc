#pragma once

#include "forms/C_Form5.h"

#include <QColor>

class IGerenciadorEPEC;
class QLabel;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace db {
class Query;
}
namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

// "Documentos em Contingência EPEC não Autorizados": the company's NF-e issued in EPEC contingency
// and not authorised yet. The user ticks notes and hands them to the NF-e resolve of the manager
// that opened the list ("&Transmitir"), after regenerating their data in the database
// ("&Resolver"); the manager's log is then copied here. Notes handled in this window stay listed
// (key list 2).
class TF_eDocContingenciaEPEC : public TF_Single_Form5
{
    Q_OBJECT
public:
    // `gerenciador`: the manager that opened the list (the one whose resolve runs, and whose
    // company's notes are listed).
    explicit TF_eDocContingenciaEPEC(IGerenciadorEPEC& gerenciador, QWidget* parent = nullptr);
    ~TF_eDocContingenciaEPEC() override;

    bool vEnviandoSefaz = false;
    int qtdEnvio = 0;

    QToolButton* B_Grava;
    QToolButton* b_Resolver;
    QToolButton* b_localiza;
    QLabel* lblTransmQTD;
    QLabel* lblAutorizadosQTD;
    QLabel* lblErrosQTD;
    db::Query* Q_Nota;
    ui::DataSource* DS_Nota;
    ui::DBGrid* cxGridNFe;
    QTextEdit* RichProgresso;
    QPushButton* b_SelecionarTodos;
    QPushButton* b_DesmarcarTodos;
    QPushButton* b_InverterSelecao;

    void B_GravaClick() { processarNotasEPEC(false); }
    void b_ResolverClick() { processarNotasEPEC(true); }
    void b_localizaClick();
    // 0 untick, 1 tick, 2 invert.
    void marcarNotasEPEC(int modo);
    void processarNotasEPEC(bool regerar);
    void habilitarControlesEPEC(bool habilitar);
    void exibirLogEPEC(const QString& texto, const QColor& cor = QColor(Qt::black));
    void copiarLogGerenciador();

protected:
    void FormShow() override;

private:
    void atualizarContadores();

    IGerenciadorEPEC& m_gerenciador;
};

// Opens the list for the manager `dono`, modally; released when it closes. A manager without the
// NF-e resolve the list needs (IGerenciadorEPEC) is told so.
void abrirContingenciaEPEC(QWidget& dono);
