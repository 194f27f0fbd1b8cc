#pragma once

#include "edoc_core/relatorios/carta_frete.h"

#include <functional>
#include <vector>

namespace report {
class Document;
}

// The freight letters' prints as the database keeps them: a row per valid print, the users who
// may reprint a letter as a valid copy, and the inbound note that books a letter.

// One print row of the letter (`MERVA_FIS.CTE_CARTA_FRETE_EMISSAO`) with the database user and the
// server's date and time, committed at once.
void registrarEmissaoCartaFrete(double sequencial_carta_frete);

// Whether the database user is in `MERVA_FIS.PARAMETROS_USUARIO_2VIA`.
bool usuarioReimprimeCartaFrete();

// The selected letters read for printing: printed for the first time, and printed before. Rows as
// `Q_CartaFrete` gives them (SEQUENCIAL_CARTA_FRETE, ID_CTE, NUMERO_CARTA_FRETE, ...).
struct CartasFreteSelecionadas
{
    std::vector<CartaFreteImpressao> novas;
    std::vector<CartaFreteImpressao> impressas;
};

// New letters are recorded and printed as valid copies; letters printed before are reprinted as
// `decidirReimpressao` decides for the user (recorded only when valid). `saida` prints or previews.
void imprimirCartasFrete(const CartasFreteSelecionadas& cartas,
                         const std::function<void(const report::Document&)>& saida,
                         const std::function<RespostaReimpressao(const QString& texto)>& perguntar);

// Books each letter without an inbound note yet as one (through its CT-e).
void geraNotaEntradaCartaFrete(const CartasFreteSelecionadas& cartas);
