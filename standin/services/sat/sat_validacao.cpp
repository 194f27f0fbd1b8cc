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

// A value of the layout written with exactly `decimais` decimals and at most `inteiros` integer
// digits ("12.00" for a rate of two and two).
bool decimal(const QString& valor, int inteiros, int decimais)
{
    return QRegularExpression(QStringLiteral("^[0-9]{1,%1}\\.[0-9]{%2}$").arg(inteiros).arg(decimais))
        .match(valor)
        .hasMatch();
}

// The ICMS group of the CF-e an item's codes choose: ICMS00 (CST 00, 20, 90, with the rate),
// ICMS40 (CST 40, 41, 50, 60), ICMSSN102 (CSOSN 102, 300, 400, 500) or ICMSSN900 (with the rate);
// the origin (0 to 8) in every one of them.
std::optional<RejeicaoSat> validarIcms(const Campos& c, const QString& item)
{
    const QString cst = c.value(QStringLiteral("CST_N07"));
    const QString csosn = c.value(QStringLiteral("CSOSN_N10"));
    if (cst.isEmpty() == csosn.isEmpty())
        return rejeicao("1410", item + QStringLiteral("grupo de ICMS (CST_N07 ou CSOSN_N10) inválido"));
    static const QRegularExpression origem(QStringLiteral("^[0-8]$"));
    if (!origem.match(c.value(QStringLiteral("ORIG_N06"))).hasMatch())
        return rejeicao("1410", item + QStringLiteral("origem da mercadoria (Orig_N06) inválida: %1")
                                         .arg(c.value(QStringLiteral("ORIG_N06"))));
    static const QStringList comAliquota{QStringLiteral("00"), QStringLiteral("20"), QStringLiteral("90")};
    static const QStringList semAliquota{QStringLiteral("40"), QStringLiteral("41"), QStringLiteral("50"),
                                         QStringLiteral("60")};
    static const QStringList simples{QStringLiteral("102"), QStringLiteral("300"), QStringLiteral("400"),
                                     QStringLiteral("500")};
    if (!cst.isEmpty() && !comAliquota.contains(cst) && !semAliquota.contains(cst))
        return rejeicao("1413", item + QStringLiteral("CST do ICMS (CST_N07) inválido: %1").arg(cst));
    if (!csosn.isEmpty() && !simples.contains(csosn) && csosn != QLatin1String("900"))
        return rejeicao("1414", item + QStringLiteral("CSOSN (CSOSN_N10) inválido: %1").arg(csosn));
    const QString aliquota = c.value(QStringLiteral("PICMS_N08"));
    if ((comAliquota.contains(cst) || csosn == QLatin1String("900")) && !decimal(aliquota, 2, 2))
        return rejeicao("1415", item + QStringLiteral("alíquota do ICMS (pICMS_N08) inválida: %1").arg(aliquota));
    return std::nullopt;
}

// PIS or COFINS: the keys of its fields in the sale's TX2.
struct Contribuicao
{
    const char* nome;
    const char* cst;
    const char* base;
    const char* aliquota;
    const char* quantidade;
    const char* valorUnidade;
    const char* codigoCst;  // the rejections' codes
    const char* codigoGrupo;
};
const Contribuicao kPis{"PIS", "CST_Q07", "VBC_Q08", "PPIS_Q09", "QBCPROD_Q11", "VALIQPROD_Q12", "1411", "1416"};
const Contribuicao kCofins{"COFINS", "CST_S07", "VBC_S08", "PCOFINS_S09", "QBCPROD_S11", "VALIQPROD_S12", "1412",
                           "1417"};

// The contribution's group the CF-e has for its code: by rate (01, 02, 05: base and rate, the rate
// a fraction with four decimals), by quantity (03), untaxed (04, 06 to 09), the simplified regime
// (49) and the others (99: by rate or by quantity).
std::optional<RejeicaoSat> validarContribuicao(const Campos& c, const QString& item, const Contribuicao& t)
{
    const QString cst = c.value(QLatin1String(t.cst));
    static const QStringList codigos{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                     QStringLiteral("04"), QStringLiteral("05"), QStringLiteral("06"),
                                     QStringLiteral("07"), QStringLiteral("08"), QStringLiteral("09"),
                                     QStringLiteral("49"), QStringLiteral("99")};
    if (!codigos.contains(cst))
        return rejeicao(t.codigoCst, item + QStringLiteral("CST do %1 (%2) inválido: %3")
                                               .arg(QLatin1String(t.nome), QLatin1String(t.cst), cst));
    const bool porAliquota = decimal(c.value(QLatin1String(t.base)), 13, 2) &&
                             decimal(c.value(QLatin1String(t.aliquota)), 1, 4);
    const bool porQuantidade = decimal(c.value(QLatin1String(t.quantidade)), 12, 4) &&
                               decimal(c.value(QLatin1String(t.valorUnidade)), 11, 4);
    const bool grupoCompleto = cst == QLatin1String("03")   ? porQuantidade
                               : cst == QLatin1String("99") ? porAliquota || porQuantidade
                               : cst == QLatin1String("01") || cst == QLatin1String("02") || cst == QLatin1String("05")
                                   ? porAliquota
                                   : true;
    if (!grupoCompleto)
        return rejeicao(t.codigoGrupo, item + QStringLiteral("base e alíquota do %1 inválidas para o CST %2")
                                                 .arg(QLatin1String(t.nome), cst));
    return std::nullopt;
}

// The item's net value in cents, or its rejection.
std::variant<qint64, RejeicaoSat> validarItem(const Campos& c, int numero)
{
    const QString item = QStringLiteral("Item %1: ").arg(numero);
    for (const char* chave : {"CPROD_I02", "XPROD_I04", "UCOM_I07"})
        if (c.value(QLatin1String(chave)).isEmpty())
            return rejeicao("1401", item + QStringLiteral("campo obrigatório %1 não informado").arg(QLatin1String(chave)));
    // The goods' classification: the eight digits of the NCM, or the two of its chapter.
    const QString ncm = c.value(QStringLiteral("NCM_I05"));
    if (!ncm.isEmpty() && !digitos(ncm, 8) && !digitos(ncm, 2))
        return rejeicao("1407", item + QStringLiteral("código NCM (NCM_I05) inválido: %1").arg(ncm));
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
    if (auto r = validarIcms(c, item))
        return *r;
    for (const Contribuicao& contribuicao : {kPis, kCofins})
        if (auto r = validarContribuicao(c, item, contribuicao))
            return *r;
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
