/*
 * Edits one freight payment with its two child lists, components and instalments, and refuses to
 * close while their stored totals disagree with the contract value. Exit handlers keep the payment
 * consistent: a bank account and an IPEF CNPJ displace each other, and the instalments tab and the
 * advance are open only for payment type 1. FormShow opens lookups and lists, then runs those
 * handlers so that a loaded row starts with the right controls locked. editaItem makes a
 * short-lived row form for each insert, change or delete, while hooks on the list queries fill and
 * check the rows.
 */
#include "mdfe/U_PagamentoFreteMDFe_Detalhe.h"

#include "forms/C_PesquisaGlobal5.h"
#include "forms/exit_handler.h"
#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "mdfe/mdfe_controles_tela.h"
#include "mdfe/mdfe_detalhes_manifesto.h"
#include "mdfe/mdfe_documento_comum.h"
#include "mdfe/mdfe_rotinas.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

// The search dialog's operator "Iniciado".
constexpr int kIniciado = 1;

using mdfe::botao;
using mdfe::coluna;

// Runs a one-value query with its own db::Query, so the lists on screen keep their position. The
// SQL must take ID_PAGAMENTO and return a column named TOTAL; a null total, as SUM gives over no
// rows, counts as 0. It serves for counts as well as for sums of money.
double soma(const QString& sql, const QVariant& idPagamento)
{
    db::Query q;
    q.setSqlText(sql);
    q.paramByName(QStringLiteral("ID_PAGAMENTO")).setValue(idPagamento);
    q.open();
    const QVariant v = q.fieldByName(QStringLiteral("TOTAL")).value();
    return v.isNull() ? 0.0 : v.toDouble();
}

// Called from the afterOpen hooks, so the two-decimal format is set again each time a list is
// closed and reopened. It changes the display only, not the stored value.
void formataValores(db::DataSet& itens, std::initializer_list<const char*> campos)
{
    for (const char* campo : campos)
        itens.fieldByName(QLatin1String(campo)).setDisplayFormat(QStringLiteral(",0.00"));
}

// Type 1 is payment in instalments. A null type is neither this nor aVista, so a payment without a
// type gets neither set of rules.
bool prazo(const QVariant& tipoPagamento)
{
    return !tipoPagamento.isNull() && tipoPagamento.toInt() == 1;
}

// The null test matters here: toInt() of a null QVariant is 0, which would make a payment without
// a type look like type 0.
bool aVista(const QVariant& tipoPagamento)
{
    return !tipoPagamento.isNull() && tipoPagamento.toInt() == 0;
}

using mdfe::recusa;

// Builds a tab page with a row of buttons above the grid and stores each new button through the
// pointer given in `botoes`. The two lists run in parallel and must have the same length, in the
// order insert, change, delete, because the captions are taken by position. With three captions
// there can be at most three buttons.
QWidget* comBotoes(QWidget* pai, const char* nomePagina, QWidget* grade,
                   std::initializer_list<QToolButton**> botoes, std::initializer_list<const char*> nomes)
{
    auto* pagina = new QWidget(pai);
    pagina->setObjectName(QLatin1String(nomePagina));
    auto* vertical = new QVBoxLayout(pagina);
    auto* linha = new QHBoxLayout;
    auto nome = nomes.begin();
    const QString dicas[] = {QStringLiteral("Incluir"), QStringLiteral("Alterar"), QStringLiteral("Excluir")};
    int i = 0;
    for (QToolButton** b : botoes) {
        *b = new QToolButton(pagina);
        (*b)->setObjectName(QLatin1String(*nome++));
        (*b)->setText(dicas[i]);
        (*b)->setToolTip(dicas[i++]);
        linha->addWidget(*b);
    }
    linha->addStretch(1);
    vertical->addLayout(linha);
    // The grid was created on the tab widget; from here the page owns it and it moves with the
    // page.
    grade->setParent(pagina);
    vertical->addWidget(grade, 1);
    return pagina;
}

} // namespace

