/*
 * Runs a modal preview of one report, steered mostly from the page field in the toolbar. Execute
 * stores the report and shows the window; showEvent leads to FormShow, which clears Executed, and
 * NumEdit1Enter then generates the document once for that showing. The event filter on the page
 * field turns its focus and key events into calls of NumEdit1Enter and NumEdit1KeyDown. Buttons,
 * keys and the typed number move the viewer, and the viewer's signals bring the page number and
 * status text back into the field and the label.
 */
#include "forms/U_Preview.h"

#include "forms/U_NumEdit.h"
#include "forms/exit_handler.h"
#include "forms/form_keys.h"
#include "platform/report/output.h"
#include "platform/report/print_dialog.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/ui/guarded.h"
#include "platform/ui/modal_runner.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

constexpr int kButtonWidth = 87;
constexpr int kButtonHeight = 50;
constexpr int kScrollPage = 10; // steps of Page Up and Page Down inside a page

// One entry of the zoom list. The percent is read only when the mode is Percent, so the two
// fitting modes leave it at 0.
struct ZoomChoice
{
    const char* text;
    report::PageView::ZoomMode mode;
    int percent;
};

// The position in this table is also the index in the zoom list, so the order matters. The first
// entry has to stay the page width, because FormShow selects index 0 and sets that mode on the
// viewer separately.
const ZoomChoice kZoomChoices[] = {
    {"Largura da Página", report::PageView::ZoomMode::PageWidth, 0},
    {"Página Inteira", report::PageView::ZoomMode::WholePage, 0},
    {"Tamanho Normal", report::PageView::ZoomMode::Percent, 100},
    {"10%", report::PageView::ZoomMode::Percent, 10},
    {"25%", report::PageView::ZoomMode::Percent, 25},
    {"50%", report::PageView::ZoomMode::Percent, 50},
    {"75%", report::PageView::ZoomMode::Percent, 75},
    {"100%", report::PageView::ZoomMode::Percent, 100},
    {"150%", report::PageView::ZoomMode::Percent, 150},
};

} // namespace

