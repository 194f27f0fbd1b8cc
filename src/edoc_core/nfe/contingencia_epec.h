#pragma once

#include <QString>

namespace db {
class DataSet;
class Query;
} // namespace db

// The notes issued in EPEC contingency (issue mode 4) that are not authorised yet, and their
// hand-over to the NF-e resolve of the manager that opened the list. Runs without a window: the
// list (TF_eDocContingenciaEPEC) shows it.

// What the list needs of the manager that opened it (both managers implement it).
class IGerenciadorEPEC
{
public:
    virtual ~IGerenciadorEPEC() = default;
    // The company whose notes the list shows (the manager's; its resolve logs in with it).
    virtual double codigoEmpresaEPEC() const = 0;
    // The manager's NF-e resolve over the given notes (the ticked ones, with the columns of
    // sqlSelecaoEPEC): its own checks, its progress in its own log.
    virtual void resolverNFeFacade(db::Query& notas) = 0;
    // The manager's log as plain text, copied into the list's log after a run.
    virtual QString textoLogGerenciador() const = 0;
};

// The list (parameter CODIGO_EMPRESA): the company's notes in mode 4 still in process or rejected,
// and the notes handled in this window (key list 2), with their counters.
QString sqlNotasEPEC();

// The ticked notes handed to the resolve: key list 1, with the columns of the managers' NF-e
// selection.
QString sqlSelecaoEPEC();

// Regenerates the note's data in the database (merva_nfe.pkg_nota_fiscal.gerar_nfe and each of its
// items' merva_nfe.pkg_item_nota.gerar_item_nfe, by its origin) in replication mode, committed;
// replication mode is off again afterwards, also after a failure, which is raised.
void regerarNFe(int id_nota_fiscal);
