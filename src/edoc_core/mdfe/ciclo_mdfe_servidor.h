#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/mdfe/envio_mdfe.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/resolve_servidor.h"
#include "edoc_core/retorno_manager.h"

#include <QList>
#include <QString>

class ClienteManagerEdoc;

namespace db {
class DataSet;
} // namespace db

// The manifests' cycle through the fiscal-document server (the server-mode manager's MDF-e page),
// without a window: the lot's TX2 sent to mdfe/envia, each manifest consulted by key, its result
// stored on its row and logged; the resolve of manifests left in process, the discard of rejected
// ones, and the manifest's XML. Requests go through the manager's client (its login and delimiter);
// rows are written on the shared connection, each step committed on its own.
class CicloMDFeServidor
{
public:
    CicloMDFeServidor(ClienteManagerEdoc& cliente, IExibirLog& log);

    // The field lists of the two MDF-e consults by key: after a send (no cstat, with the lot) and
    // the plain one.
    static const QString kCamposAposEnvio;
    static const QString kCamposConsulta;

    // The manifest's TX2 into `mdfe.MDFe` (the shared builder, for the send's issue mode), stored in
    // ARQUIVO_TX2 with the key it is sent under.
    static void gerarTX2MDFe(TMDFe& mdfe, qint64 lote, const OpcoesEnvioMDFe& opcoes);
    static void gravarTX2MDFe(const TMDFe& mdfe);

    // Sends the manifests of `selecao` (ID_MDFE, NUMERO_MDFE) as one lot, in the order of
    // `ordemExibicao` (the grid's ids; empty: the selection's order). Refused, before anything is
    // touched, when the server numbers manifests itself or its configuration cannot be read. Each
    // manifest still in typing is claimed (P), given the page's issue mode and built; a failure
    // before the request gives every claimed manifest back to typing, nothing having been sent.
    // The reply is logged in MERVA.LOG_MERVA; every key it names is consulted and its result
    // applied and logged (a failing one is logged in red and the others go on). Returns the last
    // result.
    TRetornoManager enviarLoteMDFe(db::DataSet& selecao, const QList<int>& ordemExibicao,
                                   const OpcoesEnvioMDFe& opcoes);

    // The consult by key, read by its field names.
    TRetornoManager consultarMDFePorChave(const QString& chave, double id);
    // Stores a result: the XML first, then by its letter (E, A, G, C, P; D only when `resolvendo`,
    // and then the server's copy is discarded).
    void aplicarSituacaoMDFe(const TRetornoManager& retorno, bool resolvendo);
    // ARQUIVO_MDFE: the result's recipient XML, else the server's `xml` column (an error reply
    // stands for two blanks); nothing when both are empty.
    void gravarXmlMDFe(const TRetornoManager& retorno);
    // The cancellation event, up to its closing tag; empty on any failure.
    QString buscarXmlCancelamentoMDFe(const QString& chave);
    void descartarMDFe(const QString& chave);

    // "Resolve" over the selection: only in the normal issue mode and for manifests in process
    // (each refusal warns through `avisar` and answers false). Each manifest is resolved in turn; a
    // failure is logged in red and the next one follows.
    bool resolverMDFeSelecionados(db::DataSet& selecao, const OpcoesEnvioMDFe& opcoes,
                                  const std::function<void(const QString&)>& avisar,
                                  const std::function<void()>& atualizarStatus = {});
    // One manifest (`numero` names it in the log row).
    TRetornoManager resolverMDFe(int id, const QString& chave, const QString& numero);

private:
    ResolveServidor resolveMDFe();
    void devolverReservados(const QList<int>& reservados);

    ClienteManagerEdoc& m_cliente;
    IExibirLog& m_log;
};
