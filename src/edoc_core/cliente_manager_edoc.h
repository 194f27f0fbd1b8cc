#pragma once

#include "edoc_core/excecao_retorno.h"
#include "edoc_core/retorno_manager.h"
#include "edoc_core/tipo_pagina.h"
#include "platform/core/error.h"
#include "platform/net/form_encoding.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace net {
class HttpClient;
}

// Which connection the server settings come from: the manager's own ("Data_Base") or the
// point of sale's ("DBXConnection").
enum class TTipoConexao { tcBDE = 0, tcDBE = 1 };
// Who asked for a point-of-sale operation, for the point-of-sale log.
enum class TOrigemEnvio_Log { oePDV, oeGerenciadoreDOC, oeThreadEnvio };

// The connection values of one parameter row.
struct ParametrosManagerEdoc
{
    QString host; // a host name, or an address with its scheme ("https://...")
    QString porta;
    QString grupo;
    QString usuario;
    QString senha; // secret: never logged, shown or put in a message
    QString delimitador;
    QString cnpj;
};

// The fiscal-document server's client, shared by the kit-mode manager's server requests and the
// server-mode manager: where the server is, the login, how requests go and how replies are read.
//
// The login travels as the server requires it, in the one header
//   Cookie: ManagerAPIWeb=cnpj=<CNPJ>&grupo=<group>&usuario=<user>&senha=<password>;
// with each value percent-encoded where it holds a character that would break the cookie
// (";", "&", "=", "%", "+", ",", blanks, controls, anything outside ASCII); other values travel
// unchanged. The header is never logged and never part of an error text.
//
// The base address is "http://host:port"; a host given with its scheme ("https://host") keeps it,
// and https is verified. Every request has a time-out: the setting [ManagerEdoc] TempoLimite
// (seconds) of "mdfe.ini" beside the host, 60 by default. Form values are always encoded by the
// module's one form encoder.
class ClienteManagerEdoc : public QObject
{
    Q_OBJECT
public:
    explicit ClienteManagerEdoc(QObject* parent = nullptr);
    ~ClienteManagerEdoc() override;

    // "http://host:port", no trailing "/"; empty until settings were applied.
    QString ServerURL() const { return m_serverUrl; }
    QString delimitador() const { return m_delimitador; }
    TTipoConexao tipoConexao() const { return m_tipoConexao; }
    TOrigemEnvio_Log origemEnvioNota() const { return m_origemEnvio; }
    // The CNPJ and group of the settings in use (the point of sale's cancellation and printing
    // name them in their fields).
    QString cnpj() const { return m_cnpj; }
    QString grupo() const { return m_grupo; }
    net::HttpClient& http() { return *m_http; }

    // Base address, login header and delimiter from one row's values, without checks.
    void aplicarParametros(const ParametrosManagerEdoc& parametros);
    // The login header's value for those values.
    static QByteArray cookieLogin(const QString& cnpj, const QString& grupo, const QString& usuario,
                                  const QString& senha);

