#include "standin/services/http/servidor_http.h"

#include "platform/core/error.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSslServer>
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
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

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
    resposta.cabecalhos = {{"Content-Type", tipo}};
    resposta.corpo = corpo;
    return resposta;
}

QString RequisicaoGravada::caminho() const
{
    const qsizetype interrogacao = alvo.indexOf('?');
    return QUrl::fromPercentEncoding(interrogacao < 0 ? alvo : alvo.left(interrogacao));
}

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

net::FormFields RequisicaoGravada::camposCorpo() const
{
    return net::formDecodeFields(corpo);
}

QString RequisicaoGravada::valorCorpo(const QString& nome) const
{
    return valorCampo(camposCorpo(), nome);
}

class MotorHttp;

struct ServidorHttpGravado::Estado
{
    QString nome;
    Tratador tratador;

    mutable QMutex mutex;
    QList<Roteiro> roteiros;
    QList<RequisicaoGravada> gravacao;
    quint16 porta = 0;
    bool https = false;
    int conexoes = 0;

    QThread* thread = nullptr;
    QObject* ancora = nullptr; // lives in the thread: what calls into it are queued on
    MotorHttp* motor = nullptr;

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
            for (const net::FormField& campo : r.consulta) {
                const QString valor = requisicao.valorConsulta(campo.first);
                if (valor.isNull() || (!campo.second.isNull() && !mesmoNome(valor, campo.second)))
                    confere = false;
            }
            if (!confere)
                continue;
            Roteiro encontrado = r;
            if (!r.fixo)
                roteiros.removeAt(i);
            return encontrado;
        }
        return std::nullopt;
    }

    QString urlBase() const { return QStringLiteral("%1://127.0.0.1:%2").arg(https ? "https" : "http").arg(porta); }
};

// The server itself; lives on the service's thread.
class MotorHttp : public QAbstractHttpServer
{
public:
    explicit MotorHttp(ServidorHttpGravado::Estado& estado) : m_estado(estado) {}

    void escutar(quint16 porta, const QSslConfiguration& tls)
    {
        QTcpServer* servidor;
        if (!tls.localCertificate().isNull()) {
            auto* ssl = new QSslServer(this);
            ssl->setSslConfiguration(tls);
            servidor = ssl;
        } else {
            servidor = new QTcpServer(this);
        }
        if (!servidor->listen(QHostAddress::LocalHost, porta))
            throw platform::Error(QStringLiteral("Serviço %1: não foi possível escutar na porta %2: %3")
                                      .arg(m_estado.nome)
                                      .arg(porta)
                                      .arg(servidor->errorString()));
        bind(servidor);
        QMutexLocker lock(&m_estado.mutex);
        m_estado.porta = servidor->serverPort();
        m_estado.https = !tls.localCertificate().isNull();
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        RequisicaoGravada r;
        r.conexao = numeroConexao(socket);
        r.quando = QDateTime::currentDateTime();
        r.metodo = metodo(request.method());
        r.alvo = request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        if (r.alvo.isEmpty())
            r.alvo = "/";
        r.cabecalhos = request.headers();
        r.corpo = request.body();
        {
            QMutexLocker lock(&m_estado.mutex);
            r.urlBase = m_estado.urlBase();
        }

        const std::optional<Roteiro> roteiro = m_estado.roteiroPara(r);
        const Falha falha = roteiro ? roteiro->falha : Falha::Nenhuma;
        const int atraso = roteiro ? roteiro->atrasoMs : 0;

        QByteArray bytes;
        if (falha == Falha::DerrubarAntes) {
            r.derrubada = true;
        } else {
            RespostaHttp resposta;
            if (roteiro && roteiro->resposta) {
                resposta = *roteiro->resposta;
            } else {
                try {
                    resposta = m_estado.tratador(r);
                } catch (const std::exception& e) {
                    resposta = RespostaHttp::texto(platform::messageOf(e), 500);
                }
            }
            r.status = resposta.status;
            r.respostaCorpo = resposta.corpo;
            r.derrubada = falha != Falha::Nenhuma;
            bytes = serializar(resposta);
        }
        {
            QMutexLocker lock(&m_estado.mutex);
            m_estado.gravacao.append(r);
        }

        const qsizetype corpo = r.respostaCorpo.size();
        auto enviar = [socket, bytes, falha, corpo] {
            switch (falha) {
            case Falha::Nenhuma:
                socket->write(bytes);
                return;
            case Falha::DerrubarAntes:
                socket->abort();
                return;
            case Falha::DerrubarAposCabecalhos:
                socket->write(bytes.left(bytes.size() - corpo));
                break;
            case Falha::CorpoParcial:
                socket->write(bytes.left(bytes.size() - corpo + corpo / 2));
                break;
            }
            // Closes once what was written has gone.
            socket->disconnectFromHost();
        };
        // Queued even without a delay, so the server is done with the request before the socket goes.
        QTimer::singleShot(atraso, socket, enviar);
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket* socket) override
    {
        socket->write(serializar(RespostaHttp::texto(QStringLiteral("Not Found"), 404)));
    }

private:
    static QByteArray metodo(QHttpServerRequest::Method m)
    {
        switch (m) {
        case QHttpServerRequest::Method::Get: return "GET";
        case QHttpServerRequest::Method::Put: return "PUT";
        case QHttpServerRequest::Method::Delete: return "DELETE";
        case QHttpServerRequest::Method::Post: return "POST";
        case QHttpServerRequest::Method::Head: return "HEAD";
        case QHttpServerRequest::Method::Options: return "OPTIONS";
        case QHttpServerRequest::Method::Patch: return "PATCH";
        default: return "OTHER";
        }
    }

