#include "integrations/servicos_logistica.h"

#include "integrations/ravex_soap/U_IntegracaoMonitoramento.h"
#include "integrations/safetrace/U_IntegracaoSafeTrace.h"
#include "integrations/seguro/averbacao_cte.h"

namespace integracoes {

IAverbacaoSeguro& averbacaoSeguroDoModulo()
{
    static seguro::AverbacaoSeguroModulo servico;
    return servico;
}

IIntegracaoMonitoramento& integracaoMonitoramentoDoModulo()
{
    static IntegracaoMonitoramentoR servico;
    return servico;
}

IIntegracaoSafeTrace& integracaoSafeTraceDoModulo()
{
    static safetrace::IntegracaoSafeTraceModulo servico;
    return servico;
}

} // namespace integracoes
