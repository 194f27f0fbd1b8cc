#pragma once

#include <QString>

// The statements of the managers' CT-e and trip pages.
namespace edoc::sql_cte {

// Q_Cte: the closed CT-e of key list 15 with their emitter, category and insurance endorsement;
// electronic CT-e in typing or in process ticked, manual ones never; by number.
QString conhecimentosEntregues();
// Q_Viagem: the closed CT-e of the trips of key list 14 (those of the trips' orders, and those
// attached to a trip directly that belong to no order), of the trip's emitter; ticked as Q_Cte.
QString conhecimentosViagens();
// Q_Viagem for the trip of a load list (:ID_CTE_VIAGEM).
QString conhecimentosViagemRomaneio();
// Q_CTeSelecionado: the CT-e of key list 1 with their parties, the taker's e-mail entity, the
// category's flags and the stored XML; by number.
QString conhecimentosSelecionados();
// Q_VerificaFat_NFe_CTe: the trips of the CT-e invoiced from a load list (:SEQUENCIAL_ROMANEIO).
QString viagensDoRomaneio();

} // namespace edoc::sql_cte
