#pragma once

#include <QString>

// Rules that hold for one named installation of the ERP (MERVA.PARAMETERS' name): the name is a
// setting of the deployment, the environment variable `variavelAmbiente` or else the key
// `chaveIni` ("NFe/InstalacaoUnidadeCaixa") of mdfe.ini in the user's configuration folder. No
// name set, no installation.
bool instalacaoConfigurada(const char* variavelAmbiente, const QString& chaveIni);
