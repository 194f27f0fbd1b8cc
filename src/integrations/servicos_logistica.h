#pragma once

class IAverbacaoSeguro;
class IIntegracaoMonitoramento;
class IIntegracaoSafeTrace;

// The module's one instance of each service the document managers call after authorising or
// cancelling documents: the CT-e's cargo-insurance endorsement, the layout-R trip monitoring and the
// meat-traceability export (through the library of this installation).
namespace integracoes {

IAverbacaoSeguro& averbacaoSeguroDoModulo();
IIntegracaoMonitoramento& integracaoMonitoramentoDoModulo();
IIntegracaoSafeTrace& integracaoSafeTraceDoModulo();

} // namespace integracoes
