/*
 * Forwards the lookup calls of the sub-forms to the open manifest list, which listaManifestos
 * fetches anew for each call and whose absence it reports as an error.
 */
#include "mdfe/mdfe_rotinas_lista.h"

#include "forms/key_down_handler.h"
#include "mdfe/U_MDFe.h"
#include "platform/core/error.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"

#include <QAbstractButton>
#include <QPointer>

namespace mdfe {

TF_MDFe& listaManifestos()
{
    if (!F_MDFe)
        throw platform::Error(QStringLiteral("A lista de manifestos não está aberta."));
    return *F_MDFe;
}

void ligaF3(QWidget* edit, QAbstractButton* botao)
{
    QPointer<QAbstractButton> alvo(botao);
    forms::setOnKeyDown(edit, [alvo](QObject*, int& Key, Qt::KeyboardModifiers) {
        if (Key != Qt::Key_F3 || !alvo)
            return;
        // The list is fetched when the key is pressed, not when the edit is wired, so ligaF3
        // itself works without an open list.
        listaManifestos().ApertaF3(Key, alvo);
        Key = 0;
    });
}

void btnPesquisa(const QString& SQL, ui::DBEdit* Edit, bool ExecutaSaida)
{
    listaManifestos().btnPesquisa(SQL, Edit, ExecutaSaida);
}

void DBEditOnExit(const QString& Tabela, const QString& Coluna, const QString& SQL, ui::DBText* Texto,
                  const QVariant& Valor, const QString& Condicao, const QString& CampoChave)
{
    listaManifestos().DBEditOnExit(Tabela, Coluna, SQL, Texto, Valor, Condicao, CampoChave);
}

} // namespace mdfe
