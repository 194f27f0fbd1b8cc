/*
 * Lists the freight payments of a manifest in a read-only grid and changes them through a payment
 * editor created for each action. After the action the query is closed and opened again: its
 * beforeOpen passes the current ID_MDFE, and its afterOpen sets the formats and decides which
 * buttons are enabled. The other events give new rows their defaults, check a row before it is
 * posted and delete a payment's detail rows before the payment itself. The CNPJ mask has to be set
 * before the query opens, since it is applied at that moment.
 */
#include "mdfe/mdfe_pagina_pagamento.h"

#include "frame/U_MERVA.h"
#include "mdfe/U_PagamentoFreteMDFe_Detalhe.h"
#include "mdfe/mdfe_controles_tela.h"
#include "mdfe/mdfe_detalhes_manifesto.h"
#include "mdfe/mdfe_pagina_documentos.h"
#include "mdfe/mdfe_rotinas.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace mdfe {

namespace {

using mdfe::botao;
using mdfe::coluna;

// Text made of blanks counts as missing, so "   " in a bank or PIX field does not satisfy the
// rules in Q_PagamentoFreteBeforePost.
bool semTexto(const db::Field& campo)
{
    return campo.isNull() || campo.asString().trimmed().isEmpty();
}

} // namespace

// This object is not a widget itself: it builds its controls inside pagina, which becomes their Qt
// parent, and keeps plain pointers to them. They are therefore valid only as long as pagina lives.
PaginaPagamento::PaginaPagamento(EditorDocumentos& editor, db::Query& pagamento, ui::DataSource* dsPagamento,
                                 QWidget* pagina, QObject* parent)
    : QObject(parent), m_editor(editor), m_pagamento(pagamento), m_dsPagamento(dsPagamento)
{
    setObjectName(QStringLiteral("pnlPagamento"));
    auto* vertical = new QVBoxLayout(pagina);
    PNL_PagFreteBotoes = new QWidget(pagina);
    PNL_PagFreteBotoes->setObjectName(QStringLiteral("PNL_PagFreteBotoes"));
    auto* botoes = new QHBoxLayout(PNL_PagFreteBotoes);
    B_AddPagFrete = botao(PNL_PagFreteBotoes, "B_AddPagFrete", QStringLiteral("Inclui Pagamento"), botoes);
    B_ModPagFrete = botao(PNL_PagFreteBotoes, "B_ModPagFrete", QStringLiteral("Altera Pagamento"), botoes);
    B_ExcluiPagFrete =
        botao(PNL_PagFreteBotoes, "B_ExcluiPagFrete", QStringLiteral("Exclui Pagamento"), botoes);
    botoes->addStretch(1);
    CXG_PagamentoFrete = new ui::DBGrid(pagina);
    CXG_PagamentoFrete->setObjectName(QStringLiteral("CXG_PagamentoFrete"));
    CXG_PagamentoFrete->setDataSource(dsPagamento);
    CXG_PagamentoFrete->setColumns({coluna("FANTASIA", QStringLiteral("Responsável Pagamento")),
                                    coluna("DESC_PAGAMENTO", QStringLiteral("Tipo Pagamento")),
                                    coluna("VALOR_TOTAL_FRETE", QStringLiteral("Valor Frete"))});
    CXG_PagamentoFrete->setReadOnly(true);
    CXG_PagamentoFrete->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    vertical->addWidget(PNL_PagFreteBotoes);
    vertical->addWidget(CXG_PagamentoFrete, 1);
    // Disabled until the query opens, because the right state depends on the manifest and on
    // whether there are payments; Q_PagamentoFreteAfterOpen works it out.
    for (QToolButton* b : {B_AddPagFrete, B_ModPagFrete, B_ExcluiPagFrete})
        b->setEnabled(false);

    ui::connectGuarded(B_AddPagFrete, &QToolButton::clicked, this, &PaginaPagamento::B_AddPagFreteClick);
    ui::connectGuarded(B_ModPagFrete, &QToolButton::clicked, this, &PaginaPagamento::B_ModPagFreteClick);
    // A double click shares the handler of the Change button, which tests the button's state
    // before acting.
    ui::connectGuarded(CXG_PagamentoFrete, &QTableView::doubleClicked, this,
                       &PaginaPagamento::B_ModPagFreteClick);
    ui::connectGuarded(B_ExcluiPagFrete, &QToolButton::clicked, this,
                       &PaginaPagamento::B_ExcluiPagFreteClick);

    // Setting the parameter here means that a plain open(), such as the one in editaPagamento,
    // loads the payments of the current manifest without the caller passing its id.
    pagamento.beforeOpen = [this](db::DataSet&) {
        m_pagamento.paramByName(QStringLiteral("ID_MDFE"))
            .setValue(m_editor.manifesto().fieldByName(QStringLiteral("ID_MDFE")).value());
    };
    pagamento.afterOpen = [this](db::DataSet& ds) { Q_PagamentoFreteAfterOpen(ds); };
    // The key and the manifest come first, from the detail's own defaults.
    pagamento.afterInsert = [this, chave = pagamento.afterInsert](db::DataSet& ds) {
        if (chave)
            chave(ds);
        Q_PagamentoFreteAfterInsert(ds);
    };
    pagamento.beforePost = [this](db::DataSet& ds) { Q_PagamentoFreteBeforePost(ds); };
    pagamento.beforeDelete = [this](db::DataSet& ds) { Q_PagamentoFreteBeforeDelete(ds); };
}

