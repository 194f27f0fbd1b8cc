#pragma once

#include <QString>

// The cancellation data of a document manager: what the cancellation dialog hands back, read by
// the kinds' cancellation runs. The facade empties it before each run, so a dialog closed without
// an answer counts as not confirmed.
struct TDadosCancelamento
{
    QString justificativa;
    int reimprime = 0;
    bool cancelar = false;
    QString motivo; // "D" Desistência da Venda, "N" Novo Faturamento
    int recepcaoFisica = 0;
    int pedidoDestino = 0;
    // The dialog listed several documents with reader: their reception and destination order are
    // in the selection's rows, not in the two items above.
    bool variosDocumentosComLeitor = false;
    // The note's own reception and destination order (its selection row's `id_recepcao_produto`
    // and `sequencial_pedido_destino`), set per note by the cancellation runs.
    int recepcaoNota = 0;
    int pedidoDestinoNota = 0;
};
