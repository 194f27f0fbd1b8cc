// The Ravex route import and cancellation. Each route planned in the import's window becomes a
// romaneio of the company with its vehicle found by plate and its orders linked; a route, its
// romaneio and its linked orders are written together, after the route's orders came, so that a
// failed call leaves nothing of the route and the next import brings it whole.

#include "frame/U_MERVA.h"
#include "integrations/chamada_ravex.h"
#include "integrations/cores_monitoramento.h"
#include "integrations/ravex_valores.h"
#include "platform/core/format_settings.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QUrl>

namespace integracoes {

// A route of the import, as obterRotas found it.
struct MonitoramentoViagens::RotaRavex
{
    QString id;
    QString placa;
    double quilometros = 0;
    int veiculo = 0;
    QString frete;
    double idRetorno = 0;
};

namespace {

// A number the service sent as a JSON number or as text in the local format.
double numeroDaRota(const net::OrderedJson* valor, const QString& nome)
{
    double numero = 0;
    if (!valor || !platform::FormatSettings::instance().parseFloat(valor->text(), numero))
        throw platform::Error(QStringLiteral("A rota não traz \"%1\" numérico.").arg(nome));
    return numero;
}

// A member of an object found without regard to case ("Placa", "placa").
const net::OrderedJson* membroSemCaixa(const net::OrderedJson& objeto, const QString& nome)
{
    for (const auto& [chave, valor] : objeto.members())
        if (chave.compare(nome, Qt::CaseInsensitive) == 0)
            return &valor;
    return nullptr;
}

QString consultaDaJanela(const QString& url, const QDateTime& inicio)
{
    const QString separador =
        url.contains(QLatin1Char('?'))
            ? (url.endsWith(QLatin1Char('?')) || url.endsWith(QLatin1Char('&')) ? QString()
                                                                                : QStringLiteral("&"))
            : QStringLiteral("?");
    const auto codificado = [](const QDateTime& d) {
        return QString::fromLatin1(QUrl::toPercentEncoding(ravex::data(d)));
    };
    return url + separador + QStringLiteral("pDataInicial=") + codificado(inicio) +
           QStringLiteral("&pDataFinal=") + codificado(inicio.addDays(1));
}

} // namespace

bool MonitoramentoViagens::obterRotas(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Localizando Rotas"));
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("obterRotas"), FimVerificacao::Abortar);
    const QVariant idRecurso =
        Q_ParametrosIntegracao->fieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).value();
    // Without a pointer yet, the window is today.
    QDateTime inicio = QDateTime::fromString(valor(Q_ParametrosIntegracao, "DATAINICIAL"),
                                             QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!inicio.isValid())
        inicio = QDateTime(relogio().date(), QTime(0, 0));
    try {
        const RespostaRest& r =
            chamarRest("GET", consultaDaJanela(recurso.url, inicio), QStringLiteral("{}"));
        const QString texto = r.texto;
        const int status = r.status;
        const QString idResposta = getCamposJsonString(texto, QStringLiteral("id"));
        if (!sucessoRavex(r)) {
            gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, QStringLiteral("Rotas Pendente"), texto,
                                QStringLiteral("{}"), idResposta,
                                status >= 200 && status <= 299 ? 999 : status, AIdAPI);
            throw platform::Error(texto);
        }
        const net::OrderedJson* dados = r.objeto.member(QStringLiteral("data"));
        if (!dados || !dados->isArray())
            throw platform::Error(QStringLiteral("A resposta não traz a lista de rotas."));
        const std::vector<net::OrderedJson> rotas = dados->items();
        QString mensagem = QStringLiteral("Roteirização id: ") + vIdRota + QStringLiteral(" concluída...");
        if (rotas.empty())
            exibirLog(QStringLiteral("Nenhuma Roteirização Disponível..."), cor::destaque());
        else
            exibirLog(QStringLiteral("Rotas Localizadas"));
        for (const net::OrderedJson& dadosRota : rotas) {
            exibirLog(QStringLiteral("Iniciando Roteirização"));
            const net::OrderedJson* id = dadosRota.member(QStringLiteral("id"));
            const net::OrderedJson* veiculo = dadosRota.member(QStringLiteral("veiculo"));
            const net::OrderedJson* placa =
                veiculo ? membroSemCaixa(*veiculo, QStringLiteral("Placa")) : nullptr;
            if (!id || !ravex::idSimples(id->text()) || !placa || placa->text().isEmpty())
                throw platform::Error(QStringLiteral("Rota sem id ou sem placa do veículo."));
            RotaRavex rota;
            rota.id = id->text();
            rota.placa = placa->text();
            // A window asked for again finds the routes it brought before.
            const QVariant romaneio =
                BuscaValorCampo(QStringLiteral("MERVA_VEN.ROMANEIO"), QStringLiteral("SEQUENCIAL_ROMANEIO"),
                                QStringLiteral("ID_INTEGRACAO_RAVEX"),
                                QStringLiteral("CODIGO_EMPRESA = %1").arg(vCodigoEmpresa), rota.id);
            if (!romaneio.isNull()) {
                exibirLog(QStringLiteral("Roteirização id: ") + rota.id +
                              QStringLiteral(" já importada no Romaneio ") + romaneio.toString(),
                          cor::destaque());
                continue;
            }
            rota.frete =
                BuscaValorCampo(QStringLiteral("MERVA_VEN.PARAMETROS"), QStringLiteral("FRETE_PADRAO"),
                                QStringLiteral("CODIGO_EMPRESA"), QString(), vCodigoEmpresa)
                    .toString();
            if (rota.frete.isEmpty())
                rota.frete = QStringLiteral("0");
            vSequencialRomaneio = Sequence(QStringLiteral("MERVA_VEN.SQ_ROMANEIO"));
            rota.quilometros = numeroDaRota(dadosRota.member(QStringLiteral("distanciaAjustadaemMetros")),
                                            QStringLiteral("distanciaAjustadaemMetros")) /
                               1000;
            rota.veiculo = ObterVeiculoPlaca(rota.placa, vCodigoEmpresa, vSequencialRomaneio);
            vIdRota = rota.id;
            rota.idRetorno = Sequence(QStringLiteral("MERVA_VEN.SQ_RETORNO_ROTEIRIZADOR"));
            m_rota = &rota;
            const bool completa =
                obterItensRota(QStringLiteral("obterItensRota"), AIdAPI, rota.placa, rota.idRetorno);
            m_rota = nullptr;
            if (!completa)
                return true;
            mensagem = QStringLiteral("Roteirização id: ") + vIdRota + QStringLiteral(" concluída...");
            exibirLog(mensagem, edoc::cor::sucesso());
        }
        // The row and the pointer it moves stand or fall together.
        emTransacao([&] {
            gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, mensagem, texto, QStringLiteral("{}"),
                                idResposta, status, AIdAPI);
            executarSql(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :AGORA "
                                       "WHERE ID_INTEGRACAO_RECURSO = :ID_RECURSO"),
                        {{QStringLiteral("AGORA"), agoraTexto()}, {QStringLiteral("ID_RECURSO"), idRecurso}});
        });
        return true;
    } catch (const std::exception&) {
        m_rota = nullptr;
        preencherFalhaRavex(QStringLiteral("obterRotas"), QStringLiteral("{}"),
                            QStringLiteral("Atualização de Rotas Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Atualização de Rotas"), edoc::cor::falha());
        throw platform::Abort();
    }
}

