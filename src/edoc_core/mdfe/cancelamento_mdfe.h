#pragma once

#include "edoc_core/dados_cancelamento.h"
#include "edoc_core/exibir_log.h"

#include <QString>

namespace db {
class DataSet;
class Database;
} // namespace db

namespace kit {
class IKitMDFe;
} // namespace kit

// "Cancela" of the MDF-e page: the cancellation event of authorised manifests through the MDF-e
// kit component. The selection check (validarCancelamentoMDFe) and the dialog that gives the
// justification run before it. Runs without a window.
class CancelamentoMDFe
{
public:
    CancelamentoMDFe(kit::IKitMDFe& spdMDFe, db::Database& banco, IExibirLog& log);

    // When the dialog confirmed, every manifest of the selection (ID_MDFE) in its order; the first
    // failure ends the run (the manifests before it stay cancelled).
    void cancelarMDFeSelecionados(db::DataSet& selecao, const TDadosCancelamento& dados);

    // One manifest: only an authorised one (a warning for any other, and the run goes on). The
    // kit sends the signed cancellation event; only the authority's acceptance (135) changes the
    // manifest: cancelled, with the event's protocol and date, the justification, the user and
    // the registered event (procEventoMDFe) in XML_CANCELAMENTO. Any other answer or failure
    // leaves it as it was and raises with the authority's line ("MDFe: <number> : Resultado:
    // <code>  <reason>") or the failure's message.
    void processarCancelamentoMDFe(double id_mdfe, const QString& justificativa);

    // Stores the accepted cancellation (in the caller's transaction) with its event XML and logs
    // the authority's line in green; any code other than "135" raises with
    // p_mensagem_cancelamento. Returns the code.
    QString validaRetornoCancelamentoMDFe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                          const QString& p_mensagem_cancelamento,
                                          const QString& p_justificativa_cancelamento, double id_mdfe,
                                          const QString& pDataCancelamento, const QString& p_xml_cancelamento = {});

private:
    kit::IKitMDFe& m_spdMDFe;
    db::Database& m_banco;
    IExibirLog& m_log;
};
