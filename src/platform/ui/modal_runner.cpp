#include "platform/ui/modal_runner.h"

#include <QDialog>

namespace ui {

namespace {
ModalRunner& runner()
{
    static ModalRunner installed;
    return installed;
}
} // namespace

void setModalRunner(ModalRunner newRunner)
{
    runner() = std::move(newRunner);
}

ModalRunner modalRunner()
{
    return runner();
}

int showModal(QDialog& dialog)
{
    const ModalRunner current = runner();
    return current ? current(dialog) : dialog.exec();
}

} // namespace ui
