#pragma once

#include "forms/C_DetailGrid5.h"

#include <QString>
#include <QVariant>

class QAbstractButton;
namespace db {
class DataSet;
}

namespace mdfe {

// What the pages of the manifest editor need of the editor around them.
class EditorDocumentos
{
public:
    virtual ~EditorDocumentos() = default;
    // The manifest row being edited (the list's MainTable).
    virtual db::DataSet& manifesto() = 0;
    // Saves the manifest row when it is in edit or insert and puts it back into edit, so that new
    // detail rows refer to a stored manifest.
    virtual void gravaManifestoAntesDoDetalhe() = 0;
    virtual QString mascaraCnpj() const = 0;
    // The romaneio and trip work of the page: import after a new CT-e, and the group deletes.
    virtual void importaDadosCTe() = 0;
    virtual void excluiRomaneio(const QVariant& sequencialRomaneio) = 0;
    virtual void excluiViagem(const QVariant& idCteViagemPedido) = 0;
    // A whole romaneio (on "NFe") or CT-e trip (on "CTe") chosen by the user.
    virtual void btnIncluirRomaneioViagemClick() {}
};

// A detail button's press: nothing while the button is disabled; otherwise the manifest row is
// saved first, so that the detail refers to a stored manifest, and the sub-form runs the operation
// on the detail.
void editaDetalhe(EditorDocumentos& editor, const QAbstractButton& botao, TF_DetailGrid5& subForm,
                  db::DataSet& detalhe, AcaoRegistro acao);

} // namespace mdfe
