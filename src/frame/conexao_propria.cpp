/*
 * Runs writes on connections separate from the shared one and queues those that cannot run yet. A
 * write passed to gravar is tried at once only when the queue is empty and the shared connection
 * is outside a transaction; otherwise, or when the lock is busy, it joins the queue with its
 * connection parameters. A timer then calls tentar, which works from the front and stops at the
 * first write that must still wait. At shut-down, descarregar repeats that attempt within a time
 * limit.
 */
#include "frame/conexao_propria.h"

#include "frame/sessao.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <deque>

namespace frame {
namespace {

const QStringList kParametrosCopiados = {QStringLiteral("SERVER NAME"), QStringLiteral("USER NAME"),
                                         QStringLiteral("PASSWORD"), QStringLiteral("DEFAULT COMPANY")};

// The lock another desktop held past the wait: worth trying again later.
bool bloqueioOcupado(const db::DbError& e)
{
    // ORA-00054 is Oracle's "resource busy" error. The test needs the code at the very start of
    // the message, so text put before it would make the failure count as final.
    return e.message().startsWith(QLatin1String("ORA-00054"));
}

} // namespace

bool conexaoCompartilhadaEmTransacao()
{
    const db::Database* compartilhada = db::Database::find(db::kSharedDatabaseName);
    // No shared connection at all counts as no transaction, so the queue may run then.
    return compartilhada && compartilhada->inTransaction();
}

ConexaoPropria::ConexaoPropria(const QString& semConexao)
{
    const db::Database* compartilhada = db::Database::find(db::kSharedDatabaseName);
    if (!compartilhada || !compartilhada->connected())
        throw platform::Error(semConexao);
    QStringList parametros;
    for (const QString& nome : kParametrosCopiados) {
        const QString valor = compartilhada->param(nome);
        // Empty values are left out rather than passed on as "NAME=".
        if (!valor.isEmpty())
            parametros << nome + QLatin1Char('=') + valor;
    }
    conectar(parametros);
}

ConexaoPropria::ConexaoPropria(const QStringList& parametros)
{
    conectar(parametros);
}

ConexaoPropria::~ConexaoPropria() = default;

void ConexaoPropria::conectar(const QStringList& parametros)
{
    static int contador = 0;
    // The counter keeps names distinct, such as ConexaoPropria#1 and ConexaoPropria#2, since
    // queries find their connection by name.
    m_database = std::make_unique<db::Database>(QStringLiteral("ConexaoPropria#%1").arg(++contador));
    m_database->setParams(parametros);
    // Set before open, so the session is prepared as part of connecting and before the first
    // write.
    m_database->afterConnect = [](db::Database& database) { prepararSessao(database); };
    m_database->open();
}

QString ConexaoPropria::alias() const
{
    return m_database->databaseName();
}

QStringList ConexaoPropria::parametros() const
{
    return m_database->params();
}

void ConexaoPropria::executarTransacao(db::Database& database, const EscritaPropria& escrita)
{
    db::Transaction transacao(database, db::Transaction::Nesting::Refuse);
    // An exception here skips the commit, and transacao ends uncommitted as it goes out of scope.
    escrita(database);
    transacao.commit();
}

bool ConexaoPropria::gravar(const QString& descricao, EscritaPropria escrita)
{
    EscritasPendentes& pendentes = EscritasPendentes::instancia();
    // A non-empty queue also sends a new write to the back, so it cannot overtake earlier ones.
    if (pendentes.pendentes() == 0 && !conexaoCompartilhadaEmTransacao()) {
        try {
            executarTransacao(*m_database, escrita);
            return true;
        } catch (const db::DbError& e) {
            if (!bloqueioOcupado(e))
                throw;
        }
    }
    // The work may run after gravar has returned and after this object is gone, so the parameters
    // are kept instead of the connection, and whatever escrita captures must still be valid then.
    // It may also be a second run from the start, after a busy lock ended the first.
    pendentes.guardar(parametros(), descricao, std::move(escrita));
    return false;
}

struct EscritasPendentes::Estado
{
    struct Escrita
    {
        QStringList parametros;
        QString descricao;
        EscritaPropria trabalho;
    };
    std::deque<Escrita> fila;
    // The application owns the timer; QPointer turns null when it is destroyed, so later checks do
    // not touch a dead object.
    QPointer<QTimer> relogio;
    std::unique_ptr<ConexaoPropria> conexao; // of the parameters of the write at the front
    bool tentando = false;

