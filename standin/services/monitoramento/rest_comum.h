#pragma once

#include "platform/net/ordered_json.h"
#include "standin/services/http/servidor_http.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the trip-monitoring REST stand-ins share: JSON replies and the reading of requests.
namespace standin::rest {

// application/json; charset=utf-8
RespostaHttp json(const QString& corpo, int status = 200);
RespostaHttp json(const net::OrderedJson& corpo, int status = 200);
// {"error":[mensagem]}
RespostaHttp erro(const QString& mensagem, int status);

// The path's segments after `prefixo` (the service's base path), each percent-decoded on its own,
// so a value holding "/" stays one segment. Empty when the path does not start with the prefix.
QStringList segmentos(const RequisicaoGravada& r, const QString& prefixo);

// The request's body as JSON when it declares application/json and parses; std::nullopt otherwise.
std::optional<net::OrderedJson> corpoJson(const RequisicaoGravada& r);

} // namespace standin::rest