TF_PagamentoFreteMDFe_Detalhe::TF_PagamentoFreteMDFe_Detalhe(ui::DataSource* DS_PagamentoFrete,
                                                             QWidget* parent)
    : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_PagamentoFreteMDFe_Detalhe"));
    setWindowTitle(QStringLiteral("Detalhes Pagamento de Frete"));
    resize(720, 660);

    Q_TipoPagamento = new db::Query(this);
    Q_TipoPagamento->setObjectName(QStringLiteral("Q_TipoPagamento"));
    Q_TipoPagamento->setSqlText(
        mdfe::sql::tiposPagamentoFrete());
    Q_ComponentesPagFrete = new db::Query(this);
    Q_ComponentesPagFrete->setObjectName(QStringLiteral("Q_ComponentesPagFrete"));
    Q_ComponentesPagFrete->setSqlText(mdfe::sql::componentesPagamento());
    Q_InformacoesPagPrazo = new db::Query(this);
    Q_InformacoesPagPrazo->setObjectName(QStringLiteral("Q_InformacoesPagPrazo"));
    Q_InformacoesPagPrazo->setSqlText(mdfe::sql::parcelasPagamento());
    // With cached updates a posted row stays in memory until the updates are applied, and the
    // update object supplies the SQL that writes it.
    Q_ComponentesPagFrete->setCachedUpdates(true);
    Q_ComponentesPagFrete->setUpdateObject(mdfe::sql::gravacaoComponentesPagamento());
    Q_InformacoesPagPrazo->setCachedUpdates(true);
    Q_InformacoesPagPrazo->setUpdateObject(mdfe::sql::gravacaoParcelasPagamento());
    // One handler serves both lists; the flag tells it whether the new row is a component (true)
    // or an instalment (false).
    Q_ComponentesPagFrete->afterInsert = [this](db::DataSet& ds) { itemAfterInsert(ds, true); };
    Q_InformacoesPagPrazo->afterInsert = [this](db::DataSet& ds) { itemAfterInsert(ds, false); };
    Q_ComponentesPagFrete->beforePost = [this](db::DataSet& ds) { componenteBeforePost(ds); };
    Q_InformacoesPagPrazo->beforePost = [this](db::DataSet& ds) { parcelaBeforePost(ds); };
    Q_ComponentesPagFrete->afterOpen = [](db::DataSet& ds) {
        formataValores(ds, {"VALOR_COMPONENTE", "VALOR_CONTRATO"});
    };
    Q_InformacoesPagPrazo->afterOpen = [](db::DataSet& ds) { formataValores(ds, {"VALOR_CONTRATO"}); };
    DS_ComponentesPagFrete = new ui::DataSource(this, Q_ComponentesPagFrete);
    DS_InformacoesPagPrazo = new ui::DataSource(this, Q_InformacoesPagPrazo);

    QWidget* area = clientArea();
    auto* vertical = new QVBoxLayout(area);
    auto* grade = new QGridLayout;
    vertical->addLayout(grade);
    namespace doc = mdfe::documento;
    // Each value has the room of its longest one.
    const QString dinheiro = QStringLiteral("0.000.000.000,00");
    // An empty `amostra` leaves the edit free to stretch; otherwise its width is fixed to fit that
    // text. The optional button and description share the edit's row, so they have to be created
    // before this call.
    const auto edit = [&](const char* nome, const char* campo, const QString& rotulo, const QString& amostra,
                          QWidget* botao = nullptr, QWidget* descricao = nullptr) {
        ui::DBEdit* e = doc::novoEdit(area, nome, DS_PagamentoFrete, campo);
        if (!amostra.isEmpty())
            mdfe::larguraFixa(e, amostra);
        doc::linha(grade, rotulo, e, botao, descricao);
        return e;
    };
    // rowCount() gives the next unused row, and the box spans columns 1 to 3 because it carries
    // its own text and needs no label in column 0.
    const auto caixa = [&](const char* nome, const char* campo, const QString& texto) {
        auto* c = new ui::DBCheckBox(area);
        c->setObjectName(QLatin1String(nome));
        c->setText(texto);
        c->setDataSource(DS_PagamentoFrete);
        c->setDataField(QLatin1String(campo));
        grade->addWidget(c, grade->rowCount(), 1, 1, 3);
        return c;
    };
    B_Entidade = doc::novoBotaoPesquisa(area, "B_Entidade");
    DBTEntidade = doc::novoTexto(area, "DBTEntidade", DS_PagamentoFrete, "FANTASIA");
    DBEResponsavel = edit("DBEResponsavel", "ID_RESPONSAVEL_PAGAMENTO",
                          QStringLiteral("Responsável Pagamento"), QString(), B_Entidade, DBTEntidade);
    DBLK_TipoPagamento = new ui::DBLookupComboBox(area);
    DBLK_TipoPagamento->setObjectName(QStringLiteral("DBLK_TipoPagamento"));
    DBLK_TipoPagamento->setListSource(new ui::DataSource(this, Q_TipoPagamento));
    DBLK_TipoPagamento->setKeyField(QStringLiteral("CODIGO"));
    DBLK_TipoPagamento->setListField(QStringLiteral("DESCRITIVO"));
    DBLK_TipoPagamento->setDataSource(DS_PagamentoFrete);
    DBLK_TipoPagamento->setDataField(QStringLiteral("TIPO_PAGAMENTO"));
    doc::linha(grade, QStringLiteral("Tipo do Pagamento"), DBLK_TipoPagamento);
    DBEValorFrete = edit("DBEValorFrete", "VALOR_TOTAL_FRETE", QStringLiteral("Valor Total do Frete"), dinheiro);
    DBECNPJ = edit("DBECNPJ", "CNPJ_EPEF", QStringLiteral("CNPJ da IPEF"), QStringLiteral("00.000.000/0000-00"));
    B_Banco = doc::novoBotaoPesquisa(area, "B_Banco");
    DBT_Banco = doc::novoTexto(area, "DBT_Banco", DS_PagamentoFrete, "NOME_BANCO");
    DBEBanco = edit("DBEBanco", "CODIGO_BANCO", QStringLiteral("Banco"), QString(), B_Banco, DBT_Banco);
    DBEAgencia = edit("DBEAgencia", "AGENCIA", QStringLiteral("Agencia"), QStringLiteral("0000000000"));
    DBEDigito = edit("DBEDigito", "DIGITO_AGENCIA", QStringLiteral("Digito"), QStringLiteral("00"));
    DBEChavePix = edit("DBEChavePix", "CHAVE_PIX", QStringLiteral("Chave PIX"), QString());
    DBEChavePix->setMaxLength(60);
    DBEValorContrato = edit("DBEValorContrato", "VALOR_CONTRATO", QStringLiteral("Valor Contrato"), dinheiro);
    DBEVALORADIANTAMENTO =
        edit("DBEVALORADIANTAMENTO", "VALOR_ADIANTAMENTO", QStringLiteral("Valor Adiantamento"), dinheiro);
    DBCkB_AntecipaAdiantamento = caixa("DBCkB_AntecipaAdiantamento", "PERMITE_ANTECIPAR_ADIANTAMENTO",
                                       QStringLiteral("Permite antecipar o Adiantamento"));
    // Locked until habilitaAntecipaAdiantamento finds an advance above zero.
    DBCkB_AntecipaAdiantamento->setEnabled(false);
    QR_AntecipacaoParcela = new db::Query(this);
    QR_AntecipacaoParcela->setObjectName(QStringLiteral("QR_AntecipacaoParcela"));
    QR_AntecipacaoParcela->setSqlText(mdfe::sql::antecipacoesParcela());
    DBLK_AntecipacaoParcela = new ui::DBLookupComboBox(area);
    DBLK_AntecipacaoParcela->setObjectName(QStringLiteral("DBLK_AntecipacaoParcela"));
    DBLK_AntecipacaoParcela->setListSource(new ui::DataSource(this, QR_AntecipacaoParcela));
    DBLK_AntecipacaoParcela->setKeyField(QStringLiteral("CODIGO"));
    DBLK_AntecipacaoParcela->setListField(QStringLiteral("DESCRICAO"));
    DBLK_AntecipacaoParcela->setDataSource(DS_PagamentoFrete);
    DBLK_AntecipacaoParcela->setDataField(QStringLiteral("ANTECIPACAO_PARCELA"));
    doc::linha(grade, QStringLiteral("Antecipação Parcela"), DBLK_AntecipacaoParcela);
    DBCHK_TranspAltoDesempenho = caixa("DBCHK_TranspAltoDesempenho", "TRANSPORTE_ALTO_DESEMPENHO",
                                       QStringLiteral("Operação de Transporte de Alto Desempenho"));

    pgcDetalhes = new QTabWidget(area);
    pgcDetalhes->setObjectName(QStringLiteral("pgcDetalhes"));
    grdComponentes = new ui::DBGrid(pgcDetalhes);
    grdComponentes->setObjectName(QStringLiteral("grdComponentes"));
    grdComponentes->setDataSource(DS_ComponentesPagFrete);
    grdComponentes->setColumns(
        {coluna("DESCRITIVO", QStringLiteral("Tipo")), coluna("VALOR_COMPONENTE", QStringLiteral("Valor"))});
    // Rows are changed through the row forms opened by editaItem, not by typing in the grid.
    grdComponentes->setReadOnly(true);
    tabComponentes = comBotoes(pgcDetalhes, "tabComponentes", grdComponentes,
                               {&B_AddComponente, &B_ModComponente, &B_ExcComponente},
                               {"B_AddComponente", "B_ModComponente", "B_ExcComponente"});
    pgcDetalhes->addTab(tabComponentes, QStringLiteral("Componentes do Pagamento do Frete"));
    grdParcelas = new ui::DBGrid(pgcDetalhes);
    grdParcelas->setObjectName(QStringLiteral("grdParcelas"));
    grdParcelas->setDataSource(DS_InformacoesPagPrazo);
    // VALOR_CONTRATO in this list is the amount of one instalment, although the payment row uses
    // the same field name for the whole contract.
    grdParcelas->setColumns({coluna("DATA_VENCIMENTO", QStringLiteral("Data Vencimento")),
                             coluna("VALOR_CONTRATO", QStringLiteral("Valor Parcela"))});
    grdParcelas->setReadOnly(true);
    tabParcelas =
        comBotoes(pgcDetalhes, "tabParcelas", grdParcelas, {&B_AddParcela, &B_ModParcela, &B_ExcParcela},
                  {"B_AddParcela", "B_ModParcela", "B_ExcParcela"});
    pgcDetalhes->addTab(tabParcelas, QStringLiteral("Informações do Pagamento a Prazo"));
    pgcDetalhes->setCurrentWidget(tabComponentes);
    // The inner lambda copies the query, action and flag, because it runs on later clicks, long
    // after this constructor's locals are gone.
    const auto liga = [this](QToolButton* b, db::Query* q, AcaoRegistro acao, bool componente) {
        ui::connectGuarded(b, &QToolButton::clicked, this, [=, this] { editaItem(*q, acao, componente); });
    };
    liga(B_AddComponente, Q_ComponentesPagFrete, AcaoRegistro::Novo, true);
    liga(B_ModComponente, Q_ComponentesPagFrete, AcaoRegistro::Altera, true);
    liga(B_ExcComponente, Q_ComponentesPagFrete, AcaoRegistro::Exclui, true);
    liga(B_AddParcela, Q_InformacoesPagPrazo, AcaoRegistro::Novo, false);
    liga(B_ModParcela, Q_InformacoesPagPrazo, AcaoRegistro::Altera, false);
    liga(B_ExcParcela, Q_InformacoesPagPrazo, AcaoRegistro::Exclui, false);
    // A double click is the modify button's press: it does nothing while the button is locked.
    ui::connectGuarded(grdComponentes, &QTableView::doubleClicked, this, [this] {
        if (B_ModComponente->isEnabled())
            editaItem(*Q_ComponentesPagFrete, AcaoRegistro::Altera, true);
    });
    ui::connectGuarded(grdParcelas, &QTableView::doubleClicked, this, [this] {
        if (B_ModParcela->isEnabled())
            editaItem(*Q_InformacoesPagPrazo, AcaoRegistro::Altera, false);
    });
    vertical->addWidget(pgcDetalhes, 1);
    ui::connectGuarded(B_Entidade, &QToolButton::clicked, this,
                       &TF_PagamentoFreteMDFe_Detalhe::B_EntidadeClick);
    ui::connectGuarded(B_Banco, &QToolButton::clicked, this, &TF_PagamentoFreteMDFe_Detalhe::B_BancoClick);
    // Connected to closeUp as well as to the exit below, so the tab and the advance follow a
    // choice as soon as the list closes. The handler must therefore stand being run twice for one
    // choice.
    ui::connectGuarded(DBLK_TipoPagamento, &ui::DBLookupComboBox::closeUp, this,
                       &TF_PagamentoFreteMDFe_Detalhe::DBLK_TipoPagamentoExit);
    mdfe::ligaF3(DBEResponsavel, B_Entidade);
    mdfe::ligaF3(DBEBanco, B_Banco);
    forms::setOnExit(DBEResponsavel, [this](QObject*) { DBEResponsavelExit(); });
    forms::setOnExit(DBLK_TipoPagamento, [this](QObject*) { DBLK_TipoPagamentoExit(); });
    forms::setOnExit(DBEVALORADIANTAMENTO, [this](QObject*) { DBEVALORADIANTAMENTOExit(); });
    forms::setOnExit(DBEBanco, [this](QObject*) { DBEBancoExit(); });
    forms::setOnExit(DBEAgencia, [this](QObject*) { DBEAgenciaExit(); });
    forms::setOnExit(DBEDigito, [this](QObject*) { DBEDigitoExit(); });
    forms::setOnExit(DBECNPJ, [this](QObject*) { DBECNPJExit(); });
    FirstTabField = DBEResponsavel;
}

