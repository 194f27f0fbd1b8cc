#pragma once

#include "edoc_core/relatorios/carta_frete_banco.h"

#include <QString>

class IAvisosUsuario;

namespace db {
class DataSet;
}

// The freight letters of the selected CT-e read for printing, shared by both managers.

// The letters of the CT-e in key list 1 that are also in key list `chave` (5: printed before,
// 6: printed for the first time), one row per letter of a CT-e not subcontracted to the company's
// own fleet (`Q_CartaFrete`, `Q_CartaFreteImpressa`).
QString sqlCartaFrete(int chave);

// The letters of the CT-e of key lists 5 and 6 read into the sheet's rows (the numbers of the
// CT-e's documents, the letter's number and the emitter's header choice filled in).
CartasFreteSelecionadas lerCartasFrete();

// Sorts the selected CT-e (`selecao`: ID_CTE, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, in the
// selection's order) into key list 5 (a print of its letter exists) or 6; a CT-e issued in normal
// mode that is not authorised is told and left out. Then reads them (`lerCartasFrete`).
CartasFreteSelecionadas selecionarCartasFrete(db::DataSet& selecao, IAvisosUsuario& avisos);
