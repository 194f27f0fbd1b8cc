#include "forms/C_Print_Form.h"

#include "forms/enter_key_rule.h"
#include "forms/form_keys.h"
#include "forms/print_button_guard.h"
#include "platform/ui/guarded.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

namespace {
constexpr int kButtonWidth = 87;
constexpr int kButtonHeight = 26;
} // namespace

TF_Print_Form::TF_Print_Form(QWidget* parent)
    : TF_Global_Form(parent), PopupMenu1(new QMenu(this)), m_keys(new forms::FormKeys(*this))
{
    setObjectName(QStringLiteral("F_Print_Form"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    const auto button = [this](const char* name, const QString& caption, const QString& hint,
                               QStyle::StandardPixmap icon) {
        QToolButton* b = addToolButton(QLatin1String(name), caption, hint, style()->standardIcon(icon));
        b->setMinimumSize(kButtonWidth, kButtonHeight);
        return b;
    };
    B_Visualiza = button("B_Visualiza", QStringLiteral("&Visualiza"),
                         QStringLiteral("Exibe o relatório no vídeo"), QStyle::SP_FileDialogContentsView);
    B_Imprime = button("B_Imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprime o relatório"),
                       QStyle::SP_DialogSaveButton);
    B_Sair = button("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fecha a tela"),
                    QStyle::SP_DialogCloseButton);
    setTrailingToolButton(B_Sair);

    const auto item = [this](const char* name, const QString& caption, const QKeySequence& key) {
        QAction* action = PopupMenu1->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        return action;
    };
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Visualiza1 = item("Visualiza1", QStringLiteral("&Visualiza"), QKeySequence(Qt::CTRL | Qt::Key_L));
    Imprime1 = item("Imprime1", QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    Sair1 = item("Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape));
    m_keys->setPopupMenu(this, PopupMenu1);
    m_keys->setKeyPreview([this](QChar& key) { FormKeyPress(key); });

    ui::connectGuarded(B_Visualiza, &QToolButton::clicked, this, &TF_Print_Form::ExecutaVisualiza);
    ui::connectGuarded(B_Imprime, &QToolButton::clicked, this, &TF_Print_Form::ExecutaImprime);
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_Print_Form::B_SairClick);

    FormCreate();
}

TF_Print_Form::~TF_Print_Form() = default;

void TF_Print_Form::FormCreate()
{
    QCoreApplication::processEvents();
    EventoVisualizaFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject* sender) { B_ImprimeClick(sender); };
    BotaoClicado = false;
}

void TF_Print_Form::FormShow()
{
    B_Imprime->setEnabled(true);
    B_Visualiza->setEnabled(true);
}

void TF_Print_Form::FormKeyPress(QChar& Key)
{
    forms::EnterKeyRule(*this, m_keys->activeControl(), Key, forms::MemoEnter::MovesOn);
}

void TF_Print_Form::B_VisualizaClick(QObject*) {}

void TF_Print_Form::B_ImprimeClick(QObject*) {}

void TF_Print_Form::B_SairClick()
{
    close();
}

void TF_Print_Form::ExecutaVisualiza()
{
    forms::runPrintButton(*this, BotaoClicado, [this] {
        if (EventoVisualizaFilho)
            EventoVisualizaFilho(B_Visualiza);
    });
}

void TF_Print_Form::ExecutaImprime()
{
    forms::runPrintButton(*this, BotaoClicado, [this] {
        if (EventoImprimeFilho)
            EventoImprimeFilho(B_Imprime);
    });
}

void TF_Print_Form::showEvent(QShowEvent* event)
{
    TF_Global_Form::showEvent(event);
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}