namespace {

// Enabled state and colour are changed together so that a locked field also looks locked.
void habilita(QWidget* controle, bool habilitado)
{
    controle->setEnabled(habilitado);
    CorEdicaoCampo(controle, habilitado);
}

using mdfe::vazio;

// Overload that looks the field up by name and passes it to mdfe::vazio.
bool vazio(const db::DataSet& pagamento, const char* campo)
{
    return vazio(pagamento.fieldByName(QLatin1String(campo)));
}

} // namespace

void TF_PagamentoFreteMDFe_Detalhe::habilitaCNPJIPEF(bool habilitado)
{
    habilita(DBECNPJ, habilitado);
}

// The search button is locked along with the three fields, but it has no editing colour to change,
// so it stays out of the loop.
void TF_PagamentoFreteMDFe_Detalhe::habilitaDadosBancarios(bool habilitado)
{
    for (QWidget* c : {static_cast<QWidget*>(DBEBanco), static_cast<QWidget*>(DBEAgencia),
                       static_cast<QWidget*>(DBEDigito)})
        habilita(c, habilitado);
    B_Banco->setEnabled(habilitado);
}

// Unlocking leaves the tick as it is. Locking also removes a tick, so a payment without an advance
// does not keep the permission to anticipate one: if the advance goes from 500 to 0 during an
// edit, the field is written with the unchecked value and the box is cleared.
void TF_PagamentoFreteMDFe_Detalhe::habilitaAntecipaAdiantamento(bool habilitado)
{
    DBCkB_AntecipaAdiantamento->setEnabled(habilitado);
    if (habilitado || !DBCkB_AntecipaAdiantamento->isChecked())
        return;
    if (MainTable->inEditOrInsert())
        MainTable->fieldByName(QStringLiteral("PERMITE_ANTECIPAR_ADIANTAMENTO"))
            .setValue(DBCkB_AntecipaAdiantamento->valueUnchecked);
    // Outside an edit only the box is unticked: the row is not put into edit for it.
    const QSignalBlocker semGravar(DBCkB_AntecipaAdiantamento);
    DBCkB_AntecipaAdiantamento->setChecked(false);
}

