#pragma once

#include <QString>

namespace db {
class DataSet;
}

// Release for issue ("F") and return to typing ("R") of a manifest, with the checks a release needs.
// The list form's routines of the same names hand the editor's data sets over to these.
namespace mdfe {

// What the checks read: the manifest row being edited and the editor's detail lists.
struct DadosFechamento
{
    db::DataSet* manifesto = nullptr;
    db::DataSet* documentos = nullptr;
    db::DataSet* contratantes = nullptr;
    db::DataSet* valesPedagio = nullptr;
    db::DataSet* ciots = nullptr;
};

// Whether the manifest carries CT-e is read from its stored documents, not from the document kind
// the editor happens to show.
void validaContratante(const DadosFechamento& dados);
void validaAverbacao(const DadosFechamento& dados);
// Runs the checks for "F", then toggles the closing state in the database when the operation fits
// the manifest's state; any other combination changes nothing.
void fecharReabrirMDFe(const QString& operacao, qint64 idMdfe, const DadosFechamento& dados);

} // namespace mdfe
