// Pathfind's trip liberation: the loading of the route confirmed, the liberation requested, asked
// after and reverted, each moving the romaneio's monitoring status.

#include "integrations/monitoramento_viagens.h"

#include "integrations/cores_monitoramento.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace integracoes {

// What tells the four calls apart.
struct MonitoramentoViagens::ChamadaPathfind
{
    enum class Sucesso { Status200, Status202, Done, Reverted };

    QString linhaInicial;
    QByteArray verbo;
    Sucesso sucesso;
    QString statusGravado;
    QString linhaSucesso;
    QColor corSucesso;
    bool linhaAntesDoLog;
    QString mensagemLog;
    QString identificadorFalha;
    QString linhaFalha;
};

bool MonitoramentoViagens::chamarPathfind(const ChamadaPathfind& c, const QString& ARecurso, double AIdAPI)
{
    using Sucesso = ChamadaPathfind::Sucesso;
    exibirLog(c.linhaInicial);
    // Failures are filed under the resource that was called.
    const Recurso recurso = *localizarRecurso(ARecurso, AIdAPI, ARecurso, FimVerificacao::Abortar);
    const bool confirmacao = c.sucesso == Sucesso::Status200;
    const bool reversao = c.sucesso == Sucesso::Reverted;
    QString url = recurso.url;
    QString corpo = QStringLiteral("{}");
    if (confirmacao) {
        if (!Q_ValidaRotaMonitoramentoPOI->active())
            reabrir(Q_ValidaRotaMonitoramentoPOI);
        net::OrderedJson rota = net::OrderedJson::object();
        rota.add(QStringLiteral("idRoute"), net::OrderedJson::string(valor(Q_ValidaRotaMonitoramentoPOI, "ROTA_MONITORAMENTO_ID")));
        net::OrderedJson& pois = rota.add(QStringLiteral("pois"), net::OrderedJson::array());
        for (; !Q_ValidaRotaMonitoramentoPOI->eof(); Q_ValidaRotaMonitoramentoPOI->next())
            pois.append(net::OrderedJson::string(valor(Q_ValidaRotaMonitoramentoPOI, "ROTA_MONITORAMENTO_POI")));
        corpo = QLatin1Char('[') + rota.toJson() + QLatin1Char(']');
    } else {
        url = comMarcador(url, QStringLiteral(":idRoute"), valor(Q_Romaneio, "ROTA_MONITORAMENTO_ID"));
    }
    try {
        const RespostaRest& r = chamarRest(c.verbo, url, corpo);
        bool aceito = false;
        if (c.sucesso == Sucesso::Status200 || c.sucesso == Sucesso::Status202) {
            aceito = r.status == (c.sucesso == Sucesso::Status200 ? 200 : 202);
            if (!aceito)
                throw platform::Error(QStringLiteral("status %1").arg(r.status));
        } else {
            const net::OrderedJson* status = r.objeto.member(QStringLiteral("status"));
            if (!status)
                throw platform::Error(QStringLiteral("resposta sem status"));
            aceito = status->text() == (reversao ? QLatin1String("REVERTED") : QLatin1String("DONE"));
        }
        if (!aceito) {
            if (reversao)
                exibirLog(QStringLiteral("statuscode: ") + QString::number(r.status) + QStringLiteral(" error: ") + r.texto,
                          edoc::cor::falha());
            else
                exibirLog(QStringLiteral("Processo de Liberação Viagem pendente no Pathfind"), cor::destaque());
            return true;
        }
        gravarStatusMonitoramento(c.statusGravado);
        if (c.linhaAntesDoLog)
            exibirLog(c.linhaSucesso, c.corSucesso);
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, c.mensagemLog, r.texto, confirmacao ? corpo : url,
                            numeroRomaneio(), r.status, AIdAPI);
        if (!c.linhaAntesDoLog)
            exibirLog(c.linhaSucesso, c.corSucesso);
        return true;
    } catch (const std::exception& e) {
        // The reply says what went wrong; without one (dropped, timed out...) the failure does.
        const QString causa = m_rest.resposta().texto.trimmed().isEmpty() ? platform::messageOf(e) : m_rest.resposta().texto;
        exibirLog(c.linhaFalha + causa +
                      (confirmacao ? QStringLiteral(", verique no console de integração") : QString()),
                  edoc::cor::falha());
        if (reversao)
            return false;
        vStatusCode = m_rest.resposta().status;
        vRecurso = ARecurso;
        vJsonEnvio = confirmacao ? corpo : QStringLiteral("Apenas url: ") + url;
        vIdentificador = c.identificadorFalha;
        throw platform::Abort();
    }
}

bool MonitoramentoViagens::ConfirmarCarregamento(const QString& ARecurso, double AIdAPI)
{
    return chamarPathfind({QStringLiteral("Enviando Carregamento dos Pedidos"), "POST", ChamadaPathfind::Sucesso::Status200,
                           QStringLiteral("1"), QStringLiteral("Carregamento de Pedidos confirmado"), edoc::cor::sucesso(),
                           false, QStringLiteral("Confirmação de Careregamento Concluído"),
                           QStringLiteral("Confirmação de Careregamento Pendente"),
                           QStringLiteral("Atenção! Falha na Confirmação do Carregamento de Pedidos - ")},
                          ARecurso, AIdAPI);
}

bool MonitoramentoViagens::LiberarViagem(const QString& ARecurso, double AIdAPI)
{
    return chamarPathfind({QStringLiteral("Enviando Liberação de Viagem"), "POST", ChamadaPathfind::Sucesso::Status202,
                           QStringLiteral("2"),
                           QStringLiteral("Liberação de Viagem enviada, utilize o botão Resolve para verificar se a Viagem "
                                          "foi Liberada pelo sistema de monitoramento"),
                           cor::destaque(), true, QStringLiteral("Liberação de Viagem Concluído"),
                           QStringLiteral("Liberação de Viagem Pendente"),
                           QStringLiteral("Atenção! Falha na Liberação da Viagem - ")},
                          ARecurso, AIdAPI);
}

bool MonitoramentoViagens::ConsultarLiberacaoViagem(const QString& ARecurso, double AIdAPI)
{
    return chamarPathfind({QStringLiteral("Consultando Liberação de Viagem"), "GET", ChamadaPathfind::Sucesso::Done,
                           QStringLiteral("3"), QStringLiteral("Processo de Liberação de Viagem Concluído"),
                           edoc::cor::sucesso(), true, QStringLiteral("Processo de Liberação de Viagem Concluído"),
                           QStringLiteral("Processo de Liberação de Viagem Pendente"),
                           QStringLiteral("Atenção! Falha na Liberação da Viagem - ")},
                          ARecurso, AIdAPI);
}

bool MonitoramentoViagens::ReverterLiberacaoViagem(const QString& ARecurso, double AIdAPI)
{
    return chamarPathfind({QStringLiteral("Cancelando Liberação de Viagem"), "POST", ChamadaPathfind::Sucesso::Reverted,
                           QStringLiteral("0"), QStringLiteral("Liberação de Viagem Cancelada"), edoc::cor::sucesso(), true,
                           QStringLiteral("Processo de Cancelamento da Liberação de Viagem Concluído"), QString(),
                           QStringLiteral("Atenção! Falha no Cancelamento da Liberação da Viagem - ")},
                          ARecurso, AIdAPI);
}

} // namespace integracoes
