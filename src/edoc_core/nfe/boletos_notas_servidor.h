#pragma once

#include "edoc_core/exibir_log.h"
#include "edoc_core/impressao_boleto.h"

#include <QString>
#include <functional>

namespace db {
class DataSet;
} // namespace db

// The bank slips of the notes a send or a resolve invoiced, for both managers' note pages: by the
// remittance kind of the notes' account the slips are made by the system through the slip form
// ("SM", also when the account names none) or registered with the bank-slip API ("PM", "PA",
// "PG"); any other kind makes none. Never raises: a failure is a red log line.

// The remittance kind of the account of the first receivable of the notes (ID_NOTA_FISCAL) of
// `notas`: "SM" when there is none.
QString tipoRemessaNotas(db::DataSet& notas);

// "SM": the slips of the authorised notes of `notas` (key list 7), except those of card
// receivables, made, stored and e-mailed by the slip form (key list 9), after the account's slip
// set-up was approved for every receivable. Key lists 7 and 9 are emptied afterwards.
void gerarBoletosLocais(db::DataSet& notas, TOperacaoBoleto operacao, const QString& tipoRemessa, IExibirLog& log);

// Whether the slip set-up of every receivable of the notes of key list 7 was approved (a Supplier
// Pay receivable passes); false without any.
bool verificarHomologacaoBoletosNotas();

// After a send: the notes' slips by their remittance kind; `registrarPlugBoleto` is the bank-slip
// API's registration of the notes' receivables.
void gerarBoletosNotas(db::DataSet& notas, IExibirLog& log,
                       const std::function<void(db::DataSet& notas)>& registrarPlugBoleto);
