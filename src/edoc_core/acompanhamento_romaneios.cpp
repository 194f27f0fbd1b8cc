#include "edoc_core/acompanhamento_romaneios.h"

#include "edoc_core/cores_log.h"
#include "edoc_core/integracao_monitoramento.h"
#include "edoc_core/integracao_safe_trace.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <functional>

namespace {

const QString kSqlRomaneiosMonitoramento = QStringLiteral(
    "SELECT /*PRG#5092*/ NVL(T.UTILIZA_SISTEMA_MONITORAMENTO, 0) UTILIZA_SISTEMA_MONITORAMENTO, "
    "DECODE(NVL(R.TRANSBORDO_CARGA, 0), 1, R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO) SEQUENCIAL_ROMANEIO, "
    "NVL(R.TRANSBORDO_CARGA, 0) POSSUI_ROMANEIO_TRANSBORDO, "
    "(SELECT COUNT(*) FROM MERVA_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
    "AND NVL(NS.SITUACAO, 'G') = 'G') POSSUI_NOTA_PENDENTES, "
    "(SELECT COUNT(*) FROM MERVA_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
    "AND NS.SITUACAO = 'I') POSSUI_NOTA_APROVADAS, "
    "NVL(R.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO, R.PROTOCOLO_ENVIO_MONI "
    "FROM MERVA_VEN.ROMANEIO R "
    "LEFT JOIN MERVA_VEN.ENTIDADE ET ON ET.CODIGO_ENTIDADE = R.SEQUENCIAL_TRANSPORTADORA "
    "LEFT JOIN MERVA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = ET.ID_ENTIDADE "
    "WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT NS.SEQUENCIAL_ROMANEIO FROM MERVA_MAT.NOTA_SAIDA NS "
    "WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 1)) "
    "ORDER BY R.SEQUENCIAL_ROMANEIO");

const QString kSqlRomaneiosSafeTrace = QStringLiteral(
    "SELECT /*PRG#5093*/ DISTINCT NS.SEQUENCIAL_ROMANEIO FROM MERVA_MAT.NOTA_SAIDA NS "
    "JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE "
    "WHERE NS.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM MERVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1) "
    "AND NS.SITUACAO = 'I' AND C.ATIVO_SAFE_TRACE = 1 "
    "ORDER BY NS.SEQUENCIAL_ROMANEIO");

const QString kIndisponivel = QStringLiteral("O monitoramento de viagens não está disponível nesta instalação.");

int inteiroRomaneio(const db::DataSet& q, const char* coluna)
{
    return int(q.fieldByName(QLatin1String(coluna)).asInteger());
}

QString textoRomaneio(const db::DataSet& q, const char* coluna)
{
    return q.fieldByName(QLatin1String(coluna)).asString().trimmed();
}

// Walks the monitored romaneios that `aceitar` takes, `tratar` for each; a failure is logged
// with the romaneio and the next one follows.
void percorrerMonitorados(IExibirLog& log, const std::function<bool(const db::DataSet&)>& aceitar,
                          const std::function<void(const db::DataSet&)>& tratar)
{
    db::Query romaneios;
    romaneios.setSqlText(kSqlRomaneiosMonitoramento);
    romaneios.open();
    for (romaneios.first(); !romaneios.eof(); romaneios.next()) {
        if (inteiroRomaneio(romaneios, "UTILIZA_SISTEMA_MONITORAMENTO") != 1 || inteiroRomaneio(romaneios, "POSSUI_NOTA_PENDENTES") > 0 ||
            !aceitar(romaneios))
            continue;
        try {
            tratar(romaneios);
        } catch (const std::exception& e) {
            log.exibirLog(QStringLiteral("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ") +
                              textoRomaneio(romaneios, "SEQUENCIAL_ROMANEIO") + QStringLiteral(". Erro: ") + platform::messageOf(e),
                          edoc::cor::falha());
        }
    }
}

} // namespace

