// The trip-monitoring form's state: opening for a romaneio, the validation every operation runs
// first, and the progress log.

#include "integrations/monitoramento_viagens.h"

#include "edoc_core/exibir_log.h"
#include "integrations/cores_monitoramento.h"
#include "integrations/log_gerenciador_servidor.h"
#include "platform/core/format_settings.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/net/http_client.h"

namespace integracoes {
namespace {

const QString kApiNaoParametrizada =
    QStringLiteral("Atenção, API para comunicação com sistema de monitoramento não parametrizada. Verifique nos "
                   "Parâmetros Comerciais, aba Sistema Monitoramento");

// The company parameter that holds each layout's API, and the form's caption for it.
struct LayoutServico
{
    const char* letra;
    const char* colunaApi;
    const char* titulo;
};
constexpr LayoutServico kLayouts[] = {
    {"P", "ID_API_CARGA_PATHFIND", "Integração Monioramento de Viagem - PathFind"},
    {"T", "ID_API_CARGA_TRAFEGUS", "Integração Monioramento de Viagem - Trafegus"},
    {"X", "ID_API_RAVEX", "Integração Monioramento de Viagem - Ravex"},
    {"A", "ID_API_APISUL", "Integração Monioramento de Viagem - ApisulLog"},
};

} // namespace

QString nomeAcao(Acao acao)
{
    switch (acao) {
    case Acao::Envia: return QStringLiteral("Envia");
    case Acao::Resolve: return QStringLiteral("Resolve");
    case Acao::Cancela: return QStringLiteral("Cancela");
    case Acao::EnviaCarga: return QStringLiteral("Envia Carga");
    case Acao::ProcessaRetorno: return QStringLiteral("Processa Retorno");
    case Acao::CancelaRota: return QStringLiteral("Cancela Rota");
    case Acao::EnviaPedido: return QStringLiteral("Envia Pedido");
    }
    return {};
}

MonitoramentoViagens::MonitoramentoViagens(IExibirLog* visor, QObject* parent)
    : QObject(parent),
      Caption(QStringLiteral("Integração Monioramento de Viagem")),
      configuracao(ConfiguracaoMonitoramento::ler()),
      relogio([] { return QDateTime::currentDateTime(); }),
      m_visor(visor),
      m_rest(this),
      m_soap(new net::HttpClient(this))
{
    criarConsultas();
}

MonitoramentoViagens::~MonitoramentoViagens() = default;

void MonitoramentoViagens::reabrir(db::Query* consulta)
{
    consulta->close();
    if (db::Param* p = consulta->params().findParam(QStringLiteral("CODIGO_EMPRESA")))
        p->setAsInteger(vCodigoEmpresa);
    if (db::Param* p = consulta->params().findParam(QStringLiteral("SEQUENCIAL_ROMANEIO")))
        p->setAsFloat(vSequencialRomaneio);
    consulta->open();
}

void MonitoramentoViagens::executarSql(const QString& sql, const QList<QPair<QString, QVariant>>& parametros)
{
    db::Query comando;
    comando.setSqlText(sql);
    for (const auto& [nome, valor] : parametros)
        comando.paramByName(nome).setValue(valor);
    comando.execSql();
}

void MonitoramentoViagens::emTransacao(const std::function<void()>& trabalho)
{
    db::Transaction transacao(Q_ParametrosIntegracao->database());
    trabalho();
    transacao.commit();
}

void MonitoramentoViagens::gravarStatusMonitoramento(const QString& status)
{
    executarSql(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :STATUS "
                               "WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
                {{QStringLiteral("STATUS"), status}, {QStringLiteral("SEQUENCIAL_ROMANEIO"), vSequencialRomaneio}});
}

QString MonitoramentoViagens::valor(db::Query* consulta, const char* coluna)
{
    if (!consulta->active() || consulta->isEmpty() || consulta->eof())
        return {};
    return consulta->fieldByName(QLatin1String(coluna)).asString();
}

QString MonitoramentoViagens::numeroRomaneio() const
{
    return platform::FormatSettings::instance().formatFloat(vSequencialRomaneio);
}

QString MonitoramentoViagens::agoraTexto() const
{
    return relogio().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString MonitoramentoViagens::layoutIntegracao() const
{
    if (!Q_Parametros->active() || Q_Parametros->isEmpty())
        return {};
    return Q_Parametros->fieldByName(QStringLiteral("LAYOUT_INTEGRACAO")).asString();
}

void MonitoramentoViagens::FormShow()
{
    reabrir(Q_Parametros);
    const QString layout = layoutIntegracao();
    for (const LayoutServico& l : kLayouts) {
        if (layout == QLatin1String(l.letra)) {
            vIdApi = int(Q_Parametros->fieldByName(QLatin1String(l.colunaApi)).asInteger());
            Caption = QString::fromUtf8(l.titulo);
        }
    }
    CarregaDadosRomaneio(vSequencialRomaneio, vCodigoEmpresa);
}

void MonitoramentoViagens::CarregaDadosRomaneio(double SequencialRomaneio, int CodigoEmpresa)
{
    vSequencialRomaneio = SequencialRomaneio;
    vCodigoEmpresa = CodigoEmpresa;
    reabrir(Q_Romaneio);
    if (layoutIntegracao() == QLatin1String("T")) {
        reabrir(Q_BuscaAjudanteRomaneio);
        reabrir(Q_InserirViagemTrafegus);
    }
}

bool MonitoramentoViagens::ValidaParametrizacao(const QString& AIntegracao, double /*AIdAPI*/)
{
    reabrir(Q_ValidaStatusRomaneio);
    const QString status = Q_ValidaStatusRomaneio->fieldByName(QStringLiteral("STATUS_MONITORAMENTO")).asString();
    const bool p = AIntegracao == QLatin1String("P");
    const bool t = AIntegracao == QLatin1String("T");
    const auto nulo = [&](const char* coluna) { return Q_Parametros->fieldByName(QLatin1String(coluna)).isNull(); };
    bool valido = true;
    const auto falha = [&](const QString& linha) {
        exibirLog(linha, edoc::cor::falha());
        vErro = true;
        valido = false;
    };
    const QString& acao = actionButton;
    const bool envia = acao == QLatin1String("Envia");
    const bool resolve = acao == QLatin1String("Resolve");
    const bool cancela = acao == QLatin1String("Cancela");

    if (p && nulo("ID_API_CARGA_PATHFIND"))
        falha(kApiNaoParametrizada);
    if (p && !nulo("ID_API_CARGA_PATHFIND") && status != QLatin1String("3") && cancela)
        falha(QStringLiteral("Atenção viagem não liberada!"));
    if (t && nulo("ID_API_CARGA_TRAFEGUS"))
        falha(kApiNaoParametrizada);
    if (t && !nulo("ID_API_CARGA_TRAFEGUS") && nulo("CODIGO_PGR_PADRAO"))
        falha(QStringLiteral("Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não "
                             "parametrizada. Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento"));
    if (t && status == QLatin1String("1") && envia)
        falha(QStringLiteral("Atenção Viagem Agendada, utilize a opção resolve!"));
    if (t && status == QLatin1String("3") && cancela)
        falha(QStringLiteral("Atenção, Viagem Cancelada"));
    if (AIntegracao == QLatin1String("X") && nulo("ID_API_RAVEX"))
        falha(kApiNaoParametrizada);
    if ((p || t) && status == QLatin1String("0") && resolve)
        falha(QStringLiteral("Atenção, viagem não enviada, utilize o botão Envia"));
    if ((p || t) && status == QLatin1String("3") && (envia || resolve))
        falha(p ? QStringLiteral("Viagem Liberada") : QStringLiteral("Atenção Viagem Cancelada"));
    if ((p || t) && status == QLatin1String("2") && envia)
        falha(p ? QStringLiteral("Viagem em Liberação, utilize a opção Resolve") : QStringLiteral("Atenção Viagem Enviada!"));
    if (p) {
        reabrir(Q_ValidaRotaIdRomaneio);
        if (!Q_ValidaRotaIdRomaneio->isEmpty())
            falha(QStringLiteral("Atenção, pedido ") +
                  Q_ValidaRotaIdRomaneio->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asString() +
                  QStringLiteral(" não possui id de monitoramento informado "));
        if (valido) {
            reabrir(Q_ValidaRotaMonitoramentoPOI);
            if (Q_ValidaRotaMonitoramentoPOI->isEmpty())
                falha(QStringLiteral("Atenção, pedido  não possui poi de monitoramento informado "));
        }
    }
    return valido;
}

void MonitoramentoViagens::exibirLog(const QString& texto, const QColor& cor)
{
    if (IExibirLog* gerenciador = logGerenciadorServidorVisivel()) {
        gerenciador->exibirLog(texto, cor);
        return;
    }
    m_memo.append(texto);
    if (m_visor)
        m_visor->exibirLog(texto, cor);
}

} // namespace integracoes
