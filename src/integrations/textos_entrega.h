#pragma once

#include <QString>

// The text rules of the delivery places that the monitoring services receive.
namespace integracoes {

// "Ç", "Ã" and "Õ" as "C", "A" and "O".
QString semCedilhaETil(const QString& texto);
// Trafegus's address line: the street (without cedilla and tilde, trimmed), "," and the trimmed
// number; when that passes 50 characters the street is cut to 49 less the number's length.
QString enderecoTrafegus(const QString& rua, const QString& numero);
// The SMP's address line: the same join; when it passes 50 characters the street is cut to its
// first (street length, at most 49) less the number's length characters.
QString enderecoSmp(const QString& rua, const QString& numero);
// A CNPJ without ".", "/" and "-", first 14 characters.
QString cnpjSemPontuacao(const QString& cnpj);

} // namespace integracoes