PaginaPagamento::~PaginaPagamento() = default;

void PaginaPagamento::Q_PagamentoFreteAfterOpen(db::DataSet& DataSet)
{
    for (const char* nome : {"VALOR_TOTAL_FRETE", "VALOR_CONTRATO", "VALOR_ADIANTAMENTO"})
        DataSet.fieldByName(QLatin1String(nome)).setDisplayFormat(QStringLiteral(",0.00"));
    DataSet.fieldByName(QStringLiteral("CNPJ_EPEF")).setEditMask(m_mascaraCnpj);
    // Bank codes have three digits: "001" is not "1".
    DataSet.fieldByName(QStringLiteral("CODIGO_BANCO")).setDisplayFormat(QStringLiteral("000"));
    // Payments can be edited while the manifest's SITUACAO_FECHAMENTO is "A". Change and Delete
    // also need a row to act on, so an open manifest without payments leaves just Add enabled. As
    // each action reopens the query, deleting the last payment disables the other two buttons.
    const bool aberto = m_editor.manifesto().fieldByName(QStringLiteral("SITUACAO_FECHAMENTO")).asString() ==
                        QLatin1String("A");
    B_AddPagFrete->setEnabled(aberto);
    B_ModPagFrete->setEnabled(aberto && !DataSet.isEmpty());
    B_ExcluiPagFrete->setEnabled(aberto && !DataSet.isEmpty());
}

// The manifest's issuer is proposed as the one responsible for the payment. VALOR_CONTRATO starts
// at 0 rather than null, so an untouched value is caught before posting by the test for greater
// than zero.
void PaginaPagamento::Q_PagamentoFreteAfterInsert(db::DataSet& DataSet)
{
    DataSet.fieldByName(QStringLiteral("ID_RESPONSAVEL_PAGAMENTO"))
        .setValue(m_editor.manifesto().fieldByName(QStringLiteral("EMITENTE_ID_ENTIDADE")).value());
    for (const char* nome : {"VALOR_CONTRATO", "VALOR_ADIANTAMENTO", "TRANSPORTE_ALTO_DESEMPENHO",
                             "PERMITE_ANTECIPAR_ADIANTAMENTO", "ANTECIPACAO_PARCELA"})
        DataSet.fieldByName(QLatin1String(nome)).setValue(0);
}

