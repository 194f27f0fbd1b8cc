#pragma once

#include "forms/C_Filter.h"
#include "platform/report/table_report.h"

namespace billing {
struct ChaveDivergencia;
} // namespace billing
namespace db {
class Query;
} // namespace db
namespace report {
class Report;
} // namespace report

// The report of a title's configuration divergences (a form that is never shown itself): letter
// paper, the company's logo, the account's company, bank, agency, account and collection kind
// above each changed value with its old and new text, "Corvanta Software", the user, the moment
// of issue and the page of the count below.
class TF_Rel_DivergenciaHomologacao : public TFilter
{
    Q_OBJECT
public:
    explicit TF_Rel_DivergenciaHomologacao(QWidget* parent = nullptr);

    db::Query* Q_DivergenciaHomologacaoBoleto;
    report::Report* ppR_DivergenciaHomologacao;
    // The layout: its title, header fields, columns and footer.
    report::TableReport Relatorio;
    bool logoVisivel = true;

    // Previews the divergences of the title through the preview window, closing the query
    // afterwards also when the preview fails.
    void Pr_ImprimeDivergenciaHomologacao(const billing::ChaveDivergencia& chave);
    // Loads the company's logo once per form; a logo that cannot be read stays empty.
    void ppR_DivergenciaHomologacaoBeforePrint();

private:
    report::Document gera();
    bool m_logoCarregado = false;
};
