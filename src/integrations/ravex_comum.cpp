// What the Ravex resource calls share: the success rule of the service's replies, the ids they
// carry, the failure record and its pending row, and the queries each Ravex process reopens.

#include "integrations/chamada_ravex.h"
#include "integrations/cores_monitoramento.h"
#include "integrations/ravex_valores.h"
#include "platform/core/format_settings.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

namespace integracoes {

bool MonitoramentoViagens::sucessoRavex(const RespostaRest& resposta)
{
    return resposta.status == 200 &&
           getCamposJsonString(resposta.texto, QStringLiteral("success")) == QLatin1String("true");
}

QString MonitoramentoViagens::idRavex(const RespostaRest& resposta, const QString& chave)
{
    const QString id = getCamposJsonString(resposta.texto, chave);
    if (!ravex::idSimples(id))
        throw platform::Error(
            QStringLiteral("A resposta da Ravex não traz um id válido em \"%1\".").arg(chave));
    return id;
}

void MonitoramentoViagens::preencherFalhaRavex(const QString& recurso, const QString& envio,
                                               const QString& identificador)
{
    vStatusCode = m_rest.resposta().status;
    vRecurso = recurso;
    vJsonEnvio = envio;
    vIdentificador = identificador;
}

void MonitoramentoViagens::gravarPendenciaRavex(const QString& retorno, const QString& chave)
{
    // A refusal that came with a 2xx status is still no concluded integration.
    const int status = vStatusCode >= 200 && vStatusCode <= 299 ? 999 : vStatusCode;
    gravarLogIntegracao(vRecurso, OperacaoLog::Inclusao, vIdentificador, retorno, vJsonEnvio, chave, status,
                        vIdApi);
}

QString MonitoramentoViagens::textoNumero(double valor)
{
    return platform::FormatSettings::instance().formatFloat(valor);
}

QDateTime MonitoramentoViagens::dataDe(db::Query* consulta, const char* coluna)
{
    if (!consulta->active() || consulta->isEmpty() || consulta->eof())
        return {};
    const db::Field& campo = consulta->fieldByName(QLatin1String(coluna));
    return campo.isNull() ? QDateTime() : campo.asDateTime();
}

std::optional<MonitoramentoViagens::Recurso>
MonitoramentoViagens::recursoRavex(const QString& ARecurso, double AIdAPI, const QString& recursoProprio,
                                   FimVerificacao fim, const QString& chavePendencia, bool ambasVerificacoes)
{
    std::optional<Recurso> recurso =
        localizarRecurso(ARecurso, AIdAPI, recursoProprio, fim, ambasVerificacoes);
    if (!recurso)
        gravarPendenciaRavex(QString(), chavePendencia);
    return recurso;
}

bool MonitoramentoViagens::chamarRavex(const ChamadaRavex& c, const QString& ARecurso, double AIdAPI,
                                       const QByteArray& verbo, const QString& url, const QString& corpo)
{
    using Falha = ChamadaRavex::Falha;
    using Recusa = ChamadaRavex::Recusa;
    try {
        // A copy: what is done with the id may call the service again.
        const RespostaRest r = chamarRest(verbo, url, corpo);
        if (!sucessoRavex(r)) {
            if (c.recusa == Recusa::ComoFalha)
                throw platform::Error(r.texto);
            if (c.recusa == Recusa::NaoEncontrado) {
                if (!c.naoEncontrado.isEmpty())
                    exibirLog(c.naoEncontrado, cor::destaque());
                return true;
            }
            exibirLog(r.texto, edoc::cor::falha());
            vErro = vErro || c.marcarErro;
            preencherFalhaRavex(c.recurso, corpo, c.identificadorFalha);
            gravarPendenciaRavex(r.texto, c.chavePendencia);
            return c.respostaRecusa;
        }
        const QString id = c.chaveId.isEmpty() ? QString() : idRavex(r, c.chaveId);
        if (!c.sqlId.isEmpty())
            executarSql(c.sqlId, {{QStringLiteral("ID"), id}, {QStringLiteral("CHAVE"), c.chaveSql}});
        if (c.gravar)
            c.gravar(id);
        if (!c.linhaSucesso.isEmpty())
            exibirLog(c.linhaSucesso, edoc::cor::sucesso());
        const QString identificador = c.identificadorLog.value_or(
            c.identificadorDaResposta.isEmpty() ? id
                                                : getCamposJsonString(r.texto, c.identificadorDaResposta));
        gravarLogIntegracao(ARecurso, OperacaoLog::Inclusao, identificador, r.texto, corpo,
                            c.chaveLog.value_or(id), r.status, AIdAPI);
        if (c.depois)
            c.depois();
        return true;
    } catch (const std::exception& e) {
        preencherFalhaRavex(c.recurso, corpo, c.identificadorFalha);
        if (c.falha == Falha::Relancar)
            throw;
        // The reply says what went wrong; without one (dropped, timed out...) the failure does.
        const QString causa = m_rest.resposta().texto.trimmed().isEmpty() ? platform::messageOf(e) : m_rest.resposta().texto;
        const QString linha = c.linhaFalha + causa + c.sufixoFalha;
        exibirLog(linha, edoc::cor::falha());
        vErro = vErro || c.marcarErro;
        if (c.falha == Falha::Abortar)
            throw platform::Abort();
        gravarPendenciaRavex(linha, c.chavePendencia);
        return false;
    }
}

void MonitoramentoViagens::openQuerys(const QString& vProcesso)
{
    if (layoutIntegracao() != QLatin1String("X"))
        return;
    if (vProcesso == QLatin1String("EnviaPedidoRavex")) {
        reabrirRavex(Q_Pedido);
        vCodigoCliente =
            Q_Pedido->isEmpty() ? 0 : Q_Pedido->fieldByName(QStringLiteral("CODIGO_CLIENTE")).asFloat();
        reabrirRavex(Q_ValidaClienteRavex);
        if (!Q_ValidaClienteRavex->isEmpty()) {
            vCodigoCliente = Q_ValidaClienteRavex->fieldByName(QStringLiteral("CODIGO_CLIENTE")).asFloat();
            vSequencialTipoCliente =
                Q_ValidaClienteRavex->fieldByName(QStringLiteral("SEQUENCIAL_TIPO_CLIENTE")).asFloat();
        }
    } else if (vProcesso == QLatin1String("MonitoramentoRavex")) {
        reabrirRavex(Q_ViagemFaturada);
        reabrirRavex(Q_Entregas);
        reabrirRavex(Q_NotasFiscais);
    }
}

} // namespace integracoes
