// A module that stands still and tells what the host handed it: each call appends lines to the
// file named by FAKE_MODULE_REPORT.

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/session_context.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace {

std::unique_ptr<db::Database> database;

void report(const QString& line)
{
    QFile file(qEnvironmentVariable("FAKE_MODULE_REPORT"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        QTextStream(&file) << line << '\n';
}

} // namespace

extern "C" __attribute__((visibility("default"))) void DBSync(void*, void* databaseHandle, void*)
{
    const QString handle = QString::fromUtf8(static_cast<const char*>(databaseHandle));
    report(QStringLiteral("DBSync %1").arg(handle));
    database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    database->attachHandle(handle);
    db::Connection& connection = database->connection();

    // This desktop's rows, as the real module reads them.
    db::Params key;
    key.add(QStringLiteral("K")).setAsString(db::desktopSessionKey());
    const auto parameters =
        connection.select(QStringLiteral("SELECT NAME, C_VALUE FROM MERVA.MERVA_SESSION WHERE NAME LIKE '*BDE*%' "
                                         "AND SESSION_KEY = :K ORDER BY N_VALUE"),
                          key);
    for (const auto& row : parameters.rows)
        report(QStringLiteral("param %1=%2").arg(row[0].toString(), row[1].toString()));

    const auto company =
        connection.select(QStringLiteral("SELECT MERVA.PKG_MERVA.GET_EMPRESA FROM DUAL"), {});
    report(QStringLiteral("company %1").arg(company.rows.at(0).at(0).toString()));
    report(QStringLiteral("decimal %1").arg(connection.session().nls.decimalSeparator));
    report(QStringLiteral("clock offset %1").arg(db::ServerClock::offsetSeconds()));
}

extern "C" __attribute__((visibility("default"))) void Ex_F_MDFe(void*, bool modal)
{
    report(QStringLiteral("Ex_F_MDFe modal=%1").arg(modal ? 1 : 0));
}

extern "C" __attribute__((visibility("default"))) void Ex_F_IntegracaoMonitoramentoViagens(void*, int empresa, double romaneio)
{
    report(QStringLiteral("Ex_F_IntegracaoMonitoramentoViagens %1 %2").arg(empresa).arg(romaneio));
}

// With what the route-planning screen left in key list 1.
extern "C" __attribute__((visibility("default"))) void Ex_F_RoteirizacaoMonitoramentoViagens(void*, int empresa, double romaneio,
                                                                                           double veiculo, double rota)
{
    QStringList pedidos;
    for (const auto& row : database->connection()
                               .select(QStringLiteral("SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 1 ORDER BY NUMERO"), {})
                               .rows)
        pedidos << row.at(0).toString();
    report(QStringLiteral("Ex_F_RoteirizacaoMonitoramentoViagens %1 %2 %3 %4 %5")
               .arg(empresa)
               .arg(romaneio)
               .arg(veiculo)
               .arg(rota)
               .arg(pedidos.join(QLatin1Char(','))));
}

extern "C" __attribute__((visibility("default"))) void LibExit()
{
    report(QStringLiteral("LibExit"));
    database.reset();
}
