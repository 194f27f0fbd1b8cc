#include "edoc_frame/moldura_edoc.h"

#include "edoc_frame/pagina_edoc.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/guarded.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

namespace edoc {

void MolduraEdoc::criaMenuChaveAcesso()
{
    ppChaveAcesso = new QMenu(this);
    ppChaveAcesso->setObjectName(QStringLiteral("ppChaveAcesso"));
    CopiarChaveAcesso1 = ppChaveAcesso->addAction(QStringLiteral("Copiar Chave Acesso"));
    CopiarChaveAcesso1->setObjectName(QStringLiteral("CopiarChaveAcesso1"));
    connect(CopiarChaveAcesso1, &QAction::triggered, this, [this] { ui::runGuarded([this] { CopiarChaveAcesso1Click(); }); });
}

void MolduraEdoc::DBText4Click()
{
    ppChaveAcesso->popup(QCursor::pos());
}

void MolduraEdoc::CopiarChaveAcesso1Click()
{
    // The key of the document the page on display shows (its list's current row), whatever page
    // the text that was clicked belongs to.
    const db::DataSet* lista = paginaAtiva().queryPrincipal();
    if (!lista || !lista->active() || lista->isEmpty())
        return;
    if (const db::Field* chave = lista->findField(QStringLiteral("CHAVE_ACESSO")))
        QGuiApplication::clipboard()->setText(chave->asString());
}

} // namespace edoc
