#include "standin/erp/routines/oracle_values.h"

#include "platform/db/oracle_functions.h"
#include "platform/db/session_context.h"

#include <QRegularExpression>
#include <cmath>

namespace erp::routines {
namespace {

QVariant numberValue(double number)
{
    double whole = 0;
    if (std::modf(number, &whole) == 0.0 && std::fabs(whole) < 9.0e15)
        return QVariant(qint64(whole));
    return QVariant(number);
}

[[noreturn]] void conversionError()
{
    throw db::OracleError(
        QStringLiteral("ORA-06502: PL/SQL: numeric or value error: character to number conversion error"));
}

} // namespace

QVariant toNumber(const QVariant& value, const db::NlsSettings& nls)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QVariant(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return numberValue(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        const QString decimal = QRegularExpression::escape(QString(nls.decimalSeparator));
        const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+(%1\\d*)?|%1\\d+)$").arg(decimal));
        if (!pattern.match(text).hasMatch())
            conversionError();
        QString plain = text;
        plain.replace(nls.decimalSeparator, QLatin1Char('.'));
        return numberValue(plain.toDouble());
    }
    default:
        conversionError();
    }
}

QString digitos(const QVariant& valor)
{
    QString texto;
    for (const QChar c : valor.toString())
        if (c.isDigit())
            texto.append(c);
    return texto;
}

} // namespace erp::routines