bool MonitoramentoViagens::obterItensRota(const QString& ARecurso, double AIdAPI, const QString& placa,
                                          double idRetornoRoterizador)
{
    exibirLog(QStringLiteral("Localizando Ítens Rotas..."));
    const Recurso recurso =
        *localizarRecurso(ARecurso, AIdAPI, QStringLiteral("obterItensRotas"), FimVerificacao::Abortar);
    try {
        const RespostaRest& r = chamarRest(
            "GET", comMarcador(recurso.url, QStringLiteral(":id_rota"), vIdRota), QStringLiteral("{}"));
        if (!sucessoRavex(r))
            throw platform::Error(r.texto);
        const net::OrderedJson* dados = r.objeto.member(QStringLiteral("data"));
        if (!dados || !dados->isArray())
            throw platform::Error(QStringLiteral("A resposta não traz a lista de pedidos da rota."));
        const QString texto = r.texto;
        const int status = r.status;
        const QString idResposta = getCamposJsonString(texto, QStringLiteral("id"));
        // Every order read before anything is written: a malformed one fails the whole route.
        std::vector<PedidoDaRota> pedidos;
        for (const net::OrderedJson& item : dados->items()) {
            const net::OrderedJson* pedido = item.member(QStringLiteral("pedido"));
            if (!pedido || !pedido->isObject())
                throw platform::Error(QStringLiteral("Item da rota sem \"pedido\"."));
            const net::OrderedJson* ordem = pedido->member(QStringLiteral("ordemCarregamento"));
            pedidos.push_back(
                {numeroDaRota(pedido->member(QStringLiteral("numero")), QStringLiteral("numero")),
                 ordem && !ordem->isNull() ? int(numeroDaRota(ordem, QStringLiteral("ordemCarregamento")))
                                           : 0});
        }

        bool resposta = true;
        emTransacao([&] {
            resposta = vincularRota(pedidos, placa, idRetornoRoterizador, texto, idResposta, status, ARecurso,
                                    AIdAPI);
        });
        return resposta;
    } catch (const std::exception&) {
        preencherFalhaRavex(QStringLiteral("obterRotas"), QStringLiteral("{}"),
                            QStringLiteral("Atualização de Ítens Rotas Pendente"));
        exibirLog(QStringLiteral("Atenção! Falha na Atualização de Ítens Rotas - ") +
                      m_rest.resposta().texto + QStringLiteral(", verifique no console de integração"),
                  edoc::cor::falha());
        throw platform::Abort();
    }
}

