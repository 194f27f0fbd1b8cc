#pragma once

#include "integrations/cliente_rest.h"
#include "integrations/configuracao_monitoramento.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class IExibirLog;

namespace db {
class Query;
}
namespace net {
class HttpClient;
class OrderedJson;
} // namespace net

namespace integracoes {

// The operation word of an integration log row (gravarLogIntegracao).
enum class OperacaoLog { Inclusao = 0, Alteracao = 1, Consulta = 2, Exclusao = 3, Patch = 4 };

// The actions of the trip-monitoring form's buttons (actionButton holds their names).
enum class Acao { Envia, Resolve, Cancela, EnviaCarga, ProcessaRetorno, CancelaRota, EnviaPedido };
QString nomeAcao(Acao acao); // "Envia", "Resolve", "Cancela", "Envia Carga", "Processa Retorno", ...

// The trip-monitoring form without its window: one romaneio of one company, integrated with the
// monitoring service the company chose (MERVA_VEN.PARAMETROS.LAYOUT_INTEGRACAO: "P" Pathfind, "T"
// Trafegus, "X" Ravex, "A" the SMP risk manager). It holds the form's state, queries and REST and
// SOAP clients, the resource calls of each service, the operations of the buttons and their
// frame; the form (TF_IntegracaoMonitoramentoViagens) shows it, the document managers drive it
// without a window.
//
// Its lines go to `visor` (the form's log), or to the server-mode manager's log while that window
// is showing; the lines it kept itself are textoMemo(). Layout "X" authenticates, then answers that
// its operations are not available yet.
class MonitoramentoViagens : public QObject
{
public:
    explicit MonitoramentoViagens(IExibirLog* visor = nullptr, QObject* parent = nullptr);
    ~MonitoramentoViagens() override;

    // State of the form. The caller sets the company and the romaneio before FormShow.
    int vCodigoEmpresa = 0;
    double vSequencialRomaneio = 0;
    int vIdApi = 0;
    QString actionButton;
    bool vErro = false;
    // The failure record that the button frame writes to the integration log.
    int vStatusCode = 0;
    QString vRecurso;
    QString vIdentificador;
    QString vJsonEnvio;
    QString vJsonRetorno;
    QString vMsgRetorno; // "Sucesso" or "Falha" of the last Trafegus call
    QString accessToken;
    bool vViagemFaturada = false; // the trip was sent: Trafegus trip inserted, or SMP registered
    int token = 0;                // the SMP service's token
    QString Caption;
    QString mmRequest; // the last SOAP request the form's transport sent

    ConfiguracaoMonitoramento configuracao;
    std::function<QDateTime()> relogio; // the local clock (tests set it)

    // The form's queries (all on "Data_Base").
    db::Query* Q_Parametros;
    db::Query* Q_ParametrosIntegracao;
    db::Query* Q_ValidaToken;
    db::Query* Q_ValidaStatusRomaneio;
    db::Query* Q_ValidaRotaIdRomaneio;
    db::Query* Q_ValidaRotaMonitoramentoPOI;
    db::Query* Q_Romaneio;
    db::Query* Q_BuscaAjudanteRomaneio;
    db::Query* Q_InserirViagemTrafegus;
    db::Query* Q_VeiculoTrafegus;
    db::Query* Q_MotoristaTrafegus;
    db::Query* Q_OrigemEmpresaTrafegus;
    db::Query* Q_LocalEntregaTrafegus;
    db::Query* Q_ConhecimentosTrafegus;
    db::Query* Q_NFeConhecimentosTrafegus;
    db::Query* Q_ClienteUltimaEntregaTrafegus;
    db::Query* Q_ConhecimentoUltimaEntregaTrafegus;
    db::Query* Q_RomaneioApisul;
    db::Query* Q_VeiculoApisul;
    db::Query* Q_MotoristaApisul;
    db::Query* Q_LocalEntregaApisul;

    // Opening for the romaneio: the company's layout and API, the caption, the romaneio's data.
    void FormShow();
    void CarregaDadosRomaneio(double SequencialRomaneio, int CodigoEmpresa);
    bool ValidaParametrizacao(const QString& AIntegracao, double AIdAPI);
    QString layoutIntegracao() const; // of Q_Parametros; empty before FormShow or without a row

    // The integration log and its pointer (one transaction); `moverPonteiro` false leaves the
    // resource's pointer where it was.
    void gravarLogIntegracao(const QString& recurso, OperacaoLog operacao, const QString& identificador,
                             const QString& retorno, const QString& envio, const QString& chave, int status,
                             double idApi, bool moverPonteiro = true);
    double Sequence(const QString& ANome_Sequence);

    // One progress line (black, red, green, blue, highlight; coloured lines bold).
    void exibirLog(const QString& texto, const QColor& cor = QColor(Qt::black));
    QString textoMemo() const { return m_memo.join(QLatin1Char('\n')); }

