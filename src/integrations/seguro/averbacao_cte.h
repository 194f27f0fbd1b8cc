#pragma once

#include "edoc_core/averbacao_seguro.h"

#include <QString>

// The cargo-insurance endorsement of a CT-e or of its cancellation with the insurer's web service.
namespace seguro {

// What one endorsement request needs, read from the CT-e, its insurance row of the carrier's own
// (responsibility 4, not cancelled) and its insurer.
struct TEnvioAverbacao
{
    bool utilizaWebService = false;
    QString usuario;
    QString senha; // a secret: goes to the insurer only
    QString codAtm;
    QString xmlCte;
    QString xmlCteCancel;
    int retorno = -1; // 1 the insurer uses the web service, 0 it does not, -1 no insurance row
};

TEnvioAverbacao CarregarDadosAverbacao(double idCte);

// The insurer's reply read: the outcome by the markers "<AVERBADO>" or "<TESTE>" (any case), else
// a refusal; the elements by their exact upper-case names, absent ones empty. A refusal with code
// "001" (already endorsed) is an endorsement under the protocol it carries. A reply that is XML but
// lacks the element of its outcome is a refusal with every field empty. A reply that is not XML
// raises.
TXMLAverbacao LerRetornoAverbacao(const QString& retorno);

// Endorses the CT-e (tipo 0) or its cancellation (tipo 1). Without an insurance row or with an
// insurer that does not use the web service nothing is sent and the outcome says which.
TXMLAverbacao AverbarCTe(int tipo, double idCte);

// The module's implementation of the managers' interface.
class AverbacaoSeguroModulo : public IAverbacaoSeguro
{
public:
    TXMLAverbacao AverbarCTe(int tipo, double idCte) override { return seguro::AverbarCTe(tipo, idCte); }
};

} // namespace seguro