bool TF_PagamentoFreteMDFe_Detalhe::adiantamentoInformado() const
{
    return MainTable->fieldByName(QStringLiteral("VALOR_ADIANTAMENTO")).asFloat() > 0;
}

// Runs the exit handler straight after the search, so that the payer's name is looked up without
// waiting for the focus to leave the edit.
void TF_PagamentoFreteMDFe_Detalhe::B_EntidadeClick()
{
    mdfe::pesquisaParaEdit(
        mdfe::sql::pesquisaResponsaveisPagamento(),
        DBEResponsavel, kIniciado, false);
    DBEResponsavelExit();
}

void TF_PagamentoFreteMDFe_Detalhe::B_BancoClick()
{
    // F3 reaches here also while the bank data is locked.
    if (!DBEBanco->isEnabled())
        return;
    mdfe::pesquisaParaEdit(
        mdfe::sql::pesquisaBancos(),
        DBEBanco, kIniciado, false);
    DBEBancoExit();
}

// Deletes the payment's instalments one at a time, applying and committing each. If the third of
// five fails, the first two stay deleted, the pending deletion is dropped and the exception goes
// on to the caller.
void TF_PagamentoFreteMDFe_Detalhe::excluiParcelas()
{
    db::Query& parcelas = *Q_InformacoesPagPrazo;
    try {
        while (!parcelas.isEmpty()) {
            // Always takes the first row; the loop ends because each removal shortens the list.
            parcelas.first();
            parcelas.remove();
            parcelas.applyAndCommitUpdates();
        }
    } catch (...) {
        parcelas.cancelUpdates();
        throw;
    }
}

// Applies the consequences of the payment type. Choosing type 0 while instalments exist asks
// first: Yes deletes them, No puts the type back to 1. FormShow also calls this, so the steps that
// change data are guarded by inEditOrInsert.
void TF_PagamentoFreteMDFe_Detalhe::DBLK_TipoPagamentoExit()
{
    db::Field& tipo = MainTable->fieldByName(QStringLiteral("TIPO_PAGAMENTO"));
    // active() is tested before isEmpty(), so the question depends on an instalment list that has
    // been opened.
    if (aVista(tipo.value()) && MainTable->inEditOrInsert() && Q_InformacoesPagPrazo->active() &&
        !Q_InformacoesPagPrazo->isEmpty()) {
        if (ui::confirmation(
                QStringLiteral("Deseja realmente Mudar o Tipo Pagamento? Pois Existe Lançamentos "
                               "de Parcela. Se Continuar Será Apagada.")) == ui::Button::Yes)
            excluiParcelas();
        else
            tipo.setValue(1);
    }
    // After the answer, so that a type put back to 1 keeps its instalments and advance reachable.
    const bool aPrazo = prazo(tipo.value());
    // The page is hidden rather than removed, so indexOf still finds it when the type changes back
    // to 1.
    pgcDetalhes->setTabVisible(pgcDetalhes->indexOf(tabParcelas), aPrazo);
    HabilitaCampo(DBEVALORADIANTAMENTO, aPrazo);
    // Must come before the call below: once the advance is 0, adiantamentoInformado() returns
    // false and the anticipation box is locked and unticked.
    if (aVista(tipo.value()) && adiantamentoInformado() && MainTable->inEditOrInsert())
        MainTable->fieldByName(QStringLiteral("VALOR_ADIANTAMENTO")).setValue(0);
    habilitaAntecipaAdiantamento(adiantamentoInformado());
}

