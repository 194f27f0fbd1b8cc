/*
 * Registers a lambda that builds a server-mode manager on demand and shares it through F_eDoc,
 * whose object the release function later deletes.
 */
#include "edoc_server/edoc_servidor_registro.h"

#include "edoc_server/U_eDoc.h"

namespace edoc {

void registrarGerenciadorServidorEdoc(ServicosVizinhos servicos)
{
    registrarCriadorGerenciador(ModoGerenciador::Servidor, [servicos]() {
        if (F_eDoc && !F_eDoc->isVisible())
            delete F_eDoc.data();
        auto* gerenciador = new TF_eDoc(servicos);
        F_eDoc = gerenciador;
        GerenciadorCriado criado;
        criado.gerenciador = gerenciador;
        // The callback keeps a raw pointer: call it only while this manager lives.
        criado.exibirLog = [gerenciador](const QString& texto) { gerenciador->exibirLog(texto, QColor(Qt::red)); };
        return criado;
    });
}

void liberarGerenciadorServidorEdoc()
{
    delete F_eDoc.data();
}

} // namespace edoc
