// The operations of the trip-monitoring form's buttons: for each layout the ordered calls of one
// action, stopping at the first that fails, and the frame that logs what reaches the button.

#include "integrations/monitoramento_viagens.h"

#include "integrations/cores_monitoramento.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace integracoes {
namespace {

bool layoutA(const QString& AIntegracao)
{
    return AIntegracao == QLatin1String("A");
}

QString recursoDeLogin(const QString& AIntegracao)
{
    return layoutA(AIntegracao) ? QStringLiteral("SMP") : QStringLiteral("Authenticate");
}

} // namespace

void MonitoramentoViagens::OperacaoEnvia(const QString& AIntegracao, double AIdAPI)
{
    vViagemFaturada = false;
    vErro = false;
    if (!layoutA(AIntegracao) && !ValidaParametrizacao(AIntegracao, AIdAPI))
        return;
    if (!Autenticacao(recursoDeLogin(AIntegracao), AIdAPI))
        return;
    if (AIntegracao == QLatin1String("P")) {
        exibirLog(QStringLiteral("Integração Monitoramento de Viagens.."));
        if (ConfirmarCarregamento(QStringLiteral("confirmarCarregamento"), AIdAPI))
            LiberarViagem(QStringLiteral("consultarliberacaoViagem"), AIdAPI);
    } else if (AIntegracao == QLatin1String("T")) {
        bool seguir = BuscarVeiculoTrafegus(QStringLiteral("BuscarVeiculo"), AIdAPI);
        if (seguir && !vErro)
            seguir = BuscarMotorista(QStringLiteral("BuscarMotorista"), AIdAPI);
        if (seguir && !vErro && valor(Q_BuscaAjudanteRomaneio, "POSSUI_ENTREGADOR") == QLatin1String("1"))
            seguir = BuscarAjudante(QStringLiteral("BuscarAjudante"), AIdAPI);
        if (seguir && !vErro)
            seguir = BuscarTransportador(QStringLiteral("BuscarTransportador"), AIdAPI);
        if (seguir && !vErro)
            seguir = InserirViagem(QStringLiteral("InserirViagem"), AIdAPI);
        if (seguir && !vErro)
            AtualizarViagem(QStringLiteral("AtualizarViagem"), AIdAPI);
    } else if (AIntegracao == QLatin1String("X")) {
        enviaRavex(AIdAPI);
    } else if (layoutA(AIntegracao)) {
        btnApisulEnviaClick();
    }
}

void MonitoramentoViagens::OperacaoResolve(const QString& AIntegracao, double AIdAPI)
{
    if (!layoutA(AIntegracao) && !ValidaParametrizacao(AIntegracao, AIdAPI))
        return;
    if (!Autenticacao(recursoDeLogin(AIntegracao), AIdAPI))
        return;
    // The status the validation read: one press moves a romaneio one step at most.
    const QString status = valor(Q_ValidaStatusRomaneio, "STATUS_MONITORAMENTO");
    if (AIntegracao == QLatin1String("P")) {
        if (status == QLatin1String("1"))
            LiberarViagem(QStringLiteral("liberarViagem"), AIdAPI);
        else if (status == QLatin1String("2"))
            ConsultarLiberacaoViagem(QStringLiteral("consultaliberacaoViagem"), AIdAPI);
    } else if (AIntegracao == QLatin1String("T")) {
        if (status == QLatin1String("1"))
            AtualizarViagem(QStringLiteral("AtualizarViagem"), AIdAPI);
    } else if (layoutA(AIntegracao)) {
        btnApisulBuscaClick();
    }
}

