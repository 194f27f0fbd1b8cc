#include "platform/db/oracle_functions.h"
#include "platform/db/routine_registry.h"
#include "platform/db/session_context.h"
#include "standin/erp/routines/erp_routines.h"
#include "standin/erp/routines/oracle_values.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace erp::routines {
namespace {

[[noreturn]] void recusaTitulo(const QString& texto)
{
    throw db::OracleError(QStringLiteral("ORA-20001: ") + texto);
}

QVariant numeroTitulo(db::RoutineContext& context, const QVariant& argumento)
{
    const QVariant titulo = toNumber(argumento, context.session().nls);
    if (titulo.isNull())
        recusaTitulo(QStringLiteral("Título a receber não informado."));
    return titulo;
}

// A DATE argument as the engine hands it over (its storage text) or a date value.
QDate dataArgumento(const QVariant& valor)
{
    if (valor.isNull())
        return {};
    if (valor.metaType().id() == QMetaType::QDate)
        return valor.toDate();
    if (valor.metaType().id() == QMetaType::QDateTime)
        return valor.toDateTime().date();
    const QString texto = valor.toString().trimmed();
    const QDateTime dataHora = QDateTime::fromString(texto, QString::fromLatin1(db::kDateTimeStorageFormat));
    return dataHora.isValid() ? dataHora.date()
                              : QDate::fromString(texto.left(10), QStringLiteral("yyyy-MM-dd"));
}

double centavos(double valor)
{
    return std::round(valor * 100.0) / 100.0;
}

// Draws the title's nosso número: the next number of the bank (numbering 'B', the default) or of
// the title's account (numbering 'C'), never below the account's range start, led by the
// account's prefix and padded to the width of its range end. A title that has one keeps it.
// Registered as writing: the statement holds the write lock from before it reads the counter, so
// two desktops never draw the same number.
QVariant geraNossoNumero(db::RoutineContext& context, QVariantList& args)
{
    const QVariant titulo = numeroTitulo(context, args.value(0));
    const QList<QVariantList> linhas = context.queryRows(
        QStringLiteral("SELECT T.NUMERO_TITULO_BANCO, T.CODIGO_BANCO, "
                       "COALESCE(T.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE), "
                       "COALESCE(B.TIPO_NUMERACAO_BOLETO, 'B'), B.NUMERO_BOLETO, B.CODIGO_BANCO "
                       "FROM MERVA_FIN__TITULO_RECEBER T "
                       "LEFT JOIN MERVA_FIN__BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO "
                       "WHERE T.SEQUENCIAL_TITULO_RECEBER = ?1"),
        {titulo});
    if (linhas.isEmpty())
        recusaTitulo(QStringLiteral("Título a receber %1 não encontrado.").arg(titulo.toString()));
    const QVariantList& t = linhas.front();
    if (!t.value(0).toString().trimmed().isEmpty())
        return {};
    if (t.value(5).isNull())
        recusaTitulo(
            QStringLiteral("O título %1 não está relacionado a nenhum banco.").arg(titulo.toString()));
    const QVariant conta = t.value(2);
    const bool porConta = t.value(3).toString() == QLatin1String("C");
    if (porConta && conta.isNull())
        recusaTitulo(QStringLiteral("O título %1 não tem conta corrente para a numeração do boleto.")
                         .arg(titulo.toString()));

    const QList<QVariantList> contas = context.queryRows(
        QStringLiteral("SELECT NUMERO_BOLETO, NOSSO_NUMERO_INI, NOSSO_NUMERO_FIM, PREFIXO_BOLETO "
                       "FROM MERVA_FIN__CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = ?1"),
        {conta});
    const QVariantList c = contas.isEmpty() ? QVariantList() : contas.front();
    const qint64 ultimo = porConta ? c.value(0).toLongLong() : t.value(4).toLongLong();
    const qint64 proximo = std::max(ultimo + 1, c.value(1).toLongLong());

    if (porConta)
        context.exec(QStringLiteral("UPDATE MERVA_FIN__CONTA_CORRENTE SET NUMERO_BOLETO = ?1 "
                                    "WHERE SEQUENCIAL_CONTA_CORRENTE = ?2"),
                     {proximo, conta});
    else
        context.exec(QStringLiteral("UPDATE MERVA_FIN__BANCO SET NUMERO_BOLETO = ?1 WHERE CODIGO_BANCO = ?2"),
                     {proximo, t.value(5)});

    QString numero = QString::number(proximo);
    if (!c.value(2).isNull())
        numero = numero.rightJustified(QString::number(c.value(2).toLongLong()).size(), QLatin1Char('0'));
    numero.prepend(c.value(3).toString().trimmed());
    context.exec(QStringLiteral("UPDATE MERVA_FIN__TITULO_RECEBER SET NUMERO_TITULO_BANCO = ?1 "
                                "WHERE SEQUENCIAL_TITULO_RECEBER = ?2"),
                 {numero, titulo});
    return {};
}

// What is still open of the title: its value less what was received; null for an unknown title.
// The date is the day the value is asked for; payments carry no date here, so it does not change
// the answer.
QVariant valorAberto(db::RoutineContext& context, QVariantList& args)
{
    const QVariant titulo = numeroTitulo(context, args.value(0));
    const QList<QVariantList> linhas =
        context.queryRows(QStringLiteral("SELECT VALOR, VALOR_RECEBIDO FROM MERVA_FIN__TITULO_RECEBER "
                                         "WHERE SEQUENCIAL_TITULO_RECEBER = ?1"),
                          {titulo});
    if (linhas.isEmpty())
        return {};
    return centavos(linhas.front().value(0).toDouble() - linhas.front().value(1).toDouble());
}

// The open value brought to the date: after the due date, the fine (MULTA percent of the value)
// once and the daily interest (MORA_DIARIA, an amount) for each day late.
QVariant valorAtualizado(db::RoutineContext& context, QVariantList& args)
{
    const QVariant titulo = numeroTitulo(context, args.value(0));
    const QList<QVariantList> linhas = context.queryRows(
        QStringLiteral("SELECT VALOR, VALOR_RECEBIDO, DATA_VENCIMENTO, MULTA, MORA_DIARIA "
                       "FROM MERVA_FIN__TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = ?1"),
        {titulo});
    if (linhas.isEmpty())
        return {};
    const QVariantList& t = linhas.front();
    double valor = t.value(0).toDouble() - t.value(1).toDouble();
    const QDate vencimento = dataArgumento(t.value(2));
    const QDate data = dataArgumento(args.value(1));
    if (vencimento.isValid() && data.isValid() && data > vencimento) {
        valor += t.value(0).toDouble() * t.value(3).toDouble() / 100.0;
        valor += t.value(4).toDouble() * double(vencimento.daysTo(data));
    }
    return centavos(valor);
}

// The title's instalment as three digits ("001"); null when it has none.
QVariant parcela(db::RoutineContext& context, QVariantList& args)
{
    const QVariant titulo = toNumber(args.value(0), context.session().nls);
    const QVariant numero = context.queryValue(
        QStringLiteral(
            "SELECT NUMERO_PARCELA FROM MERVA_FIN__TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = ?1"),
        {titulo});
    if (numero.isNull())
        return {};
    return QString::number(numero.toLongLong()).rightJustified(3, QLatin1Char('0'));
}

} // namespace

void registerPkgTituloReceber(db::RoutineRegistry& registry)
{
    registry.addProcedure(QStringLiteral("MERVA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO"), 1, geraNossoNumero);
    registry.addFunction(QStringLiteral("MERVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO"), 2, valorAberto);
    registry.addFunction(QStringLiteral("MERVA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO"), 2, valorAtualizado);
    registry.addFunction(QStringLiteral("MERVA_FIN.PARCELA"), 1, parcela);
}

} // namespace erp::routines
