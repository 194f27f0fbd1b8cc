#pragma once

#include "edoc_core/dados_cancelamento.h"
#include "edoc_core/exibir_log.h"

#include <QString>

class ClienteManagerEdoc;

namespace db {
class DataSet;
class Database;
} // namespace db

// The events of authorised manifests registered through the fiscal-document server (the
// server-mode manager's MDF-e page): cancellation (mdfe/cancela) and closing (mdfe/encerra). The
// driver inclusion is InclusaoCondutorMDFe's, which both managers share. Event values travel as
// encoded form fields; a transaction is never held across a request. Runs without a window.
class EventosMDFeServidor
{
public:
    EventosMDFeServidor(ClienteManagerEdoc& cliente, db::Database& banco, IExibirLog& log);

    // When the dialog confirmed, every manifest of the selection (ID_MDFE) in its order; the first
    // failure ends the run (those before it stay cancelled).
    void cancelarMDFeSelecionados(db::DataSet& selecao, const TDadosCancelamento& dados);
    // One manifest: only an authorised one (a warning for any other, and the run goes on). It is
    // committed in process before the request, so a lost answer is found again by "Resolve".
    void processarCancelamentoMDFe(double id_mdfe, const QString& justificativa);
    // Reads the reply "<protocol>|<code>|<message>" (the server's delimiter) and, for the code
    // "135", stores the cancellation in one transaction: the protocol, justification, user, the
    // server's cancellation date (the database's when it gives none) and the cancellation event's
    // XML, and logs the message in green. Any other code raises the message. Returns the code.
    QString validaRetornoCancelamentoMDFe(const QString& retorno, double id_mdfe, const QString& chave,
                                          const QString& justificativa);

    // Every manifest of the selection in its order; a failure ends the run at that manifest.
    void encerrarMDFeSelecionados(db::DataSet& selecao);
    // One manifest: only an authorised one (a warning for any other). Closed at its emitter's
    // state and municipality, on its stored closing date or today; then consulted by key and
    // stored closed when the server says ENCERRADA. A failure shows the error box and raises.
    void processarEncerramentoMDFe(double id_mdfe);

private:
    ClienteManagerEdoc& m_cliente;
    db::Database& m_banco;
    IExibirLog& m_log;
};
