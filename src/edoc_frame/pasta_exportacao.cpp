#include "edoc_frame/pasta_exportacao.h"

#include "platform/ui/modal_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>
#include <QUrl>

namespace edoc {

namespace {

// The details of Qt's own dialog are the machine's: an English "Folder" as the type, the
// system locale's dates ("18 Dec"). Shown here as every other date and word of the system.
class DetalhesPasta : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* arquivos = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!arquivos || role != Qt::DisplayRole || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex origem = mapToSource(index);
        switch (index.column()) {
        case 2:
            if (arquivos->isDir(origem))
                return QStringLiteral("Pasta");
            break;
        case 3: {
            const QDateTime alterado = arquivos->lastModified(origem);
            return alterado.isValid() ? QLocale(QLocale::Portuguese, QLocale::Brazil)
                                            .toString(alterado, QStringLiteral("dd/MM/yyyy HH:mm"))
                                      : QString();
        }
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList titulos{QStringLiteral("Nome"), QStringLiteral("Tamanho"), QStringLiteral("Tipo"),
                                         QStringLiteral("Data de modificação")};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titulos.size())
            return titulos.at(section);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

} // namespace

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
    dialogo.setProxyModel(new DetalhesPasta(&dialogo));
    dialogo.setViewMode(QFileDialog::Detail);
    // The name takes the room left; no title or date is cut.
    if (auto* detalhes = dialogo.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* cabecalho = detalhes->header();
        cabecalho->setStretchLastSection(false);
        cabecalho->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int coluna = 1; coluna < cabecalho->count(); ++coluna)
            cabecalho->setSectionResizeMode(coluna, QHeaderView::ResizeToContents);
    }
    dialogo.resize(820, 480);
    if (ui::showModal(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return {};
    return dialogo.selectedFiles().first();
}

} // namespace edoc
