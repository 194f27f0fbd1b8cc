#pragma once

#include "edoc_core/nfe/envio_nfe.h"

#include <QString>
#include <functional>

// "Resolve" of the NF-e, purchase-order and romaneio pages: notes left in process are settled by
// their batch receipt (when several notes share it and the user agrees) or one by one by their
// access key; a note without key goes back to typing. Runs without a window.
struct DialogosResolucaoNFe
{
    std::function<void(const QString&)> avisar;
    // A Yes/No question; true for Yes.
    std::function<bool(const QString&)> confirmar;
    // The page's selection check of a resolve ("R"); false ends the run.
    std::function<bool()> verificaSelecao;
    // After the run: the selection ticked again and the Supplier Pay and card steps of the notes.
    std::function<void(db::DataSet& notas)> aposResolver;
};

class ResolucaoNFe
{
public:
    // `envio` gives the kit, the status writer and the kit's authorised files.
    ResolucaoNFe(EnvioNFe& envio, kit::IKitNFe& spdNFe, IExibirLog& log, DialogosResolucaoNFe dialogos);

    // `notas`: the selection (ID_NOTA_FISCAL, NUMERO_DOCUMENTO, CHAVE_ACESSO, SITUACAO,
    // NUMERO_RECIBO, ARQUIVO_NFE), from its current row; `forma`: the issue mode chosen on the
    // manager (only normal, 1, or 3 may resolve).
    void resolverNFeFacade(db::DataSet& notas, const TFormaEmissao& forma);
    // The authority's answer about one note by its key, read and completed for the note.
    TRetornoManager consultarNFe(const QString& chave, double id);
    // Stores and logs one completed result; a failure is logged in red and the note keeps its status.
    TRetornoManager resolverRetornoNFe(double id, const QString& chave, const TRetornoManager& retorno);

private:
    bool resolverPorRecibo(db::DataSet& notas);
    // A note issued in EPEC or FS-DA, unknown to the authority: its stored signed note is sent as it
    // is (the complete send of EPEC notes); a failure is logged in red and the note keeps 'P'.
    void transmitirContingencia(double id);
    void gravarArquivoSeFaltar(double id, const QString& chave, const QString& arquivoAtual);

    EnvioNFe& m_envio;
    kit::IKitNFe& m_spdNFe;
    IExibirLog& m_log;
    DialogosResolucaoNFe m_dialogos;
};
