#include "platform/db/routine_registry.h"
#include "standin/erp/database_link.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/routines/erp_routines.h"

#include <mutex>

namespace erp {

void registerRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        db::RoutineRegistry& registry = db::RoutineRegistry::instance();
        routines::registerPkgMerva(registry);
        routines::registerPkgErro(registry);
        routines::registerPkgInconsistenciaContabil(registry);
        routines::registerCnpj(registry);
        routines::registerClausulaIn(registry);
        routines::registerPermissoes(registry);
        routines::registerSoNumero(registry);
        routines::registerValidaGtin(registry);
        routines::registerPkgMdfe(registry);
        routines::registerPkgCte(registry);
        routines::registerPkgCteCartaFrete(registry);
        routines::registerMervaFro(registry);
        routines::registerPkgNotaFiscal(registry);
        routines::registerEdocNativo(registry);
        routines::registerEdocMdfe(registry);
        routines::registerPdvNfce(registry);
        routines::registerComposicaoVirtual(registry);
        routines::registerPkgTituloReceber(registry);
        routines::registerPkgRemessa(registry);
        routines::registerExtenso(registry);
        routines::registerExtensoIdiomas(registry);
        routines::registerPkgHistoricoPlugBoleto(registry);
        routines::registerPkgItemPedidoLote(registry);
        routines::registerPkgEntidade(registry);
        routines::registerPkgPedido(registry);
        routines::registerPkgSupplierPay(registry);
        routines::registerPkgNotaSaida(registry);
        routines::registerPkgNotaFiscalEpec(registry);
        registerDatabaseLinks(registry);
    });
}

} // namespace erp
