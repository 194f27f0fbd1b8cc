/*
 * Runs a small HTTP/1.x service on loopback, plain or over TLS, that records requests and answers
 * them from queued scripts or from a handler. The public object starts a QThread, where a listener
 * accepts sockets and gives each one a connection object that parses, answers and records one
 * request at a time. Scripts, recording, limits and port are shared between the threads under one
 * mutex. The handler runs on the service's thread, so a slow one holds up the other connections.
 * Starting and stopping block until that thread has done its part, so neither may be called from
 * it.
 */
#include "standin/services/http/servidor_http.h"

#include "platform/core/error.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace standin {
namespace {

bool mesmoNome(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray motivoStatus(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // Keeps the status line well formed when a script or the handler gives a status not listed
    // here.
    default: return "Status";
    }
}

// Compares with case, as HTTP methods are case-sensitive: "get" is refused with 501.
bool metodoConhecido(const QByteArray& metodo)
{
    static const QList<QByteArray> conhecidos = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
    return conhecidos.contains(metodo);
}

// How long a TLS client has to finish its handshake, and how many connections may wait for theirs
// (or to be taken) at once: far more than a loopback service ever holds.
constexpr int kEsperaHandshakeMs = 10000;
constexpr int kConexoesPendentes = 100000;

// Stricter than toLongLong, which would also take a sign or blanks around the number: "+5" is not
// a length here.
bool soDigitos(const QByteArray& texto)
{
    if (texto.isEmpty())
        return false;
    for (const char c : texto)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// A null result means the field is absent, while an empty non-null one means it is there without a
// value; roteiroPara relies on the difference. The first of repeated names wins.
QString valorCampo(const net::FormFields& campos, const QString& nome)
{
    for (const net::FormField& campo : campos)
        if (mesmoNome(campo.first, nome))
            return campo.second.isNull() ? QStringLiteral("") : campo.second;
    return {};
}

RespostaHttp RespostaHttp::texto(const QString& corpo, int status)
{
    return binario(corpo.toUtf8(), "text/plain; charset=utf-8", status);
}

RespostaHttp RespostaHttp::binario(const QByteArray& corpo, const QByteArray& tipo, int status)
{
    RespostaHttp resposta;
    resposta.status = status;
    // Content-Length and Connection are left out, because serializar adds them to each reply.
    resposta.cabecalhos = {{"Content-Type", tipo}};
    resposta.corpo = corpo;
    return resposta;
}

// Cuts at the question mark before decoding, so an encoded one stays in the path: "/a%3Fb?x=1"
// gives "/a?b".
QString RequisicaoGravada::caminho() const
{
    const qsizetype interrogacao = alvo.indexOf('?');
    return QUrl::fromPercentEncoding(interrogacao < 0 ? alvo : alvo.left(interrogacao));
}

// Returns the first match, or a null array when the header is missing, which the callers here
// treat the same as an empty value.
QByteArray RequisicaoGravada::cabecalho(const QByteArray& nome) const
{
    for (const Cabecalho& c : cabecalhos)
        if (c.first.compare(nome, Qt::CaseInsensitive) == 0)
            return c.second;
    return {};
}

net::FormFields RequisicaoGravada::consulta() const
{
    const qsizetype interrogacao = alvo.indexOf('?');
    return interrogacao < 0 ? net::FormFields() : net::formDecodeFields(alvo.mid(interrogacao + 1));
}

QString RequisicaoGravada::valorConsulta(const QString& chave) const
{
    return valorCampo(consulta(), chave);
}

// Decodes the body as a form whatever its Content-Type says.
net::FormFields RequisicaoGravada::camposCorpo() const
{
    return net::formDecodeFields(corpo);
}

QString RequisicaoGravada::valorCorpo(const QString& nome) const
{
    return valorCampo(camposCorpo(), nome);
}

class MotorHttp;

// State shared by the public object and the service's thread. The mutex guards the fields from
// roteiros to conexoes. The name and the handler are set before the thread starts, thread and
// ancora are handled by the side that starts and stops the service, and motor is handled on the
// service's thread.
struct ServidorHttpGravado::Estado
{
    QString nome;
    Tratador tratador;

    mutable QMutex mutex;
    QList<Roteiro> roteiros;
    QList<RequisicaoGravada> gravacao;
    LimitesHttp limites;
    quint16 porta = 0;
    bool https = false;
    // Stopping does not reset it, so connection numbers go on rising after a restart and stay
    // distinct within one recording.
    int conexoes = 0;

    QThread* thread = nullptr;
    QObject* ancora = nullptr; // lives in the thread: what calls into it are queued on
    MotorHttp* motor = nullptr;

    // Takes the oldest script that matches and removes it unless it is fixo. An empty method or
    // path matches any. With two such one-time scripts for the same path, the first request gets
    // the first, the second gets the second, and a third gets nullopt and so goes to the handler.
    std::optional<Roteiro> roteiroPara(const RequisicaoGravada& requisicao)
    {
        QMutexLocker lock(&mutex);
        for (qsizetype i = 0; i < roteiros.size(); ++i) {
            const Roteiro& r = roteiros.at(i);
            if (!r.metodo.isEmpty() && r.metodo.compare(requisicao.metodo, Qt::CaseInsensitive) != 0)
                continue;
            if (!r.caminho.isEmpty() && !mesmoNome(r.caminho, requisicao.caminho()))
                continue;
            bool confere = true;
            // Each listed field must be present in the query. A null value asks just for its
            // presence, while any other value is compared without case.
            for (const net::FormField& campo : r.consulta) {
                const QString valor = requisicao.valorConsulta(campo.first);
                if (valor.isNull() || (!campo.second.isNull() && !mesmoNome(valor, campo.second)))
                    confere = false;
            }
            if (!confere)
                continue;
            // Copied before the removal, because r refers to the element inside the list.
            Roteiro encontrado = r;
            if (!r.fixo)
                roteiros.removeAt(i);
            return encontrado;
        }
        return std::nullopt;
    }

    void gravar(const RequisicaoGravada& r)
    {
        QMutexLocker lock(&mutex);
        gravacao.append(r);
    }

    // Takes no lock: the callers already hold the mutex, which is not recursive, so locking here
    // would deadlock.
    QString urlBase() const { return QStringLiteral("%1://127.0.0.1:%2").arg(https ? "https" : "http").arg(porta); }
};

// One client connection: reads requests one after the other (HTTP/1.1 keep-alive), refuses what
// a real server refuses, and writes each reply as the script or the handler says. Lives on the
// service's thread, owned by its socket.
class ConexaoHttp : public QObject
{
public:
    ConexaoHttp(ServidorHttpGravado::Estado& estado, QTcpSocket* socket, int numero)
        : QObject(socket), m_estado(estado), m_socket(socket), m_numero(numero)
    {
        {
            // Copied once per connection, so a later setLimites applies to connections accepted
            // after it and the parser needs no lock to read its limits.
            QMutexLocker lock(&m_estado.mutex);
            m_limites = m_estado.limites;
            m_urlBase = m_estado.urlBase();
        }
        if (auto* ssl = qobject_cast<QSslSocket*>(socket))
            m_certificado = ssl->peerCertificate();
        m_espera.setSingleShot(true);
        connect(&m_espera, &QTimer::timeout, this, [this] { esgotado(); });
        connect(socket, &QTcpSocket::readyRead, this, [this] { ler(); });
        // This object is a child of the socket, so it goes with it, and so do the delayed replies
        // that use it as their context.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Until the first byte: a connection that never speaks is closed quietly.
        m_espera.start(m_limites.esperaMs);
        // Bytes may have arrived before readyRead was connected, and no signal would come for
        // those.
        ler();
    }

private:
    // Respondendo holds back further reading until the reply is out. No step leads out of
    // Fechando.
    enum class Etapa { Cabecalho, Corpo, Blocos, Respondendo, Fechando };

    // Reads what the socket holds, never more than one request within its limits at a time (the
    // rest waits in the socket), and handles it.
    void ler()
    {
        // Room for the largest header block allowed plus 64 KiB. Body bytes leave the buffer as
        // they are parsed, so a body may be larger than this.
        const qint64 maximo = m_limites.cabecalhos + m_limites.linhaPedido + 64 * 1024;
        while (m_etapa != Etapa::Respondendo && m_etapa != Etapa::Fechando) {
            // The deadline starts again at the first byte of a request and not at each read, so a
            // client sending one byte at a time does not extend it. It covers headers and body
            // together.
            if (!m_pedidoIniciado && (m_socket->bytesAvailable() > 0 || !m_buffer.isEmpty())) {
                m_pedidoIniciado = true;
                m_espera.start(m_limites.esperaMs);
            }
            const qint64 espaco = maximo - m_buffer.size();
            if (espaco > 0 && m_socket->bytesAvailable() > 0)
                m_buffer += m_socket->read(espaco);
            const qsizetype antes = m_buffer.size();
            const Etapa etapa = m_etapa;
            processar();
            // Leaves when the turn changed neither the step nor the buffer and nothing more can be
            // read. The next readyRead comes back in.
            if (m_etapa == etapa && m_buffer.size() == antes && (espaco <= 0 || m_socket->bytesAvailable() == 0))
                return;
        }
    }

    void processar()
    {
        // A step returns true when it has completed and false when it lacks bytes or has refused
        // the request. A completed body ends the loop as well, since responder moves on to
        // Respondendo.
        while (m_etapa != Etapa::Respondendo && m_etapa != Etapa::Fechando) {
            const bool avancou = m_etapa == Etapa::Cabecalho ? lerCabecalho()
                                 : m_etapa == Etapa::Corpo   ? lerCorpo()
                                                             : lerBlocos();
            if (!avancou)
                return;
        }
    }

    // Waits for the blank line, then checks the request line, the headers and the body's length in
    // that order, so the first failure decides the status. Sizes are tested even before the block
    // is complete, so an endless line is refused without waiting for its end.
    bool lerCabecalho()
    {
        const qsizetype fim = m_buffer.indexOf("\r\n\r\n");
        const qsizetype fimLinha = m_buffer.indexOf("\r\n");
        // While no line end has come, the whole buffer counts as the request line.
        if (fimLinha < 0 ? m_buffer.size() > m_limites.linhaPedido : fimLinha > m_limites.linhaPedido) {
            recusar(414, "A linha do pedido excede o limite do servidor.");
            return false;
        }
        if (fim < 0) {
            if (m_buffer.size() > m_limites.linhaPedido + m_limites.cabecalhos)
                recusar(431, "Os cabeçalhos excedem o limite do servidor.");
            return false;
        }
        if (fim > m_limites.linhaPedido + m_limites.cabecalhos) {
            recusar(431, "Os cabeçalhos excedem o limite do servidor.");
            return false;
        }
        // Splitting at the line feed leaves a carriage return on the lines, which is taken off
        // below.
        const QList<QByteArray> linhas = m_buffer.left(fim).split('\n');
        // The 4 is the blank line's "\r\n\r\n". What remains is the body or the next request.
        m_buffer.remove(0, fim + 4);
        m_atual = RequisicaoGravada();
        m_atual.conexao = m_numero;
        m_atual.urlBase = m_urlBase;
        m_atual.certificadoCliente = m_certificado;
        m_atual.quando = QDateTime::currentDateTime();

        const QList<QByteArray> partes = linhas.first().trimmed().split(' ');
        // Two blanks in a row yield an empty fourth part, so such a line is refused too.
        if (partes.size() != 3 || partes.at(1).isEmpty()) {
            recusar(400, "Linha do pedido malformada.");
            return false;
        }
        m_atual.metodo = partes.at(0);
        m_atual.alvo = partes.at(1);
        const QByteArray versao = partes.at(2);
        if (versao != "HTTP/1.1" && versao != "HTTP/1.0") {
            recusar(505, "Versão do HTTP não suportada.");
            return false;
        }
        m_http10 = versao == "HTTP/1.0";
        if (!metodoConhecido(m_atual.metodo)) {
            recusar(501, "Método não suportado pelo servidor.");
            return false;
        }
        if (linhas.size() - 1 > m_limites.quantidadeCabecalhos) {
            recusar(431, "Cabeçalhos demais no pedido.");
            return false;
        }
        // Gathers the lengths from repeated headers and from comma lists alike, to be compared
        // once all headers are read.
        QList<QByteArray> tamanhos;
        QByteArray transferencia;
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            QByteArray linha = linhas.at(i);
            if (linha.endsWith('\r'))
                linha.chop(1);
            // It is -1 without a colon and 0 with an empty name; both are refused.
            const qsizetype doisPontos = linha.indexOf(':');
            // Folded lines and names with blanks are how requests are smuggled past a proxy.
            if (linha.isEmpty() || linha.startsWith(' ') || linha.startsWith('\t') || doisPontos <= 0 ||
                linha.left(doisPontos).contains(' ')) {
                recusar(400, "Cabeçalho malformado.");
                return false;
            }
            const QByteArray nome = linha.left(doisPontos);
            const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
            m_atual.cabecalhos.append({nome, valor});
            if (nome.compare("Content-Length", Qt::CaseInsensitive) == 0)
                for (const QByteArray& parte : valor.split(','))
                    tamanhos.append(parte.trimmed());
            else if (nome.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
                transferencia = transferencia.isEmpty() ? valor : transferencia + ", " + valor;
        }
        if (!m_http10 && m_atual.cabecalho("Host").isEmpty()) {
            recusar(400, "Pedido HTTP/1.1 sem Host.");
            return false;
        }
        const QByteArray conexao = m_atual.cabecalho("Connection").toLower();
        // HTTP/1.1 keeps the connection unless the client says "close", while HTTP/1.0 closes it
        // unless the client asks for "keep-alive".
        m_manter = m_http10 ? conexao.contains("keep-alive") : !conexao.contains("close");

        if (!transferencia.isEmpty()) {
            if (!tamanhos.isEmpty()) {
                recusar(400, "Content-Length e Transfer-Encoding no mesmo pedido.");
                return false;
            }
            // Repeated headers were joined with a comma above, so "gzip, chunked" is refused
            // whether it came in one header or two.
            if (transferencia.toLower() != "chunked") {
                recusar(501, "Transfer-Encoding não suportado.");
                return false;
            }
            // The previous body left m_restante at 0 and m_fimDeBloco false, so lerBlocos begins
            // at a size line.
            m_etapa = Etapa::Blocos;
            continuar();
            return true;
        }
        // Several lengths that disagree say that two parties would read two different requests.
        qint64 tamanho = 0;
        // Equal repeats pass and unequal ones do not: "5, 5" gives 5, "5, 6" gives 400. Up to 18
        // digits fit in a qint64, so the conversion cannot overflow.
        for (const QByteArray& t : tamanhos) {
            if (!soDigitos(t) || t.size() > 18 || (&t != &tamanhos.first() && t.toLongLong() != tamanho)) {
                recusar(400, "Content-Length inválido ou em conflito.");
                return false;
            }
            tamanho = t.toLongLong();
        }
        // Decided on the announced length, before the client is told to continue and before any of
        // the body is taken.
        if (tamanho > m_limites.corpo) {
            recusar(413, "O corpo do pedido excede o limite do servidor.");
            return false;
        }
        m_restante = tamanho;
        // A request without a body passes through this step too: lerCorpo finds nothing left to
        // take and answers at once.
        m_etapa = Etapa::Corpo;
        if (tamanho > 0)
            continuar();
        return true;
    }

    // "Expect: 100-continue": the client waits for a word before it sends the body.
    void continuar()
    {
        if (m_atual.cabecalho("Expect").toLower() == "100-continue")
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }

    // Takes no more than this request's bytes and leaves the rest for the next one. With 10
    // announced and 4 in the buffer it takes 4, sets m_restante to 6 and waits.
    bool lerCorpo()
    {
        const qint64 tomar = qMin<qint64>(m_restante, m_buffer.size());
        m_atual.corpo += m_buffer.left(tomar);
        m_buffer.remove(0, tomar);
        m_restante -= tomar;
        if (m_restante > 0)
            return false;
        responder();
        return true;
    }

    // Decodes a chunked body. A turn finishes the open chunk's data, then its closing line break,
    // then reads the next size. The bytes may stop anywhere, so m_restante and m_fimDeBloco keep
    // the place between calls. For "5\r\nhello\r\n0\r\n\r\n" it sets m_restante to 5, takes
    // "hello", drops the line break, reads size 0 and answers with a body of 5 bytes.
    bool lerBlocos()
    {
        for (;;) {
            if (m_restante > 0) {
                const qint64 tomar = qMin<qint64>(m_restante, m_buffer.size());
                m_atual.corpo += m_buffer.left(tomar);
                m_buffer.remove(0, tomar);
                m_restante -= tomar;
                if (m_restante > 0)
                    return false;
                m_fimDeBloco = true;
            }
            // The data may be complete while its line break is still on the way, so the flag stays
            // set until both bytes are here.
            if (m_fimDeBloco) {
                if (m_buffer.size() < 2)
                    return false;
                if (!m_buffer.startsWith("\r\n")) {
                    recusar(400, "Bloco do corpo malformado.");
                    return false;
                }
                m_buffer.remove(0, 2);
                m_fimDeBloco = false;
            }
            const qsizetype fim = m_buffer.indexOf("\r\n");
            if (fim < 0) {
                // A size line is short, so 1024 bytes without an end are refused rather than kept
                // waiting.
                if (m_buffer.size() > 1024)
                    recusar(400, "Bloco do corpo malformado.");
                return false;
            }
            QByteArray linha = m_buffer.left(fim);
            // Whatever follows a semicolon is a chunk extension, which is ignored.
            const qsizetype extensao = linha.indexOf(';');
            if (extensao >= 0)
                linha.truncate(extensao);
            bool ok = false;
            // Sizes are hexadecimal: "1a" means 26 bytes. The limit of 15 digits keeps the value
            // below 2^60, so the sum with the body's size below cannot overflow.
            const qint64 tamanho = linha.trimmed().toLongLong(&ok, 16);
            if (!ok || tamanho < 0 || linha.trimmed().size() > 15) {
                recusar(400, "Bloco do corpo malformado.");
                return false;
            }
            // Tested on the announced size, before the chunk's data is taken.
            if (m_atual.corpo.size() + tamanho > m_limites.corpo) {
                recusar(413, "O corpo do pedido excede o limite do servidor.");
                return false;
            }
            if (tamanho == 0) {
                // The trailer section ends with an empty line.
                const qsizetype fimTrailer = m_buffer.indexOf("\r\n\r\n", fim);
                // The search began at the size line's own line break, so "0\r\n\r\n", with no
                // trailer fields, matches at once. Trailer fields are dropped without being
                // recorded.
                if (fimTrailer < 0) {
                    if (m_buffer.size() > m_limites.cabecalhos)
                        recusar(431, "Os cabeçalhos excedem o limite do servidor.");
                    return false;
                }
                m_buffer.remove(0, fimTrailer + 4);
                responder();
                return true;
            }
            m_buffer.remove(0, fim + 2);
            m_restante = tamanho;
        }
    }

    // Chooses the reply, records the request, then sends after the delay. A script's reply
    // replaces the handler's. A script without a reply still imposes its failure and delay on the
    // handler's, whose own apply where the script sets none. Recording comes before sending, so a
    // client that has its reply will find the request in requisicoes().
    void responder()
    {
        m_etapa = Etapa::Respondendo;
        // The deadline is for the client's part; a scripted delay may last longer than it.
        m_espera.stop();
        const std::optional<Roteiro> roteiro = m_estado.roteiroPara(m_atual);
        RespostaHttp resposta;
        Falha falha = roteiro ? roteiro->falha : Falha::Nenhuma;
        int atraso = roteiro ? roteiro->atrasoMs : 0;
        const int gotejar = roteiro ? roteiro->gotejarMs : 0;
        // With these two failures the handler does not run, so it has no effects to look for
        // afterwards.
        if (falha != Falha::DerrubarAntes && falha != Falha::NuncaResponder) {
            if (roteiro && roteiro->resposta) {
                resposta = *roteiro->resposta;
            } else {
                // An exception must not pass through Qt's event loop, so it becomes a 500 with its
                // message as the body.
                try {
                    resposta = m_estado.tratador(m_atual);
                } catch (const std::exception& e) {
                    resposta = RespostaHttp::texto(platform::messageOf(e), 500);
                }
                if (falha == Falha::Nenhuma)
                    falha = resposta.falha;
                if (atraso == 0)
                    atraso = resposta.atrasoMs;
            }
        }
        RequisicaoGravada registro = m_atual;
        // NuncaResponder leaves the connection open, so it does not count as dropped.
        registro.derrubada = falha != Falha::Nenhuma && falha != Falha::NuncaResponder;
        if (falha != Falha::DerrubarAntes && falha != Falha::NuncaResponder) {
            registro.status = resposta.status;
            registro.respostaCorpo = resposta.corpo;
        }
        m_estado.gravar(registro);
        // Stops reading but does not close the socket, and the timer is already stopped: the
        // client waits until it gives up or the service stops.
        if (falha == Falha::NuncaResponder) {
            m_etapa = Etapa::Fechando;
            return;
        }
        const bool cabeca = m_atual.metodo == "HEAD";
        const QByteArray bytes = serializar(resposta, m_manter, cabeca);
        // A reply to HEAD announces the body's length without carrying the body, so there is
        // nothing to cut from its end.
        const qsizetype corpo = cabeca ? 0 : resposta.corpo.size();
        // Goes through the event loop even with a delay of 0, so ler() has returned by the time
        // the reply is sent and requests sent back to back do not nest calls.
        QTimer::singleShot(atraso, this, [this, bytes, falha, corpo, gotejar] {
            switch (falha) {
            case Falha::Nenhuma:
                if (gotejar > 0)
                    return gotejarResposta(bytes, gotejar);
                m_socket->write(bytes);
                return proximo();
            case Falha::DerrubarAntes:
            case Falha::NuncaResponder:
                // Drops the connection at once, unlike fechar(), which lets queued bytes go out
                // first.
                m_socket->abort();
                return;
            case Falha::DerrubarAposCabecalhos:
                // The body is the tail of the bytes, so taking its size off leaves the complete
                // headers with their blank line.
                m_socket->write(bytes.left(bytes.size() - corpo));
                break;
            case Falha::CorpoParcial:
                // Half the body, rounded down: 3 bytes of 7. Content-Length still says 7, so the
                // client can tell that the body is short.
                m_socket->write(bytes.left(bytes.size() - corpo + corpo / 2));
                break;
            }
            fechar();
        });
    }

    // Sends the reply one byte at a time, headers included, queuing itself with what is left. A
    // reply of 200 bytes at 10 ms takes about two seconds. The connection moves on once nothing
    // remains.
    void gotejarResposta(const QByteArray& bytes, int intervaloMs)
    {
        if (bytes.isEmpty())
            return proximo();
        // A client that left in the middle ends the chain here.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        m_socket->write(bytes.left(1));
        const QByteArray resto = bytes.mid(1);
        QTimer::singleShot(intervaloMs, this, [this, resto, intervaloMs] { gotejarResposta(resto, intervaloMs); });
    }

    // The next request of a kept connection, or the end of it.
    void proximo()
    {
        if (!m_manter)
            return fechar();
        m_etapa = Etapa::Cabecalho;
        m_pedidoIniciado = false;
        m_espera.start(m_limites.esperaMs);
        // The next request may already be in the buffer or the socket, and no new signal would
        // announce it.
        ler();
    }

    // Records the refusal, answers it and closes. The connection is not kept, because after a
    // malformed or unread request the place where the next one starts is not known. Scripts and
    // the handler are not consulted.
    void recusar(int status, const char* motivo)
    {
        RequisicaoGravada registro = m_atual;
        registro.conexao = m_numero;
        registro.urlBase = m_urlBase;
        registro.quando = QDateTime::currentDateTime();
        registro.status = status;
        registro.recusada = true;
        registro.respostaCorpo = QByteArray(motivo);
        m_estado.gravar(registro);
        m_etapa = Etapa::Fechando;
        m_espera.stop();
        RespostaHttp resposta = RespostaHttp::texto(QString::fromUtf8(motivo), status);
        m_socket->write(serializar(resposta, false, false));
        fechar();
    }

    void esgotado()
    {
        if (m_etapa == Etapa::Fechando || m_etapa == Etapa::Respondendo)
            return;
        // A kept connection that stays quiet is closed without a word; a request begun and not
        // finished in time is answered 408.
        if (!m_pedidoIniciado)
            return fechar();
        recusar(408, "O pedido não chegou inteiro a tempo.");
    }

    // disconnectFromHost lets written bytes go out before closing, so a reply written just before
    // it is still delivered. The socket is deleted once it reports the disconnection.
    void fechar()
    {
        m_etapa = Etapa::Fechando;
        m_espera.stop();
        m_socket->disconnectFromHost();
    }

    // Content-Length tells the full body's size even when semCorpo leaves the body out, as HEAD
    // requires.
    static QByteArray serializar(const RespostaHttp& resposta, bool manter, bool semCorpo)
    {
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(resposta.status) + ' ' + motivoStatus(resposta.status) +
                           "\r\n";
        for (const Cabecalho& c : resposta.cabecalhos)
            bytes += c.first + ": " + c.second + "\r\n";
        bytes += "Content-Length: " + QByteArray::number(resposta.corpo.size()) + "\r\n";
        bytes += manter ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (!semCorpo)
            bytes += resposta.corpo;
        return bytes;
    }

    // Outlives the connection, because stopping the service deletes the sockets before the state
    // can go.
    ServidorHttpGravado::Estado& m_estado;
    QTcpSocket* m_socket;
    int m_numero;
    LimitesHttp m_limites;
    QString m_urlBase;
    QSslCertificate m_certificado;
    QTimer m_espera;
    // Bytes read and not yet parsed, which may include the start of the next request.
    QByteArray m_buffer;
    Etapa m_etapa = Etapa::Cabecalho;
    RequisicaoGravada m_atual;
    // Bytes still to come of the body or of the open chunk.
    qint64 m_restante = 0;
    bool m_fimDeBloco = false;
    // Decided anew by the headers of each request that gets as far as the handler.
    bool m_manter = true;
    bool m_http10 = false;
    // Tells esgotado() an idle connection from an unfinished request.
    bool m_pedidoIniciado = false;
};

// The listening socket; lives on the service's thread.
class MotorHttp : public QObject
{
public:
    explicit MotorHttp(ServidorHttpGravado::Estado& estado) : m_estado(estado) {}

    void escutar(quint16 porta, const QSslConfiguration& tls)
    {
        // A configuration with a local certificate makes the service HTTPS; without one it speaks
        // plain HTTP.
        if (!tls.localCertificate().isNull()) {
            auto* ssl = new QSslServer(this);
            ssl->setSslConfiguration(tls);
            // A connection counts as pending from its first byte until its handshake is done: the
            // server would stop accepting at the default 30 of them, and every new client would wait
            // for idle ones to time out.
            ssl->setHandshakeTimeout(kEsperaHandshakeMs);
            if (tls.peerVerifyMode() == QSslSocket::VerifyPeer)
                connect(ssl, &QSslServer::sslErrors, this, [](QSslSocket* socket, const QList<QSslError>& erros) {
                    // No certificate ends the handshake; a certificate the handshake cannot place
                    // (another chain, out of its dates) is for the service to refuse in its words.
                    for (const QSslError& erro : erros)
                        if (erro.error() == QSslError::NoPeerCertificate)
                            return;
                    socket->ignoreSslErrors();
                });
            m_servidor = ssl;
        } else {
            m_servidor = new QTcpServer(this);
        }
        m_servidor->setMaxPendingConnections(kConexoesPendentes);
        // A TLS connection is pending only once its handshake is done, after newConnection.
        connect(m_servidor, &QTcpServer::pendingConnectionAvailable, this, [this] { aceitar(); });
        if (!m_servidor->listen(QHostAddress::LocalHost, porta))
            throw platform::Error(QStringLiteral("Serviço %1: não foi possível escutar na porta %2: %3")
                                      .arg(m_estado.nome)
                                      .arg(porta)
                                      .arg(m_servidor->errorString()));
        QMutexLocker lock(&m_estado.mutex);
        m_estado.porta = m_servidor->serverPort();
        m_estado.https = !tls.localCertificate().isNull();
    }

private:
    void aceitar()
    {
        // Empties the queue, since more than one connection may be waiting when this runs.
        while (QTcpSocket* socket = m_servidor->nextPendingConnection()) {
            // Taken over from the server, so deleting this object closes the open connections too.
            socket->setParent(this);
            int numero;
            {
                QMutexLocker lock(&m_estado.mutex);
                numero = ++m_estado.conexoes;
            }
            // The connection makes itself a child of the socket, which deletes it.
            new ConexaoHttp(m_estado, socket, numero);
        }
    }

    ServidorHttpGravado::Estado& m_estado;
    QTcpServer* m_servidor = nullptr;
};

ServidorHttpGravado::ServidorHttpGravado(QString nome, Tratador tratador) : m_estado(std::make_shared<Estado>())
{
    m_estado->nome = std::move(nome);
    m_estado->tratador = std::move(tratador);
}

// Stops the thread while the state and the handler it uses still exist.
ServidorHttpGravado::~ServidorHttpGravado()
{
    parar();
}

void ServidorHttpGravado::setLimites(const LimitesHttp& limites)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->limites = limites;
}

// Returns the port in use once the service is listening, or raises platform::Error if it cannot
// listen. When already running, it ignores its arguments and returns the current port.
quint16 ServidorHttpGravado::iniciar(quint16 porta, const QSslConfiguration& tls)
{
    if (ativo())
        return this->porta();
    auto* thread = new QThread;
    thread->setObjectName(m_estado->nome);
    auto* ancora = new QObject;
    // An object can be handed over only from the thread it belongs to, so this happens here. Calls
    // queued on it then run on the new thread.
    ancora->moveToThread(thread);
    thread->start();

    QString erro;
    Estado* estado = m_estado.get();
    // The call blocks until the lambda ends, so it may capture erro by reference. An exception
    // cannot cross from one thread to the other, so its message travels as text and is raised
    // again below.
    QMetaObject::invokeMethod(
        ancora,
        [estado, porta, tls, &erro] {
            auto* motor = new MotorHttp(*estado);
            try {
                motor->escutar(porta, tls);
                estado->motor = motor;
            } catch (const std::exception& e) {
                erro = platform::messageOf(e);
                delete motor;
            }
        },
        Qt::BlockingQueuedConnection);
    // The loop is ended and joined before ancora and the thread are deleted, as nothing may still
    // run in them. The state's thread pointer was not set, so ativo() stays false and the start
    // can be tried again.
    if (!erro.isEmpty()) {
        thread->quit();
        thread->wait();
        delete ancora;
        delete thread;
        throw platform::Error(erro);
    }
    m_estado->thread = thread;
    m_estado->ancora = ancora;
    return this->porta();
}

// Does nothing when the service is not running, so the destructor may follow an explicit stop.
// Scripts and the recording are kept and can be read afterwards.
void ServidorHttpGravado::parar()
{
    if (!m_estado->thread)
        return;
    Estado* estado = m_estado.get();
    QMetaObject::invokeMethod(
        m_estado->ancora,
        [estado] {
            // Deleted on its own thread, because sockets and timers have to be ended where they
            // live. This closes the listener and the open connections and cancels delayed replies.
            delete estado->motor;
            estado->motor = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_estado->thread->quit();
    // A QThread must have finished before it is deleted, so the wait comes first.
    m_estado->thread->wait();
    delete m_estado->ancora;
    delete m_estado->thread;
    m_estado->ancora = nullptr;
    m_estado->thread = nullptr;
    QMutexLocker lock(&m_estado->mutex);
    // porta() answers 0 while the service is stopped.
    m_estado->porta = 0;
}

bool ServidorHttpGravado::ativo() const
{
    return m_estado->thread != nullptr;
}

quint16 ServidorHttpGravado::porta() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->porta;
}

QString ServidorHttpGravado::urlBase() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->urlBase();
}

// Scripts are tried in the order they were added, so a fixo one hides later ones that match the
// same requests.
void ServidorHttpGravado::roteirizar(const Roteiro& roteiro)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->roteiros.append(roteiro);
}

void ServidorHttpGravado::limparRoteiros()
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->roteiros.clear();
}

// Hands out a copy taken at this moment; requests that arrive later do not appear in it.
QList<RequisicaoGravada> ServidorHttpGravado::requisicoes() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->gravacao;
}

// Filters a copy, so the lock is not held while paths are decoded. The query is not part of the
// comparison: "/itens" finds "/api/Itens?x=1".
QList<RequisicaoGravada> ServidorHttpGravado::requisicoes(const QString& final) const
{
    QList<RequisicaoGravada> encontradas;
    for (const RequisicaoGravada& r : requisicoes())
        if (r.caminho().endsWith(final, Qt::CaseInsensitive))
            encontradas.append(r);
    return encontradas;
}

// Leaves scripts and connection numbers as they are.
void ServidorHttpGravado::limparRequisicoes()
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->gravacao.clear();
}

} // namespace standin
