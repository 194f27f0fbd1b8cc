#pragma once

#include "platform/net/ordered_json.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// What the card-checkout client's operations and reply processors share: reading the API's
// replies and writing the order's card history.
namespace billing::checkout {

// Link ids and order numbers go into later request paths: only letters, digits, "-" and "_".
bool identificadorValido(const QString& id);

// The reply as a JSON object; an empty object when it is none.
net::OrderedJson objetoDaResposta(const QString& retorno);
// A member's text (the key compared without regard to case); empty when absent.
QString texto(const net::OrderedJson& objeto, const QString& chave);
// A member that is an object, or the first element of a member that is an array; an empty object
// when there is none.
net::OrderedJson filho(const net::OrderedJson& objeto, const QString& chave);
// An ISO 8601 date-time of a reply, in local time; invalid when the text is none.
QDateTime dataIso(const QString& texto);
// An amount in cents (text) as currency units.
double valorDeCentavos(const QString& centavos);

// One row of MERVA_VEN.HISTORICO_TRANSACAO_CARTAO.
struct LinhaHistorico
{
    double sequencialPedido = 0;
    QString operacao;
    QDateTime data;
    QDateTime dataEvento;
    QDateTime vigencia; // invalid: none
    QVariant valor;     // null: none
    int status = 0;
    QString bandeira;
    QString codigoAutorizacao;
    QString link;
};

// Inserts the row on the database component `alias` (its id from the history's sequence).
void inserirHistorico(const QString& alias, const LinhaHistorico& linha);

} // namespace billing::checkout