    // The REST resource frame's common parts.
    bool Autenticacao(const QString& ARecurso, double AIdAPI);
    static void validarStatusCode(int status);
    static QString getCamposJsonString(const QString& json, const QString& chave);
    const ClienteRest& rest() const { return m_rest; }

    // Trafegus (layout "T").
    bool BuscarVeiculoTrafegus(const QString& ARecurso, double AIdAPI);
    bool EnviarVeiculoTrafegus(const QString& ARecurso, double AIdAPI);
    bool AtualizarVeiculo(const QString& ARecurso, double AIdAPI);
    bool BuscarMotorista(const QString& ARecurso, double AIdAPI);
    bool EnviarMotorista(const QString& ARecurso, double AIdAPI);
    bool AtualizarMotorista(const QString& ARecurso, double AIdAPI);
    bool BuscarAjudante(const QString& ARecurso, double AIdAPI);
    bool EnviarAjudante(const QString& ARecurso, double AIdAPI);
    bool AtualizarAjudante(const QString& ARecurso, double AIdAPI);
    bool BuscarTransportador(const QString& ARecurso, double AIdAPI);
    bool EnviarTransportador(const QString& ARecurso, double AIdAPI);
    bool InserirViagem(const QString& ARecurso, double AIdAPI);
    bool AtualizarViagem(const QString& ARecurso, double AIdAPI);
    bool CancelarViagem(const QString& ARecurso, double AIdAPI);
    // The trip document InserirViagem sends (indented JSON).
    QString documentoViagemTrafegus();

    // Pathfind (layout "P").
    bool ConfirmarCarregamento(const QString& ARecurso, double AIdAPI);
    bool LiberarViagem(const QString& ARecurso, double AIdAPI);
    bool ConsultarLiberacaoViagem(const QString& ARecurso, double AIdAPI);
    bool ReverterLiberacaoViagem(const QString& ARecurso, double AIdAPI);

    // The SMP risk manager (layout "A").
    // Keeps the request the form's SOAP transport is about to send.
    void HTTPRIOBeforeExecute(const QString& MethodName, const QByteArray& SOAPRequest);
    void btnApisulEnviaClick();
    void btnApisulBuscaClick();
    void btnApisulCancelaClick();

    // The operations of the buttons, and their frame.
    void OperacaoEnvia(const QString& AIntegracao, double AIdAPI);
    void OperacaoResolve(const QString& AIntegracao, double AIdAPI);
    void OperacaoCancela(const QString& AIntegracao, double AIdAPI);
    void OperacaoEnviaCarga(const QString& AIntegracao, double AIdAPI);
    void OperacaoEnviaPedido(const QString& AIntegracao, double AIdAPI);
    void OperacaoRoteirizadorRetorno(const QString& AIntegracao, double AIdAPI);
    void OperacaoRoteirizadorCancelaRotas(const QString& AIntegracao, double AIdAPI);
    void OperacaoRoteirizadorCancelaPedidos(const QString& AIntegracao, double AIdAPI);
    // A button press: clears the failure record and vErro, runs the action's operation and turns a
    // failure that reaches it into a line and a log row.
    void executarAcao(Acao acao);

private:
    // The resource row of the register, as Q_ParametrosIntegracao gives it.
    struct Recurso
    {
        QString url; // the API's URL followed by the resource's path
        QString usuario;
        QString senha;
        QString token;
        QString operador;
        QString nome; // upper case
    };
    // How a failed login or resource check ends the method.
    enum class FimVerificacao { Abortar, Falso, Lancar };
    std::optional<Recurso> localizarRecurso(const QString& ARecurso, double AIdAPI, const QString& recursoProprio,
                                            FimVerificacao fim, bool ambasVerificacoes = false,
                                            bool limparJsonEnvio = true);
    // Resets the client, adds X-App-Trafegus for layout T and executes.
    const RespostaRest& chamarRest(const QByteArray& verbo, const QString& url, const QString& corpo);
    // A column of the query's current row as text; empty when the query has no row.
    static QString valor(db::Query* consulta, const char* coluna);
    QString numeroRomaneio() const;
    QString agoraTexto() const;
    void criarConsultas();
    void reabrir(db::Query* consulta);
    void executarSql(const QString& sql, const QList<QPair<QString, QVariant>>& parametros);
    void gravarStatusMonitoramento(const QString& status);
    // The Pathfind liberation calls: one frame, their differences as arguments.
    struct ChamadaPathfind;
    bool chamarPathfind(const ChamadaPathfind& chamada, const QString& ARecurso, double AIdAPI);
    // The Ravex operations this version does not have: says so.
    void ravexIndisponivel();
    void gravarFalhaDaAcao(Acao acao, const std::exception& e);

    IExibirLog* m_visor;
    QStringList m_memo;
    ClienteRest m_rest;
    net::HttpClient* m_soap;
};

} // namespace integracoes
