#pragma once

#include <QString>
#include <functional>

class IAverbacaoSeguro;
class IIntegracaoMonitoramento;
class IIntegracaoSafeTrace;
class IMonitoramentoViagem;
class QWidget;

namespace db {
class Params;
} // namespace db

namespace edoc {

// Work of neighbouring parts of the manager that the frame calls but that is built elsewhere,
// connected when that part joins the manager (edoc::registrarGerenciadorNativo): the EPEC list of
// the server-mode manager (while it is empty the EPEC button says the list is not available yet)
// and the trip monitoring of the logistics subsystem (while there is none, each romaneio the pass
// would send is logged as not sent).
struct ServicosVizinhos
{
    // Opens the list of documents issued in EPEC contingency that are not authorised yet, modally,
    // owned by the manager.
    std::function<void(QWidget& dono)> abrirContingenciaEPEC;
    // Opens the number-disabling dialog of notes (`tipo` 0) or service invoices (1), modally,
    // owned by the manager; while it is empty "Inutiliza" says the dialog is not available.
    std::function<void(QWidget& dono, double tipo)> abrirInutilizacao;
    // Sends a romaneio's trip to the monitoring service (owned by the logistics subsystem).
    IMonitoramentoViagem* monitoramentoViagem = nullptr;
    // The CT-e's cargo-insurance endorsement (processarAverbacaoCTe), the layout-R trip monitoring
    // (enviarXMLViagemMonitoramento, cancelarXMLViagemMonitoramento) and the meat-traceability
    // export (enviarXMLSafeTrace), owned by the logistics subsystem.
    IAverbacaoSeguro* averbacaoSeguro = nullptr;
    IIntegracaoMonitoramento* integracaoMonitoramento = nullptr;
    IIntegracaoSafeTrace* integracaoSafeTrace = nullptr;
    // The bank-slip steps of "Documentos", owned by the financial follow-ups: the remittance kind of
    // the company's slips ("SM", slips made by the system, when unset or empty), the registration
    // and printing of the selection's titles through the bank-slip API (kinds "PM", "PA", "PG"),
    // and whether every receivable of the notes in key list 7 may have its slip printed (it warns
    // when not; unset: all may).
    std::function<QString()> tipoRemessaBoleto;
    std::function<void()> registrarBoletosApi;
    std::function<bool()> boletosHomologados;
    // Previews document template `id` (MERVA.MODELO_DOCUMENTO) with the given parameter values,
    // without showing the template form; unset: the template form of the companion dialogs does it.
    std::function<void(double id, const db::Params& parametros)> visualizarDocumentoSemTela;
};

} // namespace edoc
