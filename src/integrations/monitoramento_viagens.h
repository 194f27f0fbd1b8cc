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
#include <vector>

class IExibirLog;

namespace db {
class Query;
}
namespace net {
class HttpClient;
class OrderedJson;
} // namespace net

namespace integracoes {

struct ChamadaRavex;

// An order of a Ravex route: its number and loading order.
struct PedidoDaRota
{
    double numero;
    int ordem;
};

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
    bool vErro = false;
    // The failure record that the button frame writes to the integration log.
    int vStatusCode = 0;
    QString vRecurso;
    QString vIdentificador;
    QString vMsgRetorno; // "Sucesso" or "Falha" of the last Trafegus call
    QString accessToken;
    bool vViagemFaturada = false; // the trip was sent: Trafegus trip inserted, or SMP registered
    QString Caption;
    QString mmRequest; // the last SOAP request the form's transport sent
    // The current Ravex order (openQuerys "EnviaPedidoRavex" reopens it).
    double vSequencialPedido = 0;
    // What the host's route-planning screen has selected: the route "Cancelar Rotas" cancels and
    // the vehicle "Envia Carga" sends (0: none). Its orders come in key list 1 of CLAUSULA_IN.
    double vidRetornoRoteirizador = 0;
    double vCodigoVeiculoRoteirizacao = 0;

    ConfiguracaoMonitoramento configuracao;
    std::function<QDateTime()> relogio; // the local clock (tests set it)

    // The romaneio's row the form shows (on "Data_Base").
    db::Query* Q_Romaneio;

    // Opening for the romaneio: the company's layout and API, the caption, the romaneio's data.
    void FormShow();
    QString layoutIntegracao() const; // of Q_Parametros; empty before FormShow or without a row

    // The integration log and its pointer (one transaction); `moverPonteiro` false leaves the
    // resource's pointer where it was.
    void gravarLogIntegracao(const QString& recurso, OperacaoLog operacao, const QString& identificador,
                             const QString& retorno, const QString& envio, const QString& chave, int status,
                             double idApi, bool moverPonteiro = true);

    // The lines it kept itself.
    QString textoMemo() const { return m_memo.join(QLatin1Char('\n')); }

    // The REST resource frame's common parts.
    bool Autenticacao(const QString& ARecurso, double AIdAPI);
    static void validarStatusCode(int status);
    static QString getCamposJsonString(const QString& json, const QString& chave);

    // The trip document the Trafegus trip insertion sends (indented JSON).
    QString documentoViagemTrafegus();
    // Pathfind: the liberation's reversal.
    bool ReverterLiberacaoViagem(const QString& ARecurso, double AIdAPI);
    // Ravex: "EnviaPedidoRavex" reopens the current order and its customer, "MonitoramentoRavex"
    // the billed trip, its deliveries and notes.
    void openQuerys(const QString& vProcesso);
    bool alterarVeiculoRavex(const QString& ARecurso, double AIdAPI);
    bool alterarPontoReferencia(const QString& ARecurso, double AIdAPI);

    // The SMP risk manager's buttons (layout "A").
    void btnApisulEnviaClick();
    void btnApisulBuscaClick();
    void btnApisulCancelaClick();

    // A button press: clears the failure record and vErro, runs the action's operation and turns a
    // failure that reaches it into a line and a log row.
    void executarAcao(Acao acao);

private:
    // The rest of the form's state.
    QString actionButton;
    QString vJsonEnvio;
    QString vJsonRetorno;
    int token = 0; // the SMP service's token

    // Ravex (layout "X"): the keys of the current product, order item, note, note item, customer
    // and customer type in the loops of the operations, and the route import's.
    bool vExisteTransportadora = false;
    double vSequencialProduto = 0;
    double vSequencialItemPedido = 0;
    double vSequencialNota = 0;
    double vSequencialItemNota = 0;
    double vCodigoCliente = 0;
    double vSequencialTipoCliente = 0;
    QString vIdRota; // the route being imported (kept after the import)

    // The form's other queries (all on "Data_Base").
    db::Query* Q_Parametros;
    db::Query* Q_ParametrosIntegracao;
    db::Query* Q_ValidaToken;
    db::Query* Q_ValidaStatusRomaneio;
    db::Query* Q_ValidaRotaIdRomaneio;
    db::Query* Q_ValidaRotaMonitoramentoPOI;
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
    db::Query* Q_ViagemFaturada;
    db::Query* Q_Entregas;
    db::Query* Q_NotasFiscais;
    db::Query* Q_ItensNotasFiscais;
    db::Query* Q_Pedido;
    db::Query* Q_ValidaClienteRavex;
    db::Query* Q_ItemPedido;
    db::Query* Q_Peso;
    db::Query* Q_PedidoIntegracao;
    db::Query* Q_TipoVeiculo;
    db::Query* Q_Veiculo;

