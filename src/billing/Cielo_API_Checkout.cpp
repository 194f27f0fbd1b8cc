#include "billing/Cielo_API_Checkout.h"

#include "billing/CorvantaCheckout_API_Conn.h"
#include "billing/api_integracao.h"
#include "billing/cielo_checkout_registros.h"
#include "frame/U_Utilitarios.h"
#include "frame/conexao_propria.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QLocale>
#include <QVariant>
#include <QUrl>
#include <cmath>
#include <memory>
#include <optional>

namespace billing {
namespace {

using Operacao = TCieloCheckout::Operacao;

// How an operation calls the API.
struct Definicao
{
    Operacao operacao;
    const char* nome;  // the operation, its resource and its log's resource
    const char* letra; // verb and log operation
    enum class Exige { Nada, IdLink, OrderNumber } exige;
};

constexpr Definicao kDefinicoes[] = {
    {Operacao::CriarLinkPagamento, "CriarLinkPagamento", "I", Definicao::Exige::Nada},
    {Operacao::AtualizarLinkPagamento, "AtualizarLinkPagamento", "U", Definicao::Exige::IdLink},
    {Operacao::ConsultarLinkPagamento, "ConsultarLinkPagamento", "G", Definicao::Exige::IdLink},
    {Operacao::ExcluirLinkPagamento, "ExcluirLinkPagamento", "D", Definicao::Exige::IdLink},
    {Operacao::ConsultarPagamentoIDLink, "ConsultarPagamentoIDLink", "G", Definicao::Exige::IdLink},
    {Operacao::ConsultarPagamentoCheckoutOrderNumber, "ConsultarPagamentoCheckoutOrderNumber", "G",
     Definicao::Exige::OrderNumber},
    // Capture and void put the order number into their path as well.
    {Operacao::CapturarTransacao, "CapturarTransacao", "U", Definicao::Exige::OrderNumber},
    {Operacao::CancelarTransacao, "CancelarTransacao", "U", Definicao::Exige::OrderNumber},
};

const Definicao& definicao(Operacao operacao)
{
    for (const Definicao& d : kDefinicoes)
        if (d.operacao == operacao)
            return d;
    return kDefinicoes[0];
}

double numeroDoPedido(const QString& texto)
{
    bool ok = false;
    const double valor = QLocale::c().toDouble(texto.trimmed(), &ok);
    return ok ? valor : ConverteDecimal(texto.trimmed(), 0);
}

qint64 emCentavos(double valor)
{
    return std::llround(valor * 100.0);
}

QString semSeparadores(double valor, int casas)
{
    QLocale local(QLocale::Portuguese, QLocale::Brazil);
    local.setNumberOptions(QLocale::OmitGroupSeparator);
    return local.toString(valor, 'f', casas);
}

// A path segment of a value the module stored from an earlier reply.
QString segmento(const QString& valor)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(valor));
}

net::OrderedJson corpoDoLink(const TCieloCheckout::Pedido& pedido, bool criacao)
{
    const auto texto = [](const QString& valor) { return net::OrderedJson::string(valor); };
    net::OrderedJson corpo = net::OrderedJson::object();
    corpo.add(QStringLiteral("Type"), texto(QStringLiteral("Asset")));
    corpo.add(QStringLiteral("name"), texto(QStringLiteral("Pedido (%1)").arg(pedido.numero)));
    corpo.add(QStringLiteral("description"), texto(pedido.descricaoProdutos));
    if (criacao)
        corpo.add(QStringLiteral("showDescription"), texto(QStringLiteral("true")));
    corpo.add(QStringLiteral("price"), texto(QString::number(pedido.valorTotal)));
    corpo.add(QStringLiteral("weight"), texto(QString::number(pedido.peso)));
    net::OrderedJson frete = net::OrderedJson::object();
    frete.add(QStringLiteral("type"), texto(QStringLiteral("Free")));
    corpo.add(QStringLiteral("shipping"), frete);
    corpo.add(QStringLiteral("SoftDescriptor"), texto(QStringLiteral("Pedido") + pedido.numero));
    return corpo;
}

