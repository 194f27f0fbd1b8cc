#include "standin/services/sat/sat_validacao.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <cmath>
#include <variant>

namespace standin {

namespace {

using Campos = QHash<QString, QString>;

struct VendaSat
{
    Campos cabecalho;
    QList<Campos> itens;
    QList<Campos> pagamentos;
};

// The sale's groups as the TX2 opens and closes them; keys without regard to case.
VendaSat lerVenda(const QStringList& linhas)
{
    VendaSat venda;
    Campos* atual = &venda.cabecalho;
    for (const QString& bruta : linhas) {
        const QString linha = bruta.trimmed();
        const QString comando = linha.toUpper();
        if (comando == QLatin1String("INCLUIRITEM")) {
            venda.itens.append(Campos());
            atual = &venda.itens.last();
        } else if (comando == QLatin1String("INCLUIRPARTE=PAGAMENTO")) {
            venda.pagamentos.append(Campos());
            atual = &venda.pagamentos.last();
        } else if (comando == QLatin1String("SALVARITEM") || comando == QLatin1String("SALVARPARTE=PAGAMENTO")) {
            atual = &venda.cabecalho;
        } else if (const qsizetype igual = linha.indexOf(QLatin1Char('=')); igual > 0) {
            atual->insert(linha.left(igual).trimmed().toUpper(), linha.mid(igual + 1).trimmed());
        }
    }
    return venda;
}

bool digitos(const QString& valor, int quantos)
{
    static const QRegularExpression soDigitos(QStringLiteral("^[0-9]+$"));
    return valor.size() == quantos && soDigitos.match(valor).hasMatch();
}

// A value of the layout (dot decimals) in cents; nullopt when it is not a number.
std::optional<qint64> centavos(const QString& valor)
{
    bool ok = false;
    const double v = valor.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return std::llround(v * 100);
}

RejeicaoSat rejeicao(const char* codigo, const QString& motivo)
{
    return {QLatin1String(codigo), motivo};
}

std::optional<RejeicaoSat> validarCabecalho(const Campos& c)
{
    static const QStringList versoes{QStringLiteral("0.06"), QStringLiteral("0.07"), QStringLiteral("0.08")};
    if (!versoes.contains(c.value(QStringLiteral("VERSAODADOSENT_A03"))))
        return rejeicao("1001", QStringLiteral("Versão dos dados de entrada (versaoDadosEnt_A03) não suportada pelo SAT"));
    if (!digitos(c.value(QStringLiteral("CNPJ_B11")), 14))
        return rejeicao("1221", QStringLiteral("CNPJ da Software House (CNPJ_B11) inválido"));
    if (c.value(QStringLiteral("SIGNAC_B12")).isEmpty())
        return rejeicao("1222", QStringLiteral("Assinatura do Aplicativo Comercial (signAC_B12) não informada"));
    if (!digitos(c.value(QStringLiteral("NUMEROCAIXA_B14")), 3))
        return rejeicao("1223", QStringLiteral("Número do caixa (numeroCaixa_B14) inválido"));
    if (!digitos(c.value(QStringLiteral("CNPJ_C02")), 14))
        return rejeicao("1225", QStringLiteral("CNPJ do emitente (CNPJ_C02) inválido"));
    if (c.value(QStringLiteral("IE_C12")).isEmpty())
        return rejeicao("1226", QStringLiteral("IE do emitente (IE_C12) não informada"));
    // An identified consumer carries a CNPJ or a CPF of the right length; none is also taken.
    const QString cnpj = c.value(QStringLiteral("CNPJ_E02"));
    const QString cpf = c.value(QStringLiteral("CPF_E03"));
    if ((!cnpj.isEmpty() && !digitos(cnpj, 14)) || (!cpf.isEmpty() && !digitos(cpf, 11)) ||
        (!cnpj.isEmpty() && !cpf.isEmpty()))
        return rejeicao("1235", QStringLiteral("CNPJ ou CPF do destinatário (CNPJ_E02/CPF_E03) inválido"));
    return std::nullopt;
}

// The item's net value in cents, or its rejection.
std::variant<qint64, RejeicaoSat> validarItem(const Campos& c, int numero)
{
    const QString item = QStringLiteral("Item %1: ").arg(numero);
    for (const char* chave : {"CPROD_I02", "XPROD_I04", "UCOM_I07"})
        if (c.value(QLatin1String(chave)).isEmpty())
            return rejeicao("1401", item + QStringLiteral("campo obrigatório %1 não informado").arg(QLatin1String(chave)));
    if (!digitos(c.value(QStringLiteral("CFOP_I06")), 4))
        return rejeicao("1402", item + QStringLiteral("CFOP (CFOP_I06) inválido"));
    const auto quantidade = c.value(QStringLiteral("QCOM_I08")).toDouble();
    if (!(quantidade > 0))
        return rejeicao("1403", item + QStringLiteral("quantidade comercial (qCom_I08) inválida"));
    bool ok = false;
    const double unitario = c.value(QStringLiteral("VUNCOM_I09")).toDouble(&ok);
    if (!ok || unitario < 0)
        return rejeicao("1404", item + QStringLiteral("valor unitário (vUnCom_I09) inválido"));
    const QString regra = c.value(QStringLiteral("INDREGRA_I11"));
    if (regra != QLatin1String("A") && regra != QLatin1String("T"))
        return rejeicao("1405", item + QStringLiteral("regra de cálculo (indRegra_I11) inválida"));
    const qint64 bruto = std::llround(quantidade * unitario * 100);
    const auto desconto = centavos(c.value(QStringLiteral("VDESC_I12"), QStringLiteral("0")));
    const auto acrescimo = centavos(c.value(QStringLiteral("VOUTRO_I13"), QStringLiteral("0")));
    if (!desconto || !acrescimo || *desconto < 0 || *acrescimo < 0 || *desconto > bruto + *acrescimo)
        return rejeicao("1406", item + QStringLiteral("desconto (vDesc_I12) superior ao valor do item"));
    // ICMS: a regime's code, and the origin with a normal-regime code.
    const bool normal = !c.value(QStringLiteral("CST_N07")).isEmpty();
    if (normal == !c.value(QStringLiteral("CSOSN_N10")).isEmpty() ||
        (normal && c.value(QStringLiteral("ORIG_N06")).isEmpty()))
        return rejeicao("1410", item + QStringLiteral("grupo de ICMS (CST_N07 com Orig_N06, ou CSOSN_N10) inválido"));
    if (c.value(QStringLiteral("CST_Q07")).isEmpty())
        return rejeicao("1411", item + QStringLiteral("CST do PIS (CST_Q07) não informado"));
    if (c.value(QStringLiteral("CST_S07")).isEmpty())
        return rejeicao("1412", item + QStringLiteral("CST da COFINS (CST_S07) não informado"));
    return bruto - *desconto + *acrescimo;
}

} // namespace

std::optional<RejeicaoSat> validarVendaSat(const QStringList& linhas)
{
    const VendaSat venda = lerVenda(linhas);
    if (auto r = validarCabecalho(venda.cabecalho))
        return r;
    if (venda.itens.isEmpty())
        return rejeicao("1400", QStringLiteral("CF-e sem itens"));

    qint64 total = 0;
    qint64 tributosItens = 0;
    bool itensComTributos = false;
    for (int i = 0; i < venda.itens.size(); ++i) {
        const auto valor = validarItem(venda.itens.at(i), i + 1);
        if (const auto* r = std::get_if<RejeicaoSat>(&valor))
            return *r;
        total += std::get<qint64>(valor);
        const QString tributos = venda.itens.at(i).value(QStringLiteral("VITEM12741_M02"));
        if (!tributos.isEmpty()) {
            itensComTributos = true;
            tributosItens += centavos(tributos).value_or(0);
        }
    }
    // The coupon's approximate taxes, when the items carry theirs, are their sum.
    const QString tributosTotal = venda.cabecalho.value(QStringLiteral("VCFELEI12741_W22"));
    if (itensComTributos && !tributosTotal.isEmpty() && centavos(tributosTotal) != tributosItens)
        return rejeicao("1700", QStringLiteral("Valor aproximado dos tributos do CF-e (vCFeLei12741_W22) difere do "
                                               "somatório dos itens"));

    if (venda.pagamentos.isEmpty())
        return rejeicao("1750", QStringLiteral("CF-e sem meio de pagamento"));
    static const QStringList meios{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"),
                                   QStringLiteral("05"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                                   QStringLiteral("13"), QStringLiteral("15"), QStringLiteral("16"), QStringLiteral("17"),
                                   QStringLiteral("18"), QStringLiteral("19"), QStringLiteral("90"), QStringLiteral("99")};
    qint64 pago = 0;
    for (const Campos& p : venda.pagamentos) {
        if (!meios.contains(p.value(QStringLiteral("CMP_WA03"))))
            return rejeicao("1751", QStringLiteral("Código do meio de pagamento (cMP_WA03) inválido"));
        const auto valor = centavos(p.value(QStringLiteral("VMP_WA04")));
        if (!valor || *valor <= 0)
            return rejeicao("1752", QStringLiteral("Valor do meio de pagamento (vMP_WA04) inválido"));
        pago += *valor;
    }
    if (pago < total)
        return rejeicao("1753", QStringLiteral("Somatório dos meios de pagamento (%1) inferior ao valor total do CF-e "
                                               "(%2)")
                                    .arg(QString::number(pago / 100.0, 'f', 2), QString::number(total / 100.0, 'f', 2)));
    return std::nullopt;
}

} // namespace standin
