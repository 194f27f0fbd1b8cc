#pragma once

#include <QString>

// The statements of the bank-slip API's titles, in the ERP's dialect.
namespace billing::sql {

// The titles to register and print through the bank-slip API, one row per open collection title
// (kind 'CO', not settled), with every column the slip fields and the print request read, the
// title's integration id, its default account (SEQ_CONTA_CORRENTE_DEFAULT, the environment flag
// CONTA_HOMOLOGADA, TIPO_IMPRESSAO_PLUGBOLETO), its rebate and fine amounts and the beneficiary's
// CNPJ in digits. Restricted by the marked blocks "CRITERIO-00" (titles of key list 10) and
// "CRITERIO-01" (titles of the notes of key list 9), both active as written. Parameters
// OPCAO_VALOR (0 value, 1 open value, 2 updated value at DATA_BASE) and DATA_BASE. No order
// clause: callers append theirs (" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER ").
QString titulosPlugBoleto();

// Whether a title's account registers its slips with the bank-slip API (it has an
// ID_CONTA_PLUGBOLETO): SEQUENCIAL_TITULO_RECEBER.
QString contaPlugBoletoTitulo();

} // namespace billing::sql
