#pragma once

#include <functional>

class QDialog;

namespace ui {

// Every modal form of the module is shown through showModal, which hands it to the installed
// runner: QDialog::exec by default, a script in tests (see scripted_ui.h), so that no test ever
// waits in a modal loop. Returns the dialog's result code (QDialog::Accepted, Rejected...).
using ModalRunner = std::function<int(QDialog&)>;
void setModalRunner(ModalRunner runner); // empty: QDialog::exec
ModalRunner modalRunner();

int showModal(QDialog& dialog);

} // namespace ui
