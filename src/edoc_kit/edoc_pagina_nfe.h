#pragma once

#include "edoc_kit/edoc_operacoes_nfe.h"
#include "edoc_kit/edoc_selecao_nfe.h"
#include "edoc_frame/pagina_edoc.h"

#include <functional>

namespace kit {
class IKitNFe;
} // namespace kit

namespace ui {
class DataSource;
class DBGrid;
} // namespace ui

namespace edoc {

// The NF-e page of the kit-mode manager: the one note the host hands over (gerenciarNFe), its
// working selection and the checks before its operations, and the note's final state for the host.
class PaginaNFe : public PaginaEdoc
{
    Q_OBJECT
public:
    PaginaNFe(IMolduraManager& moldura, kit::IKitNFe& spdNFe, QWidget* aba);

    db::Query* Q_NFe;
    ui::DataSource* DS_NFe;
    ui::DBGrid* cxGridDBTVNFe;
    SelecaoNFe* selecao;
    int V_ExistGuiaRecolhimento = 0;

    // gerenciarNFe before the form shows: warns and answers false when the note is not listed.
    bool abrir(int id_nota_fiscal) override;
    void aoFechar() override;
    TNFe resultadoNFe() const override;

    db::DataSet* queryPrincipal() const override;
    QAbstractItemView* grade() const override;
    // selecionarNFe: the page's note into key list 1, the selection open.
    db::Query* selecionar() override;
    db::Query* selecionarNFe() { return selecionar(); }
    bool verificaSelecaoEnvio(const QString& operacao);

    // The common buttons over the notes' selection.
    void enviar() override;
    void resolver() override;
    void cancelar() override;
    void reenviarEmail() override;
    void exportarXml() override;
    // The DANFE of the note printed or shown, the number disabling (edoc_fachada_notas.cpp).
    void imprimir() override;
    void preview() override;
    void inutilizar() override;
    // The resolve of the notes key list 1 holds as it stands (the EPEC list's ticked notes), with
    // the page's checks and issue mode.
    void resolverNotasSelecionadas();

private:
    OperacoesNFe operacoes();
    // Runs an operation on the note and shows afterwards, whatever its outcome, what the database
    // holds of it (its status, protocols and cancellation).
    void executarEReabrir(const std::function<void()>& operacao);

    kit::IKitNFe& m_spdNFe;
};

} // namespace edoc
