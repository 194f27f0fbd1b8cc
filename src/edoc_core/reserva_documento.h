#pragma once

#include <QString>

// The claim every fiscal document takes before it goes out, whatever its kind: many desktops share
// the database, and two of them may press "Envia" (or cancel) on the same row at once. The row is
// taken in one conditional update, committed at once: the desktop whose update changed the row has
// it, the other one is told and sends nothing. An answer that leaves a document in process never
// takes back what another answer settled (a duplicate's 204 after the first send's authorisation).

// Where a kind keeps its rows.
struct TabelaDocumento
{
    QString tabela;   // "MERVA_NFE.NOTA_FISCAL"
    QString id;       // the key column, bound as :ID
    QString situacao; // the status column
    QString usuarioTransmissao; // the transmitting user's column; empty when the kind has none
    QString descricao;          // "a NFe", for the messages
};

namespace documento {
const TabelaDocumento& mdfe();
const TabelaDocumento& nfe();  // NF-e and NFS-e: both are rows of the note table
const TabelaDocumento& nfse();
const TabelaDocumento& cte();
const TabelaDocumento& nfce(); // the point of sale's coupons
} // namespace documento

// 'D' (or a row without status) to 'P', with the transmitting user, where it is still in typing;
// true when this desktop got it.
bool reservarParaEnvio(const TabelaDocumento& tabela, double id, const QString& conexao);
// 'A' to 'P' before a cancellation goes out, so that a lost answer is read again by "Resolve";
// false when another desktop changed it meanwhile.
bool reservarParaCancelamento(const TabelaDocumento& tabela, double id, const QString& conexao);
// 'P' for an answer that leaves the document in process: only a row in typing or in process takes
// it, an authorised, cancelled, closed or denied one keeps its status.
void manterEmProcessamento(const TabelaDocumento& tabela, double id, const QString& conexao);
// Gives a claimed row back to typing when nothing was transmitted (only from 'P').
void devolverParaDigitacao(const TabelaDocumento& tabela, double id, const QString& conexao);

