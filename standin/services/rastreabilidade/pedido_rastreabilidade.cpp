#include "standin/services/rastreabilidade/pedido_rastreabilidade.h"

#include <QDateTime>
#include <QRegularExpression>

namespace standin::rastreabilidade {
namespace {

// The document's elements, in order; the judgement stops at the first fault.
const char* const kCamposPedido[] = {"tipoProteina", "numeroPedido",    "emailRetorno", "sifFrigorifico",
                                     "siglaWebService", "entradas", "caixas"};

bool dataHoraUtc(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} UTC$"));
    return forma.match(texto).hasMatch() &&
           QDateTime::fromString(texto.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
}

bool dataUtc(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} UTC$"));
    return forma.match(texto).hasMatch() && QDate::fromString(texto.left(10), QStringLiteral("yyyy-MM-dd")).isValid();
}

// "1,234.500": three decimals after ".", thousands by ",", more than zero.
bool peso(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^\\d{1,3}(,\\d{3})*\\.\\d{3}$"));
    return forma.match(texto).hasMatch() && QString(texto).remove(QLatin1Char(',')).toDouble() > 0;
}

bool numeroPositivo(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^\\d{1,20}$"));
    bool ok = false;
    return forma.match(texto).hasMatch() && texto.toULongLong(&ok) > 0 && ok;
}

bool email(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^[^@\\s;]+@[^@\\s;]+\\.[^@\\s;]+$"));
    return forma.match(texto).hasMatch();
}

bool uf(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^[A-Z]{2}$"));
    return forma.match(texto).hasMatch();
}

bool preenchido(const QString& texto)
{
    return !texto.trimmed().isEmpty();
}

// One record's fields: each checked by its rule, in order; the first that fails is named.
struct Regra
{
    const char* campo;
    bool (*aceita)(const QString&);
    const char* esperado;
};

QString julgarRegistro(const net::XmlElement& registro, const QString& onde, std::initializer_list<Regra> regras)
{
    for (const Regra& r : regras) {
        const net::XmlElement* campo = registro.child(QString::fromLatin1(r.campo));
        if (!campo)
            return QStringLiteral("%1: falta o campo %2.").arg(onde, QLatin1String(r.campo));
        const QString valor = campo->text;
        if (!r.aceita(valor.trimmed()))
            return QStringLiteral("%1: %2 \"%3\" inválido (%4).")
                .arg(onde, QLatin1String(r.campo), valor, QString::fromUtf8(r.esperado));
    }
    return {};
}

const char* const kObrigatorio = "obrigatório";
const char* const kDataHora = "data e hora AAAA-MM-DD hh:mm:ss UTC";
const char* const kPeso = "peso em kg com três decimais, maior que zero";
const char* const kNumero = "número inteiro maior que zero";

QString julgarCaixa(const net::XmlElement& caixa, int n, const QString& pedido)
{
    const QString onde = QStringLiteral("caixa %1 do pedido %2").arg(n).arg(pedido);
    if (caixa.childText(u"codigoArquivo") != QLatin1String("2"))
        return onde + QStringLiteral(": codigoArquivo deve ser 2.");
    if (caixa.childText(u"numeroPedido") != pedido.left(10))
        return onde + QStringLiteral(": numeroPedido \"%1\" não é o do pedido.").arg(caixa.childText(u"numeroPedido"));
    const net::XmlElement* lote = caixa.child(u"loteDesossa");
    if (!lote || !lote->child(u"inter"))
        return onde + QStringLiteral(": falta o lote de desossa (loteDesossa/inter).");
    // A batch without a slaughter date of its own goes without one; a date that goes must be one.
    if (const QString inter = lote->childText(u"inter").trimmed(); !inter.isEmpty() && !dataUtc(inter))
        return onde + QStringLiteral(": loteDesossa/inter \"%1\" inválido (data AAAA-MM-DD UTC).").arg(inter);
    return julgarRegistro(caixa, onde,
                          {{"codigoProduto", numeroPositivo, kNumero},
                           {"nomeProduto", preenchido, kObrigatorio},
                           {"pesoLiquidoProduto", peso, kPeso},
                           {"idCaixa", preenchido, kObrigatorio},
                           {"dataDesossa", dataHoraUtc, kDataHora},
                           {"sifFrigorifico", preenchido, kObrigatorio},
                           {"numeroNota", numeroPositivo, kNumero},
                           {"cnpjDestino", numeroPositivo, "CNPJ"}});
}

QString julgarEntrada(const net::XmlElement& entrada, int n, const QString& pedido)
{
    const QString onde = QStringLiteral("entrada %1 do pedido %2").arg(n).arg(pedido);
    if (entrada.childText(u"codigoArquivo") != QLatin1String("1"))
        return onde + QStringLiteral(": codigoArquivo deve ser 1.");
    return julgarRegistro(entrada, onde,
                          {{"numeroPedido", preenchido, kObrigatorio},
                           {"dataAbate", dataHoraUtc, kDataHora},
                           {"loteAbate", preenchido, kObrigatorio},
                           {"sequencialAbateLote", preenchido, kObrigatorio},
                           {"idBanda", preenchido, kObrigatorio},
                           {"pesoCarcacaQuente", peso, kPeso},
                           {"dataDesossa", dataHoraUtc, kDataHora},
                           {"loteDesossa", preenchido, kObrigatorio},
                           {"sifFrigorifico", preenchido, kObrigatorio},
                           {"razaosocialFrigorifico", preenchido, kObrigatorio},
                           {"cnpjFrigorifico", numeroPositivo, "CNPJ"},
                           {"nomePropriedade", preenchido, kObrigatorio},
                           {"cnpjPropriedade", numeroPositivo, "CNPJ ou CPF"},
                           {"ufPropriedade", uf, "sigla da UF"},
                           {"municipioPropriedade", preenchido, kObrigatorio},
                           {"GTA", preenchido, kObrigatorio},
                           {"sifDesossa", preenchido, kObrigatorio}});
}

} // namespace

