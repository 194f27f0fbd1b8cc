#pragma once

#include <QObject>
#include <QPointer>

namespace db {
class Database;
}
namespace i18n {
class LangDispatcher;
}
namespace ui {
class GridLocalizer;
}

// The one shared non-visual container: the database component every query runs on, the
// translation dispatcher every form links to, and the grids' localizer.
class TDataModule_Library : public QObject
{
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    db::Database* const Database1;                     // "Data_Base"
    i18n::LangDispatcher* const siLangDispatcher_Main; // languages 1..3, Portuguese at first
    ui::GridLocalizer* const cxLocalizer;              // inactive until a translation file is loaded

    // Makes codigo_empresa the current company of the database session.
    void SetEmpresa(double codigo_empresa);

    void DataModuleCreate(QObject* Sender);
    void Database1AfterConnect(db::Database& Sender);
};

extern QPointer<TDataModule_Library> DataModule_Library;
