#pragma once

#include <QString>

namespace frame {

// The folder of the host's executable, where the module's configuration files lie
// ("traducaodevexpress.ini", "mdfe.ini"). Tests point it at a folder of their own.
QString hostFolder();
void setHostFolder(const QString& folder); // empty: the executable's folder again

// Password of the database role MERVA_USER: the environment variable MDFE_ROLE_PASSWORD, else
// the key Database/RolePassword of "mdfe.ini" in the host's folder; empty when neither is set.
// It is a secret: never log it or show it.
QString rolePassword();

// The software house's token for the bank-slip web API: the environment variable
// MDFE_PLUGBOLETO_TOKEN, else the key PlugBoleto/TokenSoftwareHouse of "mdfe.ini"; empty when
// neither is set. A secret: never log it, show it or record it.
QString plugBoletoToken();

// The installation's part of the scrambler key: the environment variable MDFE_SCRAMBLER_KEY, else
// the key Security/ScramblerKey of "mdfe.ini", else the built-in default; never empty.
QString scramblerKey();

} // namespace frame
