#pragma once

#include <QString>

namespace platform {

// A folder of this process inside the system's temporary folder, made once with owner-only
// permissions under a name nobody can guess in advance, and checked at every use: it must still
// be a folder (not a link) of this user that nobody else may enter. Files that hold fiscal data for
// a moment (a mail's XML and PDF, a preview) go there, never to a fixed name another user of the
// machine could have prepared. The folder stays after the process (a viewer may still read its
// files); the system's cleaning of the temporary folder removes it. Raises platform::Error when it
// cannot be made or is no longer what it was.
QString privateTempFolder();

} // namespace platform
