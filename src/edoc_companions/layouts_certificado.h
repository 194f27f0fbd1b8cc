#pragma once

#include "platform/core/error.h"

#include <QString>
#include <QStringList>
#include <functional>

class TF_Rel_Nota_Avulsa_Certificado_Inspecao;

// The print routines of the sanitary certificates and transit guides, registered under the layout
// names the configuration gives (imprime_guia_transito, imprime_certificado_inspecao). A routine
// runs between the opening and the closing of the page, with Q_Relatorio open on the note's rows:
// it prints the rows and the totals through the form's RDprint1 and its public steps.
namespace layouts_certificado {

using Rotina = std::function<void(TF_Rel_Nota_Avulsa_Certificado_Inspecao&)>;

// A layout that is not configured or has no routine of its name.
class ErroCarregandoDll : public platform::Error
{
public:
    ErroCarregandoDll() : platform::Error(QStringLiteral("erro tratado")) {}
};

// Registers (or replaces) the routine of a layout name.
void registrar(const QString& nome, Rotina rotina);
QStringList nomes();

// Runs the routine of the layout; an empty name or one without a routine raises ErroCarregandoDll.
void executar(const QString& nome, TF_Rel_Nota_Avulsa_Certificado_Inspecao& form);

} // namespace layouts_certificado
