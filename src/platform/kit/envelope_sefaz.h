#pragma once

#include "platform/kit/servicos_sefaz.h"

#include <QByteArray>
#include <QString>

// The SOAP 1.2 envelopes of the authority's web services, written and read in one linear pass.
// Documents travel inside the body element as they are (a signed document keeps its bytes) or, for
// the services that ask it, compressed with gzip and written in Base64.
namespace kit {

inline const QString kEnvelopeSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// The request of a service: the header element with cUF and versaoDados (MDF-e, CT-e) and the
// message (a document without XML declaration) in the body element.
QByteArray montarEnvelope(const ServicoSefaz& servico, int cUF, const QString& mensagem);
// The reply of a service: the reply document inside the service's result element.
QByteArray montarEnvelopeResposta(const ServicoSefaz& servico, const QString& documento);
// A SOAP 1.2 fault ("soap:Receiver" or "soap:Sender") with its reason.
QByteArray montarFalhaSoap(const QString& codigo, const QString& motivo);
// "application/soap+xml; charset=utf-8; action=..."
QByteArray tipoConteudoSoap(const ServicoSefaz& servico);

// What an envelope holds.
struct ConteudoEnvelope
{
    // The first element inside Body (the body or result element of a service), by local name and
    // namespace.
    QString elemento;
    QString espacoNomes;
    // The document inside it as it stands in the text (its default namespace declared on it when
    // it inherited one), or the element's own text when it holds no element (Base64, escaped XML).
    QString documento;
    bool documentoEmTexto = false;
    // The header's cUF and versaoDados, when there are.
    QString cUF;
    QString versaoDados;
    // A SOAP fault instead of content.
    bool falha = false;
    QString codigoFalha;
    QString motivoFalha;
};

// The text of an XML message by the encoding it declares: the charset of its HTTP Content-Type
// (`tipoConteudo`) when it names one, else a byte-order mark, else the encoding of its XML
// declaration, else UTF-8. Raises platform::Error for an encoding it does not know or bytes that
// are not of the declared encoding: a text read in another encoding would be stored garbled.
QString decodificarXml(const QByteArray& bytes, const QByteArray& tipoConteudo = {});

// Reads an envelope, decoded as decodificarXml says. Raises platform::Error (in Portuguese) for a
// text larger than `limiteBytes`, nested deeper than `profundidadeMaxima` elements, with a DTD or an
// entity reference, not well formed, or that is no SOAP 1.2 envelope with a body. Linear in the
// text's length.
ConteudoEnvelope lerEnvelope(const QByteArray& corpo, qint64 limiteBytes, int profundidadeMaxima,
                             const QByteArray& tipoConteudo = {});

// gzip and Base64, and back. The way back refuses what is not Base64 or gzip, and output larger
// than `limiteBytes` (a small message that inflates without end).
QString compactarBase64(const QString& texto);
QString descompactarBase64(const QString& base64, qint64 limiteBytes);

} // namespace kit
