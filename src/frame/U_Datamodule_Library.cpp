/*
 * Sets up the shared database component, the language dispatcher and the grid localizer, and
 * prepares the session when the database connects. Connecting fires afterConnect, which leads to
 * prepararSessao: it enables the role if a password is configured, sets the NLS parameters and
 * then the company. SetEmpresa changes the company later, through a query on the same database
 * name.
 */
#include "frame/U_Datamodule_Library.h"

#include "frame/host_settings.h"
#include "platform/core/format_settings.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/i18n/lang_dispatcher.h"
#include "platform/i18n/qt_translations.h"
#include "platform/ui/grid_localizer.h"

#include <QDir>
#include <QFileInfo>

QPointer<TDataModule_Library> DataModule_Library;

namespace {

// The role statement carries the password in its text (a role password cannot be bound): it is
// quoted, so that no character of it can change the statement, and kept out of every message.
void enableRole(db::Connection& connection, const QString& password)
{
    // A double quote would end the quoted password early, so it is refused before the statement is
    // built.
    if (password.contains(QLatin1Char('"')))
        throw platform::Error(QStringLiteral(
            "A senha do papel MERVA_USER configurada é inválida: não pode conter aspas duplas."));
    const QString statement = QStringLiteral("SET ROLE MERVA_USER IDENTIFIED BY \"%1\"").arg(password);
    try {
        connection.execute(statement, {});
    } catch (const db::DbError& e) {
        // The new error replaces the caught one: its text is masked and its statement is a version
        // without the password.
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
    // A value that does not parse falls back to company 1; it is set again because the failed
    // parse may have written to empresa.
    if (!platform::FormatSettings::instance().parseFloat(database.param(QStringLiteral("DEFAULT COMPANY")), empresa))
        empresa = 1;
    db::Params params;
    params.add(QStringLiteral("empresa")).setAsFloat(empresa);
    connection.execute(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(:empresa); END;"), params);
}

} // namespace frame

TDataModule_Library::TDataModule_Library(QObject* owner)
    : QObject(owner), Database1(new db::Database(db::kSharedDatabaseName, this)),
      siLangDispatcher_Main(new i18n::LangDispatcher(this)), cxLocalizer(new ui::GridLocalizer(this))
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1->setObjectName(QStringLiteral("Database1"));
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));

    Database1->setParams({QStringLiteral("DEFAULT COMPANY=1")});
    // Has to be set before the database connects, or the session would go unprepared.
    Database1->afterConnect = [this](db::Database& sender) { Database1AfterConnect(sender); };
    i18n::LangDispatcher::setMain(siLangDispatcher_Main);
    // Qt's own buttons and dialogs speak the module's language.
    new i18n::QtTranslations(*siLangDispatcher_Main, this);

    DataModuleCreate(this);
}

TDataModule_Library::~TDataModule_Library() = default;

void TDataModule_Library::DataModuleCreate(QObject* /*Sender*/)
{
    const QString fileName = QDir(frame::hostFolder()).filePath(QStringLiteral("traducaodevexpress.ini"));
    // The translation file is optional: without it the localizer is neither loaded nor activated.
    if (!QFileInfo::exists(fileName))
        return;
    cxLocalizer->loadFromFile(fileName);
    cxLocalizer->setLanguageIndex(1);
    cxLocalizer->setActive(true);
}

void TDataModule_Library::Database1AfterConnect(db::Database& Sender)
{
    frame::prepararSessao(Sender);
}

// Leaves the DEFAULT COMPANY parameter as it is, and a new connection starts from that parameter
// again.
void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::Query query(nullptr, Database1->databaseName());
    query.setSqlText(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(:empresa); END;"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    query.execSql();
}