    void CarregaDadosRomaneio(double SequencialRomaneio, int CodigoEmpresa);
    bool ValidaParametrizacao(const QString& AIntegracao, double AIdAPI);
    double Sequence(const QString& ANome_Sequence);

    // One progress line (black, red, green, blue, highlight; coloured lines bold).
    void exibirLog(const QString& texto, const QColor& cor = QColor(Qt::black));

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

    // Pathfind (layout "P").
    bool ConfirmarCarregamento(const QString& ARecurso, double AIdAPI);
    bool LiberarViagem(const QString& ARecurso, double AIdAPI);
    bool ConsultarLiberacaoViagem(const QString& ARecurso, double AIdAPI);

    // Ravex (layout "X").
    bool ObterEstado(const QString& ARecurso, double AIdAPI);
    bool ObterCidade(const QString& ARecurso, double AIdAPI);
    // The route import's checks.
    int ObterVeiculoPlaca(const QString& placa, double empresa, double romaneio);
    bool VerificaPedidoEmpresa(const QString&, double empresa, double pedido);
    bool VerificaPedidoRomaneio(const QString&, double empresa, double pedido);
    bool VerificaPedidoCancelado(const QString&, double empresa, double pedido, double romaneio);
    // Fleet.
    bool enviarTipoVeiculo(const QString& ARecurso, double AIdAPI);
    bool localizarTransportadora(const QString& ARecurso, double AIdAPI);
    bool enviarVeiculoRavex(const QString& ARecurso, double AIdAPI);
    // Routes.
    bool obterRotas(const QString& ARecurso, double AIdAPI);
    bool obterItensRota(const QString& ARecurso, double AIdAPI, const QString& placa, double idRetornoRoterizador);
    bool cancelarRota(const QString& ARecurso, double AIdAPI);
    bool cancelarPedido(const QString& ARecurso, double AIdAPI);
    // The billed trip.
    bool localizarViagemFaturadaIdentificador(const QString& ARecurso, double AIdAPI);
    bool enviarViagemFaturada(const QString& ARecurso, double AIdAPI);
    bool localizarEntrega(const QString& ARecurso, double AIdAPI);
    bool enviarEntrega(const QString& ARecurso, double AIdAPI);
    bool enviarNotasFiscais(const QString& ARecurso, double AIdAPI);
    bool enviarItensNotasFiscais(const QString& ARecurso, double AIdAPI);
    bool cancelarViagemFaturada(const QString& ARecurso, double AIdAPI);
    // Orders.
    bool enviarGrupoReferencia(const QString& ARecurso, double AIdAPI);
    bool enviarPontoReferencia(const QString& ARecurso, double AIdAPI);
    bool enviarProdutos(const QString& ARecurso, double AIdAPI);
    bool enviarPedido(const QString& ARecurso, double AIdAPI);
    bool enviarItensPedido(const QString& ARecurso, double AIdAPI);

    // The SMP risk manager: keeps the request the form's SOAP transport is about to send.
    void HTTPRIOBeforeExecute(const QString& MethodName, const QByteArray& SOAPRequest);

