#pragma once

#include "standin/services/http/servidor_http.h"
#include "standin/services/manager_edoc/manager_edoc_emissao.h"

#include <QDateTime>
#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace standin {

// The port the demo's parameter rows name for the fiscal-document server
// (MERVA_NFE.PARAMETROS.EDOC_PORTA, MERVA_PDV.PARAMETROS.EDOC_PORTA).
inline constexpr quint16 kPortaManagerEdocDemo = 8095;

// A login the server accepts, as the client's cookie carries it.
struct ContaManager
{
    QString cnpj; // digits only
    QString grupo;
    QString usuario;
    QString senha;
    QString uf = QStringLiteral("SP"); // the company's state, where its numbers are disabled
};

// What the server answers about itself for one document kind ("nfe", "cte", "mdfe", "nfse",
// "nfce").
struct ConfigManager
{
    QString modo = QStringLiteral("Normal"); // the word of MODOATUAL=, as the last mode change gave it
    QString numeroAutomatico = QStringLiteral("0");
    int ambiente = 2; // 1 production, 2 homologation
    QString situacaoNormal = QStringLiteral("107|Servico em Operacao");
    QString situacaoScan = QStringLiteral("107|Servico em Operacao");
    // When set, the status reply's NORMAL= line carries this text (an expired certificate).
    QString falhaStatus;
    QDateTime vencimentoCertificado; // invalid: the expiry query answers an empty text
};

// One document the server keeps. Dates are "dd/MM/yyyy HH:mm:ss".
struct DocumentoManager
{
    QString tipo;   // nfe, cte, mdfe, nfse, nfce
    QString chave;  // 44 digits; NFS-e: empty
    QString handle; // the server's own number, every kind
    QString cnpj;   // of the login that sent it
    QString lote;
    QString protocolo;
    QString cstat;
    QString motivo;
    QString situacao; // AUTORIZADA, CANCELADA, DENEGADA, REJEITADA, RECEBIDA, REGISTRADA, ENVIADA, ENCERRADA...
    QString envEmail = QStringLiteral("N");
    QString email;
    QString dtAutorizacao;
    QString dtCancelamento;
    QString numero;
    QString serie;
    QString protocoloCancelamento;
    QString dtEncerramento;
    QString protocoloEncerramento;
    QString idIntegracao; // NFS-e: the note's id
    QString xml;             // the authorised document (proc)
    QString xmlCancelamento; // the cancellation event (proc)
    QString tx2;             // as received
    bool ignorarModo = false;
    bool naAutoridade = false; // issued through the tax authority (its events go there too)

    friend bool operator==(const DocumentoManager&, const DocumentoManager&) = default;
};

// The outcome of a send, or of a resolve, for one document.
struct Desfecho
{
    QString situacao = QStringLiteral("AUTORIZADA");
    QString cstat = QStringLiteral("100");
    QString motivo; // empty: the usual text of the code
};

// Something the server was asked to do besides keeping documents.
struct EventoManager
{
    QString tipo;     // kind of document
    QString operacao; // cancela, encerra, inccond, email, imprime, printmanager, inutiliza, exportaxml
    QString chave;    // the document's key or handle, when there is one
    net::FormFields campos; // the request's fields, decoded
};

// The fiscal-document server stand-in: every path under /ManagerAPIWeb/ that the document managers
// call, with documents kept per key and handle, and the PDFs its print replies link to under
// /files/. Listens on 127.0.0.1 on a thread of its own; every request is recorded (http()).
//
// Replies are plain text (UTF-8) with "|" between fields and CR LF between lines; errors are
// 200 replies "EXCEPTION|<kind>|<message>". Every request but /files/ must carry the login cookie
// of an account (values percent-decoded), else it gets an EXCEPTION reply.
class ManagerEdocStandin
{
public:
    ManagerEdocStandin();
    ~ManagerEdocStandin();
    ManagerEdocStandin(const ManagerEdocStandin&) = delete;
    ManagerEdocStandin& operator=(const ManagerEdocStandin&) = delete;

    // Port 0 picks a free one; raises platform::Error when it cannot listen.
    quint16 iniciar(quint16 porta = 0, const QSslConfiguration& tls = QSslConfiguration());
    void parar();
    quint16 porta() const;
    QString urlBase() const;
    // The record of requests and the scripted replies (delays, drops, error statuses, bodies).
    ServidorHttpGravado& http();

    void adicionarConta(const ContaManager& conta);
    // The demo's logins: the two demo companies, group "demo", user "mdfe", password "demo-edoc".
    void semearDemo();

    ConfigManager config(const QString& tipo) const;
    void setConfig(const QString& tipo, const ConfigManager& config);

    void adicionarDocumento(const DocumentoManager& documento);
    // The documents are kept in `arquivo` (JSON) between runs, as the real server keeps them in its
    // database: those it holds are taken now (a document it holds replaces one of the same kind
    // and key), and it is written again after every request that changed them. Raises
    // platform::Error when the file cannot be read.
    void guardarDocumentosEm(const QString& arquivo);
    // By key, handle or (NFS-e) note id.
    std::optional<DocumentoManager> documento(const QString& chave) const;
    QList<DocumentoManager> documentos() const;

    // What the next send of that key (or NFS-e note id) gives, and what a resolve then gives.
    void definirDesfecho(const QString& chave, const Desfecho& envio, const std::optional<Desfecho>& resolucao = {});
    void definirDesfechoPadrao(const Desfecho& envio);

    QList<EventoManager> eventos() const;

    // The tax authority behind the manifests this server never sent (the kit-mode manager sends
    // them through the fiscal-document kit): a driver inclusion of such a manifest is sent there
    // as the server builds it, a signed eventoMDFe, signed with the key's emitter's certificate as
    // `certificado` gives it (PKCS#12 file and password by CNPJ: one the authority's root issued),
    // or the one usarAutoridade names, else a self-signed one the server makes on first use, which
    // an authority that judges its signer refuses. Given the event, it returns the authority's
    // retEventoMDFe; the server answers the client with it, or, when registered, with the
    // procEventoMDFe. Without it such a manifest is unknown here.
    using AutoridadeMDFe = std::function<QString(const QString& eventoAssinado)>;
    using CertificadoEmitente = std::function<std::pair<QString, QString>(const QString& cnpj)>;
    void setAutoridadeMDFe(AutoridadeMDFe autoridade, CertificadoEmitente certificado = {});
    // The tax authority the server issues through, as the real one does: every document sent
    // (outside the offline contingencies) is made XML by the kit, checked against the official
    // schemas, signed with the emitter's certificate and sent; its status, protocol, cStat and
    // motive are the authority's, and its cancellations, closings and disablings go there too. A
    // key scripted with definirDesfecho still gives its scripted outcome. `pasta` keeps the
    // kit's settings and the authorised XML.
    void usarAutoridade(const manager::AutoridadeManager& autoridade, const QString& pasta);
    // The printers the server prints on (the demo's to begin with); any other is refused.
    void adicionarImpressora(const QString& impressora);
    // Empties documents, events, scripts and the record; accounts and configuration stay.
    void limpar();

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
    std::unique_ptr<ServidorHttpGravado> m_http;
};

} // namespace standin
