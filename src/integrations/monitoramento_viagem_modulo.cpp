#include "integrations/monitoramento_viagem_modulo.h"

#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/monitoramento_viagens.h"
#include "platform/ui/modal_runner.h"

#include <memory>

namespace integracoes {

IMonitoramentoViagem::Retorno MonitoramentoViagemFormulario::enviarViagem(int codigoEmpresa, double sequencialRomaneio)
{
    auto form = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
    F_IntegracaoMonitoramentoViagens = form.get();
    MonitoramentoViagens& m = *form->monitoramento();
    m.vCodigoEmpresa = codigoEmpresa;
    m.vSequencialRomaneio = sequencialRomaneio;
    form->FormShow();
    form->btn_EnviaClick();
    return {m.vViagemFaturada, m.textoMemo()};
}

IMonitoramentoViagem& monitoramentoViagemDoModulo()
{
    static MonitoramentoViagemFormulario instancia;
    return instancia;
}

void abrirMonitoramentoViagens(int codigoEmpresa, double sequencialRomaneio)
{
    auto form = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
    F_IntegracaoMonitoramentoViagens = form.get();
    form->monitoramento()->vCodigoEmpresa = codigoEmpresa;
    form->monitoramento()->vSequencialRomaneio = sequencialRomaneio;
    ui::showModal(*form);
}

} // namespace integracoes
