#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

// How the fiscal-document server issues what its clients send: each TX2 document made XML by the
// fiscal-document kit, checked against the official schemas, signed with the emitter's
// certificate and sent to the tax authority's web services; what it stores is the authority's
// answer.
namespace standin::manager {

// The authority the server sends to, and where it keeps its kit settings.
struct AutoridadeManager
{
    QString urlBase;        // "https://127.0.0.1:8443"
    QString certificadoPem; // the authority the servers' certificates chain to (PEM file)
    // The emitter's PKCS#12 certificate and its password, by the emitter's CNPJ (digits).
    std::function<std::pair<QString, QString>(const QString& cnpj)> certificado;
    // The emitter's NFC-e security code (id and code, as the state's portal gave them), by CNPJ and
    // environment (1 production, 2 homologation): the NFC-e's QR code is hashed with it.
    std::function<std::pair<QString, QString>(const QString& cnpj, int ambiente)> csc;
};

// What the authority answered of a document or an event.
struct RespostaAutoridade
{
    QString cStat;
    QString xMotivo;
    QString nProt;
    QString dhRecbto;
    QString xml; // the authorised document's proc (or the registered event's), on one line
};

// The server's own refusal of a document before anything is sent: its EXCEPTION kind and text.
struct RecusaManager
{
    QString tipo;
    QString mensagem;
};

class EmissorManager
{
public:
    // `pasta` holds the kit's settings and folders, one folder per emitter.
    EmissorManager(AutoridadeManager autoridade, QString pasta);
    ~EmissorManager();

    // One document of kind "nfe", "nfce", "cte" or "mdfe" (its TX2 lines, from its opening group
    // to its last line). Raises RecusaManager when the kit or the schemas refuse it; the failure
    // names the TX2 key of the element that failed when there is one.
    RespostaAutoridade emitir(const QString& tipo, const QString& chave, const QStringList& linhas, int ambiente);
    // The two halves of an NF-e's or NFC-e's issue: the batch made XML, checked and signed (an
    // NFC-e with its QR code), and that signed batch sent. An NFC-e in offline contingency is
    // signed now and sent when the server can reach the authority again.
    QString assinarNota(const QString& tipo, const QString& chave, const QStringList& linhas, int ambiente);
    RespostaAutoridade transmitirNota(const QString& chave, const QString& assinado, int ambiente);
    RespostaAutoridade cancelar(const QString& tipo, const QString& chave, const QString& protocolo,
                                const QString& justificativa, int ambiente);
    RespostaAutoridade encerrar(const QString& chave, const QString& protocolo, const QString& data,
                                const QString& cUF, const QString& cMun, int ambiente);
    // NF-e and NFC-e numbers ("nfe", "nfce"); the CT-e 4.00 has no such service.
    RespostaAutoridade inutilizar(const QString& tipo, const QString& cnpj, const QString& uf, const QString& ano,
                                  const QString& serie, const QString& inicio, const QString& fim,
                                  const QString& justificativa, int ambiente);

private:
    struct Dados;
    std::unique_ptr<Dados> m_dados;
};

} // namespace standin::manager
