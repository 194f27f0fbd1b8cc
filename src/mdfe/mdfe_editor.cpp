#include "mdfe/mdfe_editor.h"

#include <QAbstractButton>

namespace mdfe {

void editaDetalhe(EditorDocumentos& editor, const QAbstractButton& botao, TF_DetailGrid5& subForm,
                  db::DataSet& detalhe, AcaoRegistro acao)
{
    if (!botao.isEnabled())
        return;
    editor.gravaManifestoAntesDoDetalhe();
    subForm.ExecutaRegistro(acao, detalhe);
}

} // namespace mdfe
