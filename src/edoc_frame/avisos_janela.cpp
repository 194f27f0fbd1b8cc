/*
 * Routes the managers' notices to message dialogs through one shared object, whose address is
 * installed and later compared on removal.
 */
#include "edoc_frame/avisos_janela.h"

#include "platform/ui/message_dialogs.h"

namespace edoc {

namespace {

AvisosJanela& avisosDoModulo()
{
    // Built on the first call and kept until the program ends, so the installed pointer stays
    // valid.
    static AvisosJanela avisos;
    return avisos;
}

} // namespace

void AvisosJanela::informacao(const QString& texto)
{
    ui::information(texto);
}

void AvisosJanela::aviso(const QString& texto)
{
    ui::warning(texto);
}

void AvisosJanela::erro(const QString& texto)
{
    ui::error(texto);
}

bool AvisosJanela::pergunta(const QString& texto)
{
    return ui::confirmation(texto) == ui::Button::Yes;
}

void instalarAvisosJanela()
{
    definirAvisosUsuario(&avisosDoModulo());
}

void retirarAvisosJanela()
{
    // Compared by address, so other notices installed meanwhile stay in place.
    if (&avisosUsuario() == &avisosDoModulo())
        definirAvisosUsuario(nullptr);
}

} // namespace edoc
