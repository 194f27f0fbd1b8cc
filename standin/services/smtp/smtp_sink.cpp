#include "standin/services/smtp/smtp_sink.h"

#include "platform/core/error.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWaitCondition>

namespace standin {

namespace {

QByteArray decodificarQuotedPrintable(const QByteArray& texto)
{
    QByteArray resultado;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char c = texto.at(i);
        if (c != '=') {
            resultado += c;
            continue;
        }
        if (i + 1 < texto.size() && (texto.at(i + 1) == '\r' || texto.at(i + 1) == '\n')) {
            i += texto.at(i + 1) == '\r' && i + 2 < texto.size() && texto.at(i + 2) == '\n' ? 2 : 1;
            continue;
        }
        if (i + 2 < texto.size()) {
            bool ok = false;
            const int valor = texto.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                resultado += char(valor);
                i += 2;
                continue;
            }
        }
        resultado += c;
    }
    return resultado;
}

// RFC 2047 encoded words ("=?UTF-8?B?...?=", "=?UTF-8?Q?...?=").
QString decodificarCabecalho(const QByteArray& valor)
{
    static const QRegularExpression palavra(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    QString texto = QString::fromUtf8(valor);
    QString resultado;
    qsizetype posicao = 0;
    for (auto it = palavra.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString entre = texto.mid(posicao, m.capturedStart() - posicao);
        if (!entre.trimmed().isEmpty() || posicao == 0)
            resultado += entre;
        const QByteArray dados = m.captured(3).toLatin1();
        const QByteArray bytes = m.captured(2).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0
                                     ? QByteArray::fromBase64(dados)
                                     : decodificarQuotedPrintable(QByteArray(dados).replace('_', ' '));
        resultado += QString::fromUtf8(bytes);
        posicao = m.capturedEnd();
    }
    return resultado + texto.mid(posicao);
}

struct Parte
{
    QMap<QByteArray, QByteArray> cabecalhos; // names in lower case, continuation lines unfolded
    QByteArray corpo;
};

Parte separarParte(const QByteArray& bruto)
{
    Parte parte;
    qsizetype fim = bruto.indexOf("\r\n\r\n");
    const qsizetype separador = fim < 0 ? 0 : 4;
    if (fim < 0)
        fim = bruto.size();
    QByteArray ultimo;
    for (const QByteArray& linha : bruto.left(fim).split('\n')) {
        const QByteArray limpa = linha.endsWith('\r') ? linha.chopped(1) : linha;
        if ((limpa.startsWith(' ') || limpa.startsWith('\t')) && !ultimo.isEmpty()) {
            parte.cabecalhos[ultimo] += ' ' + limpa.trimmed();
            continue;
        }
        const qsizetype doisPontos = limpa.indexOf(':');
        if (doisPontos <= 0)
            continue;
        ultimo = limpa.left(doisPontos).trimmed().toLower();
        parte.cabecalhos[ultimo] = limpa.mid(doisPontos + 1).trimmed();
    }
    parte.corpo = bruto.mid(fim + separador);
    return parte;
}

QByteArray parametro(const QByteArray& cabecalho, const QByteArray& nome)
{
    const QRegularExpression expressao(QStringLiteral("%1\\s*=\\s*(\"([^\"]*)\"|[^;\\s]+)").arg(QString::fromLatin1(nome)),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = expressao.match(QString::fromUtf8(cabecalho));
    if (!m.hasMatch())
        return {};
    return (m.captured(2).isEmpty() ? m.captured(1) : m.captured(2)).toUtf8();
}

QByteArray decodificarCorpo(const Parte& parte)
{
    const QByteArray codificacao = parte.cabecalhos.value("content-transfer-encoding").toLower();
    if (codificacao == "base64")
        return QByteArray::fromBase64(parte.corpo);
    if (codificacao == "quoted-printable")
        return decodificarQuotedPrintable(parte.corpo);
    return parte.corpo;
}

void lerPartes(const Parte& parte, SmtpMensagem& mensagem)
{
    const QByteArray tipo = parte.cabecalhos.value("content-type");
    if (tipo.toLower().startsWith("multipart/")) {
        const QByteArray fronteira = "--" + parametro(tipo, "boundary");
        const QList<QByteArray> pedacos = parte.corpo.split('\n');
        QByteArray atual;
        bool dentro = false;
        for (const QByteArray& linha : pedacos) {
            const QByteArray limpa = linha.endsWith('\r') ? linha.chopped(1) : linha;
            if (limpa == fronteira || limpa == fronteira + "--") {
                if (dentro) {
                    if (atual.endsWith("\r\n"))
                        atual.chop(2);
                    lerPartes(separarParte(atual), mensagem);
                }
                atual.clear();
                dentro = limpa == fronteira;
                continue;
            }
            if (dentro)
                atual += linha + '\n';
        }
        return;
    }
    QByteArray nome = parametro(parte.cabecalhos.value("content-disposition"), "filename");
    if (nome.isEmpty())
        nome = parametro(tipo, "name");
    const QByteArray conteudo = decodificarCorpo(parte);
    const QString tipoSimples = QString::fromUtf8(tipo.split(';').first().trimmed().toLower());
    if (nome.isEmpty() && (tipoSimples.isEmpty() || tipoSimples.startsWith(QLatin1String("text/"))) &&
        mensagem.corpo.isEmpty()) {
        mensagem.corpo = QString::fromUtf8(conteudo);
        return;
    }
    mensagem.anexos.append({decodificarCabecalho(nome), tipoSimples, conteudo});
}

SmtpMensagem interpretar(const QByteArray& dados)
{
    SmtpMensagem mensagem;
    const Parte raiz = separarParte(dados);
    mensagem.assunto = decodificarCabecalho(raiz.cabecalhos.value("subject"));
    lerPartes(raiz, mensagem);
    mensagem.bruto = dados;
    return mensagem;
}

QString enderecoDe(const QByteArray& argumento)
{
    const qsizetype inicio = argumento.indexOf('<');
    const qsizetype fim = argumento.indexOf('>');
    if (inicio >= 0 && fim > inicio)
        return QString::fromUtf8(argumento.mid(inicio + 1, fim - inicio - 1));
    return QString::fromUtf8(argumento.trimmed());
}

} // namespace

struct SmtpSink::Estado
{
    mutable QMutex mutex;
    mutable QWaitCondition chegou;
    QList<SmtpMensagem> mensagens;
    quint16 porta = 0;
    QThread* linha = nullptr;
    QTcpServer* servidor = nullptr;
    QSslCertificate certificado;
    QSslKey chave;
    QString pasta;
    int gravadas = 0;

    bool oferecerTls() const { return !certificado.isNull() && !chave.isNull(); }
    // The file of one more message in the folder; empty without a folder.
    QString arquivoNovo()
    {
        const QMutexLocker bloqueio(&mutex);
        if (pasta.isEmpty())
            return {};
        QDir().mkpath(pasta);
        return QDir(pasta).filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) +
                                    QStringLiteral("-%1.eml").arg(++gravadas));
    }
};

