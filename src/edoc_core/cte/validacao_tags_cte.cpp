#include "edoc_core/cte/validacao_tags_cte.h"

#include "edoc_core/cores_log.h"
#include "platform/db/query.h"

namespace {

// The vehicles as their group query gives them in the 2.00 layout: the checks look at every
// vehicle of the CT-e, whatever layout it is built in.
const QString kSqlTagsVeiculosCTe = QStringLiteral(
    "SELECT /*PRG#5130*/ W.PLACA placa_334, TO_CHAR(W.CAPACIDADE_KG) capKG_336, W.UF uf_342, "
    "CASE WHEN W.PROPRIEDADE = 'T' THEN W.PROPRIETARIO_UF END UF_349, W.ID_CTE_VEICULO "
    "FROM MERVA_FIS.CTE_VEICULO W WHERE W.ID_CTE = :ID_CTE ORDER BY W.ID_CTE_VEICULO FETCH FIRST 4 ROWS ONLY");

// The ICMS fields of the main group, as its tag query writes them.
const QString kSqlTagsICMSCTe = QStringLiteral(
    "SELECT /*PRG#5131*/ "
    "CASE WHEN NVL(C.ICMS_SIMPLES_NACIONAL, 0) <> 1 THEN C.ICMS_CST END CST, "
    "TO_CHAR(C.ICMS_BASE_CALCULO, 'FM999999999990.00') BASE, TO_CHAR(C.ICMS_ALIQUOTA, 'FM999999999990.00') ALIQUOTA, "
    "TO_CHAR(C.ICMS_VALOR, 'FM999999999990.00') VALOR, "
    "TO_CHAR(C.ICMS_ALIQUOTA_REDUCAO, 'FM999999999990.00') REDUCAO, C.ID_CTE "
    "FROM MERVA_FIS.CTE C WHERE C.ID_CTE = :ID_CTE");

const QString kListaUF = QStringLiteral("SPMGRJRSSCPRESDFMTMSGOTOBASEALPBPEMARNCEPIPAAMAPFNACRRRO");

} // namespace

bool validarUF(const QString& uf)
{
    if (uf.isEmpty())
        return true;
    const QString procurada = uf.toUpper();
    // Only at the start of a pair: "PM" is found across "SP" and "MG", and is no unit.
    for (qsizetype posicao = kListaUF.indexOf(procurada); posicao >= 0;
         posicao = kListaUF.indexOf(procurada, posicao + 1))
        if (posicao % 2 == 0)
            return true;
    return false;
}

bool validarTagsCTe(const QString& documento, double id_cte, IExibirLog& log)
{
    bool valido = true;
    const QString prefixo = QStringLiteral("ERRO TAG CTe ") + documento;
    const auto falha = [&](const QString& texto) {
        if (valido)
            log.exibirLog(QString(), edoc::cor::falha());
        valido = false;
        log.exibirLog(texto, edoc::cor::falha());
    };

    db::Query veiculos;
    veiculos.setObjectName(QStringLiteral("Q_TagsCTeVeiculos"));
    veiculos.setSqlText(kSqlTagsVeiculosCTe);
    veiculos.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    veiculos.open();
    if (veiculos.isEmpty())
        log.exibirLog(QStringLiteral("ERRO CTE: ") + documento + QStringLiteral(". É necessário informar um veículo."),
                      edoc::cor::progresso());
    for (veiculos.first(); !veiculos.eof(); veiculos.next()) {
        const QString placa = veiculos.fieldByName(QStringLiteral("PLACA_334")).asString();
        if (veiculos.fieldByName(QStringLiteral("CAPKG_336")).asString().size() > 6)
            falha(prefixo + QStringLiteral(".O campo Capacidade (KG) do Veículo ") + placa +
                  QStringLiteral(" ultrapassou 6 caracteres."));
        if (!validarUF(veiculos.fieldByName(QStringLiteral("UF_342")).asString()))
            falha(prefixo + QStringLiteral(".O campo UF Placa do Veículo ") + placa + QStringLiteral(" está incorreto."));
        if (!validarUF(veiculos.fieldByName(QStringLiteral("UF_349")).asString()))
            falha(prefixo + QStringLiteral(".O campo UF do Proprietário do Veículo ") + placa +
                  QStringLiteral(" está incorreto."));
    }

    db::Query icms;
    icms.setObjectName(QStringLiteral("Q_TagsCTe"));
    icms.setSqlText(kSqlTagsICMSCTe);
    icms.paramByName(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    icms.open();
    const auto vazio = [&icms](const char* campo) { return icms.fieldByName(QLatin1String(campo)).asString().isEmpty(); };
    const QString base = QStringLiteral(".O campo Base de Cálculo ICMS deverá ser preenchido.");
    const QString aliquota = QStringLiteral(".O campo Alíquota ICMS deverá ser preenchido.");
    const QString valor = QStringLiteral(".O campo Valor Imposto ICMS deverá ser preenchido.");
    const QString cst = icms.isEmpty() ? QString() : icms.fieldByName(QStringLiteral("CST")).asString();
    if (cst == QLatin1String("00") || cst == QLatin1String("20")) {
        if (cst == QLatin1String("20")) {
            const QString reducao = icms.fieldByName(QStringLiteral("REDUCAO")).asString();
            if (reducao.isEmpty() || reducao == QLatin1String("0.00"))
                falha(prefixo + QStringLiteral(".O campo Alíquota Redução ICMS deverá ser preenchido."));
        }
        if (vazio("BASE"))
            falha(prefixo + base);
        if (vazio("ALIQUOTA"))
            falha(prefixo + aliquota);
        if (vazio("VALOR"))
            falha(prefixo + valor);
    } else if (cst == QLatin1String("60")) {
        if (vazio("BASE"))
            falha(prefixo + base);
        if (vazio("VALOR"))
            falha(prefixo + valor);
        if (vazio("ALIQUOTA"))
            falha(prefixo + aliquota);
    }
    return valido;
}
