#pragma once

#include "edoc_core/relatorios/carta_frete_banco.h"

// The freight letters of the CT-e of key list 1 as the server-mode manager prints them: a CT-e
// issued normally that is not authorised is announced ("O CT-e … Não esta com situação
// Autorizada! Por favor Verifique.") and left out (one issued in contingency is printed in any
// status); the others are split into letters never printed (key list 6) and printed before (key
// list 5). Answers whether the selection had any CT-e.
bool lerCartasFreteSelecionadas(CartasFreteSelecionadas& cartas);