// Checks the row field by field and then as a combination. Bank and agency without a CNPJ pass the
// combination rules, and so do a CNPJ and a PIX key without a bank. A CNPJ alone is stopped for
// lack of the PIX key, and bank, agency and CNPJ together are refused.
void PaginaPagamento::Q_PagamentoFreteBeforePost(db::DataSet& DataSet)
{
    const auto f = [&](const char* nome) -> const db::Field& {
        return DataSet.fieldByName(QLatin1String(nome));
    };
    if (f("ID_RESPONSAVEL_PAGAMENTO").isNull())
        recusa(QStringLiteral("É necessário informar o Responsável Pagamento. Por favor, verifique!"));
    if (f("TIPO_PAGAMENTO").isNull())
        recusa(QStringLiteral("É necessário informar o Tipo do Pagamento. Por favor, verifique!"));
    if (f("VALOR_TOTAL_FRETE").isNull())
        recusa(QStringLiteral("É necessário informar o Valor Total do Frete. Por favor, verifique!"));
    const bool semBanco = semTexto(f("CODIGO_BANCO"));
    const bool semAgencia = semTexto(f("AGENCIA"));
    const bool semCnpj = semTexto(f("CNPJ_EPEF"));
    const bool semPix = semTexto(f("CHAVE_PIX"));
    if (semBanco && semAgencia && f("CNPJ_EPEF").isNull())
        recusa(QStringLiteral("É necessário informar o CNPJ da IPEF. Por favor, verifique!"));
    if (!semBanco && !semAgencia && !semCnpj)
        recusa(QStringLiteral(
            "Atenção! O Campo \"CNPJ da IPEF\" só deverá ser informado quando os campo \"Banco\" e "
            "\"Agencia\" não forem informados. "));
    // A PIX key lifts the demand for bank and agency made here, and so does a CNPJ. The rule after
    // this block then asks for the key that has to go with the CNPJ.
    if (semPix) {
        if (f("CODIGO_BANCO").isNull() && semCnpj)
            recusa(QStringLiteral("É obrigatório informar o Código do Banco. Por favor, verifique!"));
        if (semAgencia && semCnpj)
            recusa(QStringLiteral("É obrigatório informar a Agência. Por favor, verifique!"));
    }
    if (!semCnpj && semPix)
        recusa(QStringLiteral(
            "Atenção! Quando o campo \"CNPJ da IPEF\" for informado é necessário informar o campo "
            "\"Chave PIX\"."));
    // An empty CNPJ is legitimate for a payment to a bank account, so the number is validated only
    // when there is one.
    if (!semCnpj && !ValidaCNPJ(f("CNPJ_EPEF").asString()))
        recusa(QStringLiteral("CNPJ Inválido. Por favor, verifique!"));
    if (f("VALOR_CONTRATO").isNull())
        recusa(QStringLiteral("É necessário informar o Valor Contrato. Por favor, verifique!"));
    // Refuses the default 0 as well as negative values.
    if (!(f("VALOR_CONTRATO").asFloat() > 0))
        recusa(
            QStringLiteral("É necessário que o Valor Contrato seja Maior que Zero. Por favor, verifique!"));
}

// The detail rows go first, while the payment is still the current record and its key can be read.
void PaginaPagamento::Q_PagamentoFreteBeforeDelete(db::DataSet& DataSet)
{
    excluiDetalhesPagamentoFrete(DataSet.fieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE")).value());
}

// The table name has to be part of the SQL text, as a bind parameter cannot stand for one; it
// comes from the fixed list here. The payment's id is bound as a parameter.
void PaginaPagamento::excluiDetalhesPagamentoFrete(const QVariant& idPagamento)
{
    for (const char* tabela : {"MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE", "MERVA_FIS.MDFE_PAGAMENTO_PRAZO"}) {
        db::Query exclui;
        exclui.setSqlText(sql::excluiPorPagamento(QLatin1String(tabela)));
        exclui.paramByName(QStringLiteral("ID_PAGAMENTO")).setValue(idPagamento);
        exclui.execSql();
    }
}

void PaginaPagamento::editaPagamento(AcaoRegistro acao)
{
    // The payment editor lives for this one action; the payments are read again whatever happens.
    detalhes::executaEReabre([&] { TF_PagamentoFreteMDFe_Detalhe(m_dsPagamento).ExecutaRegistro(acao, m_pagamento); },
                             [this] {
                                 // A full close and open, so that beforeOpen and afterOpen both
                                 // run and the buttons follow the new number of payments.
                                 m_pagamento.close();
                                 m_pagamento.open();
                             });
}

void PaginaPagamento::B_AddPagFreteClick()
{
    if (!B_AddPagFrete->isEnabled())
        return;
    // The manifest is written before the payment that refers to it. Change and Delete go without
    // this step, since their buttons are enabled only when the query has already returned a
    // payment.
    m_editor.gravaManifestoAntesDoDetalhe();
    editaPagamento(AcaoRegistro::Novo);
}

void PaginaPagamento::B_ModPagFreteClick()
{
    if (B_ModPagFrete->isEnabled())
        editaPagamento(AcaoRegistro::Altera);
}

void PaginaPagamento::B_ExcluiPagFreteClick()
{
    if (B_ExcluiPagFrete->isEnabled())
        editaPagamento(AcaoRegistro::Exclui);
}

} // namespace mdfe
