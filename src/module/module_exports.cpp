/*
 * Gives the host unmangled C entry points that pass its plain arguments on to the frame and
 * integration code. The two monitoring entries run LibraryLoad themselves, while DBSync and
 * Ex_F_MDFe reach it through their frame functions.
 */
#include "module/module_exports.h"

#include "integrations/monitoramento_viagem_modulo.h"
#include "mdfe/U_MDFe.h"
#include "module/module_frame.h"
#include "module/ponto_venda_exports.h"

#include <QString>

extern "C" {

Q_DECL_EXPORT void DBSync(void* /*reserved1*/, const char* handle, void* /*reserved3*/)
{
    frame::DBSync(handle ? QString::fromUtf8(handle) : QString());
}

Q_DECL_EXPORT void Ex_F_MDFe(void* /*reserved*/, bool modal)
{
    // The form is built in a callback so that frame::Ex_F_MDFe can run LibraryLoad first; that
    // function then owns the returned form.
    frame::Ex_F_MDFe(modal, [] {
        F_MDFe = new TF_MDFe();
        return F_MDFe.data();
    });
}

Q_DECL_EXPORT void Ex_F_IntegracaoMonitoramentoViagens(void* /*reserved*/, int codigoEmpresa, double sequencialRomaneio)
{
    frame::LibraryLoad();
    integracoes::abrirMonitoramentoViagens(codigoEmpresa, sequencialRomaneio);
}

Q_DECL_EXPORT void Ex_F_RoteirizacaoMonitoramentoViagens(void* /*reserved*/, int codigoEmpresa, double sequencialRomaneio,
                                                        double codigoVeiculo, double idRetornoRoteirizador)
{
    frame::LibraryLoad();
    integracoes::abrirRoteirizacaoMonitoramentoViagens(codigoEmpresa, sequencialRomaneio, codigoVeiculo, idRetornoRoteirizador);
}

Q_DECL_EXPORT void LibExit()
{
    liberarPontoVenda();
    frame::LibExit();
}
}
