#pragma once

#include "edoc_core/conexao_padrao.h"

#include <QString>

// The access key a document is sent under repeats its issue mode: its 35th digit is the
// document's `tpEmis` (the authority refuses a key that says otherwise, 227). A document issued in
// contingency is keyed for that mode when it is sent; one sent normally again after a refusal gets
// its normal key back.

// The key with `tpEmis` as its issue-mode digit and its check digit made again; the key as it is
// when it already says so, or when it is no key or `tpEmis` no digit 1 to 9.
QString chaveComFormaEmissao(const QString& chave, int tpEmis);

// The CT-e layout's `tpEmis` of an issue-mode code of the CT-e list (`MERVA_FIS.CTE.FORMA_EMISSAO`):
// EPEC is code 2 in the list and 4 in the layout; every other code is its own.
int tpEmisCTe(int formaEmissao);

// Keys the NF-e for the issue mode stored on it (FORMA_EMISSAO) and returns the key in force. When
// the key changes it is written in one transaction on the note and wherever a document still in
// typing names the note by its key: the CT-e that carry it, the manifests that list it, the notes
// that refer to it. A document already sent keeps the key it was signed with. A failure raises
// "Problemas ao setar a forma de Emissão para Contingência! " with the database's message.
QString chavearNFeParaFormaEmissao(int id_nota, const QString& conexao = kConexaoPadrao);
// The same for a CT-e (its layout's tpEmis, tpEmisCTe): the CT-e itself, the manifests in typing
// that list it, and the CT-e in typing that name it as a previous, complemented or referenced
// CT-e. A failure raises "Problemas ao setar a forma de Emissão do CTe! " with the message.
QString chavearCTeParaFormaEmissao(int id_cte, const QString& conexao = kConexaoPadrao);

// The signed document a document issued in EPEC or FS-DA was printed with, as stored on it
// (`armazenado`: the file the kit kept, with or without XML declaration): the element
// `<prefixo ...>` whose Id is prefixo + `chave`, signed, of issue mode `tpEmis`, not yet joined to
// an authorisation. Empty when the stored text is not that document. That very document is what
// the authority must receive: its DANFE (DACTE) already travels with the goods.
QString documentoContingenciaPendente(const QString& armazenado, const QString& prefixo, const QString& chave,
                                      int tpEmis);

