#pragma once

#include "platform/kit/componentes.h"

#include <QString>

namespace standin::sefaz {

// Points a kit INI file at an authority's stand-in at `urlBase` ("https://127.0.0.1:8443"): every
// state served by its SVRS, and every authorizer the kind may reach (normal and contingency), in
// both environments, at the stand-in's paths; `certificadoPem`, when given, as the one authority
// the servers' certificates must chain to. Other keys of the file are kept.
void apontarKitParaSefaz(const QString& arquivoIni, kit::TipoDocumento tipo, const QString& urlBase,
                         const QString& certificadoPem = {});

} // namespace standin::sefaz
