#pragma once

#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QString>
#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

class QDialog;

namespace ui {

// A script failure in a test: a dialog or modal form arrived that the test did not expect.
// runGuarded lets it through, so it reaches the test instead of the error dialog.
class ScriptError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Where a script that ends with answers or steps never used is reported. A test whose queued
// answers go unused has not walked the road it was written for (its checks inside a step never
// ran), so the test program installs a reporter that fails the running test. Without one the
// report goes to the log.
using UnusedScriptReporter = std::function<void(const QString& message)>;
void setUnusedScriptReporter(UnusedScriptReporter reporter);

// Answers every message dialog from a queue while it lives, recording each one. A dialog with no
// answer queued, or answered with a button it does not offer, throws ScriptError; answers still
// queued when it ends are reported (setUnusedScriptReporter).
class ScriptedDialogs
{
public:
    struct Record
    {
        DialogKind kind;
        QString caption;
        QString text;
        Buttons buttons;
    };

    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void answer(Button button);
    const std::vector<Record>& records() const { return m_records; }
    int pending() const { return int(m_answers.size()); }

private:
    Button respond(const DialogRequest& request);

    DialogResponder m_previous;
    std::deque<Button> m_answers;
    std::vector<Record> m_records;
};

// Runs every modal form from a queue of steps while it lives, recording each form. The form is
// shown without a modal loop (its show handlers run), the step may look at it and work its
// controls, and the step's result code is the form's result; the form is hidden afterwards.
// A form with no step queued throws ScriptError; steps still queued when it ends are reported.
class ScriptedModals
{
public:
    struct Record
    {
        QString className;
        QString objectName;
        QString caption;
    };
    using Step = std::function<int(QDialog&)>;

    ScriptedModals();
    ~ScriptedModals();
    ScriptedModals(const ScriptedModals&) = delete;
    ScriptedModals& operator=(const ScriptedModals&) = delete;

    void answer(int result);
    void answer(Step step);
    const std::vector<Record>& records() const { return m_records; }
    int pending() const { return int(m_steps.size()); }

private:
    int run(QDialog& dialog);

    ModalRunner m_previous;
    std::deque<Step> m_steps;
    std::vector<Record> m_records;
};

} // namespace ui
