/*
 * Fetches three flags in one query and turns each into a bool that is true when the right is
 * withheld.
 */
#include "forms/user_rights.h"

#include "platform/db/field.h"
#include "platform/db/query.h"

namespace forms {

UserRights readUserRights(const QString& databaseName)
{
    db::Query rights(nullptr, databaseName);
    rights.setSqlText(QStringLiteral("SELECT NVL(merva.pkg_merva.get_NO_INSERT,0) NO_INSERT, "
                                     "NVL(merva.pkg_merva.get_NO_UPDATE,0) NO_UPDATE, "
                                     "NVL(merva.pkg_merva.get_NO_DELETE,0) NO_DELETE from DUAL"));
    rights.open();
    const auto withheld = [&rights](const char* column) {
        const db::Field& field = rights.fieldByName(QLatin1String(column));
        return !field.isNull() && field.asFloat() == 1;
    };
    // Filled by position, so the order has to match the fields of UserRights.
    return {withheld("NO_INSERT"), withheld("NO_UPDATE"), withheld("NO_DELETE")};
}

} // namespace forms