    // The server-mode set-up: the company's row of MERVA_NFE.PARAMETROS; a null column is
    // refused with its message. `cnpj` replaces the company's own when it is not null. A failure
    // changes nothing and comes back as the message to show (false); nothing is raised.
    bool configurarConexaoManager(double codigoEmpresa, const QVariant& cnpj, QString* erro = nullptr);
    // The kit-mode and point-of-sale set-up: the row of the connection's kind (the point of sale
    // `Sequencial_PDV`, or the first of the company's when 0). A blank value raises its message and
    // changes nothing; no row keeps the settings held.
    void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                 TOrigemEnvio_Log Origem_Envio_log);

    // The requests; `caminho` starts with "/ManagerAPIWeb/". Each gives the reply's text. A
    // transport failure, a time-out or an error status raises net::HttpError.
    // GET: the query fields are encoded and appended; a field with a null value is sent as its
    // name alone ("?getconfig").
    QString get(const QString& caminho, const net::FormFields& consulta = {});
    QString postCampos(const QString& caminho, const net::FormFields& campos);
    // One field "arquivo": the TX2 lines joined by CR LF.
    QString postDocumento(const QString& caminho, const QStringList& tx2);
    // The name=value lines joined by CR LF and encoded as one text, with no field name.
    QString postBlocoCodificado(const QString& caminho, const QStringList& linhas);
    // Downloads a file whose address a reply gave: only from this client's server (scheme, host
    // and port), a PDF when `pdf` (status 200 and "%PDF-"), at most 50 MB.
    void baixarArquivo(const QString& endereco, const QString& destino, bool pdf = true);

    // Reply checks; validaException raises ErroManagerEdoc (excecao_retorno.h) with this client's
    // delimiter.
    void validaException(const QString& retorno) const;
    bool validaExceptionSemRetornarExcecao(const QString& retorno) const;
    void validarRejeicaoPDV(const QString& retorno) const;

    // A point-of-sale consult reply (fields in the order of the point-of-sale "Campos" list) read
    // into `resultado`, which starts empty with the id. A field whose delimiter is missing takes
    // the rest of the text; the fields after it stay empty.
    void interpretarRetornoPDV(const QString& retorno, TRetornoManager& resultado, double id) const;

    // A consult line of the document pages read into `resultado` (emptied first) with its status
    // letter. A blank line gives an empty result; a line without the delimiter raises. Errors are
    // raised wrapped in the reading's message, with `resultado` filled as far as it got.
    void lerRetornoConsultaManager(const QString& linha, TRetornoManager& resultado, double id,
                                   edoc::TipoPagina pagina) const;
    void consultarNFePorChave(const QString& chave, TRetornoManager& resultado, double id, edoc::TipoPagina pagina);
    // The result of one document: from `linha`, or from a consult by key when `consultarPorChave`
    // (NF-e here; the MDF-e and CT-e pages give their own consult), with the contingency marks
    // of the issue mode `modo`.
    using ConsultaPorChave = std::function<TRetornoManager(const QString& chave, double id)>;
    TRetornoManager montarRetornoManager(int id, const QString& chave, const QString& linha, const QString& modo,
                                         bool consultarPorChave, edoc::TipoPagina pagina,
                                         const ConsultaPorChave& consultaDaPagina = {});
    // SUBSTR(MERVA_NFE.DESCRICAO_SITUACAO(letter), 1, 100) on the manager's connection.
    static QString buscarDescricaoSituacao(const QString& letra);

    // The lines of a reply that lists one document per line, each with the field `campoChave`
    // (counted from 1) of the configured delimiter as its key, in order. A line without that
    // field raises an error naming `requisicao`.
    QList<QPair<QString, QString>> separarLinhasLote(const QString& resposta, int campoChave,
                                                     const QString& requisicao) const;

private:
    QUrl url(const QString& caminho) const;
    QString enviar(const QString& caminho, const QByteArray& corpo);
    void exigirServidor(const QString& caminho) const;

    net::HttpClient* m_http;
    QString m_serverUrl;
    QString m_delimitador;
    QString m_cnpj;
    QString m_grupo;
    TTipoConexao m_tipoConexao = TTipoConexao::tcBDE;
    TOrigemEnvio_Log m_origemEnvio = TOrigemEnvio_Log::oeGerenciadoreDOC;
};

// Text helpers of the server's replies.
// Upper case of the letters a to z only (positions stay where they were).
QString maiusculasAscii(const QString& texto);
// The text split at every occurrence of the whole delimiter; empty pieces kept.
QStringList separarCampos(const QString& texto, const QString& delimitador);
// A plain answer of the server ("OK|E-mail enviado") as the clerk reads it: the text after the
// status.
QString textoResposta(const QString& resposta);
// The server's situation word as a status letter (the document pages' rule).
QString mapearSituacaoManager(const TRetornoManager& retorno, edoc::TipoPagina pagina);
// The point of sale's rule.
QString mapearSituacaoPDV(const QString& situacao, const QString& motivo);
// The XML after a 9-character marker, cut after `fechamento` (closing tag included); empty when
// the tag is missing.
QString extrairXmlProc(const QString& texto, const QString& fechamento);
// The point-of-sale connection's alias: "DBXConnection" when the host registered it, else the
// manager's own "Data_Base".
QString aliasConexaoPDV();
