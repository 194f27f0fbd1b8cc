/*
 * Writes the selected ids into a key list and then opens the company's document manager, which
 * works on that list, so the filling has to come first. An Abort ends the call silently, while
 * other standard exceptions are shown and not passed on.
 */
#include "standin/host/tela_conhecimentos.h"

#include "edoc_core/U_ControleTipoDocumento.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/ui/message_dialogs.h"

namespace host {

void gerenciarConhecimentos(int codigoEmpresa, const QList<qint64>& conhecimentos, const QList<qint64>& viagens)
{
    try {
        // CT-e take precedence: the trips are used only when no CT-e is given.
        const bool viagem = conhecimentos.isEmpty();
        const int chave = viagem ? 14 : 15;
        LimpaClausulaIn(chave);
        for (const qint64 id : viagem ? viagens : conhecimentos)
            InsereClausulaIn(chave, double(id));
        IImplementsEdoc* gerenciador = nullptr;
        criarGerenciadorEdoc(1, gerenciador, codigoEmpresa);
        if (viagem)
            gerenciador->gerenciarViagem();
        else
            gerenciador->gerenciarCTe();
    } catch (const platform::Abort&) {
    } catch (const std::exception& e) {
        ui::error(platform::messageOf(e));
    }
}

} // namespace host
