#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/cte/cancelamento_cte.h"
#include "edoc_core/cte/envio_cte.h"
#include "edoc_core/excecao_retorno.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/resolve_servidor.h"
#include "edoc_core/retorno_manager.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ClienteManagerEdoc;

namespace db {
class DataSet;
} // namespace db

// The CT-e cycle through the fiscal-document server (the server-mode manager's CT-e and trip
// pages), without a window: each CT-e that passes the tag checks is claimed (P), built as TX2 by
// the builder the kit mode uses (with the payer's billing addresses) and sent, as one lot, or one
// request per CT-e for the 4.00 layout; its result is stored on its row and logged. Also the
// resolve of CT-e left in process, the discard of rejected ones, the cancellation request and the
// XML export. Requests go through the manager's client (its login and delimiter); every status
// write commits on its own.
class CicloCTeServidor
{
public:
    CicloCTeServidor(ClienteManagerEdoc& cliente, IExibirLog& log);

    static const QString kCamposLote;
    static const QString kCamposConsulta;

    // The lot header: a new lot number (an integer, drawn also when the lot ends empty) and the
    // lines of enviCTe with `versao`.
    static qint64 gerarCabecalhoLoteCTe(QStringList& tx2, const QString& versao);
    // The CT-e's TX2 (the shared builder), closed by "emaildestinatario=" and the payer's billing
    // addresses; a payer without one is told in red in `log`. Stored in ARQUIVO_TX2.
    static void gerarTX2CTe(TCTe& cte, IExibirLog& log);

    // "Envia": refused before anything is touched when the server numbers CT-e itself. The trimmed
    // `versao` "4.00" sends one request per CT-e (in `ordemExibicao`, the grid's ids), any other
    // value one lot with that version. A CT-e whose tags fail stays as it is; a lot (or a request)
    // without any CT-e that passed is not posted. Every result is applied as it comes (a denied
    // CT-e never stays in P; 'D' of a send leaves P for the resolve). A failure for one CT-e is
    // logged in red and the next follows. Returns the last result.
    TRetornoManager enviarLoteCTe(db::DataSet& selecao, const QList<int>& ordemExibicao, const OpcoesEnvioCTe& opcoes,
                                  const QString& versao);

    TRetornoManager consultarCTePorChave(const QString& chave, double id);
    // Stores a result: the XML first, then by its letter (A, G, C with the event XML, P; D only
    // when `resolvendo`, after the server's copy is discarded).
    void aplicarRetornoCTe(const TRetornoManager& retorno, bool resolvendo);
    void gravarXmlCTe(const TRetornoManager& retorno);
    void descartarCTe(const QString& chave);

    // "Resolve" over the selection: only in the normal issue mode and for CT-e in process (each
    // refusal warns through `avisar`; false). One empty line after each CT-e.
    bool resolverSelecao(db::DataSet& selecao, const OpcoesEnvioCTe& opcoes,
                         const std::function<void(const QString&)>& avisar,
                         const std::function<void()>& atualizarStatus = {});
    TRetornoManager resolverCTe(int id, const QString& chave, const QString& numero);

    // The cancellation event, up to "</procEventoCTe>"; empty on any failure.
    QString buscarXmlCancelamentoCTe(const QString& chave);
    // cte/cancela for one CT-e; an accepted cancellation (101, 135) is completed by a consult.
    RespostaCancelamentoCTe cancelarCTeServidor(const QString& chave, const QString& justificativa,
                                               const QString& fuso, const QString& cnpj, const QString& grupo);
    // The authorised XML saved as <pasta>/<chave>.xml.
    void exportarXmlCTe(const QString& chave, const QString& pasta, const QString& grupo, const QString& cnpj);
    // "Reenvia Email": each CT-e of the selection mailed again by the server to the billing
    // addresses of the party its TOMADOR_PAPEL names (none for another value: the no-address line).
    void gerenciaReenvioEmailsCte(db::DataSet& selecao);

private:
    ResolveServidor resolveCTe();
    TRetornoManager aplicarLinha(const QString& linha, int id, const QString& numero, const OpcoesEnvioCTe& opcoes);
    bool prepararCTe(TCTe& cte, const QString& rotulo, const OpcoesEnvioCTe& opcoes);

    ClienteManagerEdoc& m_cliente;
    IExibirLog& m_log;
};

// The checks of "Exporta XML" and "Reenvia Email" over the selection (NUMERO_DOCUMENTO, SITUACAO):
// only CT-e authorised or cancelled; the warning to show, empty when the operation may go on.
QString avisoExportaXMLCTe(db::DataSet& selecao);
QString avisoReenviarEmailCTe(db::DataSet& selecao);

// The layout the company sends its CT-e in (VERSAO_CTE_MODAL of its parameters), trimmed.
QString buscarVersaoCTeModal(double codigoEmpresa);

// The tax authority's pause (108 or 109 with "PARALISADO"), logged in red; true when paused.
bool verificaServicoParalisado(const QString& resposta, IExibirLog& log);
// The event XML of a consult reply: after its 9-character marker, up to "</procEventoCTe>".
QString extrairXmlEventoCTe(const QString& resposta);

// The CT-e service status reply: the environment, the mode word after "MODOATUAL=" ("Normal" 0,
// "FSDA" 1, "SVCRS" 2, "SVCSP" 3 in the mode list; −1 for another), the contingency and normal
// services' situations (their three-digit code and separator skipped).
StatusServidor lerStatusCTe(const QString& retorno);
// The CT-e mode list's entry of a configuration's "ModoOperacao" (any case); −1 for another word.
int indiceModoCTe(const QString& palavra);
