#pragma once

#include "platform/db/dataset.h"

#include <QString>
#include <QVariant>
#include <functional>

class QObject;
namespace db {
class Query;
}

// The detail data sets of the manifest editor and its fixed lookup lists. Each detail holds the
// rows of one table for the manifest (:ID_MDFE) in cached-update mode; a new row takes its key from
// its sequence and the manifest's id.
namespace mdfe::detalhes {

struct Detalhe
{
    const char* nome;      // the data set's name on the editor
    const char* tabela;    // the table it writes
    const char* chave;     // key column
    const char* sequencia; // sequence of new keys
    QString sql;
    db::UpdateSql gravacao;
};

const Detalhe& documentos();
const Detalhe& motorista();
const Detalhe& valePedagio();
const Detalhe& ciot();
const Detalhe& lacre();
const Detalhe& percurso();
const Detalhe& contratante();
const Detalhe& seguro();
const Detalhe& pagamentoFrete();

// A detail data set owned by `dono`; idMdfe gives the manifest's id for new rows.
db::Query* cria(QObject* dono, const Detalhe& detalhe, std::function<QVariant()> idMdfe);
// A read-only query owned by `dono`.
db::Query* consulta(QObject* dono, const char* nome, const QString& sql);
// Closes and opens the query with the manifest's id (when it takes one).
void reabre(db::Query& query, const QVariant& idMdfe);
// Runs `acao`, then `reabre`, whatever the action's end: a failure of the action is the one
// reported; without one, a failure of the reopening is (never an empty grid said nothing of).
void executaEReabre(const std::function<void()>& acao, const std::function<void()>& reabre);


} // namespace mdfe::detalhes