// Moves the focus only when this exit has just unlocked the box. With the advance going from 0 to
// 300 the box gets the focus; going from 300 to 400 it was already open and the focus goes its
// normal way.
void TF_PagamentoFreteMDFe_Detalhe::DBEVALORADIANTAMENTOExit()
{
    const bool estava = DBCkB_AntecipaAdiantamento->isEnabled();
    habilitaAntecipaAdiantamento(adiantamentoInformado());
    if (!estava && DBCkB_AntecipaAdiantamento->isEnabled())
        mdfe::documento::focaSePuder(DBCkB_AntecipaAdiantamento);
}

// Checks the typed payer and copies its trade name into FANTASIA for the text beside the edit. An
// unknown entity is reported and both fields are cleared; an empty payer is left alone without a
// query.
void TF_PagamentoFreteMDFe_Detalhe::DBEResponsavelExit()
{
    db::Field& responsavel = MainTable->fieldByName(QStringLiteral("ID_RESPONSAVEL_PAGAMENTO"));
    if (vazio(responsavel))
        return;
    // An entity without a trade name is still a payer: only a missing entity is refused.
    db::Query entidade;
    entidade.setSqlText(
        mdfe::sql::fantasiaEntidade());
    entidade.paramByName(QStringLiteral("ID_ENTIDADE")).setValue(responsavel.value());
    entidade.open();
    // Tests for a missing row, not for a null name. A found entity with a null FANTASIA passes and
    // that null is copied.
    if (entidade.isEmpty()) {
        ui::error(QStringLiteral("Entidade não encontrada. Por favor, verifique!"));
        mdfe::documento::focaSePuder(DBEResponsavel);
        responsavel.clear();
        MainTable->fieldByName(QStringLiteral("FANTASIA")).clear();
        return;
    }
    MainTable->fieldByName(QStringLiteral("FANTASIA"))
        .setValue(entidade.fieldByName(QStringLiteral("FANTASIA")).value());
}

// Looks up the bank's name for the typed code, then settles the conflict with the IPEF CNPJ: a
// valid bank clears the CNPJ and locks its edit. The lookup has to come first, so that an unknown
// code does not cost the user the CNPJ already entered.
void TF_PagamentoFreteMDFe_Detalhe::DBEBancoExit()
{
    db::Field& banco = MainTable->fieldByName(QStringLiteral("CODIGO_BANCO"));
    db::Field& nome = MainTable->fieldByName(QStringLiteral("NOME_BANCO"));
    if (!vazio(banco)) {
        const QVariant achado = BuscaValorCampo(QStringLiteral("MERVA_FIN.BANCO"), QStringLiteral("NOME"),
                                                QStringLiteral("CODIGO_BANCO"), QString(), banco.value());
        if (achado.isNull()) {
            ui::error(QStringLiteral("Banco não encontrado. Por favor, verifique!"));
            mdfe::documento::focaSePuder(DBEBanco);
            banco.clear();
            nome.clear();
            // The message has been shown already; Abort leaves the handler before the IPEF steps
            // below.
            throw platform::Abort();
        }
        nome.setValue(achado);
    } else if (MainTable->inEditOrInsert()) {
        // An emptied code must not leave the previous bank's name on screen.
        nome.clear();
    }
    db::Field& cnpj = MainTable->fieldByName(QStringLiteral("CNPJ_EPEF"));
    if (MainTable->inEditOrInsert() && !vazio(banco) && !vazio(cnpj))
        cnpj.clear();
    habilitaCNPJIPEF(vazio(banco));
}

namespace {

// A bank account given together with an IPEF: the IPEF goes.
void limpaIpefComConta(db::DataSet& pagamento, const char* campoConta)
{
    db::Field& cnpj = pagamento.fieldByName(QStringLiteral("CNPJ_EPEF"));
    if (pagamento.inEditOrInsert() && !vazio(pagamento, campoConta) && !vazio(cnpj))
        cnpj.clear();
}

// True only when bank, branch and digit are all empty; a single filled one keeps the IPEF CNPJ
// locked for the branch and digit handlers.
bool semContaBancaria(const db::DataSet& pagamento)
{
    return vazio(pagamento, "CODIGO_BANCO") && vazio(pagamento, "AGENCIA") &&
           vazio(pagamento, "DIGITO_AGENCIA");
}

} // namespace

// Clearing the CNPJ and locking its edit are separate steps: the value is removed only during an
// edit, while the lock follows the row in any state.
void TF_PagamentoFreteMDFe_Detalhe::DBEAgenciaExit()
{
    limpaIpefComConta(*MainTable, "AGENCIA");
    habilitaCNPJIPEF(semContaBancaria(*MainTable));
}

void TF_PagamentoFreteMDFe_Detalhe::DBEDigitoExit()
{
    limpaIpefComConta(*MainTable, "DIGITO_AGENCIA");
    habilitaCNPJIPEF(semContaBancaria(*MainTable));
}

