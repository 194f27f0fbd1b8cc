#pragma once

// Check digits recomputed here on purpose, apart from the engine, so that a fault in the engine's
// routines cannot hide itself in the expectations.

#include <string>

namespace teste {

inline char mod10(const std::string& s)
{
    int soma = 0;
    bool dobra = true;
    for (auto it = s.rbegin(); it != s.rend(); ++it, dobra = !dobra) {
        const int p = (*it - '0') * (dobra ? 2 : 1);
        soma += p / 10 + p % 10;
    }
    return char('0' + (10 - soma % 10) % 10);
}

// General digit of the bar code: weights 2..9 from the right, never 0.
inline char digitoGeral(const std::string& codigo43)
{
    int soma = 0;
    int peso = 2;
    for (auto it = codigo43.rbegin(); it != codigo43.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int d = 11 - soma % 11;
    return d >= 10 ? '1' : char('0' + d);
}

} // namespace teste
