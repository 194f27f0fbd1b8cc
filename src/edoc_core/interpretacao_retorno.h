#pragma once

#include "edoc_core/retorno_manager.h"

#include <QString>
#include <functional>

// The description of a document status letter, from the database function
// merva_nfe.descricao_situacao (cut to 100 characters); empty when it knows none.
QString descricaoSituacaoNFe(const QString& situacao);

using DescricaoSituacao = std::function<QString(const QString& situacao)>;

// A parsed reply in document terms: the parts of the access key (model, series, number, issue-mode
// digit, check digit), the EPEC flag, the raw cStat and xMotivo as return code and text, the status
// letter of the cStat with its description, the dates and protocols, and the complete reply.
// `resultado` is filled as far as it got also when a step fails; the failure raises "Atenção! O
// Manager eDoc encontrou problemas com este documento! Verifique! " and its message on a new line
// (an empty or non-numeric cStat fails so).
void completarRetornoManager(const TRetornoManager& retorno, TRetornoManager& resultado, double id,
                             const DescricaoSituacao& descricao = descricaoSituacaoNFe);

// Whether a reply's text confirms that a document sent under the issue mode `modo` was issued in
// contingency ("FS-DA": REGISTRADA and 999; "CONTINGENCIA": REGISTRADA; "DPEC": DPEC, 124 and
// RECEBIDO; "EPEC": EPEC, 124 and RECEBIDO or ENVIAD; letter case aside). Other modes never are.
bool contingenciaConfirmada(const QString& modo, const QString& texto);

// The marks of a document sent under `modo`, shared by the kit's and the server's results: an EPEC
// document refused with 468 gets the sentence asking to wait (after `quebra`); a confirmed
// contingency issue is in process under that mode (999 offline, 124 DPEC and EPEC).
void marcarContingencia(TRetornoManager& resultado, const QString& modo, bool confirmada, const QString& quebra);

// The stored result of one document sent under the issue mode `modo` ("FS-DA", "CONTINGENCIA",
// "DPEC", "EPEC", "Normal" or empty): the completed reply, and, when the reply's text confirms a
// contingency issue of that mode, the document in process under that mode. Never writes to the
// database. A failure raises "Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! "
// and its message on a new line; `resultado` keeps what was filled.
void interpretarRetornoManager(int id, const TRetornoManager& retorno, TRetornoManager& resultado,
                               const QString& modo, const DescricaoSituacao& descricao = descricaoSituacaoNFe);
