/*
 * Writes decimals, dates and ids the way the Ravex REST service takes them and gathers values into
 * a JSON body. Each of Corpo's adders appends one key and returns the body itself, so calls can be
 * chained; its decimal and date adders go through the free functions of the same name.
 */
#include "integrations/ravex_valores.h"

#include <QRegularExpression>

namespace integracoes::ravex {

QString decimal(QString texto)
{
    // Expects text without thousands separators: "1.234,5" would come out as "1.234.5".
    const qsizetype virgula = texto.indexOf(QLatin1Char(','));
    if (virgula >= 0)
        texto[virgula] = QLatin1Char('.');
    return texto;
}

QString data(const QDateTime& quando)
{
    return quando.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

bool idSimples(const QString& id)
{
    static const QRegularExpression simples(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return simples.match(id).hasMatch();
}

Corpo& Corpo::texto(const QString& chave, const QString& valor)
{
    m_objeto.add(chave, net::OrderedJson::string(valor));
    return *this;
}

Corpo& Corpo::decimal(const QString& chave, const QString& valor)
{
    return texto(chave, ravex::decimal(valor));
}

Corpo& Corpo::data(const QString& chave, const QDateTime& valor)
{
    // Without this check an invalid date, which toString renders as empty text, would travel as a
    // lone "Z".
    m_objeto.add(chave, valor.isValid() ? net::OrderedJson::string(ravex::data(valor)) : net::OrderedJson());
    return *this;
}

Corpo& Corpo::numero(const QString& chave, qint64 valor)
{
    m_objeto.add(chave, net::OrderedJson::number(valor));
    return *this;
}

Corpo& Corpo::booleano(const QString& chave, bool valor)
{
    m_objeto.add(chave, net::OrderedJson::boolean(valor));
    return *this;
}

Corpo& Corpo::nulo(const QString& chave)
{
    m_objeto.add(chave, net::OrderedJson());
    return *this;
}

} // namespace integracoes::ravex
