#pragma once

namespace db {
class RoutineRegistry;
}

// One registration function per emulated package or function of the ERP database.
namespace erp::routines {

void registerPkgMerva(db::RoutineRegistry& registry);
void registerPkgErro(db::RoutineRegistry& registry);
void registerPkgInconsistenciaContabil(db::RoutineRegistry& registry);
void registerCnpj(db::RoutineRegistry& registry);
void registerClausulaIn(db::RoutineRegistry& registry);
void registerPermissoes(db::RoutineRegistry& registry);
void registerSoNumero(db::RoutineRegistry& registry);
void registerPkgMdfe(db::RoutineRegistry& registry);
void registerPkgCte(db::RoutineRegistry& registry);
void registerMervaFro(db::RoutineRegistry& registry);
void registerPkgNotaFiscal(db::RoutineRegistry& registry);
void registerEdocNativo(db::RoutineRegistry& registry);

} // namespace erp::routines
