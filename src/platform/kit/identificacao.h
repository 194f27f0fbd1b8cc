#pragma once

#include <QString>
#include <optional>

// How fiscal documents are identified: the states' IBGE codes, the access key and its check digit.
namespace kit {

QString somenteDigitos(const QString& texto);
// The IBGE code of a state ("SP" gives 35), 0 when unknown; and back ("" when unknown).
int codigoUF(const QString& uf);
QString siglaUF(int cUF);
// The offset in seconds of a state's legal time by its IBGE code (AC -05:00; AM, MS, MT, RO, RR
// -04:00; the others -03:00; Brazil keeps no daylight saving time), nothing for an unknown code.
std::optional<int> fusoDaUF(int cUF);
// The check digit (modulo 11) of the first 43 digits of an access key.
int digitoChave(const QString& chave43);
// 44 digits.
bool chaveBemFormada(const QString& chave);
// 44 digits whose last one is the check digit of the others.
bool chaveValida(const QString& chave);
// A CNPJ (14 digits) or a CPF (11 digits) whose two check digits (modulo 11) are right; a number of
// one repeated digit is no one's.
bool cnpjValido(const QString& cnpj);
bool cpfValido(const QString& cpf);

} // namespace kit
