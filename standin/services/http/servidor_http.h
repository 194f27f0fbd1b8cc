#pragma once

#include "platform/net/form_encoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace standin {

using Cabecalho = QPair<QByteArray, QByteArray>;

// The decoded value of a field (name compared without regard to case): null when absent, empty
// when it has no value.
QString valorCampo(const net::FormFields& campos, const QString& nome);

// How a reply fails on the wire.
enum class Falha {
    Nenhuma,
    DerrubarAntes,          // the connection is closed before any byte of the reply
    DerrubarAposCabecalhos, // the status line and headers go, then the connection is closed
    CorpoParcial,           // half the body goes, then the connection is closed
    NuncaResponder,         // nothing goes: the connection stays open until the client gives up
};

// A reply as a stand-in writes it. Content-Length and Connection are added on the wire. A handler
// may fail its own reply (a service that scripts faults by what the request holds); a route's
// script overrides both.
struct RespostaHttp
{
    int status = 200;
    QList<Cabecalho> cabecalhos;
    QByteArray corpo;
    Falha falha = Falha::Nenhuma;
    int atrasoMs = 0;

    // text/plain; charset=utf-8
    static RespostaHttp texto(const QString& corpo, int status = 200);
    static RespostaHttp binario(const QByteArray& corpo, const QByteArray& tipo, int status = 200);
};

// A scripted reply for a route: the method (empty: any), the path (compared without regard to
// case) and query keys that must be present (a non-null value must match too, without regard to
// case). Without `resposta` the service answers as it would, after the delay or with the failure.
// A script is used once unless `fixo`; scripts are tried in the order they were given. Clients
// may send a request again on a new connection after a drop (Qt's does): script a drop `fixo` to
// make it reach the client.
// With `gotejarMs` the reply goes one byte at a time, one every so many milliseconds (a server
// that keeps a connection busy without ever finishing).
struct Roteiro
{
    QByteArray metodo{};
    QString caminho{};
    net::FormFields consulta{};
    std::optional<RespostaHttp> resposta{};
    int atrasoMs = 0;
    Falha falha = Falha::Nenhuma;
    bool fixo = false;
    int gotejarMs = 0;
};

// What the server accepts of a request, as a real server limits it. A request past a limit is
// refused with its status (413 body, 431 headers, 414 request line, 408 too slow) and the
// connection is closed; a method the server does not know is 501, conflicting or malformed
// framing (Content-Length, Transfer-Encoding) 400.
struct LimitesHttp
{
    qint64 corpo = 8 * 1024 * 1024;
    int linhaPedido = 8 * 1024;
    int cabecalhos = 32 * 1024; // the whole header section
    int quantidadeCabecalhos = 100;
    int esperaMs = 30000; // for a whole request once it began, and for the next one on a kept connection
};

// One request as the stand-in received it, and what it did with it.
struct RequisicaoGravada
{
    int conexao = 0; // numbered per server from 1, in order of arrival
    QDateTime quando;
    QByteArray metodo;
    QByteArray alvo; // path and query as received (as QUrl gives them back: hex in capitals)
    QList<Cabecalho> cabecalhos; // in the order received
    QByteArray corpo;
    QString urlBase; // "http://127.0.0.1:<port>" of the server that received it

    // The client's certificate on an https server that asks for one; null when none was given.
    QSslCertificate certificadoCliente;

    int status = 0; // the reply's status; 0 when the connection was dropped before it
    QByteArray respostaCorpo;
    bool derrubada = false;
    // Refused by the server's own rules (limits, framing, method) before any handler saw it.
    bool recusada = false;

    QString caminho() const; // decoded path, without the query
    QByteArray cabecalho(const QByteArray& nome) const; // first of that name, without regard to case
    net::FormFields consulta() const;
    // The decoded value of a query key (without regard to case); null when the key is absent,
    // empty when it has no value.
    QString valorConsulta(const QString& chave) const;
    bool temConsulta(const QString& chave) const { return !valorConsulta(chave).isNull(); }
    net::FormFields camposCorpo() const;
    QString valorCorpo(const QString& nome) const; // same rules as valorConsulta
};

// A loopback HTTP/1.1 server on a thread of its own (so a client that blocks its thread is still
// served), with keep-alive, chunked request bodies, "Expect: 100-continue" and the limits of
// LimitesHttp. The service's handler runs on that thread and must guard its own state; the record
// and the scripts may be used from any thread.
class ServidorHttpGravado
{
public:
    using Tratador = std::function<RespostaHttp(const RequisicaoGravada&)>;

    ServidorHttpGravado(QString nome, Tratador tratador);
    ~ServidorHttpGravado(); // stops the server
    ServidorHttpGravado(const ServidorHttpGravado&) = delete;
    ServidorHttpGravado& operator=(const ServidorHttpGravado&) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one. https when `tls` carries a certificate and
    // key; its peer verify mode says whether the client is asked for a certificate (QueryPeer) or
    // must present one to complete the handshake (VerifyPeer: its chain and dates are then left
    // for the service to judge). Connections that are idle, before or after their handshake, never
    // hold back another client's. Returns the port; raises platform::Error naming the service when
    // it cannot listen.
    quint16 iniciar(quint16 porta = 0, const QSslConfiguration& tls = QSslConfiguration());
    // Before iniciar.
    void setLimites(const LimitesHttp& limites);
    void parar();
    bool ativo() const;
    quint16 porta() const;
    QString urlBase() const;

    void roteirizar(const Roteiro& roteiro);
    void limparRoteiros();

    QList<RequisicaoGravada> requisicoes() const;
    // The requests whose decoded path ends with `final` (without regard to case).
    QList<RequisicaoGravada> requisicoes(const QString& final) const;
    void limparRequisicoes();

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
};

} // namespace standin
