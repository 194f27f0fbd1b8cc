// Another desktop on the same database file, for the many-users tests: creates manifests as the
// manifest editor stores them (id from the sequence, number from the ERP's draw, the row in a
// transaction of its own), or holds the write lock for a while.
//
//   many_users_worker <database> cria <count> <emitter>   prints "id number" per manifest stored
//   many_users_worker <database> segura <milliseconds>    prints "bloqueado" once it holds the lock
//   many_users_worker <database> nossonumero <first> <count>
//                                prints "title number" per receivable title given its nosso número
//   many_users_worker <database> desfeito <rollback|savepoint|falha>
//                                draws manifest ids in work that is undone (a rollback, a savepoint
//                                rolled back to, a save that fails) and stores each afterwards with
//                                the key it kept, printing it, until killed; its files go through
//                                the power-cut layer (power_cut.h)

#include "power_cut.h"

#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/params.h"
#include "standin/erp/erp_database.h"
#include "standin/erp/sql_connection.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace {

QVariant valor(db::Connection& c, const QString& sql, const db::Params& params = {})
{
    const db::Connection::Result r = c.select(sql, params);
    return r.rows.empty() ? QVariant() : r.rows.front().front();
}

int cria(db::Connection& c, int quantidade, int emitente)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    int falhas = 0;
    for (int i = 0; i < quantidade; ++i) {
        try {
            const QVariant id = valor(c, QStringLiteral("SELECT MERVA_FIS.SQ_MDFE.NEXTVAL FROM DUAL"));
            db::Params draw;
            draw.add(QStringLiteral("p_entidade")).setValue(emitente);
            draw.add(QStringLiteral("p_serie")).setValue(QStringLiteral("77"));
            draw.add(QStringLiteral("p_especie")).setValue(QStringLiteral("MDF"));
            const QVariant numero =
                valor(c, QStringLiteral("SELECT MERVA_FIS.PKG_MDFE.GERAR_NUMERO_MDFE(:p_entidade, :p_serie, "
                                        ":p_especie) NUMERACAO FROM DUAL"),
                      draw);
            db::Params row;
            row.add(QStringLiteral("ID")).setValue(id);
            row.add(QStringLiteral("NUMERO")).setValue(numero);
            row.add(QStringLiteral("EMITENTE")).setValue(emitente);
            c.startTransaction();
            try {
                c.execute(QStringLiteral("INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO_MDFE, SERIE, "
                                         "NUMERO_MDFE, EMITENTE_ID_ENTIDADE) "
                                         "VALUES (:ID, 1, 'D', '77', :NUMERO, :EMITENTE)"),
                          row);
                c.commit();
            } catch (...) {
                c.rollback();
                throw;
            }
            out << id.toString() << ' ' << numero.toString() << '\n';
        } catch (const std::exception& e) {
            ++falhas;
            err << platform::messageOf(e) << '\n';
        }
    }
    return falhas == 0 ? 0 : 2;
}

int segura(db::Connection& c, int milissegundos)
{
    c.startTransaction();
    c.execute(QStringLiteral("UPDATE MERVA.PARAMETERS SET NAME = NAME"), {});
    std::fputs("bloqueado\n", stdout);
    std::fflush(stdout);
    QThread::msleep(static_cast<unsigned long>(milissegundos));
    c.commit();
    return 0;
}

// Draws the nosso número of titles first .. first + count - 1 as the slip run does, one after the
// other, each in a transaction of its own.
int nossoNumero(db::Connection& c, int primeiro, int quantidade)
{
    QTextStream out(stdout);
    for (int titulo = primeiro; titulo < primeiro + quantidade; ++titulo) {
        db::Params p;
        p.add(QStringLiteral("p_sequencial_titulo_receber")).setValue(titulo);
        c.startTransaction();
        try {
            c.execute(QStringLiteral(
                          "BEGIN merva_fin.pkg_titulo_receber.geranossonumero(:p_sequencial_titulo_receber); "
                          "END;"),
                      p);
            c.commit();
        } catch (...) {
            c.rollback();
            throw;
        }
        out << titulo << ' '
            << valor(c,
                     QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM MERVA_FIN.TITULO_RECEBER "
                                    "WHERE SEQUENCIAL_TITULO_RECEBER = :p_sequencial_titulo_receber"),
                     p)
                   .toString()
            << '\n';
    }
    return 0;
}

// A manifest stored with the id it kept: the save retried after the undone work.
void guarda(db::Connection& c, const QVariant& id, bool valido)
{
    db::Params p;
    p.add(QStringLiteral("ID")).setValue(id);
    c.execute(valido ? QStringLiteral("INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO_MDFE) "
                                      "VALUES (:ID, 1, 'D')")
                     : QStringLiteral("INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO_MDFE) "
                                      "VALUES (:ID, NULL, 'D')"),
              p);
}

int desfeito(db::Connection& c, const QString& modo)
{
    QTextStream out(stdout);
    const QString draw = QStringLiteral("SELECT MERVA_FIS.SQ_MDFE.NEXTVAL FROM DUAL");
    for (;;) {
        QVariant id;
        c.startTransaction();
        if (modo == QLatin1String("savepoint")) {
            c.execute(QStringLiteral("SAVEPOINT ANTES"), {});
            id = valor(c, draw);
            c.execute(QStringLiteral("ROLLBACK TO ANTES"), {});
        } else {
            id = valor(c, draw);
            if (modo == QLatin1String("falha")) {
                try {
                    guarda(c, id, false);
                } catch (const std::exception&) {
                    // refused (the company is missing): the save is retried below
                }
            }
            c.rollback();
            c.startTransaction();
        }
        guarda(c, id, true);
        c.commit();
        out << id.toString() << Qt::endl;
        // A desktop saves now and then: the other one gets the write lock between two saves.
        QThread::msleep(20);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4)
        return 1;
    if (args[2] == QLatin1String("desfeito"))
        power_cut::install();
    try {
        erp::registerRoutines();
        erp::SqlConnection sql(QStringLiteral("outro_desktop"), args[1]);
        db::Connection connection(sql.database());
        connection.execute(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"), {});
        if (args[2] == QLatin1String("cria"))
            return cria(connection, args[3].toInt(), args.value(4).toInt());
        if (args[2] == QLatin1String("segura"))
            return segura(connection, args[3].toInt());
        if (args[2] == QLatin1String("nossonumero"))
            return nossoNumero(connection, args[3].toInt(), args.value(4).toInt());
        if (args[2] == QLatin1String("desfeito"))
            return desfeito(connection, args[3]);
    } catch (const std::exception& e) {
        QTextStream(stderr) << platform::messageOf(e) << '\n';
        return 3;
    }
    return 1;
}
