#pragma once

#include "edoc_core/relatorios/comprovante_entrega.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace db {
class DataSet;
}

// The delivery receipts and the stub list of the selected outbound notes read from the database,
// shared by both managers.

// The order category's flag for documents without fiscal validity of the note's outbound note.
int buscarDocumentoSemValidadeFiscal(double id_nota_fiscal);

// Which selected notes get receipts: authorised, cancelled or denied notes, notes issued in a
// contingency mode and notes whose category issues documents without fiscal validity; the
// numbers of the others, in the selection's order (`selecao`: ID_NOTA_FISCAL, NUMERO_DOCUMENTO,
// SITUACAO, FORMA_EMISSAO).
struct SelecaoComprovantes
{
    QList<double> imprimiveis;
    QStringList recusadas;
};
SelecaoComprovantes selecionarComprovantes(db::DataSet& selecao);

// The receipts of the notes (those with an outbound note and items), each note's items in parts of
// `linhas` lines; the orders of the notes go to key list 13.
std::vector<ReciboComprovante> lerRecibosComprovante(const QList<double>& notas, int linhas);

// The stub list: the outbound NF-e of the notes of companies the user may see, ordered by
// romaneio, issue date and number (columns as `Q_Canhotos` names them).
std::vector<QVariantMap> lerCanhotos(const QList<double>& notas);
report::Document documentoCanhotos(const std::vector<QVariantMap>& canhotos);
