#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QIcon;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace forms {

// What the two generations of base forms show differently in their frame: the current one (the
// units ending in 5) puts the glyphs above the buttons' captions and a line under the tool bar.
struct FrameGeneration
{
    Qt::ToolButtonStyle buttonStyle;
    bool separator;
};
inline constexpr FrameGeneration kCurrentGeneration{Qt::ToolButtonTextUnderIcon, true};
inline constexpr FrameGeneration kOlderGeneration{Qt::ToolButtonTextBesideIcon, false};

// The frame the base forms share: a white tool-bar strip along the top (top margin, tool bar,
// bottom line) and the client area under it, where a descendant lays out its controls.
class ToolBarForm : public QDialog
{
    Q_OBJECT
public:
    explicit ToolBarForm(QWidget* parent = nullptr);

    QFrame* Panel_ToolBar;
    QFrame* Bevel_Panel;
    QFrame* Panel_TopToolBar;
    QToolBar* ToolBar1;

    // Where descendants put their controls (give it a layout of their own).
    QWidget* clientArea() const { return m_client; }

    // A flat tool-bar button, 70 by 26 at least, that takes no focus (the focus stays in the
    // control being edited). Buttons are added in order, before the trailing button when one is
    // set (the base forms keep "&Sair" last).
    QToolButton* addToolButton(const QString& objectName, const QString& caption, const QString& hint,
                               const QIcon& icon);
    QToolButton* addToolButton(const QString& objectName, const QString& caption, const QString& hint);
    // A tool-bar button is shown and hidden through the bar, never through the button itself; it
    // keeps its enabled state while hidden.
    void setToolButtonVisible(QToolButton* button, bool visible);
    bool toolButtonVisible(QToolButton* button) const;

protected:
    // The generation's look; gives the line under the tool bar ("Panel_Separator_1") when it has one.
    QFrame* applyGeneration(const FrameGeneration& generation);
    void setTrailingToolButton(QToolButton* button) { m_trailing = button; }

private:
    QWidget* m_client;
    QVBoxLayout* m_stripLayout;
    QToolButton* m_trailing = nullptr;
    Qt::ToolButtonStyle m_buttonStyle = Qt::ToolButtonTextUnderIcon;
};

} // namespace forms
