#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The traceability library's work: one order document posted to the traceability service.
namespace dllsafetrace {

// The limits of one exchange: the whole of it (connection, document, reply) and the reply's size.
inline constexpr int kTempoLimiteMs = 30000;
inline constexpr qint64 kRespostaMaximaBytes = 1024 * 1024;

// Posts `documento` (the order document, Windows-1252) to the service at `endereco` with the
// account `usuario`/`senha` (HTTP Basic), all four as the caller hands them (Windows-1252).
// Answers the service's reply in Windows-1252: its text on success, or a text that begins with
// "FALHA: " and says why (the service's own refusal, or what kept the document from it). Never
// raises.
QByteArray enviarDocumento(QByteArrayView endereco, QByteArrayView documento, QByteArrayView usuario,
                           QByteArrayView senha);

} // namespace dllsafetrace