    ConexaoPropria& conexaoPara(const QStringList& parametros)
    {
        // Consecutive writes with equal parameters share one connection; a change of parameters
        // replaces it.
        if (!conexao || conexao->parametros() != parametros)
            conexao = std::make_unique<ConexaoPropria>(parametros);
        return *conexao;
    }

    void agendar()
    {
        // Without an application object no timer is made, and the queue moves only when tentar or
        // descarregar is called.
        if (!relogio && QCoreApplication::instance()) {
            relogio = new QTimer(QCoreApplication::instance());
            relogio->setInterval(200);
            QObject::connect(relogio, &QTimer::timeout, relogio, [] { EscritasPendentes::instancia().tentar(); });
        }
        // Starting a running timer would restart its interval, so frequent new writes could keep
        // postponing the attempt.
        if (relogio && !relogio->isActive())
            relogio->start();
    }
};

EscritasPendentes::EscritasPendentes() : m_estado(std::make_shared<Estado>()) {}

EscritasPendentes& EscritasPendentes::instancia()
{
    static EscritasPendentes escritas;
    return escritas;
}

int EscritasPendentes::pendentes() const
{
    return int(m_estado->fila.size());
}

void EscritasPendentes::guardar(const QStringList& parametros, const QString& descricao, EscritaPropria escrita)
{
    m_estado->fila.push_back({parametros, descricao, std::move(escrita)});
    m_estado->agendar();
}

bool EscritasPendentes::tentar()
{
    Estado& e = *m_estado;
    // Stops a nested call, such as the timer firing while a write processes events, from running
    // the front write a second time.
    if (e.tentando)
        return e.fila.empty();
    e.tentando = true;
    while (!e.fila.empty() && !conexaoCompartilhadaEmTransacao()) {
        // The reference stays valid if the work itself queues another write, because push_back on
        // a deque does not move existing elements.
        Estado::Escrita& escrita = e.fila.front();
        try {
            ConexaoPropria::executarTransacao(e.conexaoPara(escrita.parametros).database(), escrita.trabalho);
        } catch (const db::DbError& falha) {
            // The write stays at the front with the order intact, and the timer, still running,
            // tries again.
            if (bloqueioOcupado(falha))
                break;
            qWarning("Gravação adiada descartada (%s): %s", qUtf8Printable(escrita.descricao),
                     qUtf8Printable(falha.message()));
        } catch (const std::exception& falha) {
            qWarning("Gravação adiada descartada (%s): %s", qUtf8Printable(escrita.descricao),
                     qUtf8Printable(platform::messageOf(falha)));
        }
        // Reached after success and after a final failure alike, so a dropped write does not block
        // those behind it.
        e.fila.pop_front();
    }
    if (e.fila.empty()) {
        // An idle queue holds no connection open; the next guardar starts the timer again through
        // agendar.
        e.conexao.reset();
        if (e.relogio)
            e.relogio->stop();
    }
    e.tentando = false;
    return e.fila.empty();
}

bool EscritasPendentes::descarregar(int limiteMs)
{
    const QDeadlineTimer prazo(limiteMs);
    // tentar comes first in the condition, so a limit of 0 still gives one attempt.
    while (!tentar() && !prazo.hasExpired()) {
        // Other events still run, but clicks and keys are held back so the user cannot start new
        // work during the wait.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(20);
    }
    if (m_estado->fila.empty())
        return true;
    QStringList nomes;
    for (const Estado::Escrita& escrita : m_estado->fila)
        nomes << escrita.descricao;
    qWarning("Gravações adiadas não feitas: %s", qUtf8Printable(nomes.join(QStringLiteral("; "))));
    return false;
}

} // namespace frame
