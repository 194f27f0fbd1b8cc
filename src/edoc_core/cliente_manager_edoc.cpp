#include "edoc_core/cliente_manager_edoc.h"

#include "edoc_core/parametros_edoc.h"
#include "frame/host_settings.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/net/http_client.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QUrl>

namespace {

const QString kPastaConexao = QStringLiteral("DBXConnection");

QString texto(const db::Field& campo)
{
    if (campo.isNull())
        return {};
    // A port is a number column: "8095", never "8095,0".
    if (campo.isNumeric())
        return QString::number(campo.asInteger());
    return campo.asString();
}

ParametrosManagerEdoc lerParametros(const db::DataSet& q)
{
    ParametrosManagerEdoc p;
    p.host = texto(q.fieldByName(QStringLiteral("EDOC_HOST")));
    p.porta = texto(q.fieldByName(QStringLiteral("EDOC_PORTA")));
    p.grupo = texto(q.fieldByName(QStringLiteral("EDOC_GRUPO")));
    p.usuario = texto(q.fieldByName(QStringLiteral("EDOC_USUARIO")));
    p.senha = texto(q.fieldByName(QStringLiteral("EDOC_SENHA")));
    p.delimitador = texto(q.fieldByName(QStringLiteral("EDOC_DELIMITADOR")));
    p.cnpj = texto(q.fieldByName(QStringLiteral("CNPJ")));
    return p;
}

// The settings' refusals, in the order they are checked.
void verificarParametros(const ParametrosManagerEdoc& p, bool vazioRecusado, const db::DataSet& q)
{
    const struct
    {
        const char* coluna;
        const QString& valor;
        const char* mensagem;
    } verificacoes[] = {
        {"EDOC_HOST", p.host, "Atenção! Host não configurado!"},
        {"EDOC_PORTA", p.porta, "Atenção! Porta não configurada!"},
        {"EDOC_GRUPO", p.grupo, "Atenção! Grupo não configurado!"},
        {"EDOC_USUARIO", p.usuario, "Atenção! Usuario não configurado!"},
        {"EDOC_SENHA", p.senha, "Atenção! Senha não configurada!"},
        {"EDOC_DELIMITADOR", p.delimitador, "Atenção! Delimitador não configurado!"},
    };
    for (const auto& v : verificacoes) {
        const bool falta = vazioRecusado ? v.valor.trimmed().isEmpty()
                                         : q.fieldByName(QString::fromLatin1(v.coluna)).isNull();
        if (falta)
            throw platform::Error(QString::fromUtf8(v.mensagem));
    }
}

// Bytes that may stand in a cookie value as they are.
bool seguroNoCookie(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayView("-._~!$'()*/:?@[]^`{|}").contains(c);
}

QByteArray escaparCookie(const QString& valor)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray saida;
    for (const char c : valor.toUtf8()) {
        if (seguroNoCookie(c)) {
            saida.append(c);
        } else {
            const auto b = static_cast<unsigned char>(c);
            saida.append('%').append(hex[b >> 4]).append(hex[b & 0x0F]);
        }
    }
    return saida;
}