const net::OrderedJson* campoEmProfundidade(const net::OrderedJson& valor, const QString& chave)
{
    if (valor.isObject()) {
        for (const auto& [nome, filho] : valor.members()) {
            if (nome.compare(chave, Qt::CaseInsensitive) == 0)
                return &filho;
            if (const net::OrderedJson* achado = campoEmProfundidade(filho, chave))
                return achado;
        }
    } else if (valor.isArray() && !valor.items().empty()) {
        return campoEmProfundidade(valor.items().front(), chave);
    }
    return nullptr;
}

} // namespace

TCieloCheckout::TCieloCheckout(QObject* owner) : QObject(owner) {}

TCieloCheckout::~TCieloCheckout() = default;

QString TCieloCheckout::CriarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executar(Operacao::CriarLinkPagamento, AIdPedido, AJsonRetorno);
}

QString TCieloCheckout::AtualizarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executar(Operacao::AtualizarLinkPagamento, AIdPedido, AJsonRetorno);
}

QString TCieloCheckout::ConsultarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executar(Operacao::ConsultarLinkPagamento, AIdPedido, AJsonRetorno);
}

QString TCieloCheckout::ExcluirLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executar(Operacao::ExcluirLinkPagamento, AIdPedido, AJsonRetorno);
}

QString TCieloCheckout::ConsultarPagamentoIDLink(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executar(Operacao::ConsultarPagamentoIDLink, AIdPedido, AJsonRetorno);
}

QString TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executar(Operacao::ConsultarPagamentoCheckoutOrderNumber, AIdPedido, AJsonRetorno);
}

QString TCieloCheckout::CapturarTransacao(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executar(Operacao::CapturarTransacao, AIdPedido, AJsonRetorno);
}

QString TCieloCheckout::CancelarTransacao(const QString& AIdPedido, QString& AJsonRetorno)
{
    return executar(Operacao::CancelarTransacao, AIdPedido, AJsonRetorno);
}

bool TCieloCheckout::executarPorNome(const QString& operacao, const QString& AIdPedido, QString& resultado,
                                     QString& AJsonRetorno)
{
    for (const Definicao& d : kDefinicoes) {
        if (operacao.compare(QLatin1String(d.nome), Qt::CaseInsensitive) == 0) {
            resultado = executar(d.operacao, AIdPedido, AJsonRetorno);
            return true;
        }
    }
    return false;
}

QString TCieloCheckout::getCamposJsonString(const QString& json, const QString& value)
{
    const std::optional<net::OrderedJson> lido = net::OrderedJson::parse(json);
    if (!lido)
        return {};
    const net::OrderedJson* achado = campoEmProfundidade(*lido, value);
    return achado ? achado->text() : QString();
}

int TCieloCheckout::RetornaCodigoStatus(const QString& status)
{
    static const struct
    {
        int codigo;
        QStringList palavras;
    } codigos[] = {
        {1, {QStringLiteral("PENDENTE"), QStringLiteral("PENDING")}},
        {2, {QStringLiteral("PAGO"), QStringLiteral("PAID")}},
        {3, {QStringLiteral("NEGADO"), QStringLiteral("DENIED")}},
        {4, {QStringLiteral("EXPIRADO"), QStringLiteral("EXPIRED")}},
        {5, {QStringLiteral("CANCELADO"), QStringLiteral("CANCELED"), QStringLiteral("ANULADO"),
             QStringLiteral("VOIDED")}},
        {6, {QStringLiteral("NÃO FINALIZADO"), QStringLiteral("NOT FINISHED")}},
        {7, {QStringLiteral("AUTORIZADO"), QStringLiteral("AUTHORIZED")}},
        {8, {QStringLiteral("CHARGEBACK")}},
    };
    const QString palavra = status.trimmed().toUpper();
    for (const auto& c : codigos)
        if (c.palavras.contains(palavra))
            return c.codigo;
    return 0;
}

