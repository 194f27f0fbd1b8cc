#pragma once

#include <QString>
#include <QStringList>

namespace db {
class DataSet;
} // namespace db

// The checks of the working selection (key list 1, as the MDF-e page reads it: ID_MDFE,
// NUMERO_MDFE, SITUACAO_MDFE ...) before an MDF-e operation. Each warns and ends the operation
// with a silent abort (platform::Abort) when it may not go on.

// The warning that ends an operation: shown, then a silent abort.
[[noreturn]] void recusarComAviso(const QString& aviso);

// The NUMERO_MDFE of the rows whose SITUACAO_MDFE is none of `situacoes`, joined by `separador`,
// in the selection's order.
QString numerosMDFeForaDaSituacao(db::DataSet& selecao, const QStringList& situacoes, const QString& separador);

// Cancellation: every manifest authorised or closed (closed ones are refused one by one later).
void validarCancelamentoMDFe(db::DataSet& selecao);
// E-mail: every manifest authorised; nothing is checked right after an authorisation.
void verificaSelecaoReenviarEmailMDFe(db::DataSet& query, bool pEnviandoAposAutorizacao);
// E-mail through the fiscal-document server: every manifest authorised or cancelled (the server
// mails the cancelled manifest's event with it).
void verificaSelecaoReenviarEmailMDFeServidor(db::DataSet& query);
// XML export: every manifest authorised or cancelled.
void verificaSelecaoExportaXMLMDFe(db::DataSet& query);

// Closing and a new driver are events of an authorised manifest: the selection is checked before
// the user is asked anything.
void verificaSelecaoEncerramentoMDFe(db::DataSet& selecao);
void verificaSelecaoCondutorMDFe(db::DataSet& selecao);