int tempoLimiteMs()
{
    const QSettings ini(frame::configFile(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    bool ok = false;
    const int segundos = ini.value(QStringLiteral("ManagerEdoc/TempoLimite")).toInt(&ok);
    return ok && segundos > 0 ? segundos * 1000 : 60000;
}

} // namespace

QString textoResposta(const QString& resposta)
{
    return resposta.trimmed().section(QLatin1Char('|'), -1).trimmed();
}

QString maiusculasAscii(const QString& texto)
{
    QString saida = texto;
    for (QChar& c : saida)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return saida;
}

QStringList separarCampos(const QString& texto, const QString& delimitador)
{
    if (delimitador.isEmpty())
        return {texto};
    return texto.split(delimitador, Qt::KeepEmptyParts);
}

QString extrairXmlProc(const QString& texto, const QString& fechamento)
{
    const QString xml = texto.mid(9);
    const qsizetype fim = xml.indexOf(fechamento);
    return fim < 0 ? QString() : xml.left(fim + fechamento.size());
}

QString aliasConexaoPDV()
{
    return db::Database::find(kPastaConexao) ? kPastaConexao : QStringLiteral("Data_Base");
}

ClienteManagerEdoc::ClienteManagerEdoc(QObject* parent) : QObject(parent), m_http(new net::HttpClient(this))
{
    m_http->setTimeoutMs(tempoLimiteMs());
    m_http->setHeader("Accept", "*/*");
    m_http->setHeader("Content-Language", "pt-br");
}

ClienteManagerEdoc::~ClienteManagerEdoc() = default;

QByteArray ClienteManagerEdoc::cookieLogin(const QString& cnpj, const QString& grupo, const QString& usuario,
                                           const QString& senha)
{
    return "ManagerAPIWeb=cnpj=" + escaparCookie(cnpj) + "&grupo=" + escaparCookie(grupo) +
           "&usuario=" + escaparCookie(usuario) + "&senha=" + escaparCookie(senha) + ";";
}

void ClienteManagerEdoc::aplicarParametros(const ParametrosManagerEdoc& p)
{
    const QString host = p.host.trimmed();
    const bool comEsquema = host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                            host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    QString base = (comEsquema ? host : QStringLiteral("http://") + host) + QLatin1Char(':') + p.porta.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    m_serverUrl = base;
    m_http->setHeader("Cookie", cookieLogin(p.cnpj, p.grupo, p.usuario, p.senha));
    m_delimitador = p.delimitador;
    m_cnpj = p.cnpj;
    m_grupo = p.grupo;
}

bool ClienteManagerEdoc::configurarConexaoManager(double codigoEmpresa, const QVariant& cnpj, QString* erro)
{
    try {
        db::Query q;
        q.setSqlText(sqlParametrosEdoc());
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
        q.open();
        // No row reads as every column null: the first refusal says what is missing.
        ParametrosManagerEdoc p = lerParametros(q);
        verificarParametros(p, false, q);
        if (!cnpj.isNull() && cnpj.isValid())
            p.cnpj = cnpj.toString();
        aplicarParametros(p);
        return true;
    } catch (const std::exception& e) {
        if (erro)
            *erro = QStringLiteral("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro "
                                   "retornado.\r") +
                    platform::messageOf(e);
        return false;
    }
}

void ClienteManagerEdoc::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                                 TOrigemEnvio_Log Origem_Envio_log)
{
    m_tipoConexao = tipoConexao;
    db::Query q(nullptr, tipoConexao == TTipoConexao::tcDBE ? aliasConexaoPDV() : QStringLiteral("Data_Base"));
    if (tipoConexao == TTipoConexao::tcDBE) {
        q.setSql({
            QStringLiteral("SELECT /*PRG#5160*/ P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO,"),
            QStringLiteral("       P.EDOC_SENHA, P.EDOC_DELIMITADOR, P.EDOC_SERIE_SCAN, P.EDOC_MOTIVOS_CONTINGENCIA,"),
            QStringLiteral("       P.VERSAO_XML_NFCE, P.VERSAO_XML, MERVA_PDV.SO_NUMERO(E.CGC) CNPJ,"),
            QStringLiteral("       P.IMPRESSORAS_EDOC, PDV.NFCE_IMPRESSORA, PDV.FORMA_IMPRESSAO, PDV.SERIE_NOTA,"),
            QStringLiteral("       VE.SERIE SERIE_NFE, PDV.CONTINGENCIA_FORMA,"),
            QStringLiteral("       DECODE(NVL(PDV.TIPO_EMISSAO_CONTINGENCIA, 0), 0, 9,"),
            QStringLiteral("              PDV.TIPO_EMISSAO_CONTINGENCIA) TIPO_EMISSAO_CONTINGENCIA,"),
            QStringLiteral("       NVL(PDV.CONTINGENCIA_MOTIVO,"),
            QStringLiteral("           'Contingência OFFLINE configurada automaticamente pelo sistema')"),
            QStringLiteral("         CONTINGENCIA_MOTIVO"),
            QStringLiteral("  FROM MERVA_PDV.PARAMETROS P"),
            QStringLiteral("  JOIN MERVA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
            QStringLiteral("  JOIN MERVA_PDV.PDV PDV ON PDV.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
            QStringLiteral("  JOIN MERVA_PDV.PARAMETROS_VENDA VE ON VE.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
            QStringLiteral(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
            QStringLiteral("   AND (PDV.SEQUENCIAL_PDV = :sequencial_pdv OR :sequencial_pdv = 0)"),
            QStringLiteral(" ORDER BY PDV.SEQUENCIAL_PDV"),
        });
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(empresa);
        q.paramByName(QStringLiteral("sequencial_pdv")).setAsFloat(Sequencial_PDV);
    } else {
        q.setSqlText(sqlParametrosEdoc());
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(empresa);
    }
    q.open();
    if (q.isEmpty())
        return;
    const ParametrosManagerEdoc p = lerParametros(q);
    verificarParametros(p, true, q);
    aplicarParametros(p);
    m_origemEnvio = Origem_Envio_log;
}

QUrl ClienteManagerEdoc::url(const QString& caminho) const
{
    return QUrl(m_serverUrl + caminho, QUrl::StrictMode);
}

void ClienteManagerEdoc::exigirServidor(const QString& caminho) const
{
    if (m_serverUrl.isEmpty())
        throw platform::Error(
            QStringLiteral("O servidor de documentos fiscais não está configurado (%1).").arg(caminho));
}

QString ClienteManagerEdoc::get(const QString& caminho, const net::FormFields& consulta)
{
    exigirServidor(caminho);
    QByteArray alvo = caminho.toUtf8();
    for (const net::FormField& campo : consulta) {
        alvo += alvo.contains('?') ? '&' : '?';
        alvo += net::formEncode(campo.first);
        if (!campo.second.isNull())
            alvo += '=' + net::formEncode(campo.second);
    }
    return m_http->get(QUrl::fromEncoded(m_serverUrl.toUtf8() + alvo, QUrl::StrictMode)).text();
}

QString ClienteManagerEdoc::enviar(const QString& caminho, const QByteArray& corpo)
{
    exigirServidor(caminho);
    return m_http->post(url(caminho), corpo, "application/x-www-form-urlencoded").text();
}

QString ClienteManagerEdoc::postCampos(const QString& caminho, const net::FormFields& campos)
{
    return enviar(caminho, net::formBody(campos));
}

QString ClienteManagerEdoc::postDocumento(const QString& caminho, const QStringList& tx2)
{
    return enviar(caminho, net::formBody({{QStringLiteral("arquivo"), tx2.join(QStringLiteral("\r\n"))}}));
}

QString ClienteManagerEdoc::postBlocoCodificado(const QString& caminho, const QStringList& linhas)
{
    return enviar(caminho, net::formEncode(linhas.join(QStringLiteral("\r\n"))));
}

void ClienteManagerEdoc::baixarArquivo(const QString& endereco, const QString& destino, bool pdf)
{
    const QUrl origem(endereco.trimmed(), QUrl::StrictMode);
    const QUrl servidor(m_serverUrl);
    const bool mesmoServidor =
        origem.isValid() && origem.scheme().compare(servidor.scheme(), Qt::CaseInsensitive) == 0 &&
        origem.host().compare(servidor.host(), Qt::CaseInsensitive) == 0 && origem.port(80) == servidor.port(80);
    if (!mesmoServidor)
        throw platform::Error(
            QStringLiteral("O endereço do arquivo não pertence ao servidor de documentos fiscais: %1")
                .arg(net::HttpClient::describe(origem)));
    const QString parcial = destino + QStringLiteral(".download");
    m_http->download(origem, parcial, 50 * 1024 * 1024);
    QFile arquivo(parcial);
    if (pdf && (!arquivo.open(QIODevice::ReadOnly) || !arquivo.read(5).startsWith("%PDF-"))) {
        arquivo.close();
        QFile::remove(parcial);
        throw platform::Error(QStringLiteral("O servidor de documentos fiscais não devolveu um PDF em %1")
                                  .arg(net::HttpClient::describe(origem)));
    }
    arquivo.close();
    if ((QFile::exists(destino) && !QFile::remove(destino)) || !QFile::rename(parcial, destino)) {
        QFile::remove(parcial);
        throw platform::Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(destino));
    }
}

void ClienteManagerEdoc::validaException(const QString& retorno) const
{
    ::validaException(retorno, m_delimitador);
}

bool ClienteManagerEdoc::validaExceptionSemRetornarExcecao(const QString& retorno) const
{
    return ::validaExceptionSemRetornarExcecao(retorno);
}

void ClienteManagerEdoc::validarRejeicaoPDV(const QString& retorno) const
{
    // "|102|" is the code of a granted disabling: it is not a refusal.
    const QString maiusculas = maiusculasAscii(retorno);
    if (!retorno.contains(QLatin1String("EXCEPTION")) && !maiusculas.contains(QLatin1String("REJEICAO")) &&
        !retorno.contains(QStringLiteral("Rejeição"), Qt::CaseInsensitive))
        return;
    const QStringList campos = separarCampos(retorno, m_delimitador);
    throw platform::Error(campos.size() > 2 ? campos.mid(2).join(m_delimitador) : retorno.trimmed());
}

QList<QPair<QString, QString>> ClienteManagerEdoc::separarLinhasLote(const QString& resposta, int campoChave,
                                                                     const QString& requisicao) const
{
    QList<QPair<QString, QString>> linhas;
    const QStringList todas = resposta.split(QLatin1Char('\n'));
    for (QString linha : todas) {
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        if (linha.trimmed().isEmpty())
            continue;
        const QStringList campos = separarCampos(linha, m_delimitador);
        if (m_delimitador.isEmpty() || campoChave < 1 || campos.size() < 2 || campos.size() < campoChave)
            throw platform::Error(
                QStringLiteral("Resposta inesperada do Manager eDoc em %1: a linha \"%2\" não tem o campo %3 "
                               "separado por \"%4\".")
                    .arg(requisicao, linha.left(120))
                    .arg(campoChave)
                    .arg(m_delimitador));
        linhas.append({campos.at(campoChave - 1), linha});
    }
    return linhas;
}
