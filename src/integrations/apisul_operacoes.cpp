// Layout A: the romaneio registered as an SMP at the risk manager, its SMP read back and cancelled.

#include "integrations/monitoramento_viagens.h"

#include "integrations/cores_monitoramento.h"
#include "integrations/smp_mensagens.h"
#include "integrations/textos_entrega.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/net/http_client.h"

#include <QRegularExpression>

namespace integracoes {
namespace {

// The request as the log keeps it: the token's value masked.
QString requisicaoMascarada(const QString& requisicao)
{
    static const QRegularExpression token(QStringLiteral("(<([A-Za-z0-9_.-]+:)?token(\\s[^>]*)?>)[^<]*(</([A-Za-z0-9_.-]+:)?token>)"));
    QString saida = requisicao;
    return saida.replace(token, QStringLiteral("\\1*****\\4"));
}

QString linhaMensagem(const smp::RetornoMensagem& m, bool rotulo)
{
    return QStringLiteral("Código: ") + QString::number(m.Codigo) +
           (rotulo ? QStringLiteral(" - Mensagem: ") : QStringLiteral(" - ")) + m.Mensagem;
}

int inteiroSmp(const QString& texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        throw platform::Error(QStringLiteral("'%1' não é um valor inteiro válido.").arg(texto));
    return v;
}

} // namespace

void MonitoramentoViagens::HTTPRIOBeforeExecute(const QString& /*MethodName*/, const QByteArray& SOAPRequest)
{
    mmRequest = QString::fromUtf8(SOAPRequest);
}

void MonitoramentoViagens::btnApisulEnviaClick()
{
    reabrir(Q_ValidaStatusRomaneio);
    if (!Q_ValidaStatusRomaneio->fieldByName(QStringLiteral("ANOSMP")).isNull()) {
        exibirLog(QStringLiteral("Romaneio já possui SMP"), edoc::cor::sucesso());
        return;
    }
    const double idApi = valor(Q_ParametrosIntegracao, "ID_INTEGRACAO_API").toDouble();
    const QString recurso = valor(Q_ParametrosIntegracao, "NOME_RECURSO");
    const auto registrar = [&](int status, const QString& resposta) {
        gravarLogIntegracao(recurso, OperacaoLog::Inclusao, QStringLiteral("InsereSMP"), resposta,
                            requisicaoMascarada(mmRequest), numeroRomaneio(), status, idApi);
    };
    try {
        exibirLog(QStringLiteral("Enviando Romaneio:") + numeroRomaneio());
        token = int(valor(Q_ParametrosIntegracao, "TOKEN").toInt());

        smp::SMPModeloIntegracao s;
        reabrir(Q_RomaneioApisul);
        const QDateTime saida = Q_RomaneioApisul->isEmpty() ? QDateTime()
                                                             : Q_RomaneioApisul->fieldByName(QStringLiteral("DATA_SAIDA")).asDateTime();
        s.DataInicioViagem = saida.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000-03:00");
        s.IdTipoOperacao = 2;
        s.CNPJEmbarcador = valor(Q_RomaneioApisul, "CNPJ_EMPRESA");
        s.CNPJTransportadora = valor(Q_RomaneioApisul, "TRANSPORTADORA_CNPJ");
        s.Observacao = valor(Q_RomaneioApisul, "OBSERVACOES");

        reabrir(Q_VeiculoApisul);
        if (!Q_VeiculoApisul->isEmpty()) {
            s.Veiculos.emplace();
            for (Q_VeiculoApisul->first(); !Q_VeiculoApisul->eof(); Q_VeiculoApisul->next()) {
                smp::VeiculoModeloIntegracao v;
                v.EmitenteCNPJ = valor(Q_VeiculoApisul, "TRANSPORTADORA_CNPJ");
                v.IdTipoClassificacao = 1;
                v.TipoVeiculo = valor(Q_VeiculoApisul, "TIPOFROTA");
                v.IdPerfil = 1;
                v.IdTipoFaturamento = 2;
                v.Placa = valor(Q_VeiculoApisul, "PLACA");
                v.Autonomo = true;
                s.Veiculos->append(v);
            }
        }
        reabrir(Q_MotoristaApisul);
        if (!Q_MotoristaApisul->isEmpty()) {
            s.Motoristas.emplace();
            for (Q_MotoristaApisul->first(); !Q_MotoristaApisul->eof(); Q_MotoristaApisul->next()) {
                smp::MotoristaModeloIntegracao m;
                m.Nome = valor(Q_MotoristaApisul, "MOTORISTA_NOME");
                m.IdTipoMotorista = 1;
                m.NumeroDocumento = valor(Q_MotoristaApisul, "CPF_CNPJ_MOTO");
                m.IdTipoDocumento = int(Q_MotoristaApisul->fieldByName(QStringLiteral("TIPOMOTORISTA")).asInteger());
                s.Motoristas->append(m);
            }
        }
        reabrir(Q_LocalEntregaApisul);
        if (!Q_LocalEntregaApisul->isEmpty()) {
            s.Pontos.emplace();
            for (Q_LocalEntregaApisul->first(); !Q_LocalEntregaApisul->eof(); Q_LocalEntregaApisul->next()) {
                smp::SMPPontoModeloIntegracao p;
                p.Identificador = valor(Q_LocalEntregaApisul, "CODIGO_CLIENTE");
                p.Endereco = enderecoSmp(valor(Q_LocalEntregaApisul, "ENDERECO"), valor(Q_LocalEntregaApisul, "NUMERO"));
                p.Cidade = valor(Q_LocalEntregaApisul, "MUNICIPIO").left(30);
                p.Estado = valor(Q_LocalEntregaApisul, "ESTADO");
                p.Pais = QStringLiteral("BR");
                p.CEP = valor(Q_LocalEntregaApisul, "CEP");
                p.TempoPermanencia = 1;
                p.IdTipoPontoSMP = 2;
                smp::SMPPontoCargaModeloIntegracao carga;
                carga.Projeto = valor(Q_LocalEntregaApisul, "PROJETO");
                carga.TipoCarga = valor(Q_LocalEntregaApisul, "TIPO_CARGA");
                carga.ValorCarga = Q_LocalEntregaApisul->fieldByName(QStringLiteral("VALOR")).asFloat();
                p.Cargas = QList<smp::SMPPontoCargaModeloIntegracao>{carga};
                s.Pontos->append(p);
            }
        }

        smp::RetornoInsereSMP retorno;
        try {
            m_soap->setTimeoutMs(configuracao.tempoLimiteMs);
            m_soap->setMaxReplyBytes(configuracao.limiteRespostaBytes);
            const auto proxy = smp::GetISMP(false, configuracao.enderecoSMP, m_soap, configuracao.tempoLimiteMs,
                                            [this](const QString& operacao, const QByteArray& requisicao) {
                                                HTTPRIOBeforeExecute(operacao, requisicao);
                                            });
            retorno = proxy->InsereSMP(token, s);
        } catch (const std::exception& e) {
            // One line and one row: the send is over.
            const QString texto = QStringLiteral("Erro: ") + platform::messageOf(e);
            exibirLog(texto, edoc::cor::falha());
            registrar(500, texto);
            return;
        }
        if (!retorno.TransacaoOk) {
            for (const smp::RetornoMensagem& m : retorno.MensagensErro)
                exibirLog(linhaMensagem(m, true), edoc::cor::falha());
            registrar(400, textoMemo());
            return;
        }
        const QString vinculo = QString::number(retorno.NumeroSMP) + QLatin1Char('/') + QString::number(retorno.AnoSMP);
        for (const smp::RetornoMensagem& m : retorno.MensagensSucesso) {
            exibirLog(linhaMensagem(m, false), edoc::cor::sucesso());
            executarSql(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :STATUS, "
                                       "ID_INTEGRACAO_APISUL = :VINCULO WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
                        {{QStringLiteral("STATUS"), QString::number(m.Codigo)},
                         {QStringLiteral("VINCULO"), vinculo},
                         {QStringLiteral("SEQUENCIAL_ROMANEIO"), vSequencialRomaneio}});
        }
        for (const smp::RetornoMensagem& m : retorno.MensagensAviso)
            exibirLog(linhaMensagem(m, false), cor::informacao());
        exibirLog(QStringLiteral("SMP Inserido"), edoc::cor::sucesso());
        vViagemFaturada = true;
        registrar(200, textoMemo());
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro: ") + platform::messageOf(e);
        exibirLog(texto, edoc::cor::falha());
        registrar(500, texto);
    }
}

void MonitoramentoViagens::btnApisulBuscaClick()
{
    reabrir(Q_ValidaStatusRomaneio);
    if (Q_ValidaStatusRomaneio->fieldByName(QStringLiteral("NUMEROSMP")).isNull()) {
        exibirLog(QStringLiteral("Romaneio não possui SMP, necessita ser enviado"), cor::informacao());
        return;
    }
    exibirLog(QStringLiteral("Iniciando Busca Romaneio:") + numeroRomaneio());
    token = int(valor(Q_ParametrosIntegracao, "TOKEN").toInt());
    const double idApi = valor(Q_ParametrosIntegracao, "ID_INTEGRACAO_API").toDouble();
    const QString recurso = valor(Q_ParametrosIntegracao, "NOME_RECURSO");
    smp::BuscaSMPModeloIntegracao busca;
    busca.NumeroSMP = inteiroSmp(valor(Q_ValidaStatusRomaneio, "NUMEROSMP"));
    busca.AnoSMP = inteiroSmp(valor(Q_ValidaStatusRomaneio, "ANOSMP"));
    smp::RetornoBuscaSMP retorno;
    try {
        retorno = smp::GetISMP(false, configuracao.enderecoSMP, nullptr, configuracao.tempoLimiteMs)->BuscaSMP(token, busca);
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro: ") + platform::messageOf(e);
        exibirLog(texto, edoc::cor::falha());
        gravarLogIntegracao(recurso, OperacaoLog::Inclusao, QStringLiteral("BuscaSMP"), texto, QString(), numeroRomaneio(),
                            500, idApi);
        throw platform::Abort();
    }
    if (!retorno.TransacaoOk) {
        for (const smp::RetornoMensagem& m : retorno.MensagensErro)
            exibirLog(linhaMensagem(m, true), edoc::cor::falha());
        gravarLogIntegracao(recurso, OperacaoLog::Inclusao, QStringLiteral("BuscaSMP"), textoMemo(), QString(),
                            numeroRomaneio(), 400, idApi);
        return;
    }
    gravarLogIntegracao(recurso, OperacaoLog::Inclusao, QStringLiteral("BuscaSMP"), textoMemo(), QString(), numeroRomaneio(),
                        200, idApi);
    if (retorno.SMP && retorno.SMP->Status)
        exibirLog(*retorno.SMP->Status, edoc::cor::sucesso());
    else
        exibirLog(QStringLiteral("O serviço não informou a situação da SMP."), cor::informacao());
}

void MonitoramentoViagens::btnApisulCancelaClick()
{
    token = int(valor(Q_ParametrosIntegracao, "TOKEN").toInt());
    reabrir(Q_ValidaStatusRomaneio);
    if (Q_ValidaStatusRomaneio->fieldByName(QStringLiteral("NUMEROSMP")).isNull()) {
        exibirLog(QStringLiteral("Romaneio não possui SMP, necessita ser enviado"), cor::informacao());
        return;
    }
    exibirLog(QStringLiteral("Cancelando Romaneio:") + numeroRomaneio());
    const double idApi = valor(Q_ParametrosIntegracao, "ID_INTEGRACAO_API").toDouble();
    const QString recurso = valor(Q_ParametrosIntegracao, "NOME_RECURSO");
    smp::CancelaSMPModeloIntegracao cancela;
    cancela.NumeroSMP = inteiroSmp(valor(Q_ValidaStatusRomaneio, "NUMEROSMP"));
    cancela.AnoSMP = inteiroSmp(valor(Q_ValidaStatusRomaneio, "ANOSMP"));
    smp::RetornoCancelaSMP retorno;
    try {
        retorno =
            smp::GetISMP(false, configuracao.enderecoSMP, nullptr, configuracao.tempoLimiteMs)->CancelaSMP(token, cancela);
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro: ") + platform::messageOf(e);
        exibirLog(texto, edoc::cor::falha());
        gravarLogIntegracao(recurso, OperacaoLog::Inclusao, QStringLiteral("CancelamentoSMP"), texto, QString(),
                            numeroRomaneio(), 400, idApi);
        throw platform::Abort();
    }
    if (!retorno.TransacaoOk) {
        for (const smp::RetornoMensagem& m : retorno.MensagensErro)
            exibirLog(linhaMensagem(m, true), edoc::cor::falha());
        gravarLogIntegracao(recurso, OperacaoLog::Inclusao, QStringLiteral("CancelamentoSMP"), textoMemo(), QString(),
                            numeroRomaneio(), 400, idApi);
        return;
    }
    if (!retorno.SMPCancelada)
        return;
    executarSql(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '0', ID_INTEGRACAO_APISUL = NULL "
                               "WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
                {{QStringLiteral("SEQUENCIAL_ROMANEIO"), vSequencialRomaneio}});
    gravarLogIntegracao(recurso, OperacaoLog::Inclusao, QStringLiteral("CancelamentoSMP"), textoMemo(), QString(),
                        numeroRomaneio(), 200, idApi);
    exibirLog(QStringLiteral("Cancelamento SMP Concluído"), edoc::cor::sucesso());
}

} // namespace integracoes
