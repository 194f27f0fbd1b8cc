#include "integrations/monitoramento_viagem_modulo.h"

#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/monitoramento_viagens.h"
#include "platform/ui/modal_runner.h"

#include <functional>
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

namespace {

void abrirFormulario(int codigoEmpresa, double sequencialRomaneio, const std::function<void(TF_IntegracaoMonitoramentoViagens&)>& preparar)
{
    auto form = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
    F_IntegracaoMonitoramentoViagens = form.get();
    form->monitoramento()->vCodigoEmpresa = codigoEmpresa;
    form->monitoramento()->vSequencialRomaneio = sequencialRomaneio;
    if (preparar)
        preparar(*form);
    ui::showModal(*form);
}

} // namespace

void abrirMonitoramentoViagens(int codigoEmpresa, double sequencialRomaneio)
{
    abrirFormulario(codigoEmpresa, sequencialRomaneio, {});
}

void abrirRoteirizacaoMonitoramentoViagens(int codigoEmpresa, double sequencialRomaneio, double codigoVeiculo,
                                           double idRetornoRoteirizador)
{
    abrirFormulario(codigoEmpresa, sequencialRomaneio, [&](TF_IntegracaoMonitoramentoViagens& form) {
        form.monitoramento()->vCodigoVeiculoRoteirizacao = codigoVeiculo;
        form.monitoramento()->vidRetornoRoteirizador = idRetornoRoteirizador;
        form.exibirOperacoesRoteirizacao();
    });
}

} // namespace integracoes
