#include "frame/sessao.h"

#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/params.h"

namespace {

// The role statement carries the password in its text (a role password cannot be bound): it is
// quoted, so that no character of it can change the statement, and kept out of every message.
void enableRole(db::Connection& connection, const QString& password)
{
    if (password.contains(QLatin1Char('"')))
        throw platform::Error(QStringLiteral(
            "A senha do papel MERVA_USER configurada é inválida: não pode conter aspas duplas."));
    const QString statement = QStringLiteral("SET ROLE MERVA_USER IDENTIFIED BY \"%1\"").arg(password);
    try {
        connection.execute(statement, {});
    } catch (const db::DbError& e) {
        QString message = e.message();
        message.replace(password, QStringLiteral("********"));
        throw db::DbError(message, QStringLiteral("SET ROLE MERVA_USER IDENTIFIED BY ********"));
    }
}

} // namespace

namespace frame {

void prepararSessao(db::Database& database)
{
    // Runs on the connection being opened, whatever other component shares its alias.
    db::Connection& connection = database.connection();

    const QString password = rolePassword();
    if (!password.isEmpty())
        enableRole(connection, password);

    connection.execute(QStringLiteral("BEGIN MERVA.SET_NLS_PARAMETERS; END;"), {});

    double empresa = 1;
    if (!platform::FormatSettings::instance().parseFloat(database.param(QStringLiteral("DEFAULT COMPANY")), empresa))
        empresa = 1;
    db::Params params;
    params.add(QStringLiteral("empresa")).setAsFloat(empresa);
    connection.execute(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(:empresa); END;"), params);
}

} // namespace frame
