#pragma once

#include <QString>

namespace frame {

// The folder of the host's executable, where the installation's configuration files lie
// ("traducaodevexpress.ini", "mdfe.ini"; a user's own copy of "mdfe.ini" comes first, see
// configFile). Tests point it at a folder of their own.
QString hostFolder();
void setHostFolder(const QString& folder); // empty: the executable's folder again

// The folder of this user's own configuration files (the fiscal-document kit's INI files): the
// environment variable MDFE_CONFIG_DIR, else "mdfe" in the user's configuration folder
// ($XDG_CONFIG_HOME, ~/.config). Tests point it at a folder of their own.
QString userConfigFolder();
void setUserConfigFolder(const QString& folder); // empty: the environment's again

// A configuration file as this user reads it: the user's own copy when there is one, else the
// installation's beside the host's executable (which the module never writes: the installation
// folder may be read-only, and it is every user's).
QString configFile(const QString& name);
// The user's own copy of a configuration file, made from the installation's when there is none yet,
// for the module to write into. Raises platform::Error naming the folder when it cannot be made.
QString userConfigFile(const QString& name);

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
