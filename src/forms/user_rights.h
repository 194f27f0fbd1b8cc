#pragma once

#include "platform/db/database.h"

#include <QString>

namespace forms {

// The user's rights on the screen being opened, from merva.pkg_merva's get_NO_INSERT,
// get_NO_UPDATE and get_NO_DELETE: a right is withheld only when its value is exactly 1.
struct UserRights
{
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};

// Read on the named database component.
UserRights readUserRights(const QString& databaseName = db::kSharedDatabaseName);

} // namespace forms
