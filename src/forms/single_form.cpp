/*
 * Sets up a dialog that closes by button or by Esc and passes typed characters through a key rule.
 * Esc triggers the popup menu's item, which clicks the button, whose handler closes the window;
 * typed characters reach FormKeyPress through the preview set on m_keys. The constructor ends by
 * running FormCreate, and showEvent leads to FormShow.
 */
#include "forms/single_form.h"

#include "forms/form_keys.h"
#include "platform/ui/guarded.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

namespace forms {

SingleForm::SingleForm(QWidget* parent, const Generation& generation)
    : ToolBarForm(parent), PopupMenu3(new QMenu(this)), m_keys(new FormKeys(*this)),
      m_memoEnter(generation.memoEnter)
{
    setObjectName(QLatin1String(generation.objectName));
    // Comes before addToolButton, which gives the button the style stored here.
    applyGeneration(generation.frame);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    B_Sair = addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), generation.sairHint,
                           style()->standardIcon(QStyle::SP_DialogCloseButton));
    setTrailingToolButton(B_Sair);

    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = addMenuItem(PopupMenu3, "Sair1", generation.sair1Caption, QKeySequence(Qt::Key_Escape));
    m_keys->setPopupMenu(this, PopupMenu3);
    m_keys->setKeyPreview([this](QChar& key) { FormKeyPress(key); });

    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &SingleForm::B_SairClick);
    ui::connectGuarded(Sair1, &QAction::triggered, this, &SingleForm::Sair1Click);

    FormCreate();
}

SingleForm::~SingleForm()
{
    FormDestroy();
}

void SingleForm::FormCreate()
{
    // Pending events are handled while the descendant's part of the object is not built yet.
    QCoreApplication::processEvents();
}

void SingleForm::FormShow() {}

void SingleForm::FormDestroy() {}

void SingleForm::FormKeyPress(QChar& Key)
{
    EnterKeyRule(*this, m_keys->activeControl(), Key, m_memoEnter);
}

void SingleForm::B_SairClick()
{
    close();
}

void SingleForm::Sair1Click()
{
    // Through the button, so that a descendant's own handler of it runs.
    B_Sair->click();
}

void SingleForm::showEvent(QShowEvent* event)
{
    ToolBarForm::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore from minimized, and does
    // not run FormShow again.
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

} // namespace forms
