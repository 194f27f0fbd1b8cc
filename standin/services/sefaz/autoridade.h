#pragma once

// Inside the authority's stand-in: its operations, as its web services call them with what each
// request says.

#include "platform/kit/servicos_sefaz.h"
#include "standin/services/sefaz/sefaz_dados.h"

#include <QString>

namespace standin::sefaz {

// What a request tells the authority besides its message: the service it reached (its
// environment, normal or contingency), the state the message speaks for (the header's cUF, or the
// message's) and the CNPJ of the certificate that authenticated the connection.
struct Contexto
{
    Componente componente = Componente::NFe;
    int ambiente = 1;   // the service's: 0 production, 1 homologation
    QString cnpj;       // the certificate's, digits
    QString uf;         // the state served
    // The authorizer the request reached (the path's first part): a state's own serves only that
    // state; SVRS and the contingency services any.
    QString autorizador;
    // "normal", "SVC-AN", "SVC-RS", "SVC-SP" or "EPEC": the service the request reached.
    QString servico = QStringLiteral("normal");
    // The issue mode the service stands for (the kind's mode ordinal), and whether a document
    // may come whatever its mode (the authority's normal service takes the re-send of an EPEC note).
    int modo = 0;
    bool ignorarModo = false;
    ConfiguracaoSefaz configuracao;
};

// MDF-e and CT-e: one signed document, answered at once.
QString enviarSincrono(SefazSimulada& sefaz, const Contexto& contexto, const QString& xmlAssinado);
// NF-e: a signed batch; the notes are answered by the receipt query.
QString enviarLote(SefazSimulada& sefaz, const Contexto& contexto, const QString& xmlAssinado);
QString consultarRecibo(SefazSimulada& sefaz, const Contexto& contexto, const QString& recibo);
QString consultarDocumento(SefazSimulada& sefaz, const Contexto& contexto, const QString& chave);
// NF-e and CT-e cancellation as the emitter sends it: a signed evento inside its envEvento batch
// (NF-e) or a signed eventoCTe, its schemas judged before. Judged in the authority's order (type,
// signature and signer, Id and key, environment, author, date against the clock, then the
// document's state); a registered event is answered with 135 and its protocol.
QString receberCancelamento(SefazSimulada& sefaz, const Contexto& contexto, const QString& mensagem);
// The EPEC event of an NF-e (110140, a signed evento in its envEvento batch, at the national
// environment) or of a CT-e (110113, a signed eventoCTe), its schemas judged before: judged in the
// authority's order (the EPEC service, signature and signer, key, Id and addressee, environment,
// author, issue month, date against the clock, a key not known yet); a registered event keeps the
// document as registered in EPEC and is answered with 124 and its protocol.
QString receberEpec(SefazSimulada& sefaz, const Contexto& contexto, const QString& mensagem);
// MDF-e events (cancellation, closing, driver inclusion) as the emitter sends them: a signed
// eventoMDFe. Judged in the authority's order (schema of the event and of its own group,
// signature, Id and key, environment, author, date against the clock, then the manifest's state
// and the event's rules); a registered event is answered with 135 and its protocol, and the
// query of the manifest lists it as procEventoMDFe.
QString receberEventoMDFe(SefazSimulada& sefaz, const Contexto& contexto, const QString& eventoAssinado);
// The emitter's manifests authorised and not yet closed nor cancelled (retConsMDFeNaoEnc).
QString consultarNaoEncerrados(SefazSimulada& sefaz, const Contexto& contexto, const QString& cnpj);
// NF-e number disabling as the emitter sends it: a signed inutNFe, its schema judged before.
QString inutilizar(SefazSimulada& sefaz, const Contexto& contexto, const QString& mensagem);
QString statusServico(SefazSimulada& sefaz, const Contexto& contexto);

// The reply of a service that refuses a request before any of its work: the service's own reply
// document with this cStat and xMotivo (a certificate the authority does not accept, a paralysed
// service, a message that fails its schema), repeating what the reply must of the request
// (`mensagem`: the receipt's number, the key asked for, the batch's id) when it reads it.
QString respostaRecusada(SefazSimulada& sefaz, const Contexto& contexto, kit::OperacaoSefaz operacao,
                         const QString& cStat, const QString& xMotivo, const QString& mensagem = {});

EstadoDocumento estadoDocumento(SefazSimulada& sefaz, const QString& chave);
StatusServico statusDoServico(SefazSimulada& sefaz, Componente componente, const QString& uf, const QString& servico);

} // namespace standin::sefaz
