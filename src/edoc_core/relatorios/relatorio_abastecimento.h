#pragma once

#include <QImage>
#include <QList>
#include <QStringList>
#include <functional>

namespace db {
class DataSet;
}
namespace report {
class Document;
class Report;
} // namespace report

// The printed fuel-supply orders of the trips behind the ticked CT-e: two orders a page, with a
// cutting line after the first of each pair.

// The text of `Q_CTE_Viagem_Abastecimento`: the open orders (not cancelled, not yet billed) of the
// trips of the CT-e of key list 5 whose category is not a manual document, in order-code order.
QStringList sqlViagemAbastecimento();

// Lays the report out from the query's rows (`ppRViagemAbastecimento`). The logo is drawn when
// it is not null.
report::Document relatorioViagemAbastecimento(db::DataSet& Q_CTE_Viagem_Abastecimento, const QImage& logotipo);

// What the report needs of the manager form.
struct FormularioAbastecimento
{
    // The ids of the CT-e ticked on the CT-e page.
    std::function<QList<double>()> selecionarCTe;
    // Locks (true) or unlocks the manager's buttons around the preview.
    std::function<void(bool)> travarBotoes;
    // Shows the report in the preview window (`TF_Preview`) and releases the window.
    std::function<void(report::Report&)> preview;
};

// Prints the orders on the default printer without a dialog (`p_imprimir`) or previews them; with
// no order, the warning "Não foi Encontrado Dados para a Impressão!".
void previewAbastecimentoViagem(bool p_imprimir, const FormularioAbastecimento& formulario);
