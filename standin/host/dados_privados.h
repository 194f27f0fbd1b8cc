#pragma once

#include <QString>

namespace host {

// A file or folder of the demo that holds secrets (the database with every password and token, the
// kit's folder with the certificates' keys, the user's configuration folder with the kit's INI
// files) made its user's only: a file 0600, a folder and everything in it 0700 and 0600, also what
// an older run left open to others. Links are left alone: what they point at is not the demo's.
// Nothing happens to a path that does not exist.
void restringirAoUsuario(const QString& caminho);

// Every file and folder of the demo that holds secrets, as the host prepared them for a database.
void protegerSegredosDemonstracao(const QString& caminhoBanco);

} // namespace host
