/*
 * Lays out a dialog as a white strip above a client area and manages the buttons on the strip's
 * tool bar. The constructor builds the fixed parts; applyGeneration then stores the button style
 * and may add a line, and addToolButton reads that style and the trailing button to style and
 * place a new one. QToolBar wraps a widget in an action, so placing and hiding go through
 * actionOf, which finds the action behind a button.
 */
#include "forms/toolbar_form.h"

#include <QAction>
#include <QFrame>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace forms {

namespace {
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 26;

QFrame* whitePanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    // Needed along with the palette: a child widget does not otherwise paint its own background.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    return panel;
}
// Gives null for a button that is not on the bar, which the callers check.
QAction* actionOf(QToolBar* bar, QToolButton* button)
{
    for (QAction* action : bar->actions())
        if (bar->widgetForAction(action) == button)
            return action;
    return nullptr;
}
} // namespace

// Members are built in the order the class declares them, so Panel_ToolBar has to stay declared
// ahead of the widgets and layout that take it as parent.
ToolBarForm::ToolBarForm(QWidget* parent)
    : QDialog(parent), Panel_ToolBar(whitePanel(this, "Panel_ToolBar")),
      Bevel_Panel(new QFrame(Panel_ToolBar)), Panel_TopToolBar(whitePanel(Panel_ToolBar, "Panel_TopToolBar")),
      ToolBar1(new QToolBar(Panel_ToolBar)), m_client(new QWidget(this)),
      m_stripLayout(new QVBoxLayout(Panel_ToolBar))
{
    setWindowTitle(QStringLiteral("<Inserir um Título>"));

    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Panel_TopToolBar->setFixedHeight(4);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setAutoFillBackground(true);
    ToolBar1->setPalette(Panel_ToolBar->palette());
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    m_client->setObjectName(QStringLiteral("ClientArea"));

    m_stripLayout->setContentsMargins(0, 0, 0, 0);
    m_stripLayout->setSpacing(0);
    m_stripLayout->addWidget(Panel_TopToolBar);
    m_stripLayout->addWidget(ToolBar1);
    m_stripLayout->addWidget(Bevel_Panel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    // The stretch factor gives the client area the height the strip does not need.
    layout->addWidget(m_client, 1);
}

QFrame* ToolBarForm::applyGeneration(const FrameGeneration& generation)
{
    // Only buttons added after this take the style.
    m_buttonStyle = generation.buttonStyle;
    if (!generation.separator)
        return nullptr;
    auto* separator = new QFrame(Panel_ToolBar);
    separator->setObjectName(QStringLiteral("Panel_Separator_1"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    // Under the tool bar, above the strip's bottom line.
    m_stripLayout->insertWidget(m_stripLayout->indexOf(Bevel_Panel), separator);
    return separator;
}

QToolButton* ToolBarForm::addToolButton(const QString& objectName, const QString& caption,
                                        const QString& hint, const QIcon& icon)
{
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(kButtonWidth, kButtonHeight);
    // Without an icon the button shows text alone, whatever the generation's style.
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setToolButtonStyle(m_buttonStyle);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    // With B_Sair trailing, adding A and then B gives A, B, B_Sair; with no trailing button they
    // are appended.
    QAction* before = m_trailing ? actionOf(ToolBar1, m_trailing) : nullptr;
    if (before)
        ToolBar1->insertWidget(before, button);
    else
        ToolBar1->addWidget(button);
    return button;
}

QToolButton* ToolBarForm::addToolButton(const QString& objectName, const QString& caption,
                                        const QString& hint)
{
    return addToolButton(objectName, caption, hint, QIcon());
}

void ToolBarForm::setToolButtonVisible(QToolButton* button, bool visible)
{
    QAction* action = actionOf(ToolBar1, button);
    if (!action)
        return;
    // Qt disables the button of a hidden action and enables it when shown again; the button keeps
    // its own state, so that a hidden button's menu item and a button shown again follow it.
    const bool enabled = !button->testAttribute(Qt::WA_ForceDisabled);
    // The enabled state is read before hiding and comes from the button's own flag; isEnabled()
    // would also be false while a parent is disabled.
    action->setVisible(visible);
    button->setEnabled(enabled);
}

bool ToolBarForm::toolButtonVisible(QToolButton* button) const
{
    const QAction* action = actionOf(ToolBar1, button);
    // Asks the action, so a button counts as visible even before the window is shown.
    return action && action->isVisible();
}

} // namespace forms
