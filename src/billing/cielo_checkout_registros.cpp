#include "billing/cielo_checkout_registros.h"

#include "billing/api_integracao.h"

#include <QLocale>
#include <QRegularExpression>

namespace billing::checkout {
namespace {

const net::OrderedJson* membro(const net::OrderedJson& objeto, const QString& chave)
{
    if (!objeto.isObject())
        return nullptr;
    if (const net::OrderedJson* exato = objeto.member(chave))
        return exato;
    for (const auto& [nome, valor] : objeto.members())
        if (nome.compare(chave, Qt::CaseInsensitive) == 0)
            return &valor;
    return nullptr;
}

QVariant dataOuNulo(const QDateTime& data)
{
    return data.isValid() ? QVariant(data) : QVariant();
}

} // namespace

bool identificadorValido(const QString& id)
{
    static const QRegularExpression forma(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return forma.match(id).hasMatch();
}

net::OrderedJson objetoDaResposta(const QString& retorno)
{
    const std::optional<net::OrderedJson> lido = net::OrderedJson::parse(retorno);
    return lido && lido->isObject() ? *lido : net::OrderedJson::object();
}

QString texto(const net::OrderedJson& objeto, const QString& chave)
{
    const net::OrderedJson* valor = membro(objeto, chave);
    return valor ? valor->text() : QString();
}

net::OrderedJson filho(const net::OrderedJson& objeto, const QString& chave)
{
    const net::OrderedJson* valor = membro(objeto, chave);
    if (valor && valor->isArray())
        valor = valor->items().empty() ? nullptr : &valor->items().front();
    return valor && valor->isObject() ? *valor : net::OrderedJson::object();
}

QDateTime dataIso(const QString& texto)
{
    QDateTime data = QDateTime::fromString(texto.trimmed(), Qt::ISODateWithMs);
    if (!data.isValid())
        data = QDateTime::fromString(texto.trimmed(), Qt::ISODate);
    return data.isValid() ? data.toLocalTime() : QDateTime();
}

double valorDeCentavos(const QString& centavos)
{
    bool ok = false;
    const double valor = QLocale::c().toDouble(centavos.trimmed(), &ok);
    return ok ? valor / 100.0 : 0.0;
}

void inserirHistorico(const QString& alias, const LinhaHistorico& linha)
{
    executarSql(alias,
                QStringLiteral("INSERT INTO MERVA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, "
                               "SEQUENCIAL_PEDIDO, OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, "
                               "BANDEIRA, CODIGO_AUTORIZACAO, LINK_PREAUTORIZACAO) VALUES "
                               "(MERVA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :PEDIDO, :OPERACAO, :DATA, "
                               ":DATA_EVENTO, :VIGENCIA, :VALOR, :STATUS, :BANDEIRA, :CODIGO, :LINK)"),
                {{QStringLiteral("PEDIDO"), linha.sequencialPedido},
                 {QStringLiteral("OPERACAO"), linha.operacao},
                 {QStringLiteral("DATA"), dataOuNulo(linha.data)},
                 {QStringLiteral("DATA_EVENTO"), dataOuNulo(linha.dataEvento)},
                 {QStringLiteral("VIGENCIA"), dataOuNulo(linha.vigencia)},
                 {QStringLiteral("VALOR"), linha.valor},
                 {QStringLiteral("STATUS"), linha.status},
                 {QStringLiteral("BANDEIRA"), linha.bandeira},
                 {QStringLiteral("CODIGO"), linha.codigoAutorizacao},
                 {QStringLiteral("LINK"), linha.link}});
}

} // namespace billing::checkout
