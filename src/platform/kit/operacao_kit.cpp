#include "platform/kit/operacao_kit.h"

#include "platform/kit/certificado.h"
#include "platform/net/http_session.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <sys/stat.h>

namespace kit {

namespace {

thread_local OperacaoKit* t_operacaoAtual = nullptr;

// What tells a file's content apart without reading it: a certificate replaced mid-batch is read
// again.
// The file's size and modification instant straight from stat: to the nanosecond, and without
// the time-zone conversions of a local QDateTime, which cost more than the rest of a kept request.
QByteArray identidadeArquivo(const QString& caminho, const QString& senha)
{
    struct stat info = {};
    const bool existe = ::stat(QFile::encodeName(caminho).constData(), &info) == 0;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(senha.toUtf8());
    if (!existe)
        return QByteArray("-:") + hash.result();
    return QByteArray::number(qint64(info.st_size)) + ':' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ':' + QByteArray::number(quint64(info.st_ino)) + ':' +
           hash.result();
}

} // namespace

struct OperacaoKit::Estado
{
    struct Aberto
    {
        QByteArray identidade;
        std::shared_ptr<const CertificadoAberto> certificado;
    };
    std::map<QString, Aberto> certificados;
    QByteArray destino;
    std::unique_ptr<net::HttpSession> conexao;
};

OperacaoKit::OperacaoKit()
{
    if (t_operacaoAtual)
        return;
    m_estado = std::make_unique<Estado>();
    t_operacaoAtual = this;
}

OperacaoKit::~OperacaoKit()
{
    if (t_operacaoAtual == this)
        t_operacaoAtual = nullptr;
}

OperacaoKit* OperacaoKit::atual()
{
    return t_operacaoAtual;
}

std::shared_ptr<const CertificadoAberto> OperacaoKit::certificado(const QString& caminho, const QString& senha)
{
    if (!m_estado)
        return atual()->certificado(caminho, senha);
    const QString chave = QFileInfo(caminho).absoluteFilePath();
    const QByteArray identidade = identidadeArquivo(caminho, senha);
    const auto aberto = m_estado->certificados.find(chave);
    if (aberto != m_estado->certificados.end() && aberto->second.identidade == identidade)
        return aberto->second.certificado;
    auto certificado = std::make_shared<const CertificadoAberto>(caminho, senha);
    m_estado->certificados[chave] = {identidade, certificado};
    return certificado;
}

net::HttpSession* OperacaoKit::conexao(const QByteArray& destino)
{
    if (!m_estado)
        return atual()->conexao(destino);
    return m_estado->conexao && m_estado->destino == destino ? m_estado->conexao.get() : nullptr;
}

net::HttpSession& OperacaoKit::manterConexao(const QByteArray& destino, std::unique_ptr<net::HttpSession> conexao)
{
    if (!m_estado)
        return atual()->manterConexao(destino, std::move(conexao));
    m_estado->conexao = std::move(conexao);
    m_estado->destino = destino;
    return *m_estado->conexao;
}

void OperacaoKit::descartarConexao()
{
    if (!m_estado) {
        atual()->descartarConexao();
        return;
    }
    m_estado->conexao.reset();
    m_estado->destino.clear();
}

std::shared_ptr<const CertificadoAberto> certificadoEmUso(const QString& caminho, const QString& senha)
{
    if (OperacaoKit* operacao = OperacaoKit::atual())
        return operacao->certificado(caminho, senha);
    return std::make_shared<const CertificadoAberto>(caminho, senha);
}

} // namespace kit