void MonitoramentoViagens::OperacaoCancela(const QString& AIntegracao, double AIdAPI)
{
    if (!layoutA(AIntegracao) && !ValidaParametrizacao(AIntegracao, AIdAPI))
        return;
    if (!Autenticacao(recursoDeLogin(AIntegracao), AIdAPI))
        return;
    const QString status = valor(Q_ValidaStatusRomaneio, "STATUS_MONITORAMENTO");
    if (AIntegracao == QLatin1String("P"))
        ReverterLiberacaoViagem(QStringLiteral("reverterliberacaoViagem"), AIdAPI);
    else if (AIntegracao == QLatin1String("T") && (status == QLatin1String("1") || status == QLatin1String("2")))
        CancelarViagem(QStringLiteral("cancelarViagem"), AIdAPI);
    else if (AIntegracao == QLatin1String("X"))
        cancelarViagemFaturada(QStringLiteral("cancelarViagemFaturada"), AIdAPI);
    else if (layoutA(AIntegracao))
        btnApisulCancelaClick();
}

void MonitoramentoViagens::OperacaoRoteirizadorCancelaPedidos(const QString&, double) {}

void MonitoramentoViagens::executarAcao(Acao acao)
{
    actionButton = nomeAcao(acao);
    // Each press starts clean: a failure of an earlier press neither stops nor colours this one.
    vErro = false;
    vStatusCode = 0;
    vRecurso.clear();
    vJsonEnvio.clear();
    vJsonRetorno.clear();
    vIdentificador.clear();
    const QString layout = layoutIntegracao();
    try {
        switch (acao) {
        case Acao::Envia: OperacaoEnvia(layout, vIdApi); break;
        case Acao::Resolve: OperacaoResolve(layout, vIdApi); break;
        case Acao::Cancela: OperacaoCancela(layout, vIdApi); break;
        case Acao::EnviaCarga: OperacaoEnviaCarga(layout, vIdApi); break;
        case Acao::ProcessaRetorno: OperacaoRoteirizadorRetorno(layout, vIdApi); break;
        case Acao::CancelaRota: OperacaoRoteirizadorCancelaRotas(layout, vIdApi); break;
        case Acao::EnviaPedido: OperacaoEnviaPedido(layout, vIdApi); break;
        }
    } catch (const std::exception& e) {
        gravarFalhaDaAcao(acao, e);
    }
}

void MonitoramentoViagens::gravarFalhaDaAcao(Acao acao, const std::exception& e)
{
    const QString mensagem = platform::messageOf(e);
    QString texto = mensagem;
    QColor cor = QColor(Qt::black);
    QString recurso = valor(Q_ParametrosIntegracao, "NOME_RECURSO");
    if (acao == Acao::Envia || acao == Acao::EnviaCarga) {
        const int status = m_rest.resposta().status;
        if (status == 400 || (status == 404 && acao == Acao::Envia))
            texto = QStringLiteral("Falha de Comunicação, verifique a URL no Cadastro de API");
        else if (status == 403)
            texto = QStringLiteral("Falha de Comunicação, verifique as regras de Acesso a Internet");
        else if (status == 401)
            texto = QStringLiteral("Acesso não Autorizado, verifique as Credenciais no Cadastro de API");
        else if (mensagem.compare(QLatin1String("Operation aborted"), Qt::CaseInsensitive) == 0)
            texto.clear();
        cor = edoc::cor::falha();
        if (acao == Acao::Envia)
            recurso = vRecurso;
    }
    vJsonRetorno = texto;
    exibirLog(texto, cor);
    // A step that failed after a 2xx reply (a reply the module could not read) is no concluded
    // integration: its row stays pending.
    const int status = vStatusCode >= 200 && vStatusCode <= 299 ? 999 : vStatusCode;
    // The route import's window moves only with an import that came to its end.
    const bool moverPonteiro = recurso.compare(QLatin1String("obterRotas"), Qt::CaseInsensitive) != 0;
    gravarLogIntegracao(recurso, OperacaoLog::Inclusao, vIdentificador, texto, vJsonEnvio, numeroRomaneio(), status, vIdApi,
                        moverPonteiro);
}

} // namespace integracoes
