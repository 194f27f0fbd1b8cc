#include "billing/U_PlugBoleto.h"

#include "billing/FMXUtils.h"
#include "billing/UDeDadosParaJSON.h"
#include "billing/boletos_gerados.h"
#include "billing/campos.h"
#include "edoc_core/boletos_plugboleto.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/exibir_log.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/core/windows1252.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/params.h"
#include "platform/db/query.h"
#include "platform/net/http_client.h"
#include "platform/ui/message_dialogs.h"

#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

namespace billing {
namespace {

using namespace campos;

const QString kAvisoFalha =
    QStringLiteral("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título.");

// The user's words for a request that did not get its reply.
QString mensagemFalha(const std::exception& e)
{
    const auto* http = dynamic_cast<const net::HttpError*>(&e);
    if (!http)
        return platform::messageOf(e);
    switch (http->kind()) {
    case net::HttpError::Kind::Connection:
        return QStringLiteral(
                   "Não foi possível comunicar com a API de boletos (PlugBoleto): a conexão foi recusada "
                   "ou interrompida. Verifique a conexão e tente novamente.\n%1")
            .arg(http->message());
    case net::HttpError::Kind::Timeout:
        return QStringLiteral(
                   "A API de boletos (PlugBoleto) não respondeu a tempo. Tente novamente em alguns "
                   "instantes.\n%1")
            .arg(http->message());
    default:
        return http->message();
    }
}

// A JSON reply's object; anything else raises.
QJsonObject objetoResposta(const QString& texto)
{
    QJsonParseError erro;
    const QJsonDocument documento = QJsonDocument::fromJson(texto.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !documento.isObject())
        throw platform::Error(
            QStringLiteral("A API de boletos (PlugBoleto) devolveu uma resposta inválida: %1")
                .arg(texto.left(200)));
    return documento.object();
}

// A reply with an error status ends the step with the API's own message when it gave one.
void exigeSucesso(const net::HttpReply& resposta, const QString& acao)
{
    if (resposta.status < 400)
        return;
    const QJsonObject objeto = QJsonDocument::fromJson(resposta.body).object();
    const QString mensagem = objeto.value(QStringLiteral("_mensagem")).toString();
    throw platform::Error(QStringLiteral("A API de boletos (PlugBoleto) respondeu HTTP %1 ao %2: %3")
                              .arg(resposta.status)
                              .arg(acao, mensagem.isEmpty() ? resposta.text().left(500) : mensagem));
}

QString textoValor(const QJsonValue& valor)
{
    if (valor.isString())
        return valor.toString();
    if (valor.isDouble())
        return textoJson(valor);
    return {};
}

// Waits keeping the windows alive (user input held back, as during a request).
void aguarda(int ms)
{
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

QString codificado(const QString& valor)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(valor));
}

void exigeConfigurado(const QString& valor, const char* chave)
{
    if (valor.isEmpty())
        throw platform::Error(
            QStringLiteral("A API de boletos (PlugBoleto) não está configurada: informe %1 na "
                           "seção [PlugBoleto] de mdfe.ini.")
                .arg(QLatin1String(chave)));
}

QString semBarraFinal(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// --- the slip text -------------------------------------------------------------------------------

// The observation's placeholders replaced from the title; a lookup that fails leaves its
// placeholder in place.
QString substituiMarcas(QString observacao, const db::DataSet& titulo)
{
    const platform::FormatSettings& f = platform::FormatSettings::instance();
    const double sequencial = numero(titulo, "SEQUENCIAL_TITULO_RECEBER");
    std::optional<std::pair<QString, QString>> relacoes, pessoas;
    const auto consulta = [sequencial](const char* sql, const char* a, const char* b) {
        db::Query q;
        q.setSqlText(QString::fromLatin1(sql));
        q.paramByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(sequencial);
        q.open();
        return q.isEmpty() ? std::pair<QString, QString>() : std::pair(texto(q, a), texto(q, b));
    };
    const auto notaPedido = [&] {
        if (!relacoes)
            relacoes =
                consulta("SELECT /*PRG# 9100*/ MIN(ns.nota_saida) nota_saida, MIN(p.numero_pedido) "
                         "numero_pedido\n"
                         "  FROM merva_fin.relacionamento_titulo_receber r\n"
                         "  JOIN merva_mat.nota_saida ns ON ns.sequencial_nota_saida = "
                         "r.sequencial_nota_saida\n"
                         "  LEFT JOIN merva_ven.pedido p ON p.sequencial_pedido = ns.sequencial_pedido\n"
                         " WHERE r.sequencial_titulo_receber = :SEQUENCIAL_TITULO_RECEBER",
                         "NOTA_SAIDA", "NUMERO_PEDIDO");
        return *relacoes;
    };
    const auto clienteAgente = [&] {
        if (!pessoas)
            pessoas = consulta("SELECT /*PRG# 9101*/ codigo_cliente, codigo_representante FROM "
                               "merva_fin.titulo_receber WHERE sequencial_titulo_receber = "
                               ":SEQUENCIAL_TITULO_RECEBER",
                               "CODIGO_CLIENTE", "CODIGO_REPRESENTANTE");
        return *pessoas;
    };
    const std::pair<const char*, std::function<QString()>> marcas[] = {
        {"<numero nota>", [&] { return notaPedido().first; }},
        {"<numero pedido>", [&] { return notaPedido().second; }},
        {"<codigo cliente>", [&] { return clienteAgente().first; }},
        {"<codigo agente>", [&] { return clienteAgente().second; }},
        {"<valor abatimento>",
         [&] {
             const double abatimento = numero(titulo, "DESCONTO_ABATIMENTO");
             return abatimento > 0 ? QStringLiteral(" Conceder Abatimento de R$") +
                                         f.formatFloat(QStringLiteral(",0.00"), abatimento) +
                                         QStringLiteral(" sobre o Valor do Título")
                                   : QString();
         }},
        {"<valor_multa>",
         [&] { return f.formatFloat(QStringLiteral("####0.00"), numero(titulo, "VALOR_MULTA")); }},
        {"<dias protesto>",
         [&] {
             return numero(titulo, "DIAS_PROTESTO") > 0 ? QStringLiteral("Sujeito a Protesto após ") +
                                                              campo(titulo, "DIAS_PROTESTO").displayText() +
                                                              QStringLiteral(" dias do Vencimento")
                                                        : QString();
         }},
    };
    for (const auto& [marca, valor] : marcas) {
        const QLatin1String m(marca);
        if (!observacao.contains(m))
            continue;
        try {
            observacao.replace(m, valor());
        } catch (const std::exception&) {
            // A value that cannot be read leaves its marker in the text, for the user to see.
        }
    }
    return observacao;
}

// Up to eight message lines: each the text up to and including its next ".", trimmed, cut to 70
// characters and made plain ASCII. What follows the last "." is not sent.
QStringList linhasMensagem(const QString& observacao)
{
    QStringList linhas;
    if (observacao.trimmed().isEmpty())
        return linhas;
    QString resto = observacao;
    resto.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    while (linhas.size() < 8) {
        const qsizetype ponto = resto.indexOf(QLatin1Char('.'));
        if (ponto < 0)
            break;
        linhas << TFMXUtils::RemoveAcento(resto.left(ponto + 1).trimmed().left(70));
        resto.remove(0, ponto + 1);
    }
    return linhas;
}

// --- registration --------------------------------------------------------------------------------

// A title being registered carries a mark in place of its id until the API's id replaces it, so that
// another desktop whose selection read the title without an id does not post it as well. A mark
// older than kReservaVencidaSegundos was left by a desktop that stopped in the middle of the call:
// it may be taken over (the API answers a slip it already holds with its id).
constexpr int kReservaVencidaSegundos = 600;

qint64 executarEConfirmar(const QString& sql, const db::Params& params)
{
    db::Query query;
    db::Connection& banco = query.database().connection();
    const qint64 linhas = banco.execute(sql, params);
    banco.execute(QStringLiteral("COMMIT"), {});
    return linhas;
}

// The title's mark, when this desktop got it; empty when the title has an id or another desktop's
// live mark.
QString reservaTitulo(double sequencial)
{
    const QDateTime agora = QDateTime::currentDateTime();
    const QString formato = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QString marca = kMarcaReservaPlugBoleto + agora.toString(formato);
    db::Params params;
    params.add(QStringLiteral("MARCA")).setAsString(marca);
    params.add(QStringLiteral("VENCIDA")).setAsString(kMarcaReservaPlugBoleto + agora.addSecs(-kReservaVencidaSegundos).toString(formato));
    params.add(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(sequencial);
    const qint64 linhas = executarEConfirmar(
        QStringLiteral("UPDATE /*PRG# 9102*/ MERVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = :MARCA "
                       "WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER "
                       "AND (ID_INTEGRACAO_PLUGBOLETO IS NULL OR (ID_INTEGRACAO_PLUGBOLETO LIKE 'RESERVADO %' "
                       "AND ID_INTEGRACAO_PLUGBOLETO < :VENCIDA))"),
        params);
    return linhas == 1 ? marca : QString();
}

// A title whose registration did not give it an id is free again (unless its mark is no longer
// this desktop's).
void devolveTitulo(double sequencial, const QString& marca)
{
    db::Params params;
    params.add(QStringLiteral("MARCA")).setAsString(marca);
    params.add(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(sequencial);
    executarEConfirmar(QStringLiteral("UPDATE /*PRG# 9102*/ MERVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL "
                                      "WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER "
                                      "AND ID_INTEGRACAO_PLUGBOLETO = :MARCA"),
                       params);
}

void gravaIdIntegracao(const db::DataSet& titulo, const QString& id)
{
    db::Query q;
    q.setSqlText(QStringLiteral(
        "UPDATE /*PRG# 9102*/ MERVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = :ID_INTEGRACAO,\n"
        "       TIPO_REMESSA = (SELECT c.tipo_remessa FROM MERVA_FIN.CONTA_CORRENTE c\n"
        "                        WHERE c.sequencial_conta_corrente = :SEQ_CONTA_CORRENTE_DEFAULT)\n"
        " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"));
    q.paramByName(QStringLiteral("ID_INTEGRACAO")).setAsString(id);
    q.paramByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"))
        .setValue(valor(titulo, "SEQ_CONTA_CORRENTE_DEFAULT"));
    q.paramByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))
        .setAsFloat(numero(titulo, "SEQUENCIAL_TITULO_RECEBER"));
    q.execSql();
}

// What one registration answered, and the lines it adds to the lists.
struct Inclusao
{
    QStringList erros;
    QStringList sucessos;
};

void incluiTitulo(const db::DataSet& titulo, const ObjetoJson& boleto, bool comLog,
                  const ConfiguracaoPlugBoleto& configuracao, tLogBoleto& registro, Inclusao& listas)
{
    const QString nossoNumero = texto(titulo, "NUMERO_TITULO_BANCO");
    registro.json_envio = TFMXUtils::ReplaceHexToString(u'[' + boleto.texto() + u']');
    const TServicosPlugBoleto servicos = AmbientePlugBoleto(titulo, configuracao);
    const std::unique_ptr<net::HttpClient> cliente = CriaClienteHTTPPlugBoleto(titulo, configuracao);
    const net::HttpReply resposta =
        cliente->post(QUrl(servicos.IncluiServicoBoleto()), platform::paraWindows1252(registro.json_envio),
                      "application/json");
    if (resposta.status == 200) {
        registro.json_retorno = TFMXUtils::ReplaceHexToString(resposta.text());
        const QJsonObject objeto = objetoResposta(registro.json_retorno);
        const QJsonObject dados = objeto.value(QStringLiteral("_dados")).toObject();
        const QJsonArray sucesso = dados.value(QStringLiteral("_sucesso")).toArray();
        if (!sucesso.isEmpty()) {
            gravaIdIntegracao(titulo,
                              textoValor(sucesso.first().toObject().value(QStringLiteral("idintegracao"))));
            const QString mensagem =
                QStringLiteral("Boleto com título nosso número %1 foi incluído.").arg(nossoNumero);
            listas.sucessos << mensagem;
            registro.resultado = QStringLiteral("Sucesso");
            registro.mensagem = mensagem;
            return;
        }
        const QJsonObject falha = dados.value(QStringLiteral("_falha")).toArray().at(0).toObject();
        const QString id = textoValor(
            falha.value(QStringLiteral("_dados")).toObject().value(QStringLiteral("idintegracao")));
        const QJsonValue erros =
            falha.value(QStringLiteral("_erro")).toObject().value(QStringLiteral("erros"));
        QString textoErro = erros.isUndefined() || erros.isNull()
                                ? objeto.value(QStringLiteral("_mensagem")).toString()
                                : TFMXUtils::ReplaceHexToString(textoJson(erros));
        textoErro.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        // The API already holds this slip: its id is the title's.
        if (!id.trimmed().isEmpty())
            gravaIdIntegracao(titulo, id.trimmed());
        else
            listas.erros << QStringLiteral("Ocorreu um erro:") + textoErro;
        registro.resultado = QStringLiteral("Erro");
        registro.mensagem = textoErro;
        return;
    }
    if (resposta.status < 400)
        return;
    const QString naoIncluido =
        QStringLiteral("Boleto com título nosso número %1 não foi incluído. ").arg(nossoNumero);
    if (resposta.status == 400) {
        if (comLog)
            listas.erros
                << QStringLiteral("Boleto com o título nosso número %1 não foi incluído. ").arg(nossoNumero)
                << QStringLiteral("Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou "
                                  "Cedente Convenio Número. Campos Obrigatórios. ");
        else
            ui::warning(
                QStringLiteral(" Boleto %1 não Gerado, Verifique os campos Cedente Conta Número, Cedente "
                               "Código Banco e/ou Cedente Convenio Número. Campos Obrigatórios.")
                    .arg(nossoNumero));
    } else if (resposta.status == 403) {
        if (comLog)
            listas.erros << naoIncluido
                         << QStringLiteral("Número do Banco, Conta e/ou Dígito Verificador Inválidos. ");
        else
            ui::warning(
                QStringLiteral(" Boleto %1 não Gerado, Número do Banco, Conta e/ou Dígito Verificador "
                               "Inválidos. ")
                    .arg(nossoNumero));
    } else {
        // Not a silent failure: the title is named with the API's status.
        listas.erros << naoIncluido +
                            QStringLiteral("A API de boletos respondeu HTTP %1.").arg(resposta.status);
    }
    registro.resultado = QStringLiteral("Erro");
    registro.mensagem = resposta.text();
}

// --- printing ------------------------------------------------------------------------------------

// The slip's PDF, fetched until the print host has it: after each reply that is not yet a PDF
// the wait doubles. Nothing when it never came.
std::optional<QByteArray> buscaPdf(net::HttpClient& cliente, const QString& endereco,
                                   const ConfiguracaoPlugBoleto& configuracao)
{
    int espera = configuracao.esperaImpressaoMs;
    for (int tentativa = 0; tentativa < configuracao.tentativasImpressao; ++tentativa, espera *= 2) {
        aguarda(espera);
        const net::HttpReply resposta = cliente.get(QUrl(endereco));
        exigeSucesso(resposta, QStringLiteral("buscar o PDF do boleto"));
        if (resposta.status == 200 && resposta.body.startsWith("%PDF-"))
            return resposta.body;
    }
    return std::nullopt;
}

void imprimeTitulo(const db::DataSet& titulo, const QString& id, const QString& origem,
                   const QString& justificativa, const QString& tela,
                   const ConfiguracaoPlugBoleto& configuracao, tLogBoleto& registro)
{
    const TServicosPlugBoleto servicos = AmbientePlugBoleto(titulo, configuracao);
    const std::unique_ptr<net::HttpClient> cliente = CriaClienteHTTPPlugBoleto(titulo, configuracao);
    registro.json_envio = servicos.ConsultaBoleto() + QStringLiteral("?IdIntegracao=") + codificado(id);
    const net::HttpReply consulta = cliente->get(QUrl(registro.json_envio));
    registro.json_retorno = consulta.text();
    exigeSucesso(consulta, QStringLiteral("consultar o boleto"));
    const QJsonArray dados = objetoResposta(registro.json_retorno).value(QStringLiteral("_dados")).toArray();
    if (dados.isEmpty()) {
        registro.mensagem = QStringLiteral("Boleto não encontrado na API de boletos.");
        return;
    }
    const QString situacao = dados.first().toObject().value(QStringLiteral("situacao")).toString().toUpper();
    if (situacao == QLatin1String("FALHA") || situacao == QLatin1String("SALVO") ||
        situacao == QLatin1String("REJEITADO")) {
        registro.mensagem = QStringLiteral("Boleto na situação %1: não impresso.").arg(situacao);
        return;
    }

    const net::HttpReply pedido =
        cliente->post(QUrl(servicos.SolicitandoPDF()),
                      platform::paraWindows1252(GeraJSONImpressao(titulo, id).texto()), "application/json");
    registro.json_retorno = pedido.text();
    exigeSucesso(pedido, QStringLiteral("solicitar a impressão"));
    if (registro.json_retorno.contains(QLatin1String("FALHA"))) {
        const net::HttpReply falha =
            cliente->get(QUrl(servicos.ConsultaBoleto() + QStringLiteral("?idIntegracao=") + codificado(id)));
        const QString motivo = objetoResposta(falha.text())
                                   .value(QStringLiteral("_dados"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("motivo"))
                                   .toString();
        DescartaBoletoPlugBoleto(titulo, id, configuracao);
        ui::warning(kAvisoFalha);
        throw platform::Error(motivo.isEmpty() ? kAvisoFalha : kAvisoFalha + u'\n' + motivo);
    }
    if (registro.json_retorno.contains(QLatin1String("PROCESSANDO")))
        registro.mensagem = QStringLiteral("Impressão em processamento");
    const QJsonObject resposta = objetoResposta(registro.json_retorno);
    if (!resposta.contains(QStringLiteral("_dados")))
        throw platform::Error(QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado"));
    const QString protocolo =
        textoValor(resposta.value(QStringLiteral("_dados")).toObject().value(QStringLiteral("protocolo")));

    const std::optional<QByteArray> pdf =
        buscaPdf(*cliente, servicos.ProtocoloPDF() + codificado(protocolo), configuracao);
    if (!pdf) {
        registro.resultado = QStringLiteral("Erro");
        registro.mensagem = QStringLiteral("Impressão em processamento");
        return;
    }
    const double sequencial = numero(titulo, "SEQUENCIAL_TITULO_RECEBER");
    if (tela == QLatin1String("E-DOC") && ExisteBoletoGerado(sequencial)) {
        registro.resultado = QStringLiteral("Sucesso");
        return;
    }
    TDadosBoleto boleto;
    boleto.sequencialTitulo = sequencial;
    boleto.valorBoleto = numero(titulo, "VALOR");
    boleto.nomeArquivo = NomeArquivoPlugBoleto(id, QDate::currentDate());
    boleto.arquivoBoleto = *pdf;
    QString erro;
    if (!GravaBoletoPDF(boleto, origem, justificativa, &erro)) {
        registro.resultado = QStringLiteral("Erro");
        registro.mensagem = erro;
        return;
    }
    registro.resultado = QStringLiteral("Sucesso");
}

} // namespace

// --- TServicosPlugBoleto -------------------------------------------------------------------------

TServicosPlugBoleto::TServicosPlugBoleto(ConfiguracaoPlugBoleto configuracao)
    : m_configuracao(std::move(configuracao))
{}

QString TServicosPlugBoleto::principal(bool segueAmbiente) const
{
    const bool producao = segueAmbiente && FProducao == QLatin1String("1");
    const QString& url = producao ? m_configuracao.urlProducao : m_configuracao.urlSandbox;
    exigeConfigurado(url, producao ? "Producao" : "Sandbox");
    return semBarraFinal(url) + QStringLiteral("/api/v1/");
}

QString TServicosPlugBoleto::impressao(bool segueAmbiente) const
{
    const bool producao = segueAmbiente && FProducao == QLatin1String("1");
    const QString& url = producao ? m_configuracao.urlImpressaoProducao : m_configuracao.urlImpressaoSandbox;
    exigeConfigurado(url, producao ? "ImpressaoProducao" : "ImpressaoSandbox");
    return semBarraFinal(url) + QStringLiteral("/api/v1/");
}

QString TServicosPlugBoleto::IncluiServicoBoleto() const
{
    return principal(true) + QStringLiteral("boletos/lote");
}
QString TServicosPlugBoleto::ConsultaBoleto() const
{
    return principal(true) + QStringLiteral("boletos");
}
QString TServicosPlugBoleto::SolicitandoPDF() const
{
    return principal(true) + QStringLiteral("boletos/impressao/lote");
}
QString TServicosPlugBoleto::ProtocoloPDF() const
{
    return impressao(true) + QStringLiteral("boletos/impressao/lote/");
}
QString TServicosPlugBoleto::DescartaServicoBoleto() const
{
    return principal(true) + QStringLiteral("boletos/descarta/lote");
}
QString TServicosPlugBoleto::ConsultaRemessaAlteracao() const
{
    return principal(false) + QStringLiteral("boletos/altera/lote/");
}
QString TServicosPlugBoleto::ConsultaRemessaBaixa() const
{
    return principal(false) + QStringLiteral("boletos/baixa/lote/");
}
QString TServicosPlugBoleto::GeraArquivoRemessa() const
{
    return principal(false) + QStringLiteral("remessas/lote");
}
QString TServicosPlugBoleto::GeraArquivoRemessaAlteracao() const
{
    return principal(false) + QStringLiteral("boletos/altera/lote");
}
QString TServicosPlugBoleto::GeraArquivoRemessaBaixa() const
{
    return principal(false) + QStringLiteral("boletos/baixa/lote");
}
QString TServicosPlugBoleto::IncluiContaCorrente() const
{
    return principal(false) + QStringLiteral("cedentes/contas");
}
QString TServicosPlugBoleto::AlteraContaCorrente() const
{
    return principal(false) + QStringLiteral("cedentes/contas/");
}
QString TServicosPlugBoleto::IncluiConvenioConta() const
{
    return principal(false) + QStringLiteral("cedentes/contas/convenios");
}
QString TServicosPlugBoleto::AlteraConvenioConta() const
{
    return impressao(false) + QStringLiteral("cedentes/contas/convenios/");
}
QString TServicosPlugBoleto::UploadArquivoRetornoRemessa() const
{
    return principal(false) + QStringLiteral("retornos");
}
QString TServicosPlugBoleto::ConsultaArquivoRetornoRemessa() const
{
    return principal(false) + QStringLiteral("retornos/");
}

// --- the unit's routines -------------------------------------------------------------------------

TServicosPlugBoleto AmbientePlugBoleto(const db::DataSet& dados, const ConfiguracaoPlugBoleto& configuracao)
{
    TServicosPlugBoleto servicos(configuracao);
    const db::Field* homologada = dados.findField(QStringLiteral("conta_homologada"));
    servicos.SetProducao(homologada ? homologada->displayText() : QStringLiteral("0"));
    return servicos;
}

std::unique_ptr<net::HttpClient> CriaClienteHTTPPlugBoleto(const db::DataSet& dados,
                                                           const ConfiguracaoPlugBoleto& configuracao)
{
    static const QRegularExpression cnpj(QStringLiteral("^[0-9]{14}$"));
    static const QRegularExpression token(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    const db::Field* coluna = dados.findField(QStringLiteral("CNPJ"));
    const QString cedente = coluna ? coluna->asString().trimmed() : configuracao.cnpjCedente;
    exigeConfigurado(configuracao.cnpjSoftwareHouse, "CnpjSoftwareHouse");
    exigeConfigurado(configuracao.tokenSoftwareHouse,
                     "TokenSoftwareHouse (ou a variável MDFE_PLUGBOLETO_TOKEN)");
    if (!cnpj.match(configuracao.cnpjSoftwareHouse).hasMatch())
        throw platform::Error(
            QStringLiteral("CnpjSoftwareHouse da seção [PlugBoleto] de mdfe.ini deve ter 14 dígitos."));
    // Only the setting is named: the token itself is never shown.
    if (!token.match(configuracao.tokenSoftwareHouse).hasMatch())
        throw platform::Error(
            QStringLiteral("O token da software house da API de boletos (TokenSoftwareHouse ou "
                           "MDFE_PLUGBOLETO_TOKEN) deve ter 32 dígitos hexadecimais."));
    if (!coluna)
        exigeConfigurado(cedente, "CnpjCedente");
    if (!cnpj.match(cedente).hasMatch())
        throw platform::Error(
            QStringLiteral("O CNPJ do cedente \"%1\" não tem 14 dígitos: o boleto não pode ser enviado.")
                .arg(cedente));

    auto cliente = std::make_unique<net::HttpClient>();
    cliente->setTimeoutMs(configuracao.tempoLimiteMs);
    cliente->setErrorOnStatus(false);
    cliente->setHeader("cnpj-sh", configuracao.cnpjSoftwareHouse.toLatin1());
    cliente->setHeader("token-sh", configuracao.tokenSoftwareHouse.toLatin1());
    cliente->setHeader("cnpj-cedente", cedente.toLatin1());
    return cliente;
}

void GravaLogPlugBoleto(const tLogBoleto& registro)
{
    try {
        db::Query q;
        q.setSqlText(QStringLiteral(
            "BEGIN merva_fin.pkg_historico_plugboleto.inserir_log(:p_sequencial_titulo_receber, :p_json, "
            ":p_json_retorno, :p_resultado, :p_mensagem); END;"));
        q.paramByName(QStringLiteral("p_sequencial_titulo_receber"))
            .setAsFloat(registro.sequencial_ttulo_receber);
        q.paramByName(QStringLiteral("p_json")).setAsMemo(registro.json_envio);
        q.paramByName(QStringLiteral("p_json_retorno")).setAsMemo(registro.json_retorno);
        q.paramByName(QStringLiteral("p_resultado")).setAsString(registro.resultado);
        q.paramByName(QStringLiteral("p_mensagem")).setAsMemo(registro.mensagem);
        q.execSql();
    } catch (const std::exception&) {
        // The call history never stops the slips.
    }
}

bool GravaBoletoPDF(const TDadosBoleto& dados, const QString& origem, const QString& justificativa,
                    QString* erro)
{
    const bool financeiro = origem == QLatin1String("FINANCEIRO");
    const bool gestao = origem == QLatin1String("GESTAO_VENDAS");
    try {
        db::Query q;
        q.setSqlText(QStringLiteral(
            "INSERT /*PRG# 9103*/ INTO MERVA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO,\n"
            "       SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO,\n"
            "       DATA_CRIACAO, ORIGEM, VALOR_BOLETO, JUSTIFICATIVA)\n"
            "VALUES (MERVA_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :SEQUENCIAL_TITULO_RECEBER, :NOME_ARQUIVO,\n"
            "       :BOLETO_IMPRESSO, USER, SYSDATE, :ORIGEM, :VALOR_BOLETO, :JUSTIFICATIVA)"));
        q.paramByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(dados.sequencialTitulo);
        q.paramByName(QStringLiteral("NOME_ARQUIVO")).setAsString(dados.nomeArquivo);
        q.paramByName(QStringLiteral("BOLETO_IMPRESSO")).setAsBlob(dados.arquivoBoleto);
        q.paramByName(QStringLiteral("ORIGEM"))
            .setAsString(financeiro ? QStringLiteral("M")
                         : gestao   ? QStringLiteral("A")
                                    : QString());
        q.paramByName(QStringLiteral("VALOR_BOLETO")).setAsFloat(dados.valorBoleto);
        q.paramByName(QStringLiteral("JUSTIFICATIVA"))
            .setAsString(financeiro || gestao ? justificativa : QString());
        q.execSql();
        return true;
    } catch (const std::exception& e) {
        const QString mensagem = platform::messageOf(e);
        ui::messageDlg(ui::DialogKind::Information, QString(), mensagem, ui::Button::Ok);
        if (erro)
            *erro = mensagem;
        return false;
    }
}

void DescartaBoletoPlugBoleto(const db::DataSet& dados, const QString& idIntegracao,
                              const ConfiguracaoPlugBoleto& configuracao)
{
    const TServicosPlugBoleto servicos = AmbientePlugBoleto(dados, configuracao);
    const std::unique_ptr<net::HttpClient> cliente = CriaClienteHTTPPlugBoleto(dados, configuracao);
    const QString corpo = TFMXUtils::ReplaceHexToString(textoJson(QJsonArray{idIntegracao}));
    const net::HttpReply resposta = cliente->post(QUrl(servicos.DescartaServicoBoleto()),
                                                  platform::paraWindows1252(corpo), "application/json");
    exigeSucesso(resposta, QStringLiteral("descartar o boleto"));
    objetoResposta(TFMXUtils::ReplaceHexToString(resposta.text()));
}

QList<ObjetoJson> GeraJSONBoletos(db::DataSet& titulos, db::DataSet& observacoes)
{
    QList<ObjetoJson> boletos;
    titulos.first();
    while (!titulos.eof()) {
        ObjetoJson boleto = DadosParaJSON(titulos, ListaCamposBoleto(), RequisicaoJSON::Registro);
        observacoes.close();
        observacoes.open();
        const db::Field* campoObservacao = observacoes.findField(QStringLiteral("OBSERVACAO_BOLETO"));
        const QString observacao =
            observacoes.isEmpty() || !campoObservacao ? QString() : campoObservacao->asString();
        const QStringList linhas = linhasMensagem(substituiMarcas(observacao, titulos));
        for (qsizetype i = 0; i < linhas.size(); ++i)
            if (!linhas.at(i).isEmpty())
                boleto.inserir(QStringLiteral("TituloMensagem%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                               linhas.at(i));
        boletos << boleto;
        titulos.next();
    }
    return boletos;
}

ObjetoJson GeraJSONImpressao(const db::DataSet& titulo, const QString& idIntegracao)
{
    ObjetoJson pedido = DadosParaJSON(titulo, ListaCamposImpressao(), RequisicaoJSON::Impressao);
    pedido.inserir(QStringLiteral("Boletos"), QJsonArray{idIntegracao});
    return pedido;
}

void IncluirBoletosPlugBoleto(db::DataSet& titulos, db::DataSet& observacoes, IExibirLog* log)
{
    const ConfiguracaoPlugBoleto configuracao = configuracaoPlugBoleto();
    const QList<ObjetoJson> boletos = GeraJSONBoletos(titulos, observacoes);
    Inclusao listas;
    const auto mostraListas = [&] {
        if (!log)
            return;
        for (const QString& linha : listas.erros)
            log->exibirLog(linha, edoc::cor::falha());
        for (const QString& linha : listas.sucessos)
            log->exibirLog(linha, edoc::cor::sucesso());
    };
    titulos.first();
    for (const ObjetoJson& boleto : boletos) {
        if (titulos.eof())
            break;
        if (!texto(titulos, "ID_INTEGRACAO_PLUGBOLETO").trimmed().isEmpty()) {
            titulos.next();
            continue;
        }
        tLogBoleto registro;
        registro.sequencial_ttulo_receber = numero(titulos, "SEQUENCIAL_TITULO_RECEBER");
        const QString marca = reservaTitulo(registro.sequencial_ttulo_receber);
        if (marca.isEmpty()) {
            // Registered, or being registered, by another desktop since the selection was read.
            titulos.next();
            continue;
        }
        try {
            incluiTitulo(titulos, boleto, log != nullptr, configuracao, registro, listas);
            devolveTitulo(registro.sequencial_ttulo_receber, marca);
        } catch (const std::exception& e) {
            try {
                devolveTitulo(registro.sequencial_ttulo_receber, marca);
            } catch (const std::exception&) {
                // The call's own failure is the one to report; the mark lapses in time.
            }
            // Titles already answered keep their lines; the next run sends the rest (a slip the API
            // registered without its reply reaching here comes back as already held, with its id).
            const QString mensagem = mensagemFalha(e);
            registro.resultado = QStringLiteral("Erro");
            registro.mensagem = mensagem;
            GravaLogPlugBoleto(registro);
            mostraListas();
            throw platform::Error(mensagem);
        }
        GravaLogPlugBoleto(registro);
        titulos.next();
    }
    mostraListas();
    if (!log && !listas.erros.isEmpty())
        throw platform::Error(listas.erros.join(QLatin1Char('\n')));
}

void ImprimirBoletosPlugBoleto(db::DataSet& titulos, const QString& origem, const QString& justificativa,
                               const QString& tela)
{
    const ConfiguracaoPlugBoleto configuracao = configuracaoPlugBoleto();
    titulos.first();
    for (; !titulos.eof(); titulos.next()) {
        const QString id = idBoletoPlugBoleto(texto(titulos, "ID_INTEGRACAO_PLUGBOLETO"));
        if (id.isEmpty())
            continue;
        tLogBoleto registro;
        registro.sequencial_ttulo_receber = numero(titulos, "SEQUENCIAL_TITULO_RECEBER");
        try {
            imprimeTitulo(titulos, id, origem, justificativa, tela, configuracao, registro);
        } catch (const std::exception& e) {
            const QString mensagem = mensagemFalha(e);
            registro.resultado = QStringLiteral("Erro");
            registro.mensagem = mensagem;
            GravaLogPlugBoleto(registro);
            throw platform::Error(mensagem);
        }
        GravaLogPlugBoleto(registro);
    }
}

QString NomeArquivoPlugBoleto(const QString& idIntegracao, const QDate& dia)
{
    QString id;
    for (const QChar c : idIntegracao)
        if ((c.unicode() < 0x80 && c.isLetterOrNumber()) || c == u'_' || c == u'-')
            id.append(c);
    return QStringLiteral("pb_%1_%2.pdf").arg(dia.toString(QStringLiteral("dd-MM-yyyy")), id);
}

} // namespace billing
