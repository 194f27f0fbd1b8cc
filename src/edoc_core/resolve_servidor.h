#pragma once

#include "edoc_core/retorno_manager.h"

#include <QString>
#include <functional>

class ClienteManagerEdoc;
class IExibirLog;

namespace db {
class DataSet;
} // namespace db

// "Resolve" through the fiscal-document server, one routine for the server-mode manifests and
// CT-e: each document is consulted by key; one the server still holds in process (P, nothing,
// REGISTRADA, ENVIADA, REJEITADA) is posted to the kind's `resolve` and consulted again, a failed
// post putting it back to typing (and its copy discarded, unless the server never held it); one
// the server settled keeps its result ("… Resolvido, faça as correções e transmita novamente"
// when it came without a text). The result is then stored and shown by the kind. A failure is a
// red line and the next document follows. What differs between the kinds is this description.
struct ResolveServidor
{
    // "MDFe", "CTe": the word of the log lines and of the settled result's text.
    QString documento;
    // The kind's path ("/ManagerAPIWeb/mdfe/"), to which "resolve" is added.
    QString caminho;
    // The selection's columns of the document's id and number.
    QString colunaId;
    QString colunaNumero;
    // The consult by key.
    std::function<TRetornoManager(const QString& chave, int id)> consultar;
    // Looks at the resolve's reply (with the document's number) before its error check; throws to
    // count the post as failed. May be empty.
    std::function<void(const QString& resposta, const QString& numero)> examinarResposta;
    // After a failed post: the document back to typing and, when `descartar`, the server's copy
    // discarded, in the kind's order.
    std::function<void(int id, const QString& chave, bool descartar)> desfazer;
    // Stores the result as a resolve does and shows its line.
    std::function<void(const TRetornoManager&)> aplicar;
};

// One document (`numero` names it where the result has no number).
TRetornoManager resolverDocumentoServidor(ClienteManagerEdoc& cliente, IExibirLog& log, const ResolveServidor& tipo,
                                          int id, const QString& chave, const QString& numero);
// Every document of `selecao` from its first row, an empty line after each.
void resolverDocumentosServidor(ClienteManagerEdoc& cliente, IExibirLog& log, const ResolveServidor& tipo,
                                db::DataSet& selecao);