QString motivoRecusa(const net::XmlElement& pedido)
{
    if (pedido.name != QLatin1String("pedido") || !pedido.namespaceUri.isEmpty())
        return QStringLiteral("o documento não é um pedido (elemento raiz \"%1\").").arg(pedido.name);
    for (const char* campo : kCamposPedido)
        if (!pedido.child(QString::fromLatin1(campo)))
            return QStringLiteral("pedido sem o campo %1.").arg(QLatin1String(campo));
    const QString numero = pedido.childText(u"numeroPedido").trimmed();
    if (!numeroPositivo(numero))
        return QStringLiteral("numeroPedido \"%1\" inválido.").arg(numero);
    const QString onde = QStringLiteral("pedido ") + numero;
    if (pedido.childText(u"siglaWebService").trimmed() != QLatin1String("SAFETRACE"))
        return onde + QStringLiteral(": siglaWebService deve ser SAFETRACE.");
    if (const QString erro = julgarRegistro(pedido, onde,
                                            {{"sifFrigorifico", preenchido, kObrigatorio},
                                             {"emailRetorno", email, "endereço de e-mail"},
                                             {"tipoProteina", preenchido, kObrigatorio}});
        !erro.isEmpty())
        return erro;
    const auto caixas = pedido.child(u"caixas")->childrenNamed(u"caixa");
    if (caixas.empty())
        return onde + QStringLiteral(": nenhuma caixa informada.");
    const auto entradas = pedido.child(u"entradas")->childrenNamed(u"entrada");
    if (entradas.empty())
        return onde + QStringLiteral(": nenhuma entrada de origem informada para as caixas.");
    for (size_t i = 0; i < caixas.size(); ++i)
        if (const QString erro = julgarCaixa(*caixas[i], int(i) + 1, numero); !erro.isEmpty())
            return erro;
    for (size_t i = 0; i < entradas.size(); ++i)
        if (const QString erro = julgarEntrada(*entradas[i], int(i) + 1, numero); !erro.isEmpty())
            return erro;
    return {};
}

} // namespace standin::rastreabilidade