// ToolBar1 and clientArea() belong to the base class, which is constructed first, so the
// initialisers can already use them as parents.
TF_Preview::TF_Preview(QWidget* parent)
    : forms::ToolBarForm(parent), ppViewer1(new report::PageView(clientArea())),
      L_Status(new QLabel(clientArea())), NumEdit1(new TNumEdit(ToolBar1)),
      AdrockComboBox1(new QComboBox(ToolBar1)), PopupMenu1(new QMenu(this)),
      m_keys(new forms::FormKeys(*this))
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    // This call replaces the whole set of flags. Qt::Dialog has to be among them, or a form with a
    // parent would be embedded in it instead of being a window of its own.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);
    resize(900, 700);

    const auto button = [this](const char* name, const QString& caption, const QString& hint,
                               QStyle::StandardPixmap icon) {
        QToolButton* b = addToolButton(QLatin1String(name), caption, hint, style()->standardIcon(icon));
        b->setMinimumSize(kButtonWidth, kButtonHeight);
        return b;
    };
    B_Sair = button("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                    QStyle::SP_DialogCloseButton);
    B_Imprime = button("B_Imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                       QStyle::SP_DialogSaveButton);
    B_Primeira =
        button("B_Primeira", QString(), QStringLiteral("Primeira página"), QStyle::SP_MediaSkipBackward);
    B_Anterior =
        button("B_Anterior", QString(), QStringLiteral("Página anterior"), QStyle::SP_MediaSeekBackward);
    B_Proxima = button("B_Proxima", QString(), QStringLiteral("Próxima página"), QStyle::SP_MediaSeekForward);
    B_Ultima = button("B_Ultima", QString(), QStringLiteral("Última página"), QStyle::SP_MediaSkipForward);

    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->SetAlignment(Qt::AlignHCenter);
    // Pages are whole numbers. The range is left at 0 and 0, which means none, so an outlying
    // number is not held back in the field but reaches goToTypedPage.
    NumEdit1->SetDecimals(0);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setFixedWidth(kButtonWidth);
    ToolBar1->addWidget(NumEdit1);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    // Filled in table order, which lets AdrockComboBox1Change use the list index directly on
    // kZoomChoices.
    for (const ZoomChoice& choice : kZoomChoices)
        AdrockComboBox1->addItem(QString::fromUtf8(choice.text));
    ToolBar1->addWidget(AdrockComboBox1);

    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setDeadSpace(30);
    ppViewer1->setZoomMode(report::PageView::ZoomMode::PageWidth);
    ppViewer1->setFocusPolicy(Qt::NoFocus); // the page field keeps the keys
    L_Status->setObjectName(QStringLiteral("L_Status"));
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the spare height to the viewer; the status line keeps its own height.
    layout->addWidget(ppViewer1, 1);
    layout->addWidget(L_Status);

    const auto item = [this](const char* name, const QString& caption, const QKeySequence& key) {
        return forms::addMenuItem(PopupMenu1, name, caption, key);
    };
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = item("Imprime1", QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    IrPara1 = item("IrPara1", QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = item("Zoom1", QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    Sair1 = item("Sair1", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    m_keys->setPopupMenu(this, PopupMenu1);

    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_Preview::B_SairClick);
    ui::connectGuarded(B_Imprime, &QToolButton::clicked, this, &TF_Preview::B_ImprimeClick);
    ui::connectGuarded(B_Primeira, &QToolButton::clicked, this, &TF_Preview::B_PrimeiraClick);
    ui::connectGuarded(B_Anterior, &QToolButton::clicked, this, &TF_Preview::B_AnteriorClick);
    ui::connectGuarded(B_Proxima, &QToolButton::clicked, this, &TF_Preview::B_ProximaClick);
    ui::connectGuarded(B_Ultima, &QToolButton::clicked, this, &TF_Preview::B_UltimaClick);
    ui::connectGuarded(Imprime1, &QAction::triggered, this, &TF_Preview::B_ImprimeClick);
    ui::connectGuarded(IrPara1, &QAction::triggered, this,
                       [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    ui::connectGuarded(Zoom1, &QAction::triggered, this,
                       [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    ui::connectGuarded(Sair1, &QAction::triggered, this, &TF_Preview::B_SairClick);
    // The activated signal comes only from a choice by the user. The setCurrentIndex in FormShow
    // therefore does not run this handler, while choosing the same entry again applies its zoom
    // once more.
    ui::connectGuarded(AdrockComboBox1, &QComboBox::activated, this, &TF_Preview::AdrockComboBox1Change);
    ui::connectGuarded(ppViewer1, &report::PageView::pageChanged, this, &TF_Preview::ppViewer1PageChange);
    ui::connectGuarded(ppViewer1, &report::PageView::statusChanged, this, &TF_Preview::ppViewer1StatusChange);
    forms::setOnExit(NumEdit1, [this](QObject*) { NumEdit1Exit(); });
    // The filter sees the field's events before the field does, which is what lets the navigation
    // keys be taken away from it.
    NumEdit1->installEventFilter(this);
}

// The report is set before the window shows, because showing it already generates the document.
// Only a guarded pointer is kept: the caller owns the report and has to keep it alive until the
// pages are generated.
void TF_Preview::Execute(report::Report& Report)
{
    m_report = &Report;
    ui::showModal(*this);
}

void TF_Preview::FormShow()
{
    // Cleared before the focus is set: the focus event may generate the document at once through
    // the event filter, and the direct call below then finds the flag set and returns. Clearing it
    // later would generate the report twice.
    Executed = false;
    AdrockComboBox1->setCurrentIndex(0);
    ppViewer1->setZoomMode(report::PageView::ZoomMode::PageWidth);
    NumEdit1->setFocus(Qt::OtherFocusReason);
    // The page field is where the window starts, whether or not the desktop hands it the focus now.
    NumEdit1Enter();
}

// Reached from FormShow, from the field's focus event and from printing; whichever comes first
// generates the document and the others return at once. Without a report it does nothing and
// leaves the flag clear.
void TF_Preview::NumEdit1Enter()
{
    if (Executed || !m_report)
        return;
    // Set before generating, so a focus event arriving meanwhile cannot start a second run. If
    // generate() throws, the flag stays set and there is no new attempt until the window is shown
    // again.
    Executed = true;
    ppViewer1->setDocument(m_report->generate());
    // The page and the status are fetched directly, so the field and the label are right whether
    // or not setDocument sends its signals.
    ppViewer1PageChange(ppViewer1->currentPage());
    ppViewer1StatusChange(ppViewer1->statusText());
}

// Leaving the field commits the typed number just as Enter does.
void TF_Preview::NumEdit1Exit()
{
    goToTypedPage();
}

// The viewer decides which page a number leads to, and the field is then set from the viewer. If
// 12 is typed and the viewer ends up on page 5, the field shows 5.
void TF_Preview::goToTypedPage()
{
    const int page = int(NumEdit1->GetValue());
    ppViewer1->setCurrentPage(page);
    // A number outside the report shows the page it came to.
    NumEdit1->SetValue(ppViewer1->currentPage());
}

// A true result keeps the key from the field, so the arrows scroll the page instead of moving the
// text cursor. Modifiers count only for Home and End.
bool TF_Preview::NumEdit1KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    report::PageView& viewer = *ppViewer1;
    const bool control = Shift.testFlag(Qt::ControlModifier);
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        goToTypedPage();
        return true;
    case Qt::Key_PageUp:
        // Inside a page this scrolls up by 10 steps. From the top of page 4 it goes to the bottom
        // of page 3, so reading backwards continues without a jump. At the top of page 1 nothing
        // moves, yet the key still counts as used.
        if (!viewer.atTop()) {
            viewer.scrollSteps(0, -kScrollPage);
        } else if (viewer.currentPage() > 1) {
            viewer.priorPage();
            viewer.scrollToBottom();
        }
        return true;
    case Qt::Key_PageDown:
        // The mirror of Page Up: from the bottom of page 2 of 5 it goes to the top of page 3, and
        // at the bottom of the last page nothing moves.
        if (!viewer.atBottom()) {
            viewer.scrollSteps(0, kScrollPage);
        } else if (viewer.currentPage() < viewer.pageCount()) {
            viewer.nextPage();
            viewer.scrollToTop();
        }
        return true;
    // With Ctrl the key goes to the first page, without it to the top of the current one; End
    // works likewise towards the end.
    case Qt::Key_Home:
        control ? viewer.firstPage() : viewer.scrollToTop();
        return true;
    case Qt::Key_End:
        control ? viewer.lastPage() : viewer.scrollToBottom();
        return true;
    case Qt::Key_Left:
        viewer.scrollSteps(-1, 0);
        return true;
    case Qt::Key_Right:
        viewer.scrollSteps(1, 0);
        return true;
    case Qt::Key_Up:
        viewer.scrollSteps(0, -1);
        return true;
    case Qt::Key_Down:
        viewer.scrollSteps(0, 1);
        return true;
    // Digits, editing keys and Tab end up here and go on to the field.
    default:
        return false;
    }
}

void TF_Preview::AdrockComboBox1Change()
{
    const int index = AdrockComboBox1->currentIndex();
    // The index is -1 when the list has no selection; the zoom then stays as it is.
    if (index >= 0 && index < int(std::size(kZoomChoices))) {
        const ZoomChoice& choice = kZoomChoices[index];
        // Index 4, for example, is the 25% entry and calls setZoomPercent(25), while index 1 has a
        // fitting mode and calls setZoomMode.
        if (choice.mode == report::PageView::ZoomMode::Percent)
            ppViewer1->setZoomPercent(choice.percent);
        else
            ppViewer1->setZoomMode(choice.mode);
    }
    // The navigation keys work only in the page field, so it gets the focus back after each
    // choice.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Replaces whatever stands in the field, including a number not yet committed. It cannot loop back
// to the viewer, since the field's value is read only in goToTypedPage.
void TF_Preview::ppViewer1PageChange(int page)
{
    NumEdit1->SetValue(page);
}

void TF_Preview::ppViewer1StatusChange(const QString& text)
{
    L_Status->setText(text);
}

void TF_Preview::B_SairClick()
{
    close();
}

void TF_Preview::B_ImprimeClick()
{
    // Makes sure there is a document if none was generated for this showing; otherwise it returns
    // at once. What is printed is the viewer's own document, not a second run of the report.
    NumEdit1Enter();
    report::printWithDialog(ppViewer1->document(), this);
}

void TF_Preview::B_PrimeiraClick()
{
    ppViewer1->firstPage();
}

void TF_Preview::B_AnteriorClick()
{
    ppViewer1->priorPage();
}

void TF_Preview::B_ProximaClick()
{
    ppViewer1->nextPage();
}

void TF_Preview::B_UltimaClick()
{
    ppViewer1->lastPage();
}

void TF_Preview::showEvent(QShowEvent* event)
{
    forms::ToolBarForm::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping them keeps the page, the zoom and the generated document.
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

bool TF_Preview::eventFilter(QObject* watched, QEvent* event)
{
    // The focus event is only observed: it goes on to the base class below, so the field still
    // handles it.
    if (watched == NumEdit1 && event->type() == QEvent::FocusIn)
        ui::runGuarded([this] { NumEdit1Enter(); });
    if (watched == NumEdit1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Stays false unless the handler runs to its end; the key then goes to the field as usual.
        bool used = false;
        ui::runGuarded([&] { used = NumEdit1KeyDown(key->key(), key->modifiers()); });
        return used;
    }
    return forms::ToolBarForm::eventFilter(watched, event);
}
