/*
 * Builds the module's shared database connection together with its language dispatcher and grid
 * translation. The constructor creates these as children of the data module, sets the connection's
 * parameters and hook, then loads the grid texts; it does not open the connection. Once something
 * connects, the hook prepares the session, and SetEmpresa can then switch the company on it.
 */
#include "frame/desktop/U_Datamodule_Library.h"

#include "frame/host_settings.h"
#include "frame/sessao.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/i18n/lang_dispatcher.h"
#include "platform/i18n/qt_translations.h"
#include "platform/ui/grid_localizer.h"

#include <QDir>
#include <QFileInfo>

// Becomes null by itself when the data module is destroyed, so test it before use.
QPointer<TDataModule_Library> DataModule_Library;

TDataModule_Library::TDataModule_Library(QObject* owner)
    : QObject(owner), Database1(new db::Database(db::kSharedDatabaseName, this)),
      siLangDispatcher_Main(new i18n::LangDispatcher(this)), cxLocalizer(new ui::GridLocalizer(this))
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1->setObjectName(QStringLiteral("Database1"));
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));

    Database1->setParams({QStringLiteral("DEFAULT COMPANY=1")});
    // Must be in place before the first connection, or that session would go unprepared.
    Database1->afterConnect = [this](db::Database& sender) { Database1AfterConnect(sender); };
    i18n::LangDispatcher::setMain(siLangDispatcher_Main);
    // Qt's own buttons and dialogs speak the module's language.
    new i18n::QtTranslations(*siLangDispatcher_Main, this);

    // Called last because it uses cxLocalizer, and by hand since no signal is connected to it.
    DataModuleCreate(this);
}

TDataModule_Library::~TDataModule_Library() = default;

void TDataModule_Library::DataModuleCreate(QObject* /*Sender*/)
{
    const QString fileName = QDir(frame::hostFolder()).filePath(QStringLiteral("traducaodevexpress.ini"));
    // The translation file is optional: without it the localizer is left as constructed.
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

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::Query query(nullptr, Database1->databaseName());
    // The company travels as a bound parameter. The "DEFAULT COMPANY" connection parameter is not
    // changed here, so it keeps the value set in the constructor.
    query.setSqlText(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(:empresa); END;"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    query.execSql();
}