bool TCieloCheckout::AutorizacaoVigente(TCorvantaCheckoutConn& conexao, double sequencialPedido)
{
    db::Query vigencia(nullptr, conexao.FDConnection().alias());
    vigencia.setSqlText(QStringLiteral(
        "SELECT COUNT(*) QUANTIDADE, MAX(NVL(H.VIGENCIA_AUTORIZACAO, P.DATA_ENTREGA)) VIGENCIA, SYSDATE AGORA "
        "FROM MERVA_VEN.HISTORICO_TRANSACAO_CARTAO H "
        "JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = H.SEQUENCIAL_PEDIDO "
        "WHERE H.SEQUENCIAL_PEDIDO = :PEDIDO AND H.OPERACAO = 'A'"));
    abrirConsulta(vigencia, {{QStringLiteral("PEDIDO"), sequencialPedido}});
    if (vigencia.fieldByName(QStringLiteral("QUANTIDADE")).asInteger() == 0 ||
        vigencia.fieldByName(QStringLiteral("VIGENCIA")).isNull())
        return false;
    return vigencia.fieldByName(QStringLiteral("VIGENCIA")).asDateTime() >=
           vigencia.fieldByName(QStringLiteral("AGORA")).asDateTime();
}

void TCieloCheckout::ValidaToken(TCorvantaCheckoutConn& conexao, const QString& AIdAPI)
{
    const QDateTime agora = relogio();
    const TCorvantaCheckoutConn::DadosApi api = conexao.TDadosAPI(AIdAPI);
    if (api.validadeToken.isValid() && api.validadeToken >= agora)
        return;
    int status = 0;
    try {
        if (!conexao.RecursoHabilitado(AIdAPI, QStringLiteral("Token")))
            return;
        QString retorno;
        // No resource named: the token's call is not logged (its reply is the token); a failure is,
        // by its cause.
        const QString resultado = conexao.RequestJson(
            AIdAPI, QStringLiteral("I"), conexao.RetornaNomeServico(AIdAPI, QStringLiteral("Token")), QString(),
            QString(), net::OrderedJson::object(), QString(), status, retorno, QStringLiteral("I"),
            TAutenticacao::BASIC, false, true);
        if (resultado != QLatin1String("OK"))
            throw platform::Error(checkout::texto(checkout::objetoDaResposta(resultado), QStringLiteral("message")));
        const net::OrderedJson resposta = checkout::objetoDaResposta(retorno);
        const QString token = checkout::texto(resposta, QStringLiteral("access_token"));
        bool ok = false;
        const qint64 segundos = checkout::texto(resposta, QStringLiteral("expires_in")).toLongLong(&ok);
        if (status < 200 || status > 299 || token.isEmpty() || !ok || segundos <= 0)
            throw platform::Error(QStringLiteral("A resposta do serviço (HTTP %1) não trouxe o token e sua validade "
                                                 "(access_token, expires_in).")
                                      .arg(status));
        const QDateTime validade = agora.addSecs(segundos);
        const QVariant id = qint64(AIdAPI.trimmed().toDouble());
        conexao.FDConnection().gravar(QStringLiteral("token da API %1").arg(AIdAPI), [=](db::Database& banco) {
            executarSql(banco.databaseName(),
                        QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_API SET TOKEN = :TOKEN, VALIDADE_TOKEN = :VALIDADE "
                                       "WHERE ID_INTEGRACAO_API = :ID"),
                        {{QStringLiteral("TOKEN"), token},
                         {QStringLiteral("VALIDADE"), validade},
                         {QStringLiteral("ID"), id}});
        });
        conexao.usarToken(token);
    } catch (const std::exception& e) {
        const QString causa = platform::messageOf(e);
        conexao.registrarFalha(AIdAPI, QStringLiteral("Token"), QStringLiteral("I"),
                               status > 299 ? status : kStatusFalhaVista, causa);
        throw platform::Error(QStringLiteral("Falha ao gerar novo token. ") + causa);
    }
}