// The route's rows, its romaneio and its orders that may go in it; false when an order could not
// (another company's, or one already in a romaneio).
bool MonitoramentoViagens::vincularRota(const std::vector<PedidoDaRota>& pedidos, const QString& placa,
                                        double idRetornoRoterizador, const QString& texto,
                                        const QString& idResposta, int status, const QString& ARecurso,
                                        double AIdAPI)
{
    const QString usuario = BuscaUsuarioBanco();
    if (m_rota) {
        executarSql(
            QStringLiteral(
                "INSERT INTO MERVA_VEN.RETORNO_ROTEIRIZADOR (ID_RETORNO_ROTEIRIZADOR, CODIGO_EMPRESA, "
                "DATA_IMPORTACAO, NOME_ARQUIVO, SITUACAO) VALUES (:ID, :EMPRESA, :DATA, "
                "'Retorno Integração RAVEX', 'F')"),
            {{QStringLiteral("ID"), idRetornoRoterizador},
             {QStringLiteral("EMPRESA"), vCodigoEmpresa},
             {QStringLiteral("DATA"), BuscaDataHoraServidor()}});
        executarSql(QStringLiteral(
                        "INSERT INTO MERVA_VEN.ROMANEIO (ID_INTEGRACAO_RAVEX, ID_RETORNO_ROTEIRIZADOR, "
                        "SEQUENCIAL_ROMANEIO, "
                        "CODIGO_EMPRESA, EXPORTACAO, EXPEDIDO, VALOR_FRETE, POSSUI_ROMANEIO_TRANSBORDO, "
                        "KM_INICIAL, VALE, "
                        "SOBRA, EM_EXPEDICAO, IMPRESSO_FATURAMENTO, IMPRESSO_ESTOQUE, NAO_POSSUI_BO, "
                        "NAO_POSSUI_CHEQUE, "
                        "PAGAR_DESCARGA, PAGAR_ENTREGA, DESPESA_ADICIONAL_FRETE, EXPEDICAO_PALM, "
                        "VALOR_PEDAGIO, LIBERADO, "
                        "TIPO_TRANSPORTE, LOCAL_EXPEDICAO, FRETE, CODIGO_MODALIDADE_FRETE, DATA, DATA_SAIDA, "
                        "KM_FINAL, "
                        "KM_TOTAL_VIAGEM_ROTEIRIZACAO, USUARIO_VISTO, CODIGO_VEICULO) "
                        "VALUES (:ID_RAVEX, :ID_RETORNO, :ROMANEIO, :EMPRESA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                        "0, 0, 0, 0, 0, "
                        "0, 0, 1, 'PR', 'L', 'E', :FRETE, :DATA, :DATA_SAIDA, :KM, :KM, :USUARIO, :VEICULO)"),
                    {{QStringLiteral("ID_RAVEX"), m_rota->id},
                     {QStringLiteral("ID_RETORNO"), idRetornoRoterizador},
                     {QStringLiteral("ROMANEIO"), vSequencialRomaneio},
                     {QStringLiteral("EMPRESA"), vCodigoEmpresa},
                     {QStringLiteral("FRETE"), m_rota->frete},
                     {QStringLiteral("DATA"), BuscaDataHoraServidor()},
                     {QStringLiteral("DATA_SAIDA"), BuscaDataHoraServidor()},
                     {QStringLiteral("KM"), m_rota->quilometros},
                     {QStringLiteral("USUARIO"), usuario},
                     {QStringLiteral("VEICULO"), m_rota->veiculo}});
    }
    bool resposta = true;
    for (const PedidoDaRota& pedido : pedidos) {
        // Each check only when the one before found nothing; a skipped order writes no row of its own.
        if (VerificaPedidoEmpresa(QString(), vCodigoEmpresa, pedido.numero) ||
            VerificaPedidoRomaneio(QString(), vCodigoEmpresa, pedido.numero)) {
            resposta = false;
            gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao,
                                QStringLiteral("Atualização de Ítens Rotas Pendente"), texto,
                                QStringLiteral("{}"), idResposta, 999, AIdAPI);
            continue;
        }
        if (VerificaPedidoCancelado(QString(), vCodigoEmpresa, pedido.numero, vSequencialRomaneio)) {
            gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao,
                                QStringLiteral("O Pedido ") + textoNumero(pedido.numero) +
                                    QStringLiteral(" está cancelado e não será vinculado ao Romaneio ") +
                                    textoNumero(vSequencialRomaneio),
                                texto, QStringLiteral("{}"), idResposta, status, AIdAPI);
            continue;
        }
        executarSql(
            QStringLiteral(
                "INSERT INTO MERVA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO (ID_RETORNO_ROTEIRIZADOR_PEDIDO, "
                "ID_RETORNO_ROTEIRIZADOR, CODIGO_EMPRESA, PLACA, ORDEM_CARREGAMENTO, SEQUENCIAL_PEDIDO) "
                "VALUES (:ID, :ID_RETORNO, :EMPRESA, :PLACA, :ORDEM, :PEDIDO)"),
            {{QStringLiteral("ID"), Sequence(QStringLiteral("MERVA_VEN.SQ_RETORNO_ROTEIRIZADOR_PEDIDO"))},
             {QStringLiteral("ID_RETORNO"), idRetornoRoterizador},
             {QStringLiteral("EMPRESA"), vCodigoEmpresa},
             {QStringLiteral("PLACA"), placa},
             {QStringLiteral("ORDEM"), pedido.ordem},
             {QStringLiteral("PEDIDO"), pedido.numero}});
        executarSql(QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = :ROMANEIO, "
                                   "USUARIO_INCLUSAO_ROMANEIO = :USUARIO, DATA_INCLUSAO_ROMANEIO = :DATA "
                                   "WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
                    {{QStringLiteral("ROMANEIO"), vSequencialRomaneio},
                     {QStringLiteral("USUARIO"), usuario},
                     {QStringLiteral("DATA"), BuscaDataHoraServidor()},
                     {QStringLiteral("PEDIDO"), pedido.numero}});
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao,
                            QStringLiteral("Atualização de Ítens Rotas Concluído"), texto,
                            QStringLiteral("{}"), idResposta, status, AIdAPI);
    }
    return resposta;
}

