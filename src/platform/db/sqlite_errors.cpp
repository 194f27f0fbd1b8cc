#include "platform/db/sqlite_errors.h"

#include <sqlite3.h>

namespace db {

QString oracleMessage(sqlite3* handle, int rc)
{
    return oracleMessage(sqlite3_extended_errcode(handle) ? sqlite3_extended_errcode(handle) : rc,
                         QString::fromUtf8(sqlite3_errmsg(handle)));
}

QString oracleMessage(int extendedCode, const QString& detail)
{
    if (detail.startsWith(QLatin1String("ORA-")))
        return detail;
    const auto coded = [&detail](const char* oracle) {
        return QString::fromUtf8(oracle) + QStringLiteral(" (") + detail + QLatin1Char(')');
    };
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return coded("ORA-00001: unique constraint violated");
    case SQLITE_CONSTRAINT_NOTNULL:
        return coded("ORA-01400: cannot insert NULL");
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return coded("ORA-02291: integrity constraint violated - parent key not found");
    case SQLITE_CONSTRAINT_CHECK:
        return coded("ORA-02290: check constraint violated");
    default:
        break;
    }
    switch (extendedCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return coded("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    case SQLITE_FULL:
        return coded("ORA-01653: unable to extend table: no space left on the device");
    case SQLITE_IOERR:
        return coded("ORA-01114: IO error writing block to file");
    case SQLITE_READONLY:
        return coded("ORA-16000: database open for read-only access");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return coded("ORA-01578: ORACLE data block corrupted");
    case SQLITE_CANTOPEN:
        return coded("ORA-01157: cannot identify/lock data file");
    case SQLITE_NOMEM:
        return coded("ORA-04030: out of process memory");
    case SQLITE_INTERRUPT:
        return coded("ORA-01013: user requested cancel of current operation");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return coded("ORA-01031: insufficient privileges");
    default:
        break;
    }
    if (detail.startsWith(QLatin1String("no such table")))
        return coded("ORA-00942: table or view does not exist");
    if (detail.startsWith(QLatin1String("no such column")) || detail.startsWith(QLatin1String("no such function")))
        return coded("ORA-00904: invalid identifier");
    if (detail.startsWith(QLatin1String("wrong number of arguments")))
        return coded("ORA-06553: PLS-306: wrong number or types of arguments in call");
    // The embedded database's own limits on a statement's depth and length.
    if (detail.startsWith(QLatin1String("parser stack overflow")) ||
        detail.startsWith(QLatin1String("Expression tree is too large")) ||
        detail.startsWith(QLatin1String("too many terms in compound SELECT")) ||
        detail.startsWith(QLatin1String("string or blob too big")))
        return coded("ORA-03001: Comando não suportado pela base de dados embutida (comando grande ou aninhado demais)");
    if (detail.contains(QLatin1String("syntax error")) || detail.startsWith(QLatin1String("incomplete input")))
        return coded("ORA-00933: SQL command not properly ended");
    // The embedded database's other limits (tables of a join, columns, arguments, values).
    if (detail.startsWith(QLatin1String("too many ")))
        return coded("ORA-03001: Comando não suportado pela base de dados embutida (comando grande demais)");
    if (detail.startsWith(QLatin1String("ambiguous column name")))
        return coded("ORA-00918: column ambiguously defined");
    if (detail.contains(QLatin1String("already exists")))
        return coded("ORA-00955: name is already used by an existing object");
    if (detail.startsWith(QLatin1String("integer overflow")))
        return coded("ORA-01426: numeric overflow");
    if (detail.startsWith(QLatin1String("misuse of aggregate")))
        return coded("ORA-00934: group function is not allowed here");
    // Whatever else the embedded database refuses still comes with an Oracle code: its internal one.
    return coded("ORA-00600: internal error code");
}

} // namespace db