// The opposite direction of the bank handlers: a CNPJ typed while bank data exists clears the bank
// data, then locks it. An empty CNPJ unlocks it again.
void TF_PagamentoFreteMDFe_Detalhe::DBECNPJExit()
{
    const auto f = [this](const char* nome) -> db::Field& {
        return MainTable->fieldByName(QLatin1String(nome));
    };
    // NOME_BANCO is cleared but not tested, because it is only the name looked up from
    // CODIGO_BANCO.
    if (MainTable->inEditOrInsert() && !vazio(f("CNPJ_EPEF")) &&
        (!vazio(f("CODIGO_BANCO")) || !vazio(f("AGENCIA")) || !vazio(f("DIGITO_AGENCIA"))))
        for (const char* nome : {"CODIGO_BANCO", "NOME_BANCO", "AGENCIA", "DIGITO_AGENCIA"})
            f(nome).clear();
    // Remembered before the change, so that the focus moves to the bank only when this call
    // unlocked it and not on every exit with an empty CNPJ.
    const bool estava = DBEBanco->isEnabled();
    habilitaDadosBancarios(vazio(f("CNPJ_EPEF")));
    if (!estava && DBEBanco->isEnabled())
        mdfe::documento::focaSePuder(DBEBanco);
}

TF_PagamentoFreteMDFe_Detalhe::~TF_PagamentoFreteMDFe_Detalhe() = default;

// Key of the payment being edited; both child lists are filtered by it and their new rows are
// linked through it.
QVariant TF_PagamentoFreteMDFe_Detalhe::idPagamento() const
{
    return MainTable->fieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE")).value();
}

// The order counts: the base class first, then the lookups, then the child lists, and last the
// handlers that lock and unlock controls from the loaded values.
void TF_PagamentoFreteMDFe_Detalhe::FormShow()
{
    TF_DetailGrid5::FormShow();
    Q_TipoPagamento->close();
    Q_TipoPagamento->open();
    DBLK_TipoPagamento->reload();
    // Looks the name up again for a payer already on the row; a payment without one is skipped.
    if (!vazio(*MainTable, "ID_RESPONSAVEL_PAGAMENTO"))
        DBEResponsavelExit();
    QR_AntecipacaoParcela->close();
    QR_AntecipacaoParcela->open();
    DBLK_AntecipacaoParcela->reload();
    const std::pair<db::Query*, const char*> listas[] = {{Q_ComponentesPagFrete, "ID_PAGAMENTO_FRETE"},
                                                         {Q_InformacoesPagPrazo, "ID_MDFE_PAGAMENTO_FRETE"}};
    // The two queries name the same key differently, so each is paired with its own parameter. The
    // parameter is set while the query is closed, and opening then reads this payment's rows.
    for (const auto& [q, parametro] : listas) {
        q->close();
        q->paramByName(QLatin1String(parametro)).setValue(idPagamento());
        q->open();
    }
    // Has to run after the lists are open, because it asks whether there are instalments.
    DBLK_TipoPagamentoExit();
    // Sets the lock before DBECNPJExit runs. That handler then finds the bank edit already in its
    // final state and does not pull the focus to it while the form is opening.
    habilitaDadosBancarios(vazio(*MainTable, "CNPJ_EPEF"));
    DBECNPJExit();
    habilitaCNPJIPEF(vazio(*MainTable, "CODIGO_BANCO"));
    habilitaAntecipaAdiantamento(adiantamentoInformado());
}

// Compares the sum of the payment's components in the database with the contract value. With no
// components the sum is 0, so only a contract of at most one cent passes.
bool TF_PagamentoFreteMDFe_Detalhe::validaTotalComponentes(double valorContrato, const QVariant& idPagamento)
{
    const double total =
        soma(mdfe::sql::totalComponentes(),
             idPagamento);
    // One cent of difference is accepted. The extra 1e-9 covers binary rounding: 100.00 - 99.99
    // comes out slightly above 0.01 as a double and would otherwise be refused, while 99.98 is
    // still refused.
    return std::abs(total - valorContrato) <= 0.01 + 1e-9;
}

// Demands at least one instalment for type 1; other types and a null type pass without a query.
bool TF_PagamentoFreteMDFe_Detalhe::validaParcelaPrazo(const QVariant& tipoPagamento,
                                                       const QVariant& idPagamento)
{
    if (!prazo(tipoPagamento))
        return true;
    return soma(mdfe::sql::quantidadeParcelas(),
                idPagamento) > 0;
}

// For type 1, instalments plus advance must equal the contract within one cent. A contract of
// 1000.00 with an advance of 200.00 needs 800.00 in instalments: 799.99 passes and 799.98 does
// not.
bool TF_PagamentoFreteMDFe_Detalhe::validaTotalParcelas(double adiantamento, double valorContrato,
                                                        const QVariant& tipoPagamento,
                                                        const QVariant& idPagamento)
{
    if (!prazo(tipoPagamento))
        return true;
    const double parcelas =
        soma(mdfe::sql::totalParcelas(),
             idPagamento);
    return std::abs(parcelas + adiantamento - valorContrato) <= 0.01 + 1e-9;
}

// Checks the payment against its lists before letting the form close; with no row there is nothing
// to check. The checks form a chain, so only the first failure is reported, and a missing
// instalment is named as such before the totals are compared.
void TF_PagamentoFreteMDFe_Detalhe::FormClose(TCloseAction& Action)
{
    if (MainTable && MainTable->active() && !MainTable->isEmpty()) {
        const QVariant id = idPagamento();
        const double contrato = MainTable->fieldByName(QStringLiteral("VALOR_CONTRATO")).asFloat();
        const double adiantamento = MainTable->fieldByName(QStringLiteral("VALOR_ADIANTAMENTO")).asFloat();
        const QVariant tipo = MainTable->fieldByName(QStringLiteral("TIPO_PAGAMENTO")).value();
        QString erro;
        if (!validaTotalComponentes(contrato, id))
            erro = QStringLiteral(
                "O Valor Total dos Componentes deve ser igual ao Valor do Contrato. Por favor, "
                "verifique!");
        else if (!validaParcelaPrazo(tipo, id))
            erro = QStringLiteral(
                "Quando o Tipo Pagamento for a Prazo é Necessário ter Pelo Menos uma Parcela. Por "
                "favor, verifique!");
        else if (!validaTotalParcelas(adiantamento, contrato, tipo, id))
            erro = QStringLiteral("Quando o Tipo Pagamento for a Prazo é Necessário que a Somatória do Valor "
                                  "Parcelas mais o Adiantamento ser igual ao Valor do Contrato. Por favor, "
                                  "verifique!");
        if (!erro.isEmpty()) {
            ui::error(erro);
            // Puts the payment back into edit so that the user can correct it; a row already in
            // edit is left as it is. caNone then keeps the form open.
            if (!MainTable->inEditOrInsert())
                Altera();
            Action = caNone;
            return;
        }
    }
    TF_DetailGrid5::FormClose(Action);
}

