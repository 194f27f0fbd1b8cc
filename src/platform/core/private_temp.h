#pragma once

#include <QString>

namespace platform {

// A folder of this process inside the system's temporary folder, made once with owner-only
// permissions under a name nobody can guess in advance, and checked at every use: it must still
// be a folder (not a link) of this user that nobody else may enter. Every temporary file of the
// module (a mail's XML and PDF, a preview, merged slips, a template being filled) goes there, never
// to a fixed name in a folder another user of the machine could have prepared; the files made in it
// are the owner's only (0600) whoever writes them, where the file system keeps access lists. The
// folder stays after the process (a viewer may still read its files); the system's cleaning of the
// temporary folder removes it. Raises platform::Error when it cannot be made or is no longer what
// it was.
QString privateTempFolder();

// A file of that name in the process's folder (privateTempFolder), for the caller to write.
QString privateTempFile(const QString& name);

} // namespace platform
