/*
 * Builds a two-button dialog from a Generation record, which also settles how it closes and what
 * Enter does. The constructor passes each previewed key to the virtual FormKeyPress, which hands
 * it to EnterKeyRule. It connects nothing to the buttons, so a derived class has to call
 * closeWith.
 */
#include "forms/filter_form.h"

#include "forms/exit_handler.h"
#include "forms/form_keys.h"

#include <QStyle>
#include <QToolButton>

namespace forms {

FilterForm::FilterForm(QWidget* parent, const Generation& generation)
    : ToolBarForm(parent), m_keys(new FormKeys(*this)), m_generation(generation)
{
    setObjectName(QLatin1String(generation.objectName));
    setWindowTitle(QLatin1String(generation.objectName));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_ok = addToolButton(QLatin1String(generation.okName), QStringLiteral("&OK"), QString(),
                         style()->standardIcon(QStyle::SP_DialogOkButton));
    m_cancel = addToolButton(QLatin1String(generation.cancelName), QStringLiteral("&Cancela"), QString(),
                             style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_keys->setKeyPreview([this](QChar& key) { FormKeyPress(key); });
}

void FilterForm::closeWith(bool accepted)
{
    if (!m_generation.closesWithResult) {
        close();
        return;
    }
    // Runs for both buttons, the cancelling one included. An exception from a refused write or the
    // exit handler skips done(), so the dialog stays open.
    leaveActiveControl(*this);
    done(accepted ? QDialog::Accepted : QDialog::Rejected);
}

void FilterForm::FormKeyPress(QChar& Key)
{
    QWidget* active = m_keys->activeControl();
    // The current generation lets Enter pass while no control is active.
    if (m_generation.closesWithResult && active == this)
        return;
    EnterKeyRule(*this, active, Key, m_generation.memoEnter);
}

} // namespace forms