// Common path of the six list buttons and of the double clicks. It opens the row form that matches
// the list, lets it carry out the action and reads the list again.
void TF_PagamentoFreteMDFe_Detalhe::editaItem(db::Query& itens, AcaoRegistro acao, bool componente)
{
    // A new row belongs to a stored payment.
    if (acao == AcaoRegistro::Novo && MainTable->inEditOrInsert()) {
        // Grava stores the payment so that the child row has a parent to refer to, and Altera
        // returns it to edit so the user can go on.
        Grava();
        Altera();
    }
    // The row form lives for this one action; the list is read again whatever happens.
    std::unique_ptr<TF_DetailGrid5> form;
    if (componente)
        form = std::make_unique<TF_DetalhesComponentePagFrete>(DS_ComponentesPagFrete);
    else
        form = std::make_unique<TF_DetalhesInfoPagPrazo>(DS_InformacoesPagPrazo);
    // Taken after the payment may have been stored above and kept for the reopening, so the list
    // comes back for the same payment.
    const QVariant id = idPagamento();
    const auto reabre = [&] {
        itens.close();
        itens.paramByName(QLatin1String(componente ? "ID_PAGAMENTO_FRETE" : "ID_MDFE_PAGAMENTO_FRETE"))
            .setValue(id);
        itens.open();
    };
    mdfe::detalhes::executaEReabre([&] { form->ExecutaRegistro(acao, itens); }, reabre);
}

// Gives a new row its own key from a sequence and the key of its payment. The key is thus known
// before the row is posted, and the due date check can already pass it to its query.
void TF_PagamentoFreteMDFe_Detalhe::itemAfterInsert(db::DataSet& ds, bool componente)
{
    if (componente) {
        ds.fieldByName(QStringLiteral("ID_MDFE_COMPONENTES_PAG"))
            .setValue(GeraSequencial(QStringLiteral("MERVA_FIS.SQ_MDFE_COMPONENTES_PAG_FRETE")));
        ds.fieldByName(QStringLiteral("TRANSP_ALTO_DESEMPENHO")).setValue(0);
    } else {
        ds.fieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_PRAZO"))
            .setValue(GeraSequencial(QStringLiteral("MERVA_FIS.SQ_MDFE_PAGAMENTO_PRAZO")));
    }
    ds.fieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE")).setValue(idPagamento());
}

// Refuses an incomplete component before it is posted. Type and value are always required; the
// description is required only for type 99.
void TF_PagamentoFreteMDFe_Detalhe::componenteBeforePost(db::DataSet& ds)
{
    const db::Field& tipo = ds.fieldByName(QStringLiteral("TIPO_COMPONENTE"));
    if (tipo.isNull())
        recusa(QStringLiteral("É necessário informar o Tipo do Componente. Por favor, verifique!"));
    if (ds.fieldByName(QStringLiteral("VALOR_COMPONENTE")).isNull())
        recusa(QStringLiteral("É necessário informar o Valor do Componente. Por favor, verifique!"));
    // The code is compared as text, as in tipoEscolhido, which opens the description for the same
    // type.
    if (tipo.asString() == QLatin1String("99") && ds.fieldByName(QStringLiteral("DESCRICAO")).isNull())
        recusa(QStringLiteral("É necessário informar a Descrição. Por favor, verifique!"));
}

// Checks an instalment before it is posted: due date and amount present, amount above zero, then
// the date against the payment's other instalments.
void TF_PagamentoFreteMDFe_Detalhe::parcelaBeforePost(db::DataSet& ds)
{
    const db::Field& vencimento = ds.fieldByName(QStringLiteral("DATA_VENCIMENTO"));
    const db::Field& valor = ds.fieldByName(QStringLiteral("VALOR_CONTRATO"));
    if (vencimento.isNull())
        recusa(QStringLiteral("É necessário informar a Data de Vencimento. Por favor, verifique!"));
    if (valor.isNull())
        recusa(QStringLiteral("É necessário informar o Valor Parcela. Por favor, verifique!"));
    // Written as a negation so that zero, negative amounts and NaN are all refused.
    if (!(valor.asFloat() > 0))
        recusa(QStringLiteral("O Valor Parcela deve ser maior que Zero. Por favor, verifique!"));
    // The date is checked against the database only for a new row or a changed date. Correcting
    // just the amount of an existing instalment does not bring its date into question again.
    const bool mudou = ds.state() == db::DataSetState::Insert || vencimento.oldValue() != vencimento.value();
    if (mudou && !validaVencimentoParcela(vencimento.asDateTime().date(),
                                          ds.fieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_PRAZO")).value(),
                                          idPagamento()))
        recusa(
            QStringLiteral("A Data de Vencimento da Parcela precisa ser Maior que o Vencimento Anterior. Por "
                           "favor, verifique!"));
}

