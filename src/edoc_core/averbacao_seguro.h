#pragma once

#include <QString>

// What the insurer made of one endorsement, in the service's order.
enum class TTipoRetorno {
    trAverbado,             // endorsed
    trErroAverbacao,        // the insurer refused
    trTeste,                // accepted as a test
    trNaoUtilizaWebService, // the insurer does not endorse through its web service: nothing was sent
    trNaoPossuiSeguradora,  // no insurance row of the carrier's own for the CT-e: nothing was sent
};

// The insurer's reply to one endorsement, as the document managers store and show it. The texts
// are the reply's elements; the date and time read "DD/MM/YYYY" and "HH24:MI:SS".
struct TXMLAverbacao
{
    QString XML; // the whole reply as received
    QString NumDoc;
    QString SerieDoc;
    QString FilialDoc;
    QString CNPJEmissor;
    QString DataAverbacao;
    QString HoraAverbacao;
    QString ProtocoloAverbacao;
    QString CodigoErro;
    QString ValorEnviado;
    QString ValorEsperado;
    QString Limite;
    QString DescCompletaErro;
    TTipoRetorno tipoRetorno = TTipoRetorno::trNaoPossuiSeguradora;
};

// The cargo-insurance endorsement of the logistics subsystem, as both document managers call it
// for each CT-e awaiting endorsement (processarAverbacaoCTe); the storing of the reply is theirs.
class IAverbacaoSeguro
{
public:
    virtual ~IAverbacaoSeguro() = default;

    // tipo 0 endorses the CT-e (id_cte), 1 its cancellation. A transport failure, a SOAP fault or
    // a reply that is not XML raises; a refusal comes back as trErroAverbacao.
    virtual TXMLAverbacao AverbarCTe(int tipo, double idCte) = 0;
};