TCieloCheckout::Pedido TCieloCheckout::lerPedido(TCorvantaCheckoutConn& conexao, double sequencial)
{
    const QString alias = conexao.FDConnection().alias();
    db::Query consulta(nullptr, alias);
    consulta.setSqlText(QStringLiteral(
        "SELECT P.NUMERO_PEDIDO, P.SEQUENCIAL_PEDIDO, P.ID_LINK, P.ORDER_NUMBER_LINK, P.SITUACAO, P.CARTAO_SITUACAO, "
        "E.TIPO_INTEGRACAO_API, E.ID_INTEGRACAO_API, "
        "NVL(MERVA_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO(P.SEQUENCIAL_PEDIDO), 0) VALOR_TOTAL "
        "FROM MERVA_VEN.PEDIDO P "
        "LEFT JOIN MERVA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA "
        "WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO"));
    abrirConsulta(consulta, {{QStringLiteral("PEDIDO"), sequencial}});
    if (consulta.isEmpty())
        throw platform::Error(QStringLiteral("Pedido não foi encontrado, Verifique."));
    const auto campo = [&](const char* nome) -> const db::Field& {
        return consulta.fieldByName(QString::fromLatin1(nome));
    };
    Pedido pedido;
    pedido.sequencial = campo("SEQUENCIAL_PEDIDO").asFloat();
    pedido.numero = campo("NUMERO_PEDIDO").asString();
    pedido.idLink = campo("ID_LINK").asString().trimmed();
    pedido.orderNumber = campo("ORDER_NUMBER_LINK").asString().trimmed();
    pedido.situacao = campo("SITUACAO").asString();
    pedido.cartaoSituacao = campo("CARTAO_SITUACAO").asString();
    pedido.tipoIntegracaoApi = int(campo("TIPO_INTEGRACAO_API").asInteger());
    pedido.idApi = campo("ID_INTEGRACAO_API").asString();
    pedido.valorTotal = emCentavos(campo("VALOR_TOTAL").asFloat());

    db::Query historico(nullptr, alias);
    historico.setSqlText(QStringLiteral("SELECT VALOR FROM MERVA_VEN.HISTORICO_TRANSACAO_CARTAO "
                                        "WHERE SEQUENCIAL_PEDIDO = :PEDIDO "
                                        "ORDER BY DATA DESC, ID_HISTORICO_TRANSACAO_CARTAO DESC"));
    abrirConsulta(historico, {{QStringLiteral("PEDIDO"), sequencial}});
    pedido.valorEnviado = historico.isEmpty() ? 0 : emCentavos(historico.fields(0).asFloat());

    db::Query titulos(nullptr, alias);
    titulos.setSqlText(QStringLiteral("SELECT COUNT(*) QUANTIDADE, SUM(T.VALOR) VALOR "
                                      "FROM MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                                      "JOIN MERVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = "
                                      "R.SEQUENCIAL_TITULO_RECEBER WHERE R.SEQUENCIAL_PEDIDO = :PEDIDO"));
    abrirConsulta(titulos, {{QStringLiteral("PEDIDO"), sequencial}});
    pedido.valorTotalNota = titulos.fields(0).asInteger() > 0 ? emCentavos(titulos.fields(1).asFloat())
                                                               : pedido.valorEnviado;

    // Weighed items by their shipped weight, unit items by their average weight, others by quantity.
    db::Query itens(nullptr, alias);
    itens.setSqlText(QStringLiteral(
        "SELECT PR.DESCRICAO, I.QUANTIDADE, I.PESO_EXPEDIDO, PR.UNIDADE_MEDIDA, PR.PESO_MEDIO, "
        "NVL(I.VALOR_TOTAL, I.QUANTIDADE * I.VALOR_UNITARIO) VALOR "
        "FROM MERVA_VEN.ITEM_PEDIDO I LEFT JOIN MERVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
        "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO ORDER BY I.SEQUENCIAL_ITEM_PEDIDO"));
    abrirConsulta(itens, {{QStringLiteral("PEDIDO"), sequencial}});
    double pesoTotal = 0;
    QString descricao;
    for (itens.first(); !itens.eof(); itens.next()) {
        const double quantidade = itens.fieldByName(QStringLiteral("QUANTIDADE")).asFloat();
        const double expedido = itens.fieldByName(QStringLiteral("PESO_EXPEDIDO")).asFloat();
        const double medio = itens.fieldByName(QStringLiteral("PESO_MEDIO")).asFloat();
        const bool unidade =
            itens.fieldByName(QStringLiteral("UNIDADE_MEDIDA")).asString().trimmed().toUpper() == QLatin1String("UN");
        const double peso = expedido > 0 ? expedido : (unidade && medio > 0 ? quantidade * medio : quantidade);
        pesoTotal += peso;
        descricao += itens.fieldByName(QStringLiteral("DESCRICAO")).asString().left(20).leftJustified(20) +
                     QStringLiteral(" - ") + semSeparadores(peso, 3) + QStringLiteral("(KG) - ") +
                     semSeparadores(itens.fieldByName(QStringLiteral("VALOR")).asFloat(), 2) + QLatin1Char('|');
    }
    pedido.peso = std::llround(pesoTotal * 1000.0);
    pedido.descricaoProdutos = descricao.left(512);
    return pedido;
}

