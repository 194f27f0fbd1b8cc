#pragma once

#include <QString>
#include <QVariant>

namespace db {
class RoutineContext;
class RoutineRegistry;
} // namespace db

// One registration function per emulated package or function of the ERP database.
namespace erp::routines {

void registerPkgMerva(db::RoutineRegistry& registry);
void registerPkgErro(db::RoutineRegistry& registry);
void registerPkgInconsistenciaContabil(db::RoutineRegistry& registry);
void registerCnpj(db::RoutineRegistry& registry);
void registerClausulaIn(db::RoutineRegistry& registry);
void registerPermissoes(db::RoutineRegistry& registry);
void registerSoNumero(db::RoutineRegistry& registry);
void registerValidaGtin(db::RoutineRegistry& registry);
void registerPkgMdfe(db::RoutineRegistry& registry);
void registerPkgCte(db::RoutineRegistry& registry);
// The inbound note that books a freight letter.
void registerPkgCteCartaFrete(db::RoutineRegistry& registry);
void registerMervaFro(db::RoutineRegistry& registry);
void registerPkgNotaFiscal(db::RoutineRegistry& registry);
void registerEdocNativo(db::RoutineRegistry& registry);
void registerEdocMdfe(db::RoutineRegistry& registry);
void registerPdvNfce(db::RoutineRegistry& registry);
void registerComposicaoVirtual(db::RoutineRegistry& registry);
// The receivables' slips: nosso número, open and updated values, instalment, beneficiary code,
// amounts in words.
void registerPkgTituloReceber(db::RoutineRegistry& registry);
void registerPkgRemessa(db::RoutineRegistry& registry);
void registerExtenso(db::RoutineRegistry& registry);
// MERVA.EXTENSO_ESPANHOL and MERVA.EXTENSO_INGLES: an amount in words by the currency index.
void registerExtensoIdiomas(db::RoutineRegistry& registry);
// The call history of the bank-slip web API.
void registerPkgHistoricoPlugBoleto(db::RoutineRegistry& registry);
void registerPkgItemPedidoLote(db::RoutineRegistry& registry);
void registerPkgEntidade(db::RoutineRegistry& registry);
// Sales orders paid by card: the pre-authorisation amount and percentage, the payment link's e-mail.
void registerPkgPedido(db::RoutineRegistry& registry);
// The Supplier Pay credit steps of invoiced notes (every call recorded).
void registerPkgSupplierPay(db::RoutineRegistry& registry);
// Undoing the invoicing of an order of a load list.
void registerPkgNotaSaida(db::RoutineRegistry& registry);
// The EPEC list's regeneration of a note and its items, and the issue mode's name.
void registerPkgNotaFiscalEpec(db::RoutineRegistry& registry);

// The user MERVA.PKG_MERVA.SET_USUARIO set for the session; null until it is called.
QVariant usuarioPkgMerva(db::RoutineContext& context);

// The access key of a manifest from its emitter's state and CNPJ, issue date, model, series,
// number, issue mode and id (the manifest's code); empty when a part is missing.
QString chaveAcessoMDFe(db::RoutineContext& context, const QVariant& idMdfe);

} // namespace erp::routines
