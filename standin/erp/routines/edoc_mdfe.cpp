#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

#include <QDate>
#include <QRandomGenerator>
#include <cmath>

namespace erp::routines {
namespace {

const QString kReplicacao = QStringLiteral("MERVA.PKG_RPL.REPLICACAO");

// The replication switch only marks the session: the stand-in replicates nothing.
QVariant replicacao(db::RoutineContext& context, bool ativa)
{
    context.session().packageState.insert(kReplicacao, ativa ? 1 : 0);
    return {};
}

// The validity date of a technical note for a company, model and environment: the company's own
// row, else the row without company; null when the note is unknown there.
QVariant dataVigenciaNotaTecnica(db::RoutineContext& context, QVariantList& args)
{
    const QString codigo = args.value(0).toString().trimmed();
    const QVariant empresa = toNumber(args.value(1), context.session().nls);
    const QString modelo = args.value(2).toString().trimmed();
    const QVariant versao = toNumber(args.value(3), context.session().nls);
    const QString ambiente = args.value(4).toString().trimmed().left(1).toUpper();
    if (codigo.isEmpty() || versao.isNull())
        return {};
    const QList<QVariantList> linhas = context.queryRows(
        QStringLiteral("SELECT CODIGO_EMPRESA, DATA_VIGENCIA, VERSAO FROM MERVA_PDV__NOTA_TECNICA_VIGENCIA "
                       "WHERE CODIGO_TECNICO = ?1 AND MODELO_DOCUMENTO = ?2 AND AMBIENTE = ?3 "
                       "AND (CODIGO_EMPRESA IS NULL OR CODIGO_EMPRESA = ?4) "
                       "ORDER BY CASE WHEN CODIGO_EMPRESA IS NULL THEN 1 ELSE 0 END"),
        {codigo, modelo, ambiente, empresa});
    for (const QVariantList& linha : linhas)
        if (std::abs(linha.value(2).toDouble() - versao.toDouble()) < 1e-9)
            return linha.value(1);
    return {};
}

// Modulo 11 with weights 2 to 9 from the right; 0 when the rest is 0 or 1.
int digitoModulo11(const QString& numeros)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = numeros.size() - 1; i >= 0; --i) {
        soma += numeros.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// The second bar code of a note issued on paper in contingency (FS-DA): state, issue mode 5,
// emitter (both from the note's key), the note's total in cents, own and retained ICMS markers
// (the stand-in knows no ICMS: 2, none), the day of issue and a check digit. Null without a key.
QVariant chaveAcessoContingencia(db::RoutineContext& context, QVariantList& args)
{
    const QList<QVariantList> linhas = context.queryRows(
        QStringLiteral("SELECT CHAVE_ACESSO, VALOR_TOTAL, DATA_EMISSAO FROM MERVA_NFE__NOTA_FISCAL "
                       "WHERE ID_NOTA_FISCAL = ?1"),
        {toNumber(args.value(0), context.session().nls)});
    if (linhas.isEmpty())
        return {};
    const QString chave = digitos(linhas.front().value(0));
    if (chave.size() != 44)
        return {};
    const qint64 centavos = std::llround(linhas.front().value(1).toDouble() * 100.0);
    const QDate emissao = QDate::fromString(linhas.front().value(2).toString().left(10), Qt::ISODate);
    const QString base = chave.left(2) + QStringLiteral("5") + chave.mid(6, 14) +
                         QStringLiteral("%1").arg(centavos, 14, 10, QLatin1Char('0')) + QStringLiteral("22") +
                         QStringLiteral("%1").arg(emissao.isValid() ? emissao.day() : 0, 2, 10, QLatin1Char('0'));
    return base + QString::number(digitoModulo11(base));
}

} // namespace

QString chaveAcessoMDFe(db::RoutineContext& context, const QVariant& idMdfe)
{
    const QList<QVariantList> linhas = context.queryRows(
        QStringLiteral("SELECT U.CODIGO_ORGAO_SEFAZ, M.DATA_EMISSAO, E.CPF_CNPJ, M.MODELO_CODIGO_DOCUMENTO, "
                       "M.SERIE, M.NUMERO_MDFE, M.FORMA_EMISSAO "
                       "FROM MERVA_FIS__MDFE M "
                       "LEFT JOIN MERVA_VEN__ENTIDADE E ON E.ID_ENTIDADE = M.EMITENTE_ID_ENTIDADE "
                       "LEFT JOIN MERVA_MAT__ESTADO U ON U.UF = E.UF "
                       "WHERE M.ID_MDFE = ?1"),
        {idMdfe});
    if (linhas.isEmpty())
        return {};
    const QVariantList& m = linhas.front();
    const QDate emissao = QDate::fromString(m.value(1).toString().left(10), Qt::ISODate);
    const QString documento = digitos(m.value(2));
    const QString serie = m.value(4).toString().trimmed();
    const QString modelo = m.value(3).toString().trimmed().isEmpty() ? QStringLiteral("58") : m.value(3).toString();
    if (m.value(0).isNull() || !emissao.isValid() || documento.isEmpty() || documento.size() > 14 ||
        serie.isEmpty() || digitos(serie) != serie || serie.size() > 3 || m.value(5).isNull())
        return {};
    const qint64 forma = m.value(6).isNull() ? 1 : m.value(6).toLongLong();
    // The numeric code is drawn at random (never the manifest's number), so that nobody can guess
    // a key from the number; the key keeps it for good.
    const qint64 numero = m.value(5).toLongLong();
    qint64 codigo = numero;
    while (codigo == numero)
        codigo = QRandomGenerator::system()->bounded(qint64(100000000));
    const QString base = QStringLiteral("%1").arg(m.value(0).toLongLong(), 2, 10, QLatin1Char('0')) +
                         emissao.toString(QStringLiteral("yyMM")) + documento.rightJustified(14, QLatin1Char('0')) +
                         modelo.rightJustified(2, QLatin1Char('0')) + serie.rightJustified(3, QLatin1Char('0')) +
                         QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + QString::number(forma) +
                         QStringLiteral("%1").arg(codigo, 8, 10, QLatin1Char('0'));
    return base + QString::number(digitoModulo11(base));
}

void registerEdocMdfe(db::RoutineRegistry& registry)
{
    registry.addProcedure(QStringLiteral("MERVA.PKG_RPL.ENABLE_REPLICATION_MODE"), 0,
                          [](db::RoutineContext& context, QVariantList&) { return replicacao(context, true); },
                          db::RoutineRegistry::Access::Reads);
    registry.addProcedure(QStringLiteral("MERVA.PKG_RPL.DISABLE_REPLICATION_MODE"), 0,
                          [](db::RoutineContext& context, QVariantList&) { return replicacao(context, false); },
                          db::RoutineRegistry::Access::Reads);
    registry.addFunction(QStringLiteral("MERVA_PDV.DATAVIGENCIANOTATECNICA"), 5, dataVigenciaNotaTecnica);
    registry.addFunction(QStringLiteral("MERVA_NFE.CHAVE_ACESSO_CONTINGENCIA"), 1, chaveAcessoContingencia);
}

} // namespace erp::routines