QString TCieloCheckout::executar(Operacao operacao, const QString& AIdPedido, QString& AJsonRetorno)
{
    const Definicao& d = definicao(operacao);
    const QString nome = QString::fromLatin1(d.nome);
    const QString letra = QString::fromLatin1(d.letra);
    AJsonRetorno.clear();
    std::unique_ptr<TCorvantaCheckoutConn> conexaoPropria;
    // The order's pre-authorisation percentage as it was, while a link being created needs the
    // current one for its amount: a link that was not created leaves the order as it found it.
    std::optional<QVariant> percentualAnterior;
    const auto desfazerPercentual = [&] {
        if (!percentualAnterior || !conexaoPropria)
            return;
        const double sequencial = numeroDoPedido(AIdPedido);
        const QVariant anterior = *percentualAnterior;
        percentualAnterior.reset();
        try {
            conexaoPropria->FDConnection().gravar(
                QStringLiteral("percentual de pré-autorização do pedido ") + AIdPedido, [=](db::Database& banco) {
                    executarSql(banco.databaseName(),
                                QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET PERCENTUAL_PRE_AUTORIZACAO = :PERCENTUAL "
                                               "WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
                                {{QStringLiteral("PERCENTUAL"), anterior}, {QStringLiteral("PEDIDO"), sequencial}});
                });
        } catch (const std::exception&) {
            // The operation's own failure is the one to report.
        }
    };
    try {
        conexaoPropria = std::make_unique<TCorvantaCheckoutConn>();
        TCorvantaCheckoutConn& conexao = *conexaoPropria;
        conexao.relogio = relogio;
        const double sequencial = numeroDoPedido(AIdPedido);
        if (operacao == Operacao::CriarLinkPagamento && !AIdPedido.trimmed().isEmpty() &&
            AIdPedido.trimmed() != QLatin1String("0")) {
            db::Query atual(nullptr, conexao.FDConnection().alias());
            atual.setSqlText(QStringLiteral("SELECT PERCENTUAL_PRE_AUTORIZACAO FROM MERVA_VEN.PEDIDO "
                                            "WHERE SEQUENCIAL_PEDIDO = :PEDIDO"));
            abrirConsulta(atual, {{QStringLiteral("PEDIDO"), sequencial}});
            if (!atual.isEmpty())
                percentualAnterior = atual.fields(0).value();
            conexao.FDConnection().gravar(QStringLiteral("percentual de pré-autorização do pedido ") + AIdPedido,
                                          [sequencial](db::Database& banco) {
                                              executarSql(banco.databaseName(),
                                                          QStringLiteral("BEGIN merva_ven.pkg_pedido.atualiza_perc_"
                                                                         "pre_autorizacao(:p_sequencial_pedido); END;"),
                                                          {{QStringLiteral("p_sequencial_pedido"), sequencial}});
                                          });
        }

        const Pedido pedido = lerPedido(conexao, sequencial);
        if (pedido.tipoIntegracaoApi != 1)
            throw platform::Error(QStringLiteral("Espécie de Cobrança não configurada para Checkout Cielo, Verifique."));
        if (d.exige == Definicao::Exige::IdLink && pedido.idLink.isEmpty())
            throw platform::Error(QStringLiteral("ID Link Checkout Cielo não localizado, Verifique."));
        if (d.exige == Definicao::Exige::OrderNumber && pedido.orderNumber.isEmpty())
            throw platform::Error(QStringLiteral("Order Number Link não gerado para o pedido, Verifique."));
        if (d.exige == Definicao::Exige::IdLink && !checkout::identificadorValido(pedido.idLink))
            throw platform::Error(QStringLiteral("ID Link Checkout Cielo inválido (%1), Verifique.").arg(pedido.idLink));
        if (d.exige == Definicao::Exige::OrderNumber && !checkout::identificadorValido(pedido.orderNumber))
            throw platform::Error(
                QStringLiteral("Order Number Link inválido (%1), Verifique.").arg(pedido.orderNumber));
        const bool transacao = operacao == Operacao::CapturarTransacao || operacao == Operacao::CancelarTransacao;
        if (operacao == Operacao::CancelarTransacao && pedido.cartaoSituacao == QLatin1String("C"))
            throw platform::Error(QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique."));
        if (transacao && pedido.valorEnviado < pedido.valorTotalNota)
            throw platform::Error(QStringLiteral("O Valor Total da Nota Fiscal é maior que o Valor enviado para "
                                                 "Pagamento Cartão de Crédito, Verifique."));

        QString resultado = QStringLiteral("OK");
        if (conexao.RecursoHabilitado(pedido.idApi, nome)) {
            ValidaToken(conexao, pedido.idApi);
            QString parametro;
            net::OrderedJson corpo = net::OrderedJson::object();
            switch (operacao) {
            case Operacao::CriarLinkPagamento: corpo = corpoDoLink(pedido, true); break;
            case Operacao::AtualizarLinkPagamento:
                corpo = corpoDoLink(pedido, false);
                parametro = segmento(pedido.idLink);
                break;
            case Operacao::ConsultarLinkPagamento:
            case Operacao::ExcluirLinkPagamento: parametro = segmento(pedido.idLink); break;
            case Operacao::ConsultarPagamentoIDLink:
                parametro = segmento(pedido.idLink) + QStringLiteral("/payments");
                break;
            case Operacao::ConsultarPagamentoCheckoutOrderNumber: parametro = segmento(pedido.orderNumber); break;
            case Operacao::CapturarTransacao:
            case Operacao::CancelarTransacao:
                parametro = segmento(pedido.orderNumber) +
                            (operacao == Operacao::CapturarTransacao ? QStringLiteral("/capture")
                                                                      : QStringLiteral("/void"));
                if (pedido.valorEnviado != pedido.valorTotalNota)
                    parametro += QStringLiteral("?amount=") + QString::number(pedido.valorTotalNota);
                break;
            }
            const bool verifica = operacao == Operacao::ConsultarPagamentoIDLink;
            const bool vigente = verifica ? AutorizacaoVigente(conexao, pedido.sequencial) : true;
            int status = 0;
            resultado = conexao.RequestJson(pedido.idApi, letra, conexao.RetornaNomeServico(pedido.idApi, nome), nome,
                                            AIdPedido, corpo, parametro, status, AJsonRetorno, letra,
                                            TAutenticacao::OAUTH2, verifica, vigente);
        }
        if (resultado != QLatin1String("OK")) {
            desfazerPercentual();
            return resultado;
        }

        if (operacao == Operacao::ExcluirLinkPagamento) {
            ProcessaRetornoExclusaoLink(conexao, pedido);
            return resultado;
        }
        if (AJsonRetorno.trimmed().isEmpty())
            throw platform::Error(QStringLiteral("Retorno da API vazio. Por favor verifique."));
        switch (operacao) {
        case Operacao::CriarLinkPagamento:
        case Operacao::AtualizarLinkPagamento:
        case Operacao::ConsultarLinkPagamento: ProcessaRetornoLink(conexao, pedido, AJsonRetorno); break;
        case Operacao::ConsultarPagamentoIDLink: ProcessaRetornoPagamentoIDLink(conexao, pedido, AJsonRetorno); break;
        case Operacao::ConsultarPagamentoCheckoutOrderNumber:
            ProcessaRetornoPagamentoOrderNumber(conexao, pedido, AJsonRetorno);
            break;
        case Operacao::CapturarTransacao: ProcessaRetornoTransacao(conexao, pedido, AJsonRetorno, true); break;
        case Operacao::CancelarTransacao: ProcessaRetornoTransacao(conexao, pedido, AJsonRetorno, false); break;
        case Operacao::ExcluirLinkPagamento: break;
        }
        return resultado;
    } catch (const std::exception& e) {
        desfazerPercentual();
        return platform::messageOf(e);
    }
}

} // namespace billing
