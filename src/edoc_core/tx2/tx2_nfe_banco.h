#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/tx2/tx2_nfe.h"

#include <QString>

class IExibirLog;

// The NF-e builder over the database: reads the note views and the note's parts, applies the
// rules of tx2_nfe.h and the group builders of tx2_grupos_nfe.h, and stores the text on the note.
struct OpcoesTX2NFe
{
    // The manager's environment label ("Produção", "Homologação"; empty: production).
    QString rotuloAmbiente;
    // Progress lines (the entry-category check) and the payment check's red line.
    IExibirLog* log = nullptr;
    // The printer the header names (`impressora`): in kit mode the user's (impressoraEdocUsuario),
    // in server mode the one the fiscal-document server prints the DANFE on; empty: none.
    QString impressora;
};

// Fills nota.NFe with the note nota.id_nota ("INCLUIR" ... "SALVAR") and nota.chave_acesso with its
// 44-digit key, then stores the text in the note's ARQUIVO_TX2. Raises "Atenção! A Chave de acesso
// não foi gerada corretamente!" for a note without key, the entry-category and series checks'
// messages, and any database error.
void gerarTX2NFe(TNFe& nota, const OpcoesTX2NFe& opcoes);

// The note's document model code, "55" when it has none.
QString modeloDocumentoNota(int id_nota);

// For an entry note (tpNF 0) of origin 'ES' whose category moves no stock and has no reversal
// movement type: raises the category message. Logs the check when a log is given.
void validarCategoriaNotaEntrada(int tpNF, int id_nota, IExibirLog* log = nullptr);

// What the header rules read beyond the note's rows: the technical notes in force, the items'
// ICMS codes, the company's settings and the responsible technician's hash.
ContextoTX2NFe contextoTX2NFe(const LinhaNFe& nota, const QString& letraAmbiente);
