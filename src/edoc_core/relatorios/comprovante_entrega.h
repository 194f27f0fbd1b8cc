#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace db {
class DataSet;
}

namespace report {
class Document;
}

// The delivery receipts of outbound notes: each note's item lines in parts of a fixed number of
// lines, every part a receipt of the same height, two receipts a page ("1a. Via", "2a. Via").

struct ParteComprovante
{
    double id_nota_fiscal = 0;
    int quebra = 0;       // this part, from 1
    int quebra_final = 0; // the note's parts
    int inicio_selecao = 0;
    int fim_selecao = 0;
};

// The parts of the notes, in the notes' order; `itens` is each note's id and its number of item
// lines (notes without items give no part).
std::vector<ParteComprovante> partesComprovante(const std::vector<std::pair<double, int>>& itens, int linhas);

// One receipt: its part, the note's header row and the part's item rows (upper-case columns:
// DESCRICAO, QUANTIDADE, PESO, VALOR_TOTAL), and on the last part the note's totals and its
// receivables (the header's TITULOS, a text).
struct ReciboComprovante
{
    ParteComprovante parte;
    QVariantMap nota;
    std::vector<QVariantMap> itens;
};

// A4, two receipts a page, each `linhas` item lines high whatever it holds; the parts before the
// last end with the continuation line, the last with the totals. With `reciboPagamento` every page
// ends with the receipt of the payment made on delivery.
report::Document documentoComprovantes(const std::vector<ReciboComprovante>& recibos, int linhas,
                                       bool reciboPagamento = false);

// Whether the receipts end with the payment receipt: the company's sales parameters (the managers'
// Q_ParametrosVendas, open on the current company) have IMPRIME_RECIBO_PGTO_ENTREGA 1 (and the
// orders have no traceability lines: comprovante_rastreabilidade.h).
bool imprimeReciboPagamentoEntrega(const db::DataSet* parametrosVendas);

// The warning about notes left out of the receipts (neither authorised, cancelled nor denied); it
// says that the others were printed only when some were.
QString avisoComprovantesRecusados(const QStringList& numerosRecusados, bool outrosImpressos);

// What the clerk is told when the chosen receipts and stubs have nothing to print for the selection.
QString avisoSemComprovantes();
