#include "edoc_kit/edoc_registro.h"

#include "edoc_kit/U_eDoc_Nativo.h"

#include <QColor>

namespace edoc {

void registrarGerenciadorNativo(ServicosVizinhos servicos)
{
    registrarCriadorGerenciador(ModoGerenciador::Kit, [servicos]() {
        if (F_eDoc_Nativo && !F_eDoc_Nativo->isVisible())
            delete F_eDoc_Nativo.data();
        auto* gerenciador = new TF_eDoc_Nativo(servicos);
        F_eDoc_Nativo = gerenciador;
        GerenciadorCriado criado;
        criado.gerenciador = gerenciador;
        criado.spdNFe = gerenciador->spdNFe;
        criado.spdCTe = gerenciador->spdCTe;
        criado.spdMDFe = gerenciador->spdMDFe;
        criado.exibirLog = [gerenciador](const QString& texto) { gerenciador->exibirLog(texto, QColor(Qt::red)); };
        return criado;
    });
}

void liberarGerenciadorNativo()
{
    delete F_eDoc_Nativo.data();
}

} // namespace edoc
