/*
 * Opens the company's document manager on the page named by pagina. The romaneio and nfse pages
 * receive all the ids through a key list, while the others receive only the first id as an
 * argument. Nothing is caught here, so errors reach the caller.
 */
#include "standin/host/tela_faturamento.h"

#include "edoc_core/U_ControleTipoDocumento.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"

namespace host {

void abrirGerenciadorFaturamento(int codigoEmpresa, const QString& pagina, const QList<qint64>& ids)
{
    // Also protects the calls to ids.first() below, which need a list that is not empty.
    if (ids.isEmpty())
        throw platform::Error(QStringLiteral("Informe os documentos a gerenciar."));
    IImplementsEdoc* gerenciador = nullptr;
    criarGerenciadorEdoc(1, gerenciador, codigoEmpresa);
    if (pagina == QLatin1String("romaneio")) {
        // Cleared before filling, so that ids left by an earlier call do not join this selection.
        LimpaClausulaIn(14);
        for (const qint64 id : ids)
            InsereClausulaIn(14, double(id));
        gerenciador->gerenciarRomaneio();
    } else if (pagina == QLatin1String("nfe")) {
        gerenciador->gerenciarNFe(int(ids.first()));
    } else if (pagina == QLatin1String("dfe")) {
        // As the entry-note screen hands over a note imported from a supplier's document.
        gerenciador->fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
        // The same call as for nfe; only the identifier differs, so it must be set beforehand.
        gerenciador->gerenciarNFe(int(ids.first()));
    } else if (pagina == QLatin1String("ordem-compra")) {
        gerenciador->gerenciarOrdemCompra(int(ids.first()));
    } else if (pagina == QLatin1String("nfse")) {
        // The service-invoice screen hands its notes over in a key list of its own.
        constexpr int kChaveNFSe = 18;
        LimpaClausulaIn(kChaveNFSe);
        for (const qint64 id : ids)
            InsereClausulaIn(kChaveNFSe, double(id));
        // The key number goes along with the call, so the constant keeps the list filled and the
        // list named the same.
        gerenciador->gerenciarNFSe(kChaveNFSe);
    } else {
        throw platform::Error(QStringLiteral("Página do Gerenciador e-Doc desconhecida: %1 (romaneio, nfe, "
                                             "dfe, ordem-compra ou nfse).")
                                  .arg(pagina));
    }
}

} // namespace host
