#pragma once

#include "edoc_core/exibir_log.h"
#include "edoc_core/fabrica_vizinho.h"

#include <QString>

namespace db {
class DataSet;
} // namespace db

// The bank-slip web API as both document managers use it for the titles whose account registers
// its slips there (remittance kind "PM", "PA" or "PG"): the titles registered, then their PDFs
// fetched and stored as the titles' slips, the first one opened through the slip form. The billing
// subsystem sits above the managers' ground, so it registers its implementation here when the
// module starts (registrarBoletosPlugBoleto).
class IBoletosPlugBoleto
{
public:
    virtual ~IBoletosPlugBoleto() = default;

    // Registers every title of `titulos` that has no ID_INTEGRACAO_PLUGBOLETO yet and writes the id
    // the API gives into the title. The slip text comes from `observacoes`, reopened for each
    // title (its before-open handler takes the current title's bank and account). With a log the
    // outcome of each title goes there (failures red, successes green); without one the failures
    // are raised as one error.
    virtual void IncluirBoletosPlugBoleto(db::DataSet& titulos, db::DataSet& observacoes,
                                          IExibirLog* log) = 0;
    // Fetches the PDF of every title of `titulos` that has an integration id and stores it as the
    // title's slip. origem: "GESTAO_VENDAS" (the managers) or "FINANCEIRO"; tela: "E-DOC" (a title
    // that already has a stored slip keeps it) or "TITULOS_RECEBER". A failure ends the run with
    // an error.
    virtual void ImprimirBoletosPlugBoleto(db::DataSet& titulos, const QString& origem,
                                           const QString& justificativa, const QString& tela) = 0;
    // The statements the managers' slip step opens over the notes' titles: the titles (tag 9070,
    // blocks "CRITERIO-00" and "CRITERIO-01", parameters OPCAO_VALOR and DATA_BASE, no order clause)
    // and their slip text (parameters SEQUENCIAL_CONTA_CORRENTE and BANCO).
    virtual QString sqlTitulos() const = 0;
    virtual QString sqlObservacoes() const = 0;
};

// A title being registered carries a claim mark in its ID_INTEGRACAO_PLUGBOLETO until the API's id
// replaces it, so that no other desktop posts it too. A mark is no slip id: nothing is fetched or
// printed under it.
inline const QString kMarcaReservaPlugBoleto = QStringLiteral("RESERVADO ");
inline bool marcaReservaPlugBoleto(const QString& idIntegracao)
{
    return idIntegracao.trimmed().startsWith(kMarcaReservaPlugBoleto.trimmed());
}
// The title's slip id at the API; empty while it has none or is being registered.
inline QString idBoletoPlugBoleto(const QString& idIntegracao)
{
    const QString id = idIntegracao.trimmed();
    return marcaReservaPlugBoleto(id) ? QString() : id;
}

using FabricaBoletosPlugBoleto = FabricaVizinho<IBoletosPlugBoleto>::Fabrica;

// Registers (or, empty, removes) the bank-slip API's factory.
inline void registrarBoletosPlugBoleto(FabricaBoletosPlugBoleto fabrica)
{
    FabricaVizinho<IBoletosPlugBoleto>::registrar(std::move(fabrica));
}

// The bank-slip API client for one slip step; nullptr while no billing subsystem is registered.
inline std::unique_ptr<IBoletosPlugBoleto> criarBoletosPlugBoleto()
{
    return FabricaVizinho<IBoletosPlugBoleto>::criar();
}
