#pragma once

#include <QString>

namespace billing {

// The bank-slip web API's settings: section [PlugBoleto] of "mdfe.ini" in the host's folder.
//   Producao, Sandbox                    base addresses of the main API host, per environment
//   ImpressaoProducao, ImpressaoSandbox  base addresses of the print host, per environment
//   CnpjSoftwareHouse                    the software house's CNPJ (14 digits)
//   TokenSoftwareHouse                   its token (32 hexadecimal digits); the environment
//                                        variable MDFE_PLUGBOLETO_TOKEN comes first
//   CnpjCedente                          the beneficiary's CNPJ when the titles carry none
//   TempoLimite                          seconds a request may wait for its reply (default 30)
//   EsperaImpressao                      milliseconds before the first fetch of a slip's PDF
//                                        (default 100); each further try waits twice as long
struct ConfiguracaoPlugBoleto
{
    QString urlProducao;
    QString urlSandbox;
    QString urlImpressaoProducao;
    QString urlImpressaoSandbox;
    QString cnpjSoftwareHouse;
    QString tokenSoftwareHouse; // a secret: never logged, shown or recorded
    QString cnpjCedente;
    int tempoLimiteMs = 30000;
    int esperaImpressaoMs = 100;
    int tentativasImpressao = 5; // fetches of a slip's PDF before "Impressão em processamento"
};

// Reads the settings as they are now (a changed file counts at the next call). Nothing is checked
// here: the client checks what each request needs before sending it.
ConfiguracaoPlugBoleto configuracaoPlugBoleto();

} // namespace billing
