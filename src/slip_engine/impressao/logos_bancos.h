#pragma once

#include "slip_engine_export.h"

#include <QImage>
#include <QString>

namespace slip {

// The bank logos of the slip layouts. Each is a neutral picture of our own, the bank's code and
// short name in a frame, unless the logo folder holds a picture of the bank: a file named by the
// three-digit code ("341.png"; PNG, JPEG or BMP), drawn at the logo's place (about 35 x 8.5 mm).
// The folder is "logos_bancos" beside the executable.
SLIP_ENGINE_EXPORT QString PastaLogosBancos();
// Points the logos at another folder (an empty text restores the default); pictures already read
// are read again.
SLIP_ENGINE_EXPORT void DefinirPastaLogosBancos(const QString& pasta);

// The logo of a bank by its three-digit code; read or drawn once, then shared.
SLIP_ENGINE_EXPORT QImage LogoBanco(const QString& codigoBanco);

} // namespace slip