// The route the host's route-planning screen selected; without one nothing is sent.
bool MonitoramentoViagens::cancelarRota(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Cancelando Rota..."));
    if (vidRetornoRoteirizador == 0) {
        exibirLog(QStringLiteral("Nenhuma roteirização selecionada para cancelar."), edoc::cor::falha());
        vErro = true;
        return false;
    }
    // Its orders go with it; their failure is the route's.
    return cancelarRoteirizacao(
        ARecurso, AIdAPI, QStringLiteral("cancelarRota"),
        [this, AIdAPI](const QString&) { cancelarPedido(QStringLiteral("cancelarPedido"), AIdAPI); });
}

bool MonitoramentoViagens::cancelarPedido(const QString& ARecurso, double AIdAPI)
{
    exibirLog(QStringLiteral("Cancelando Pedidos..."));
    return cancelarRoteirizacao(ARecurso, AIdAPI, QStringLiteral("cancelarPedido"), {});
}

bool MonitoramentoViagens::cancelarRoteirizacao(
    const QString& ARecurso, double AIdAPI, const QString& recursoProprio,
    const std::function<void(const QString&)>& depoisDoCancelamento)
{
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, recursoProprio, FimVerificacao::Abortar);
    const QString rota = textoNumero(vidRetornoRoteirizador);
    ChamadaRavex c;
    c.recurso = recursoProprio;
    c.identificadorFalha = QStringLiteral("Cancelamento da Roteirização Pendente");
    c.linhaFalha = QStringLiteral("Atenção! Falha no Cancelamento da Roteirização - ");
    c.gravar = depoisDoCancelamento;
    // The orders' cancellation says so; both rows carry the route.
    c.sucesso(depoisDoCancelamento ? QString() : QStringLiteral("Roteirização Cancelada com sucesso..."),
              std::nullopt, rota);
    c.identificadorDaResposta = QStringLiteral("data");
    return chamarRavex(c, ARecurso, AIdAPI, "PUT",
                       comMarcador(recurso.url, QStringLiteral(":roteiro_integracao_ravex"), rota),
                       QStringLiteral("{}"));
}

} // namespace integracoes
