#include "standin/host/cobrebemx_demo.h"

#include "frame/host_settings.h"
#include "platform/desktop/ini_file.h"

namespace host {

void prepararCobreBemXDemonstracao()
{
    const desktop::IniFile ini(frame::userConfigFile(QStringLiteral("CobreBemX.ini")));
    const QString secao = QStringLiteral("Conta 1234-5/67890-1");
    if (!ini.readString(secao, QStringLiteral("Banco")).isEmpty())
        return;
    // Wallet 18 and the seven-digit agreement of the account's nosso números; the beneficiary is
    // Transportes Demonstração Ltda, company 1 of the demo database.
    const std::pair<const char*, const char*> valores[] = {
        {"Banco", "001"},           {"Carteira", "18"},           {"Convenio", "7654321"},
        {"CNPJ", "47382915000172"}, {"DigitosNossoNumero", "17"},
    };
    for (const auto& [chave, valor] : valores)
        ini.writeString(secao, QString::fromLatin1(chave), QString::fromLatin1(valor));
}

} // namespace host
