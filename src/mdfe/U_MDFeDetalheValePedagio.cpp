/*
 * Builds the entry form for one toll voucher and binds its controls to the data source the caller
 * supplies. The constructor creates two lookup queries but leaves them closed; FormShow opens them
 * and then has the combos reload, so the lists are read each time the form is shown. The
 * file-local helpers keep the two lookups alike in how they are built and bound.
 */
#include "mdfe/U_MDFeDetalheValePedagio.h"

#include "mdfe/mdfe_documento_comum.h"
#include "mdfe/mdfe_sql.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"

#include <QGridLayout>

using namespace mdfe::documento;

namespace {

// The query is parented to `dono`, which frees it, and is returned closed with only its SQL set.
db::Query* lista(QObject* dono, const char* nome, const char* visao)
{
    auto* q = new db::Query(dono);
    q->setObjectName(QLatin1String(nome));
    q->setSqlText(mdfe::sql::listaDaVisao(QLatin1String(visao)));
    return q;
}

// Two sources meet here: `fonte` holds the voucher row that receives the chosen key, `listaFonte`
// supplies the choices. The key and display names are fixed, so a view used with this helper must
// have CODIGO and TIPO columns.
ui::DBLookupComboBox* combo(QWidget* pai, const char* nome, ui::DataSource* fonte, const char* campo,
                            ui::DataSource* listaFonte)
{
    auto* c = new ui::DBLookupComboBox(pai);
    c->setObjectName(QLatin1String(nome));
    c->setDataSource(fonte);
    c->setDataField(QLatin1String(campo));
    c->setListSource(listaFonte);
    c->setKeyField(QStringLiteral("CODIGO"));
    c->setListField(QStringLiteral("TIPO"));
    return c;
}

} // namespace

TF_MDFeDetalheValePedagio::TF_MDFeDetalheValePedagio(ui::DataSource* ds_ValePedagio, QWidget* parent)
    : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_MDFeDetalheValePedagio"));
    setWindowTitle(QStringLiteral("Detalhe MDFe Vale Pedágio"));
    Q_ViewTipo = lista(this, "Q_ViewTipo", "MERVA_FIS.V_TIPO_VALE_PEDAGIO");
    Q_ViewCombinacaoVeicular = lista(this, "Q_ViewCombinacaoVeicular", "MERVA_FIS.V_COMBINACAO_VEICULAR");
    auto* dsTipo = new ui::DataSource(this, Q_ViewTipo);
    auto* dsCombinacao = new ui::DataSource(this, Q_ViewCombinacaoVeicular);

    QWidget* area = clientArea();
    auto* grade = new QGridLayout(area);
    // Captures by reference, so it may only be called while the constructor runs.
    const auto maiusculo = [&](const char* nome, const char* campo, const QString& rotulo) {
        ui::DBEdit* e = novoEdit(area, nome, ds_ValePedagio, campo);
        e->setCharCase(ui::DBEdit::CharCase::Upper);
        linha(grade, rotulo, e);
        return e;
    };
    edtCnpjFornecedor =
        maiusculo("edtCnpjFornecedor", "VALE_PEDAGIO_FORNECEDOR_CNPJ", QStringLiteral("CNPJ Fornecedor"));
    edtNumeroComprovante = maiusculo("edtNumeroComprovante", "VALE_PEDAGIO_NUM_COMPROVANTE",
                                     QStringLiteral("Número Comprovante"));
    edtCnpjResponsavelPagamento = maiusculo("edtCnpjResponsavelPagamento", "VALE_PEDAGIO_RESPONSAVEL_CNPJ",
                                            QStringLiteral("CNPJ Responsável Pagamento"));
    DBEditValor = maiusculo("DBEditValor", "VALOR", QStringLiteral("Valor"));
    lcbTipo = combo(area, "lcbTipo", ds_ValePedagio, "TIPO", dsTipo);
    linha(grade, QStringLiteral("Tipo"), lcbTipo);
    lcbCombinacaoVeicular =
        combo(area, "lcbCombinacaoVeicular", ds_ValePedagio, "COMBINACAO_VEICULAR", dsCombinacao);
    linha(grade, QStringLiteral("Combinação Veicular"), lcbCombinacaoVeicular);
    // rowCount() is the index of the row after the last one used, so this empty row takes the
    // spare height and the fields stay at the top.
    grade->setRowStretch(grade->rowCount(), 1);
    FirstTabField = edtCnpjFornecedor;
}

TF_MDFeDetalheValePedagio::~TF_MDFeDetalheValePedagio() = default;

void TF_MDFeDetalheValePedagio::FormShow()
{
    TF_DetailGrid5::FormShow();
    focaSePuder(edtCnpjFornecedor);
    // Closing first makes a repeated show read the rows again.
    for (db::Query* q : {Q_ViewTipo, Q_ViewCombinacaoVeicular}) {
        q->close();
        q->open();
    }
    // Must follow the opening above, since the combos take their entries from these queries.
    lcbTipo->reload();
    lcbCombinacaoVeicular->reload();
}
