#pragma once

#include "forms/toolbar_form.h"

#include <QPointer>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class TNumEdit;

namespace report {
class PageView;
class Report;
} // namespace report
namespace forms {
class FormKeys;
}

// The report preview window: the pages one at a time, zoom, page navigation, and printing through
// the print dialog. The report runs the first time the page field takes the focus after the
// window shows.
class TF_Preview : public forms::ToolBarForm
{
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* parent = nullptr);

    report::PageView* ppViewer1;
    QLabel* L_Status;
    QToolButton* B_Sair;
    QToolButton* B_Imprime;
    QToolButton* B_Primeira;
    QToolButton* B_Anterior;
    QToolButton* B_Proxima;
    QToolButton* B_Ultima;
    TNumEdit* NumEdit1;         // the page field
    QComboBox* AdrockComboBox1; // the zoom list
    QMenu* PopupMenu1;
    QAction* Imprime1;
    QAction* IrPara1;
    QAction* Zoom1;
    QAction* Sair1;

    // Shows the report modally.
    void Execute(report::Report& Report);

    bool executed() const { return Executed; }

    void B_SairClick();
    void B_ImprimeClick();
    void B_PrimeiraClick();
    void B_AnteriorClick();
    void B_ProximaClick();
    void B_UltimaClick();
    void AdrockComboBox1Change();
    void NumEdit1Enter();
    void NumEdit1Exit();
    // Keys of the page field that move through the report; true when the key was used.
    bool NumEdit1KeyDown(int Key, Qt::KeyboardModifiers Shift);
    void ppViewer1PageChange(int page);
    void ppViewer1StatusChange(const QString& text);

protected:
    void FormShow();
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void goToTypedPage();

    QPointer<report::Report> m_report;
    bool Executed = false;
    forms::FormKeys* m_keys;
};
