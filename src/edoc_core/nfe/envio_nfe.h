#pragma once

#include "edoc_core/exibir_log.h"
#include "edoc_core/retorno_manager.h"
#include "edoc_core/tx2/tx2_nfe_banco.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class DataSet;
} // namespace db

namespace kit {
class IKitNFe;
} // namespace kit

// Waits `ms` milliseconds with the event loop running, so that a window stays painted and
// answers; nothing for 0 or less.
void esperarProcessandoEventos(int ms);

// What the NF-e page and the manager's settings give a send.
struct ConfiguracaoEnvioNFe
{
    // The pause before each receipt query and the queries after the first ("nfeConfig.ini"
    // [NFe] IntervaloConsulta and NumeroTentativas).
    int intervaloConsulta = 5000;
    int numeroTentativas = 2;
    // The issue mode chosen on the manager (its description, as obterFormaEmissao gives it).
    QString descricaoFormaEmissao;
    OpcoesTX2NFe opcoesTX2;
    // The purchase-order page is on display (entry and return notes go in separate batches).
    bool paginaOrdemCompra = false;
    // The frame's routines: the chosen issue mode recorded on a note of mode 1, a rejected note's
    // mode back to normal, the error dialog, and the wait between receipt queries.
    std::function<void(TNFe&)> aplicarFormaEmissao;
    std::function<void(double id_nota)> voltarModoNormal;
    std::function<void(const QString&)> mostrarErro;
    std::function<void(int ms)> esperar = esperarProcessandoEventos;
    // The number, series and key the database may have just given the selection's current note,
    // read again into the selection and the page's list.
    std::function<void(db::DataSet& selecao)> atualizarNumeroNota;
};

// The steps around an NF-e send that belong to other subsystems (card checkout, Supplier Pay,
// slips, pallet voucher, trip monitoring, traceability, e-mail). Each is called when set and
// `paginaRomaneio` says so; none is built here.
struct EtapasEnvioNFe
{
    bool paginaRomaneio = false;
    // Romaneio page, before the batch: Supplier Pay pre-authorisation and card payments consulted.
    std::function<void(db::DataSet& selecao)> antesDoLote;
    // Romaneio page, after the batch: Supplier Pay invoicing and slips, card transaction values.
    std::function<void(db::DataSet& selecao)> depoisDoLote;
    // The after-invoicing bank-slip step of the selection.
    std::function<void(db::DataSet& selecao)> boletosAposFaturamento;
    // The pallet voucher of the current note (its errors are ignored).
    std::function<void(db::DataSet& selecao)> valePallet;
    // The selection ticked again on the page.
    std::function<void(db::DataSet& selecao)> remarcarSelecao;
    // Trip monitoring and traceability hand-offs, then the trip-monitoring trigger.
    std::function<void(db::DataSet& selecao)> monitoramento;
    // Every authorised note of the selection mailed without messages.
    std::function<void(db::DataSet& selecao)> emailAposAutorizacao;
};

// Whether the selection (TIPO_DOCUMENTO) holds both entry (0) and outbound (1) notes: the
// purchase-order page sends the entry note first and its return afterwards.
bool notasEntradaESaidaMisturadas(db::DataSet& selecao);

// The send's shape both managers share: the log cleared, the romaneio's steps before and after
// `lote`, then the slips, the pallet voucher (its errors ignored), the selection ticked again and the
// trip hand-offs. Any error is logged in red after the selection was ticked again; nothing is raised.
void executarEnvioNFe(IExibirLog& log, db::DataSet& selecao, const EtapasEnvioNFe& etapas,
                      const std::function<void()>& lote);

// The NF-e send of the kit-mode manager: the selected notes put in process, built as TX2, joined
// into one batch that the kit converts, signs and sends to NFeAutorizacao4; the receipt is then
// asked of NFeRetAutorizacao4 until the batch is processed (104) or the attempts run out, and each
// note's outcome is written with the status setters. No window is needed.
class EnvioNFe
{
public:
    EnvioNFe(kit::IKitNFe& spdNFe, IExibirLog& log, ConfiguracaoEnvioNFe configuracao);

    // "Envia": the around-steps and the batch. Errors are logged in red and swallowed after the
    // selection was ticked again.
    void enviarNFeFacade(db::DataSet& selecao, const EtapasEnvioNFe& etapas);
    // One batch for every row of `selecao` (ID_NOTA_FISCAL, NUMERO_DOCUMENTO, FORMA_EMISSAO,
    // TIPO_DOCUMENTO). Returns the last note's interpreted result when the batch was processed.
    // An error ends the run as a plain error with the same message; the notes stay in process.
    TRetornoManager enviarLoteNFe(db::DataSet& selecao, const EtapasEnvioNFe& etapas = {});
    // One note alone, its issue mode ignored (an EPEC note after its event was registered).
    TRetornoManager enviarNFeUnitaria(double id_nota);
    // The complete send of notes issued in EPEC contingency: the stored signed XML (ARQUIVO_NFE) of
    // every row of `q_notas` from its current one goes as one batch; when the authority takes the
    // batch (103), each protocol of its receipt is applied to the note of its key (the receipt
    // number and the kit's authorised file stored as by a send). Any error is raised again as a
    // plain error; notes already applied keep what they got.
    void enviar_nfeEpec_completo(db::DataSet& q_notas);
    // Writes one interpreted result; an EPEC note left in process is sent again alone.
    void aplicarSituacaoNFe(const TRetornoManager& resultado, bool reenviarEPEC);
    // The authorised note's file the kit keeps (<key>-nfe.xml in its recipient folder) as lines;
    // empty when there is none.
    QStringList arquivoAutorizado(const QString& chave) const;

    // Queries the receipt and reads it for `quantidade` notes; a failure leaves `recibo` as it was.
    void consultarRecibo(const QString& numero, int quantidade, TRetornoRecibo& recibo);

private:
    kit::IKitNFe& m_spdNFe;
    IExibirLog& m_log;
    ConfiguracaoEnvioNFe m_configuracao;
};
