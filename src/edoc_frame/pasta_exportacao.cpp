#include "edoc_frame/pasta_exportacao.h"

#include "platform/ui/modal_runner.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace edoc {

QString escolherPasta(QWidget* dono)
{
    QFileDialog dialogo(dono, QStringLiteral("Selecione a pasta"));
    dialogo.setFileMode(QFileDialog::Directory);
    dialogo.setOption(QFileDialog::ShowDirsOnly);
    // Qt's own dialog names its parts in English where the system has no translation for them, and
    // offers a "Computer" that is no folder: the user's folder and the root instead.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setLabelText(QFileDialog::LookIn, QStringLiteral("Procurar em:"));
    dialogo.setLabelText(QFileDialog::FileName, QStringLiteral("Pasta:"));
    dialogo.setLabelText(QFileDialog::FileType, QStringLiteral("Mostrar:"));
    dialogo.setLabelText(QFileDialog::Accept, QStringLiteral("Escolher"));
    dialogo.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    dialogo.setSidebarUrls({QUrl::fromLocalFile(QDir::homePath()), QUrl::fromLocalFile(QDir::rootPath())});
    dialogo.resize(820, 480);
    if (ui::showModal(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return {};
    return dialogo.selectedFiles().first();
}

} // namespace edoc