namespace {

// Every connection as a TLS-capable socket, still plain until the client asks for STARTTLS.
class ServidorSmtp : public QTcpServer
{
protected:
    void incomingConnection(qintptr descritor) override
    {
        auto* socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(descritor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

// One client's conversation, on the sink's thread.
class Sessao : public QObject
{
public:
    Sessao(QSslSocket* socket, std::shared_ptr<SmtpSink::Estado> estado)
        : QObject(socket), m_socket(socket), m_estado(std::move(estado))
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { ler(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        responder("220 localhost SMTP sink pronto");
    }

private:
    void responder(const QByteArray& linha) { m_socket->write(linha + "\r\n"); }

    void ler()
    {
        m_pendente += m_socket->readAll();
        for (;;) {
            const qsizetype fim = m_pendente.indexOf("\r\n");
            if (fim < 0)
                return;
            const QByteArray linha = m_pendente.left(fim);
            m_pendente.remove(0, fim + 2);
            tratar(linha);
        }
    }

    void tratar(const QByteArray& linha)
    {
        if (m_estadoSessao == Dados) {
            if (linha == ".") {
                SmtpMensagem mensagem = interpretar(m_dados);
                mensagem.remetente = m_remetente;
                mensagem.destinatarios = m_destinatarios;
                mensagem.usuario = m_usuario;
                mensagem.tls = m_socket->isEncrypted();
                mensagem.arquivo = gravar(m_dados);
                {
                    const QMutexLocker bloqueio(&m_estado->mutex);
                    m_estado->mensagens.append(mensagem);
                }
                m_estado->chegou.wakeAll();
                m_dados.clear();
                m_remetente.clear();
                m_destinatarios.clear();
                m_estadoSessao = Comandos;
                responder("250 2.0.0 Mensagem aceita");
                return;
            }
            m_dados += (linha.startsWith("..") ? linha.mid(1) : linha) + "\r\n";
            return;
        }
        if (m_estadoSessao == LoginUsuario) {
            m_usuario = QString::fromUtf8(QByteArray::fromBase64(linha));
            m_estadoSessao = LoginSenha;
            responder("334 UGFzc3dvcmQ6");
            return;
        }
        if (m_estadoSessao == LoginPlain) {
            m_usuario = QString::fromUtf8(QByteArray::fromBase64(linha).split('\0').value(1));
            m_estadoSessao = Comandos;
            responder("235 2.7.0 Autenticado");
            return;
        }
        if (m_estadoSessao == LoginSenha) {
            m_estadoSessao = Comandos;
            responder("235 2.7.0 Autenticado");
            return;
        }
        const QByteArray comando = linha.left(linha.indexOf(' ') < 0 ? linha.size() : linha.indexOf(' ')).toUpper();
        const QByteArray argumento = linha.mid(comando.size()).trimmed();
        const bool exigeTls = m_estado->oferecerTls() && !m_socket->isEncrypted();
        if (comando == "EHLO") {
            m_socket->write(exigeTls ? "250-localhost\r\n250-STARTTLS\r\n250-8BITMIME\r\n250 SIZE 52428800\r\n"
                                     : "250-localhost\r\n250-AUTH PLAIN LOGIN\r\n250-8BITMIME\r\n250 SIZE 52428800\r\n");
        } else if (comando == "HELO") {
            responder("250 localhost");
        } else if (comando == "STARTTLS" && exigeTls) {
            responder("220 2.0.0 Pronto para iniciar o TLS");
            m_socket->flush();
            m_socket->setLocalCertificate(m_estado->certificado);
            m_socket->setPrivateKey(m_estado->chave);
            m_socket->startServerEncryption();
            m_remetente.clear();
            m_destinatarios.clear();
        } else if (comando == "AUTH" && exigeTls) {
            responder("530 5.7.0 Emita STARTTLS antes de se autenticar");
        } else if (comando == "AUTH") {
            const QList<QByteArray> partes = argumento.split(' ');
            const QByteArray mecanismo = partes.value(0).toUpper();
            if (mecanismo == "PLAIN" && partes.size() > 1) {
                const QList<QByteArray> credenciais = QByteArray::fromBase64(partes.at(1)).split('\0');
                m_usuario = QString::fromUtf8(credenciais.value(1));
                responder("235 2.7.0 Autenticado");
            } else if (mecanismo == "PLAIN") {
                responder("334 ");
                m_estadoSessao = LoginPlain;
            } else if (mecanismo == "LOGIN") {
                if (partes.size() > 1) {
                    m_usuario = QString::fromUtf8(QByteArray::fromBase64(partes.at(1)));
                    m_estadoSessao = LoginSenha;
                    responder("334 UGFzc3dvcmQ6");
                } else {
                    m_estadoSessao = LoginUsuario;
                    responder("334 VXNlcm5hbWU6");
                }
            } else {
                responder("504 5.5.4 Mecanismo não suportado");
            }
        } else if (comando == "MAIL") {
            m_remetente = enderecoDe(argumento.mid(argumento.indexOf(':') + 1));
            m_destinatarios.clear();
            responder("250 2.1.0 Ok");
        } else if (comando == "RCPT") {
            m_destinatarios.append(enderecoDe(argumento.mid(argumento.indexOf(':') + 1)));
            responder("250 2.1.5 Ok");
        } else if (comando == "DATA") {
            if (m_destinatarios.isEmpty()) {
                responder("503 5.5.1 Nenhum destinatário");
                return;
            }
            m_estadoSessao = Dados;
            responder("354 Envie a mensagem; termine com <CRLF>.<CRLF>");
        } else if (comando == "RSET") {
            m_remetente.clear();
            m_destinatarios.clear();
            responder("250 2.0.0 Ok");
        } else if (comando == "NOOP") {
            responder("250 2.0.0 Ok");
        } else if (comando == "QUIT") {
            responder("221 2.0.0 Até logo");
            m_socket->disconnectFromHost();
        } else {
            responder("502 5.5.2 Comando não reconhecido");
        }
    }

    // The message as an .eml file of the folder, readable by the owner only (it holds fiscal data).
    QString gravar(const QByteArray& dados)
    {
        const QString arquivo = m_estado->arquivoNovo();
        if (arquivo.isEmpty())
            return {};
        QSaveFile saida(arquivo);
        if (!saida.open(QIODevice::WriteOnly) || saida.write(dados) < 0 || !saida.commit())
            return {};
        QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner);
        return arquivo;
    }

    enum EstadoSessao { Comandos, Dados, LoginUsuario, LoginSenha, LoginPlain };
    QSslSocket* m_socket;
    std::shared_ptr<SmtpSink::Estado> m_estado;
    QByteArray m_pendente;
    QByteArray m_dados;
    EstadoSessao m_estadoSessao = Comandos;
    QString m_remetente;
    QStringList m_destinatarios;
    QString m_usuario;
};

} // namespace

SmtpSink::SmtpSink() : m_estado(std::make_shared<Estado>()) {}

SmtpSink::~SmtpSink()
{
    parar();
}

quint16 SmtpSink::iniciar(quint16 porta)
{
    parar();
    auto* linha = new QThread;
    auto* servidor = new ServidorSmtp;
    if (!servidor->listen(QHostAddress::LocalHost, porta)) {
        const QString erro = servidor->errorString();
        delete servidor;
        delete linha;
        throw platform::Error(QStringLiteral("O receptor de e-mail não pôde escutar na porta %1: %2").arg(porta).arg(erro));
    }
    servidor->moveToThread(linha);
    std::shared_ptr<Estado> estado = m_estado;
    QObject::connect(servidor, &QTcpServer::newConnection, servidor, [servidor, estado] {
        while (QTcpSocket* socket = servidor->nextPendingConnection())
            new Sessao(static_cast<QSslSocket*>(socket), estado);
    });
    QObject::connect(linha, &QThread::finished, servidor, &QObject::deleteLater);
    linha->start();
    m_estado->linha = linha;
    m_estado->servidor = servidor;
    m_estado->porta = servidor->serverPort();
    return m_estado->porta;
}

void SmtpSink::habilitarStartTls(const QSslCertificate& certificado, const QSslKey& chave)
{
    const QMutexLocker bloqueio(&m_estado->mutex);
    m_estado->certificado = certificado;
    m_estado->chave = chave;
}

void SmtpSink::setPastaMensagens(const QString& pasta)
{
    const QMutexLocker bloqueio(&m_estado->mutex);
    m_estado->pasta = pasta;
}

void SmtpSink::parar()
{
    if (!m_estado->linha)
        return;
    QTcpServer* servidor = m_estado->servidor;
    QMetaObject::invokeMethod(servidor, [servidor] { servidor->close(); }, Qt::BlockingQueuedConnection);
    m_estado->linha->quit();
    m_estado->linha->wait();
    delete m_estado->linha;
    m_estado->linha = nullptr;
    m_estado->servidor = nullptr;
    m_estado->porta = 0;
}

quint16 SmtpSink::porta() const
{
    return m_estado->porta;
}

QList<SmtpMensagem> SmtpSink::mensagens() const
{
    const QMutexLocker bloqueio(&m_estado->mutex);
    return m_estado->mensagens;
}

bool SmtpSink::aguardarMensagens(int quantidade, int limiteMs) const
{
    QDeadlineTimer prazo(limiteMs);
    QMutexLocker bloqueio(&m_estado->mutex);
    while (m_estado->mensagens.size() < quantidade)
        if (!m_estado->chegou.wait(&m_estado->mutex, prazo))
            return m_estado->mensagens.size() >= quantidade;
    return true;
}

void SmtpSink::limpar()
{
    const QMutexLocker bloqueio(&m_estado->mutex);
    m_estado->mensagens.clear();
}

} // namespace standin
