#pragma once

#include <QImage>

namespace db {
class DataSet;
class Query;
} // namespace db

// The company logo of a report of the document managers, as the report's before-print handler
// finds its image: loaded the first time the report prints while the image shows (the tag then 1),
// and kept for every later print of the same form.
struct ImagemLogotipoRelatorio
{
    bool visivel = true;
    int tag = 0;
    QImage imagem;
};

// The before-print handlers of the NFS-e conference copy (image ppImage5) and of the pallet voucher
// (ppImage7): the logo loaded at most once; a failure leaves the image as it was, unnoticed.
void carregarLogotipoRelatorio(ImagemLogotipoRelatorio& imagem);

// The band handlers of the NFS-e conference copy: the instalments and items reopened for the
// current invoice of `nfse` (parameter ID_NOTA_FISCAL of both queries).
void reabrirDetalhesConferenciaNFSe(const db::DataSet& nfse, db::Query& faturas, db::Query& itens);
