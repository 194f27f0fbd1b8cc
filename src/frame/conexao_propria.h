#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace db {
class Database;
}

namespace frame {

// Work that writes on an own connection, inside the transaction that connection opened for it.
using EscritaPropria = std::function<void(db::Database&)>;

// A connection of the module's own to the database of the shared connection "Data_Base", for the
// writes that stand whatever the shared connection's transaction does (integration logs, the card
// checkout's order and history rows). It copies the shared connection's "SERVER NAME", "USER
// NAME", "PASSWORD" and "DEFAULT COMPANY", connects and prepares its session as the shared one
// (role, NLS, company: prepararSessao). Queries reach it through its alias.
//
// Writes go through gravar: the database file has one writer, and the shared connection of this
// desktop may hold it for a transaction of its own while the same thread asks for this write; a
// second writer would then wait for a commit that can only come after it. Such a write is kept
// and made later (EscritasPendentes), never lost.
class ConexaoPropria
{
public:
    // Raises platform::Error with `semConexao` when there is no shared connection to copy, and the
    // database's message when connecting fails.
    explicit ConexaoPropria(
        const QString& semConexao = QStringLiteral("Não foi possível conectar ao banco de dados."));
    // A connection with these parameters ("NAME=value" lines).
    explicit ConexaoPropria(const QStringList& parametros);
    ~ConexaoPropria();
    ConexaoPropria(const ConexaoPropria&) = delete;
    ConexaoPropria& operator=(const ConexaoPropria&) = delete;

    db::Database& database() { return *m_database; }
    QString alias() const;
    QStringList parametros() const;

    // Runs `escrita` in one transaction of this connection, committed at its end, and answers
    // true. When it cannot run now (earlier writes are still waiting, the shared connection holds
    // a transaction, or another desktop kept the lock past the wait) it is kept to run later, in
    // order, and the answer is false. Any other failure is raised and nothing of it is written.
    // `descricao` names the write in the warning of one that later fails for good.
    bool gravar(const QString& descricao, EscritaPropria escrita);

    // Runs `escrita` in one transaction of `database`, committed at its end or rolled back.
    static void executarTransacao(db::Database& database, const EscritaPropria& escrita);

private:
    void conectar(const QStringList& parametros);

    std::unique_ptr<db::Database> m_database;
};

// The own connections' writes that are waiting, process-wide, in the order they were made. A
// timer tries them again while any waits; each runs on a connection made from the parameters it
// was made with, once the shared connection holds no transaction and the lock is free. One that
// fails for another reason can never succeed: it is dropped with a warning naming it.
class EscritasPendentes
{
public:
    static EscritasPendentes& instancia();

    int pendentes() const;
    // Runs what can run now; true when nothing waits any more.
    bool tentar();
    // Tries until nothing waits or `limiteMs` has passed (the module's shut-down); true when
    // nothing waits. What is left is named in a warning.
    bool descarregar(int limiteMs);

private:
    friend class ConexaoPropria;
    EscritasPendentes();
    void guardar(const QStringList& parametros, const QString& descricao, EscritaPropria escrita);

    struct Estado;
    std::shared_ptr<Estado> m_estado;
};

// Whether the shared connection of this desktop holds a transaction (and so the write lock).
bool conexaoCompartilhadaEmTransacao();

} // namespace frame
