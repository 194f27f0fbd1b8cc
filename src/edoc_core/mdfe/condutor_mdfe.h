#pragma once

#include "edoc_core/exibir_log.h"

#include <QString>
#include <QVariant>

class ClienteManagerEdoc;

namespace db {
class DataSet;
class Database;
} // namespace db

// The driver-inclusion event of authorised manifests, registered through the fiscal-document
// server (POST /ManagerAPIWeb/mdfe/inccond), and the new driver row of each manifest. Runs without
// a window: the page asks for the driver (sqlPesquisaCondutorMDFe in the shared search dialog).
class InclusaoCondutorMDFe
{
public:
    InclusaoCondutorMDFe(ClienteManagerEdoc& cliente, db::Database& banco, IExibirLog& log);

    // The driver search: the employees whose function is the configured driver function, with
    // "Código", "CPF" and "Nome", by code.
    static QString sqlPesquisaCondutorMDFe();

    // Adds the employee `codigo` as a driver of every manifest of the selection (ID_MDFE,
    // SITUACAO_MDFE), in order. An unknown employee is logged in red and nothing is sent; a
    // manifest that is not authorised warns, clears the log and ends the loop. Each manifest's
    // request carries its own key, authorisation protocol and a new event date-time, and goes to
    // the server of the manifest's company, with the next event sequence of the manifest; its
    // driver row is written only when the authority registered the event (135), and the answer is
    // logged as the send's line. A refusal or a failure shows the error box, rolls that manifest
    // back and raises (those before keep their rows).
    void incluirCondutorMDFe(const QVariant& codigo, db::DataSet& selecao);

    // Inserts the driver row (ID_ENTIDADE, NOME, CPF_CNPJ of `condutor`) of the manifest, with
    // the CPF's digits and the inclusion event that added it (procEventoMDFe, XML_INCLUSAO), when
    // `condutor` has a row.
    static void gravarCondutorMDFe(db::DataSet& condutor, double id_mdfe, const QString& conexao,
                                   const QString& xmlEvento = {});

private:
    void incluirNoMDFe(db::DataSet& condutor, double id_mdfe);

    ClienteManagerEdoc& m_cliente;
    db::Database& m_banco;
    IExibirLog& m_log;
};