// Accepts the date when the query, given the payment, the instalment's own key and the date,
// counts no rows.
bool TF_PagamentoFreteMDFe_Detalhe::validaVencimentoParcela(const QDate& vencimento,
                                                            const QVariant& idParcela,
                                                            const QVariant& idPagamento)
{
    // A null or non-positive key means there is no payment to compare with, so the date is
    // accepted without a query.
    if (!(idPagamento.toDouble() > 0))
        return true;
    db::Query q;
    q.setSqlText(
        mdfe::sql::parcelasPosteriores());
    q.paramByName(QStringLiteral("ID_PAGAMENTO")).setValue(idPagamento);
    // A null key becomes 0, so the parameter always has a value for the SQL to compare.
    q.paramByName(QStringLiteral("ID_PARCELA")).setValue(idParcela.isNull() ? QVariant(0) : idParcela);
    // Qt turns the invalid default QTime into midnight when the date is valid, so the parameter
    // stands for the start of that day.
    q.paramByName(QStringLiteral("VENCIMENTO")).setValue(QDateTime(vencimento, QTime()));
    q.open();
    return q.fieldByName(QStringLiteral("TOTAL")).asInteger() == 0;
}

// ------------------------------------------------------------------------------------------------

TF_DetalhesComponentePagFrete::TF_DetalhesComponentePagFrete(ui::DataSource* DS_ComponentesPagFrete,
                                                             QWidget* parent)
    : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_DetalhesComponentePagFrete"));
    setWindowTitle(QStringLiteral("Detalhes Componentes do Pagamento do Frete"));
    Q_Tipo = new db::Query(this);
    Q_Tipo->setObjectName(QStringLiteral("Q_Tipo"));
    Q_Tipo->setSqlText(mdfe::sql::tiposComponenteFrete());
    auto* grade = new QGridLayout(clientArea());
    DBLK_Tipo = new ui::DBLookupComboBox(clientArea());
    DBLK_Tipo->setObjectName(QStringLiteral("DBLK_Tipo"));
    DBLK_Tipo->setListSource(new ui::DataSource(this, Q_Tipo));
    DBLK_Tipo->setKeyField(QStringLiteral("CODIGO"));
    DBLK_Tipo->setListField(QStringLiteral("DESCRITIVO"));
    DBLK_Tipo->setDataSource(DS_ComponentesPagFrete);
    DBLK_Tipo->setDataField(QStringLiteral("TIPO_COMPONENTE"));
    mdfe::documento::linha(grade, QStringLiteral("Tipo"), DBLK_Tipo);
    DBEValorComponente = mdfe::documento::novoEdit(clientArea(), "DBEValorComponente", DS_ComponentesPagFrete,
                                                   "VALOR_COMPONENTE");
    mdfe::documento::linha(grade, QStringLiteral("Valor Componente"), DBEValorComponente);
    DBEDescricao =
        mdfe::documento::novoEdit(clientArea(), "DBEDescricao", DS_ComponentesPagFrete, "DESCRICAO");
    DBEDescricao->setMaxLength(60);
    // Opened by tipoEscolhido when type 99 is chosen.
    DBEDescricao->setEnabled(false);
    mdfe::documento::linha(grade, QStringLiteral("Descrição"), DBEDescricao);
    grade->setRowStretch(grade->rowCount(), 1);
    // QComboBox emits activated for a choice made by the user, not for changes made by code, so
    // merely showing a row does not run the handler that clears the description.
    ui::connectGuarded(DBLK_Tipo, &QComboBox::activated, this, &TF_DetalhesComponentePagFrete::tipoEscolhido);
    FirstTabField = DBLK_Tipo;
}

TF_DetalhesComponentePagFrete::~TF_DetalhesComponentePagFrete() = default;

// The type list is read and the combo filled before the base class shows the row.
void TF_DetalhesComponentePagFrete::FormShow()
{
    Q_Tipo->close();
    Q_Tipo->open();
    DBLK_Tipo->reload();
    TF_DetailGrid5::FormShow();
}

// Opens the description for type 99 and, during an edit, clears it for other types: changing a row
// from 99 to another type drops its text. It reads the field, not the combo, so the choice must
// have reached the dataset first.
void TF_DetalhesComponentePagFrete::tipoEscolhido()
{
    const bool outro =
        MainTable->fieldByName(QStringLiteral("TIPO_COMPONENTE")).asString() == QLatin1String("99");
    DBEDescricao->setEnabled(outro);
    if (!outro && MainTable->inEditOrInsert())
        MainTable->fieldByName(QStringLiteral("DESCRICAO")).clear();
}

TF_DetalhesInfoPagPrazo::TF_DetalhesInfoPagPrazo(ui::DataSource* DS_InformacoesPagPrazo, QWidget* parent)
    : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_DetalhesInfoPagPrazo"));
    setWindowTitle(QStringLiteral("Detalhes Informações do Pagamento a Prazo"));
    auto* grade = new QGridLayout(clientArea());
    DBDE_Vencimento = new ui::DBDateEdit(clientArea());
    DBDE_Vencimento->setObjectName(QStringLiteral("DBDE_Vencimento"));
    DBDE_Vencimento->setDataSource(DS_InformacoesPagPrazo);
    DBDE_Vencimento->setDataField(QStringLiteral("DATA_VENCIMENTO"));
    mdfe::documento::linha(grade, QStringLiteral("Vencimento"), DBDE_Vencimento);
    // Bound to the instalment row, so VALOR_CONTRATO is this instalment's amount.
    // validaTotalParcelas later compares the sum of these amounts plus the advance with the
    // payment's own VALOR_CONTRATO.
    DBEValorContrato =
        mdfe::documento::novoEdit(clientArea(), "DBEValorContrato", DS_InformacoesPagPrazo, "VALOR_CONTRATO");
    mdfe::documento::linha(grade, QStringLiteral("Valor Parcela"), DBEValorContrato);
    grade->setRowStretch(grade->rowCount(), 1);
    FirstTabField = DBDE_Vencimento;
}

TF_DetalhesInfoPagPrazo::~TF_DetalhesInfoPagPrazo() = default;