void enviarXmlMonitoramentoViagem(IIntegracaoMonitoramento* servico, double codigoEmpresa, IExibirLog& log)
{
    percorrerMonitorados(
        log, [](const db::DataSet& r) { return textoRomaneio(r, "STATUS_MONITORAMENTO") == QLatin1String("P"); },
        [&](const db::DataSet& r) {
            const QString romaneio = textoRomaneio(r, "SEQUENCIAL_ROMANEIO");
            log.exibirLog(QStringLiteral(" "));
            log.exibirLog(QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: ") + romaneio);
            if (!servico)
                throw platform::Error(kIndisponivel);
            QString envio, retorno, mensagem;
            int codigo = -1;
            servico->EnviarViagemMonitoramento(envio, retorno, codigo, codigoEmpresa,
                                               r.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asFloat(), true,
                                               mensagem);
            if (codigo <= 0 && mensagem.isEmpty()) {
                log.exibirLog(IIntegracaoMonitoramento::textoSemLayoutR());
                return;
            }
            if (codigo <= 0) {
                log.exibirLog(QStringLiteral("Erro: ") + mensagem, edoc::cor::falha());
                return;
            }
            log.exibirLog(QStringLiteral("Envio do XML Concluído!"), edoc::cor::sucesso());
            log.exibirLog(mensagem, edoc::cor::sucesso());
        });
}

void cancelarIntegracaoMonitoramento(IIntegracaoMonitoramento* servico, double codigoEmpresa, IExibirLog& log)
{
    percorrerMonitorados(
        log,
        [](const db::DataSet& r) {
            const QString status = textoRomaneio(r, "STATUS_MONITORAMENTO");
            return (status == QLatin1String("A") || status == QLatin1String("M")) &&
                   inteiroRomaneio(r, "POSSUI_NOTA_APROVADAS") <= 0;
        },
        [&](const db::DataSet& r) {
            log.exibirLog(QString());
            log.exibirLog(QStringLiteral("Iniciando o cancelamento da Integração da Viagem..."));
            if (!servico)
                throw platform::Error(kIndisponivel);
            QString retorno, mensagem;
            int codigo = -1;
            servico->CancelarViagemMonitoramento(inteiroRomaneio(r, "PROTOCOLO_ENVIO_MONI"), textoRomaneio(r, "SEQUENCIAL_ROMANEIO"),
                                                 QString(), codigoEmpresa, retorno, codigo, true, mensagem);
            if (codigo <= 0 && mensagem.isEmpty()) {
                log.exibirLog(IIntegracaoMonitoramento::textoSemLayoutR());
                return;
            }
            if (codigo <= 0) {
                log.exibirLog(QStringLiteral("Erro: ") + mensagem, edoc::cor::falha());
                return;
            }
            log.exibirLog(QStringLiteral("Integração Viagem Cancelada! ") + mensagem, edoc::cor::sucesso());
            log.exibirLog(mensagem, edoc::cor::sucesso());
        });
}

void enviarXmlSafeTrace(IIntegracaoSafeTrace* servico, double codigoEmpresa, IExibirLog& log)
{
    db::Query romaneios;
    romaneios.setSqlText(kSqlRomaneiosSafeTrace);
    romaneios.open();
    for (romaneios.first(); !romaneios.eof(); romaneios.next()) {
        const QString romaneio = textoRomaneio(romaneios, "SEQUENCIAL_ROMANEIO");
        log.exibirLog(QStringLiteral(" "));
        log.exibirLog(QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: ") + romaneio);
        if (!servico) {
            log.exibirLog(QStringLiteral("A rastreabilidade não está disponível nesta instalação: o romaneio ") +
                              romaneio + QStringLiteral(" não foi enviado."),
                          edoc::cor::falha());
            continue;
        }
        try {
            QString xml;
            servico->EnviarSafeTrace(xml, true, codigoEmpresa, romaneios.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asFloat());
            log.exibirLog(QStringLiteral("Envio do XML Concluído!"), edoc::cor::sucesso());
        } catch (const std::exception&) {
            // The service keeps the romaneio pending and notifies it itself.
        }
    }
}
