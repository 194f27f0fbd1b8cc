#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/retorno_manager.h"

#include <QColor>
#include <QString>
#include <QStringList>

// What the CT-e operations of the kit-mode manager store on the CT-e's row of MERVA_FIS.CTE. Each
// writer is one block with its own commit on the shared connection, unless it says otherwise; a
// failure is raised again as an error whose message is the writer's prefix followed by the
// database's.

// The issue mode the CT-e is sent under: its code, and for a contingency (emContingenciaCTe) the
// server's date and the contingency reason; other modes clear both. Sets
// `cte.descricaoFormaEmissao`.
void setarFormaEmissaoCTe(TCTe& cte, const TFormaEmissao& forma, const QString& motivoContingencia);
// The CT-e list's codes of a contingency: EPEC 2, FS-DA 5, SVC-RS 7, SVC-SP 8 (not normal 1 nor the
// NFF regime 3).
bool emContingenciaCTe(int formaEmissao);
// The signed CT-e a CT-e issued in EPEC or FS-DA waits to transmit: in process, of issue mode 2 or
// 5, its stored XML (ARQUIVO_CTE) that signed CT-e of its key; empty otherwise.
QString cteContingenciaPendente(double id_cte);
// The authorised XML in ARQUIVO_CTE; nothing for an empty text.
void gravarXMLCTe(const QStringList& xml, double id_cte);

// Stores a result by its status letter: A authorised, G denied, C cancelled (type "R"), P in
// process, D in typing (only with permitirDigitacao); any other letter stores nothing.
void aplicarSituacaoCTe(const TRetornoManager& retorno, bool permitirDigitacao);
// 'A' with the authorisation date ("dd/mm/yyyy hh:mm:ss") and protocol; only for a result in 'A'.
void setarSituacaoCTeAutorizada(const TRetornoManager& retorno);
// 'G' inside the replication mode, then the ERP's cancellation of what the CT-e produced.
void setarSituacaoCTeDenegado(double id_cte);
// 'D' and the normal issue mode.
void setarSituacaoCTeDigitacao(double id_cte);
// 'C' inside the replication mode, with the cancellation XML (the stored one kept when the list is
// empty) and date; for `tipo` "R" also the ERP's cancellation of what the CT-e produced.
void setarSituacaoCTeCancelado(double id_cte, const QString& chave_acesso, const QString& tipo,
                               const QStringList& pXmlCancelamento, const QString& pDataCancelamento);
// A cancellation answer: 101 and 135 are accepted and stored (protocol, reason, user, date, 'C')
// without a commit of their own (the caller's transaction commits), with an empty line and the
// message in green in `log`; any other code raises the message. Returns the code.
QString validaRetornoCancelamentoCTe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                     const QString& p_mensagem_cancelamento,
                                     const QString& p_justificativa_cancelamento, double id_cte,
                                     const QString& pDataCancelamento, IExibirLog& log);

// One CT-e's result as a log line.
struct LinhaRetornoCTe
{
    QString texto;
    QColor cor;
};
LinhaRetornoCTe linhaRetornoCTe(const TRetornoManager& retorno);
void exibirRetornoCTe(IExibirLog& log, const TRetornoManager& retorno);
