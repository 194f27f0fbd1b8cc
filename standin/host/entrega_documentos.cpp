#include "standin/host/entrega_documentos.h"

#include "edoc_core/averbacao_seguro.h"
#include "edoc_core/integracao_monitoramento.h"
#include "edoc_core/integracao_safe_trace.h"
#include "integrations/servicos_logistica.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <cstdio>
#include <unistd.h>

namespace host {
namespace {

enum class Cor { Preto, Verde, Vermelho };

// One line of the manager's log; coloured on a terminal.
void linha(QTextStream& saida, const QString& texto, Cor cor = Cor::Preto)
{
    static const bool terminal = isatty(fileno(stdout));
    if (!terminal || cor == Cor::Preto) {
        saida << texto << '\n';
    } else {
        saida << (cor == Cor::Verde ? "\x1b[1;32m" : "\x1b[1;31m") << texto << "\x1b[0m\n";
    }
    saida.flush();
}

QString nomeRetorno(TTipoRetorno tipo)
{
    switch (tipo) {
    case TTipoRetorno::trAverbado: return QStringLiteral("trAverbado");
    case TTipoRetorno::trErroAverbacao: return QStringLiteral("trErroAverbacao");
    case TTipoRetorno::trTeste: return QStringLiteral("trTeste");
    case TTipoRetorno::trNaoUtilizaWebService: return QStringLiteral("trNaoUtilizaWebService");
    case TTipoRetorno::trNaoPossuiSeguradora: return QStringLiteral("trNaoPossuiSeguradora");
    }
    return {};
}

} // namespace

void entregarRomaneio(int codigoEmpresa, double sequencialRomaneio, QTextStream& saida)
{
    const QString romaneio = QString::number(qint64(sequencialRomaneio));
    linha(saida, QStringLiteral(" "));
    linha(saida, QStringLiteral("Iniciando o envio do XML da Viagem... Romaneio: ") + romaneio);
    QString envio;
    QString retorno;
    QString mensagem;
    int codigo = -1;
    integracoes::integracaoMonitoramentoDoModulo().EnviarViagemMonitoramento(envio, retorno, codigo, codigoEmpresa,
                                                                             sequencialRomaneio, true, mensagem);
    if (codigo <= 0 && mensagem.isEmpty()) {
        linha(saida, IIntegracaoMonitoramento::textoSemLayoutR());
    } else if (codigo <= 0) {
        linha(saida, QStringLiteral("Erro: ") + mensagem, Cor::Vermelho);
    } else {
        linha(saida, QStringLiteral("Envio do XML Concluído!"), Cor::Verde);
        linha(saida, mensagem, Cor::Verde);
    }

    linha(saida, QStringLiteral(" "));
    linha(saida, QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: ") + romaneio);
    try {
        QString xml;
        integracoes::integracaoSafeTraceDoModulo().EnviarSafeTrace(xml, true, codigoEmpresa, sequencialRomaneio);
        linha(saida, QStringLiteral("Envio do XML Concluído!"), Cor::Verde);
    } catch (const std::exception& e) {
        // The managers drop this error (the pending row and the notification are its trace); the
        // host says it, since nothing else would.
        linha(saida, QStringLiteral("(não registrado pelo gerenciador) ") + platform::messageOf(e), Cor::Vermelho);
    }
}

bool averbarCte(double idCte, QTextStream& saida)
{
    db::Query cte;
    cte.setSqlText(QStringLiteral("SELECT SITUACAO, NUMERO_DOCUMENTO FROM MERVA_FIS.CTE WHERE ID_CTE = :ID_CTE"));
    cte.paramByName(QStringLiteral("ID_CTE")).setAsFloat(idCte);
    cte.open();
    if (cte.isEmpty())
        throw platform::Error(QStringLiteral("O CT-e %1 não existe.").arg(qint64(idCte)));
    const bool cancelado = cte.fieldByName(QStringLiteral("SITUACAO")).asString() == QLatin1String("C");
    const QString numero = cte.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
    const QString palavra = cancelado ? QStringLiteral("Cancelamento Averbação") : QStringLiteral("Averbado");
    cte.close();

    linha(saida, QStringLiteral("Iniciando processo de Averbação Seguro CTe..."));
    TXMLAverbacao r;
    try {
        r = integracoes::averbacaoSeguroDoModulo().AverbarCTe(cancelado ? 1 : 0, idCte);
    } catch (const std::exception& e) {
        linha(saida, platform::messageOf(e), Cor::Vermelho);
        return false;
    }
    switch (r.tipoRetorno) {
    case TTipoRetorno::trAverbado:
    case TTipoRetorno::trTeste:
        linha(saida, QStringLiteral("Averbação Seguro. CTe ") + r.NumDoc + QLatin1Char(' ') +
                         (r.tipoRetorno == TTipoRetorno::trTeste ? QStringLiteral("Averbado") : palavra) +
                         QStringLiteral(" com Sucesso! Protocolo Averbação: ") + r.ProtocoloAverbacao,
              Cor::Verde);
        break;
    case TTipoRetorno::trErroAverbacao:
        linha(saida, QStringLiteral("Averbação Seguro. CTe ") + numero + QStringLiteral(". Erro: ") + r.CodigoErro +
                         QStringLiteral(" | ") + r.DescCompletaErro,
              Cor::Vermelho);
        break;
    default:
        linha(saida, QStringLiteral("CT-e %1: nada foi enviado à seguradora.").arg(numero));
        break;
    }
    const QString codigo = r.CodigoErro.isEmpty()
                               ? QString()
                               : QStringLiteral(" (código %1: %2)").arg(r.CodigoErro, r.DescCompletaErro);
    linha(saida, QStringLiteral("Retorno: %1%2; protocolo %3 de %4 %5")
                     .arg(nomeRetorno(r.tipoRetorno), codigo, r.ProtocoloAverbacao, r.DataAverbacao, r.HoraAverbacao));
    return r.tipoRetorno == TTipoRetorno::trAverbado || r.tipoRetorno == TTipoRetorno::trTeste;
}

} // namespace host