    static QByteArray serializar(const RespostaHttp& resposta)
    {
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(resposta.status) + ' ' + motivoStatus(resposta.status) +
                           "\r\n";
        for (const Cabecalho& c : resposta.cabecalhos)
            bytes += c.first + ": " + c.second + "\r\n";
        bytes += "Content-Length: " + QByteArray::number(resposta.corpo.size()) + "\r\n";
        bytes += "Connection: keep-alive\r\n\r\n";
        bytes += resposta.corpo;
        return bytes;
    }

    int numeroConexao(QTcpSocket* socket)
    {
        QVariant numero = socket->property("standin_conexao");
        if (!numero.isValid()) {
            QMutexLocker lock(&m_estado.mutex);
            numero = ++m_estado.conexoes;
            socket->setProperty("standin_conexao", numero);
        }
        return numero.toInt();
    }

    ServidorHttpGravado::Estado& m_estado;
};

ServidorHttpGravado::ServidorHttpGravado(QString nome, Tratador tratador) : m_estado(std::make_shared<Estado>())
{
    m_estado->nome = std::move(nome);
    m_estado->tratador = std::move(tratador);
}

ServidorHttpGravado::~ServidorHttpGravado()
{
    parar();
}

quint16 ServidorHttpGravado::iniciar(quint16 porta, const QSslConfiguration& tls)
{
    if (ativo())
        return this->porta();
    auto* thread = new QThread;
    thread->setObjectName(m_estado->nome);
    auto* ancora = new QObject;
    ancora->moveToThread(thread);
    thread->start();

    QString erro;
    Estado* estado = m_estado.get();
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

void ServidorHttpGravado::parar()
{
    if (!m_estado->thread)
        return;
    Estado* estado = m_estado.get();
    QMetaObject::invokeMethod(
        m_estado->ancora,
        [estado] {
            delete estado->motor;
            estado->motor = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_estado->thread->quit();
    m_estado->thread->wait();
    delete m_estado->ancora;
    delete m_estado->thread;
    m_estado->ancora = nullptr;
    m_estado->thread = nullptr;
    QMutexLocker lock(&m_estado->mutex);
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

QList<RequisicaoGravada> ServidorHttpGravado::requisicoes() const
{
    QMutexLocker lock(&m_estado->mutex);
    return m_estado->gravacao;
}

QList<RequisicaoGravada> ServidorHttpGravado::requisicoes(const QString& final) const
{
    QList<RequisicaoGravada> encontradas;
    for (const RequisicaoGravada& r : requisicoes())
        if (r.caminho().endsWith(final, Qt::CaseInsensitive))
            encontradas.append(r);
    return encontradas;
}

void ServidorHttpGravado::limparRequisicoes()
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->gravacao.clear();
}

} // namespace standin