    // The operations of the buttons.
    void OperacaoEnvia(const QString& AIntegracao, double AIdAPI);
    void OperacaoResolve(const QString& AIntegracao, double AIdAPI);
    void OperacaoCancela(const QString& AIntegracao, double AIdAPI);
    void OperacaoEnviaCarga(const QString& AIntegracao, double AIdAPI);
    void OperacaoEnviaPedido(const QString& AIntegracao, double AIdAPI);
    void OperacaoRoteirizadorRetorno(const QString& AIntegracao, double AIdAPI);
    void OperacaoRoteirizadorCancelaRotas(const QString& AIntegracao, double AIdAPI);
    void OperacaoRoteirizadorCancelaPedidos(const QString& AIntegracao, double AIdAPI);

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
    // Runs the writes together, in a transaction of their own unless one is open.
    void emTransacao(const std::function<void()>& trabalho);
    void gravarStatusMonitoramento(const QString& status);
    // What a failed Trafegus resource call records. A null identifier or body leaves the one
    // recorded before; `membros` names the reply's members whose first present one is shown
    // (none: the whole reply).
    struct FalhaTrafegus
    {
        QString recurso{};
        QString linha{}; // the red line's beginning
        QString identificador{};
        QString envio{};
        QStringList membros{};
        bool marcarFalha = true; // vMsgRetorno becomes "Falha"
        QString complemento{};   // after the red line's detail
    };
    // Records a failed Trafegus call and writes its red line. A failure without a reply to show
    // (no answer, or one of ours after it) shows its cause there. The caller then raises the
    // cause again, for the action's end to report and store, or ends the call itself.
    void registrarFalhaTrafegus(const FalhaTrafegus& falha, const std::exception& causa);
    // The Pathfind liberation calls: one frame, their differences as arguments.
    struct ChamadaPathfind;
    bool chamarPathfind(const ChamadaPathfind& chamada, const QString& ARecurso, double AIdAPI);
    void criarConsultasRavex(const std::function<db::Query*(const QString&)>& consulta);
    // Reopens a query with the current keys of the form (company, romaneio, order, note...).
    void reabrirRavex(db::Query* consulta);
    // A Ravex reply is a success when its status is 200 and its "success" reads "true".
    static bool sucessoRavex(const RespostaRest& resposta);
    // The id a Ravex reply carries under `chave`, to be stored and put into later addresses;
    // raises when it is not a plain id.
    static QString idRavex(const RespostaRest& resposta, const QString& chave);
    // The failure record of a Ravex step (the reply's status, resource, body, identifier).
    void preencherFalhaRavex(const QString& recurso, const QString& envio, const QString& identificador);
    // The failure record as a pending row of the integration log, for the failures that end a
    // Ravex step without reaching the button frame.
    void gravarPendenciaRavex(const QString& retorno, const QString& chave);
    static QString textoNumero(double valor); // general number format, as the field keys show
    static QDateTime dataDe(db::Query* consulta, const char* coluna); // invalid when null
    // One Ravex call after its lookup: the reply judged, the id kept, the lines and rows of each
    // outcome as the call's description says (chamada_ravex.h).
    bool chamarRavex(const ChamadaRavex& chamada, const QString& ARecurso, double AIdAPI, const QByteArray& verbo,
                     const QString& url, const QString& corpo);
    // The register's row of a Ravex resource; a failed check ends as `fim` says, Falso after
    // writing its pending row.
    std::optional<Recurso> recursoRavex(const QString& ARecurso, double AIdAPI, const QString& recursoProprio,
                                        FimVerificacao fim, const QString& chavePendencia, bool ambasVerificacoes = false);
    // The vehicle's id kept on the fleet register, its line and row (vehicle send and update).
    ChamadaRavex& veiculoGravado(ChamadaRavex& chamada);
    bool obterLocalizacaoRavex(const QString& ARecurso, double AIdAPI, bool estado);
    // A note's address: its trip, its own order's delivery and its id at the service.
    QString enderecoNotaRavex(const QString& url) const;
    // The items of the current note without an id, sent one by one; false when a send answered
    // false (the rest are left).
    bool enviarItensPendentesRavex();
    QString corpoPontoReferencia(bool comCidade) const;
    // The Ravex side of the operations.
    void enviaRavex(double AIdAPI);
    // The route-planning operations are Ravex's: another layout says so and sends nothing.
    bool somenteRavex(const QString& AIntegracao);
    void marcarPedidoIntegrado(); // the order's integration row says "sent"
    // The route being imported by obterRotas, which obterItensRota writes with its orders.
    struct RotaRavex;
    const RotaRavex* m_rota = nullptr;
    bool vincularRota(const std::vector<PedidoDaRota>& pedidos, const QString& placa, double idRetornoRoterizador,
                      const QString& texto, const QString& idResposta, int status, const QString& ARecurso, double AIdAPI);
    // A route's or its orders' cancellation at the service; `depoisDoCancelamento` runs on success.
    bool cancelarRoteirizacao(const QString& ARecurso, double AIdAPI, const QString& recursoProprio,
                              const std::function<void(const QString&)>& depoisDoCancelamento);
    void gravarFalhaDaAcao(Acao acao, const std::exception& e);

    IExibirLog* m_visor;
    QStringList m_memo;
    ClienteRest m_rest;
    net::HttpClient* m_soap;
};

} // namespace integracoes
