#pragma once

#include <QtGlobal>

namespace standin {

// The ports the demo's settings ([PlugBoleto] of mdfe.ini, written by the host) name.
inline constexpr quint16 kPortaPlugBoletoDemo = 8120;
inline constexpr quint16 kPortaPlugBoletoImpressaoDemo = 8121;
// The demo's software house (an invented CNPJ with valid check digits). Its token is not a
// constant: scripts/run draws one per run and hands it to both sides in MDFE_PLUGBOLETO_TOKEN.
inline constexpr const char* kCnpjSoftwareHouseDemo = "11222333000181";
inline constexpr const char* kVariavelTokenPlugBoleto = "MDFE_PLUGBOLETO_TOKEN";

} // namespace standin
