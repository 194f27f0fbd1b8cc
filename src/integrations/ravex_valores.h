#pragma once

#include "platform/net/ordered_json.h"

#include <QDateTime>
#include <QString>

// How values travel to the Ravex REST service.
namespace integracoes::ravex {

// A decimal as the field renders it ("1234,5") with its first comma made a point ("1234.5").
QString decimal(QString texto);
// A date-time as ISO 8601 text with milliseconds and the suffix Z, the local clock value written
// without conversion ("2025-01-28T14:05:09.120Z").
QString data(const QDateTime& quando);
// Whether a text is an id that may be stored and put into later addresses: letters, digits,
// "_" and "-", 1 to 64 of them.
bool idSimples(const QString& id);

// A request body, keys in the order added.
class Corpo
{
public:
    Corpo& texto(const QString& chave, const QString& valor);
    Corpo& decimal(const QString& chave, const QString& valor);
    Corpo& data(const QString& chave, const QDateTime& valor); // null when the date is not valid
    Corpo& numero(const QString& chave, qint64 valor);
    Corpo& booleano(const QString& chave, bool valor);
    Corpo& nulo(const QString& chave);
    QString json() const { return m_objeto.toJson(); }

private:
    net::OrderedJson m_objeto = net::OrderedJson::object();
};

} // namespace integracoes::ravex
