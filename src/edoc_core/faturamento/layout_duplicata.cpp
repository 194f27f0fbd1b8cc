/*
 * Keeps a process-wide table of layout names and print routines, and resolves a configured name
 * against it. Registration has to come before imprimirDuplicatasLayout, which runs the routine
 * itself and leaves the standard report to its caller through the returned value.
 */
#include "edoc_core/faturamento/layout_duplicata.h"

#include "edoc_core/avisos_usuario.h"
#include "platform/core/error.h"

#include <QHash>

namespace {

QHash<QString, RotinaDuplicata>& layoutsDuplicata()
{
    // Built on first use, so registration also works during static initialisation.
    static QHash<QString, RotinaDuplicata> layouts;
    return layouts;
}

} // namespace

void registrarLayoutDuplicata(const QString& nome, RotinaDuplicata rotina)
{
    // Registering a name again replaces its routine.
    layoutsDuplicata().insert(nome.trimmed().toUpper(), std::move(rotina));
}

void removerLayoutsDuplicata()
{
    layoutsDuplicata().clear();
}

LayoutDuplicata imprimirDuplicatasLayout(const QString& imprime_duplicata)
{
    const QString nome = imprime_duplicata.trimmed().toUpper();
    // Tested before the table, so a routine registered as "PADRAO" is not run.
    if (nome == QLatin1String("PADRAO"))
        return LayoutDuplicata::Padrao;
    if (nome.isEmpty())
        return LayoutDuplicata::Nenhum;
    const auto layout = layoutsDuplicata().constFind(nome);
    if (layout == layoutsDuplicata().constEnd()) {
        avisosUsuario().aviso(QStringLiteral("Layout de Duplicata (") + imprime_duplicata +
                              QStringLiteral(") não homologado para o eDoc! Verifique os parametros de configuração do "
                                             "sistema."));
        throw platform::Abort();
    }
    try {
        // Joins the failure path below.
        if (!*layout)
            throw platform::Error(QStringLiteral("erro tratado"));
        (*layout)();
    } catch (const platform::Abort&) {
        // Passes on an abort raised by the routine without the error message.
        throw;
    } catch (const std::exception&) {
        avisosUsuario().erro(QStringLiteral("Não foi possível executar a impressão da(s) duplicata(s)!"));
    }
    return LayoutDuplicata::Instalacao;
}
