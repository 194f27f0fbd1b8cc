#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/dados_cancelamento.h"
#include "edoc_core/nfe/envio_nfe.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/retorno_manager.h"
#include "edoc_core/tipo_pagina.h"
#include "edoc_core/tx2/tx2_nfe_banco.h"

#include <QString>
#include <functional>

class ClienteManagerEdoc;

namespace db {
class DataSet;
class Database;
} // namespace db

// The checks of a send ("E": a selection, at most 50 notes, every note in typing, a contingency
// reason outside the normal mode) or a resolve ("R": every note in process) over the selection
// (SITUACAO), both managers' rule. Each failed check warns through `avisar` (its texts break lines
// with `quebraLinha`); false when any did.
bool verificaSelecaoEnvioNFe(db::DataSet& selecao, const QString& operacao, const TFormaEmissao& forma,
                             const QString& motivo, const QString& quebraLinha,
                             const std::function<void(const QString&)>& avisar);

// What the page and the manager give the NF-e cycle through the server.
struct OpcoesCicloNFeServidor
{
    // The issue mode chosen on the manager and its contingency reason.
    TFormaEmissao forma{1, QStringLiteral("Normal")};
    QString motivoContingencia;
    // The environment label, the log of the TX2's checks and the printer the server prints on.
    OpcoesTX2NFe opcoesTX2;
    edoc::TipoPagina pagina = edoc::TipoPagina::NFe;
    std::function<void(const QString&)> avisar;
    std::function<void(const QString&)> mostrarErro;
    // The Supplier Pay cancellation of a cancelled note (none: nothing to undo there).
    std::function<void(double id_nota)> cancelarSupplierPay;
    // Whether the company issues electronic notes (the wording of the cancellation's error box).
    std::function<bool()> utilizaNFe;
    // The status description of a manifest neither in typing nor cancelled that lists the note;
    // empty when none does.
    std::function<QString(double id_nota)> manifestoAtivo;
    // The note's number, series and key as the database now holds them, back into the page's list
    // (atualizarNumeracaoNota), before the note is built.
    std::function<void(int id_nota)> atualizarNumeracao;
};

// The NF-e cycle of the server-mode manager's NF-e, romaneio and purchase-order pages, without a
// window: the selected notes sent as one lot of TX2 to nfe/envia, the lot consulted and each
// note's result stored on MERVA_NFE.NOTA_FISCAL; the EPEC note sent again alone ("ignorarmodo=true"),
// the resolve of notes left in process, the discard of rejected ones, the XML export and the
// cancellation (the ERP's routine and the server's event in one transaction, committed only when
// the server reports the note cancelled).
class CicloNFeServidor
{
public:
    CicloNFeServidor(ClienteManagerEdoc& cliente, IExibirLog& log, OpcoesCicloNFeServidor opcoes);

    // The consult of a lot's notes.
    static const QString kCamposLote;

    // "Envia": the selection's checks, then the follow-ups around the lot (the same steps as the
    // kit-mode send). Errors are logged in red after the selection was ticked again.
    void enviarNFe(db::DataSet& selecao, const EtapasEnvioNFe& etapas);
    // One lot of every row of `selecao` (ID_NOTA_FISCAL, NUMERO_DOCUMENTO, FORMA_EMISSAO,
    // TIPO_DOCUMENTO). Refused when the server numbers the notes itself. Returns the last result.
    TRetornoManager enviarLoteNFe(db::DataSet& selecao);
    // One note alone, its issue mode ignored by the server (an EPEC note once its event is in).
    TRetornoManager reenviarNFeIgnorandoModo(int id_nota, const QString& chave);
    // Stores one result by its letter; an EPEC note left in process is discarded and sent alone
    // when `reenviarEPEC`.
    void aplicarRetornoNFe(const TRetornoManager& retorno, bool reenviarEPEC);
    // ARQUIVO_NFE: the result's recipient XML, else the server's `xml` of the key.
    void gravarXmlNFe(const TRetornoManager& retorno);
    void descartarNFe(const QString& chave);

    // "Resolve" over the selection (ID_NOTA_FISCAL, CHAVE_ACESSO, SITUACAO); `aposResolver` runs
    // the follow-ups (the selection ticked again, Supplier Pay, card capture).
    void resolverNFeFacade(db::DataSet& notas, const std::function<void(db::DataSet&)>& aposResolver = {});
    TRetornoManager resolverNFe(int id_nota, const QString& chave);

    // One note's XML into `pasta` (<key>.xml).
    void exportarXmlDocumento(const QString& chave, const QString& pasta, int id_nota);

    // Cancels one authorised NF-e at the server (the NFS-e page: one NFS-e, taken as cancelled once
    // the server accepted it, with the database server's date and no protocol); true when cancelled.
    // Refusals warn and return false; an error shows the error box, rolls back and is raised.
    bool cancelarNFe(double id_nota, const TDadosCancelamento& dados, db::Database& banco);
    // The note's cancelled state: protocol, date, the server's cancellation event.
    void setarSituacaoNFeCancelada(const QString& chave, const QString& protocolo, const QString& data, double id_nota);
    // The cancellation event of the key, up to its closing tag; empty on any failure.
    QString buscarXmlCancelamentoNFe(const QString& chave);

private:
    TRetornoManager lerConsultaLote(qint64 lote, int id, const QString& chave);

    ClienteManagerEdoc& m_cliente;
    IExibirLog& m_log;
    OpcoesCicloNFeServidor m_opcoes;
};

