/*
 * Builds and drives the editor of one manifest: a header band and a set of tabs bound through
 * DS_Manifesto to the row held by the shared mdfe::Manifesto, whose detail queries the form
 * borrows. Construction runs from data sources to pages to sub-forms, because later pieces are
 * handed pointers to earlier ones. Showing the form binds the row, settles the emitter, reopens
 * detail queries under the manifest's id and then sets what may be edited. Payments and totals
 * load when their main tab is entered, and a change of transport sub-tab posts a contracting party
 * still being typed. Closing checks that party's contract pair and raises Abort to stay open.
 */
#include "mdfe/U_MDFeDetalhe.h"

#include "forms/U_NumEdit.h"
#include "forms/exit_handler.h"
#include "forms/key_down_handler.h"
#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "frame/U_Utilitarios.h"
#include "mdfe/U_MDFeDetalheDocCt.h"
#include "mdfe/U_MDFeDetalheDocCte.h"
#include "mdfe/U_MDFeDetalheDocNfe.h"
#include "mdfe/U_MDFeDetalheLacre.h"
#include "mdfe/U_MDFeDetalheSeguro.h"
#include "mdfe/mdfe_controles_tela.h"
#include "mdfe/mdfe_detalhes_manifesto.h"
#include "mdfe/mdfe_documento_comum.h"
#include "mdfe/mdfe_edit_horario.h"
#include "mdfe/mdfe_rotinas.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <initializer_list>

// A QPointer turns null by itself when the editor it points at is destroyed, so a test for null is
// enough to know whether it can still be used.
QPointer<TF_MDFeDetalhe> F_MDFeDetalhe;

namespace {

// Name of the dynamic property habilitaControles reads. The value 1 keeps a control out of
// enabling passes only; a disabling pass still reaches it.
const char* const kTag = "Tag";

// addTab moves the page into the tab widget, which then owns it; the returned pointer is for
// filling the page and for comparing with currentWidget().
QWidget* pagina(QTabWidget* abas, const char* nome, const QString& titulo)
{
    auto* p = new QWidget(abas);
    p->setObjectName(QLatin1String(nome));
    abas->addTab(p, titulo);
    return p;
}

// QLineEdit and QAbstractSpinBox have no common read-only interface, so each is asked separately;
// date edits come under the second. Any other control, a null pointer included, counts as not
// read-only.
bool somenteLeitura(const QWidget* controle)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(controle))
        return edit->isReadOnly();
    if (const auto* data = qobject_cast<const QAbstractSpinBox*>(controle))
        return data->isReadOnly();
    return false;
}

} // namespace

// CODIGO_ORGAO_SEFAZ of the state a list's current row holds.
std::optional<QVariant> orgaoDe(const db::Query* uf)
{
    // Two kinds of "no answer" are kept apart: an empty optional means there is no list at all,
    // while a null QVariant inside the optional means the list is closed or has no rows.
    if (!uf)
        return std::nullopt;
    return uf->active() && !uf->isEmpty() ? uf->fieldByName(QStringLiteral("CODIGO_ORGAO_SEFAZ")).value()
                                          : QVariant();
}

// The initialisers copy the manifest's query pointers, so those queries are shared with it and are
// not created here. The body must keep its order: sources first, then the pages that bind to them,
// then FormCreate, which needs both DS_Documentos and pnlDocumentos.
TF_MDFeDetalhe::TF_MDFeDetalhe(mdfe::Manifesto& manifesto, ui::DataSource* empresas, QWidget* parent)
    : TF_DetailGrid5(parent), Q_Documentos(manifesto.Q_Documentos), Q_Motorista(manifesto.Q_Motorista),
      Q_ValePedagio(manifesto.Q_ValePedagio), Q_MDfeCiot(manifesto.Q_MDfeCiot), Q_Lacre(manifesto.Q_Lacre),
      Q_Percurso(manifesto.Q_Percurso), Q_Contratante(manifesto.Q_Contratante),
      Q_mdfe_seguro(manifesto.Q_mdfe_seguro), Q_PagamentoFrete(manifesto.Q_PagamentoFrete),
      Q_Totais(manifesto.Q_Totais), m_manifesto(manifesto)
{
    setObjectName(QStringLiteral("F_MDFeDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    resize(1180, 720);

    b_Fechar = addToolButton(QStringLiteral("b_Fechar"), QStringLiteral("&Liberar Emissão"),
                             QStringLiteral("Liberar a Emissão"),
                             style()->standardIcon(QStyle::SP_DialogApplyButton));
    ui::connectGuarded(b_Fechar, &QToolButton::clicked, this, &TF_MDFeDetalhe::b_FecharClick);

    // These small lists belong to the editor, unlike the detail queries borrowed from the
    // manifest. The two state lists use the same statement but stay separate queries, so the
    // loading and unloading states can each have their own current row, which orgaoUfInicial and
    // orgaoUfFinal read.
    Q_TipoEmitente = mdfe::detalhes::consulta(this, "Q_TipoEmitente", mdfe::sql::tipoEmitente());
    Q_Modalidade = mdfe::detalhes::consulta(this, "Q_Modalidade", mdfe::sql::modalidade());
    Q_TipoTransportador =
        mdfe::detalhes::consulta(this, "Q_TipoTransportador", mdfe::sql::tipoTransportador());
    Q_UnidadeMedida = mdfe::detalhes::consulta(this, "Q_UnidadeMedida", mdfe::sql::unidadeMedida());
    Q_UFInicial = mdfe::detalhes::consulta(this, "Q_UFInicial", mdfe::sql::estados());
    Q_UFFinal = mdfe::detalhes::consulta(this, "Q_UFFinal", mdfe::sql::estados());
    Q_TipoCarga = mdfe::detalhes::consulta(this, "Q_TipoCarga", mdfe::sql::tipoCarga());
    const auto fonte = [this](db::Query* q, const char* nome) {
        auto* ds = new ui::DataSource(this, q);
        ds->setObjectName(QLatin1String(nome));
        return ds;
    };
    ds_Motorista = fonte(Q_Motorista, "ds_Motorista");
    ds_ValePedagio = fonte(Q_ValePedagio, "ds_ValePedagio");
    ds_Lacre = fonte(Q_Lacre, "ds_Lacre");
    DS_mdfe_seguro = fonte(Q_mdfe_seguro, "DS_mdfe_seguro");
    DS_PagamentoFrete = fonte(Q_PagamentoFrete, "DS_PagamentoFrete");
    DS_Contratante = fonte(Q_Contratante, "DS_Contratante");
    DS_MDfeCiot = fonte(Q_MDfeCiot, "DS_MDfeCiot");
    DS_Percurso = fonte(Q_Percurso, "DS_Percurso");

    // The manifest row, bound at each opening.
    DS_Manifesto = new ui::DataSource(this);
    DS_Manifesto->setObjectName(QStringLiteral("DS_Manifesto"));

    pnlPrincipal = new QWidget(clientArea());
    pnlPrincipal->setObjectName(QStringLiteral("pnlPrincipal"));
    auto* principal = new QVBoxLayout(pnlPrincipal);
    auto* area = new QVBoxLayout(clientArea());
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(pnlPrincipal);
    criaTopo();
    principal->addWidget(pnlTopo);
    criaPaginas();
    principal->addWidget(pgcPrincipal, 1);

    // The company names come from the source passed in by the creator, so the editor runs no
    // company query of its own. FormShow reloads the combo at each opening.
    lcbEmpresa->setListSource(empresas);
    // Registers this form with the manifest as the one doing the editing. The destructor has to
    // undo it, since the manifest is held by reference and is not owned here.
    m_manifesto.setEdicao(this);
    FirstTabField = edtEmitente;
    FormCreate();
}

// The manifest is told to forget this form before anything is torn down, so it is not left with a
// pointer to a half-destroyed editor.
TF_MDFeDetalhe::~TF_MDFeDetalhe()
{
    m_manifesto.setEdicao(nullptr);
    FormDestroy();
}

// Lays the header out in six columns, labels in 0, 2 and 4 and values in 1, 3 and 5. Every field
// reads DS_Manifesto, which has no data set yet at this point, so building the band touches no
// manifest data.
void TF_MDFeDetalhe::criaTopo()
{
    ui::DataSource* manifesto = DS_Manifesto;
    pnlTopo = new QWidget(pnlPrincipal);
    pnlTopo->setObjectName(QStringLiteral("pnlTopo"));
    auto* grade = new QGridLayout(pnlTopo);
    const auto edit = [&](const char* nome, const char* campo) {
        auto* e = new ui::DBEdit(pnlTopo);
        e->setObjectName(QLatin1String(nome));
        e->setDataSource(manifesto);
        e->setDataField(QLatin1String(campo));
        return e;
    };
    const auto texto = [&](const char* nome, const char* campo) {
        auto* t = new ui::DBText(pnlTopo);
        t->setObjectName(QLatin1String(nome));
        t->setDataSource(manifesto);
        t->setDataField(QLatin1String(campo));
        return t;
    };
    // Without a focus policy a click on the button does not take the focus from the edit beside
    // it, so starting a search does not by itself count as leaving the field.
    const auto botao = [&](const char* nome) {
        auto* b = new QToolButton(pnlTopo);
        b->setObjectName(QLatin1String(nome));
        b->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    // Places the label only; the caller adds the control to the grid, because some controls sit
    // inside a box of their own or span several columns.
    const auto rotulo = [&](const QString& t, int linha, int coluna, QWidget* controle) {
        grade->addWidget(mdfe::rotuloDe(controle, t), linha, coluna);
    };
    // A code with its search and its description: the code keeps its width, the description
    // takes the rest of the row.
    const auto codigo = [&](int linha, const QString& t, ui::DBEdit* e, QToolButton* b, ui::DBText* descricao) {
        mdfe::larguraFixa(e, QStringLiteral("0000000000"));
        mdfe::textoElastico(descricao);
        auto* caixa = new QHBoxLayout;
        caixa->addWidget(e);
        caixa->addWidget(b);
        caixa->addWidget(descricao, 1);
        rotulo(t, linha, 0, e);
        grade->addLayout(caixa, linha, 1, 1, 5);
    };
    // Display-only values, each with the room of its longest value.
    const auto valor = [&](int linha, int coluna, const QString& t, ui::DBText* v, const QString& amostra) {
        // The sample text is measured in the value's own font to get its width. For instance
        // valor(2, 2, ...) puts the label in row 2, column 2 and the value in row 2, column 3.
        mdfe::textoElastico(v, v->fontMetrics().horizontalAdvance(amostra));
        rotulo(t, linha, coluna, v);
        grade->addWidget(v, linha, coluna + 1);
    };

    lcbEmpresa = new ui::DBLookupComboBox(pnlTopo);
    lcbEmpresa->setObjectName(QStringLiteral("lcbEmpresa"));
    lcbEmpresa->setKeyField(QStringLiteral("CODIGO_EMPRESA"));
    lcbEmpresa->setListField(QStringLiteral("RAZAO_SOCIAL"));
    lcbEmpresa->setDataSource(manifesto);
    lcbEmpresa->setDataField(QStringLiteral("CODIGO_EMPRESA"));
    // FormShow's editing pass would otherwise enable this combo along with the rest of the band
    // when the manifest is open for typing; the tag makes habilitaControles pass it by.
    lcbEmpresa->setProperty(kTag, 1); // always read-only
    lcbEmpresa->setEnabled(false);
    rotulo(QStringLiteral("Empresa"), 0, 0, lcbEmpresa);
    grade->addWidget(lcbEmpresa, 0, 1, 1, 5);

    edtEmitente = edit("edtEmitente", "EMITENTE_CODIGO_ENTIDADE");
    btnPesquisaEntidade = botao("btnPesquisaEntidade");
    txtRazaoSocial = texto("txtRazaoSocial", "EMITENTE_RAZAO_SOCIAL");
    codigo(1, QStringLiteral("Emitente"), edtEmitente, btnPesquisaEntidade, txtRazaoSocial);
    txtCnpj = texto("txtCnpj", "EMITENTE_CNPJ");
    txtInscricaoEstadual = texto("txtInscricaoEstadual", "EMITENTE_INSCRICAO_ESTADUAL");
    txtCep = texto("txtCep", "EMITENTE_CEP");
    valor(2, 0, QStringLiteral("CNPJ"), txtCnpj, QStringLiteral("00.000.000/0000-00"));
    valor(2, 2, QStringLiteral("Ins. Estadual"), txtInscricaoEstadual, QStringLiteral("00000000000000"));
    valor(2, 4, QStringLiteral("CEP"), txtCep, QStringLiteral("00000-000"));
    txtEndereco = texto("txtEndereco", "EMITENTE_ENDERECO");
    txtNumero = texto("txtNumero", "EMITENTE_ENDERECO_NUMERO");
    txtBairro = texto("txtBairro", "EMITENTE_BAIRRO");
    valor(3, 0, QStringLiteral("Endereço"), txtEndereco, QString());
    valor(3, 2, QStringLiteral("Número"), txtNumero, QStringLiteral("000000"));
    valor(3, 4, QStringLiteral("Bairro"), txtBairro, QString());
    txtCidade = texto("txtCidade", "EMITENTE_MUNICIPIO_NOME");
    txtUF = texto("txtUF", "EMITENTE_UF");
    txtPais = texto("txtPais", "EMITENTE_PAIS");
    valor(4, 0, QStringLiteral("Cidade"), txtCidade, QString());
    valor(4, 2, QStringLiteral("UF"), txtUF, QStringLiteral("MM"));
    valor(4, 4, QStringLiteral("Pais"), txtPais, QString());
    edtChaveAcesso = edit("edtChaveAcesso", "CHAVE_ACESSO");
    edtChaveAcesso->setReadOnly(true);
    // The width is measured on 44 zeros, the length of an access key, so the whole key can be read
    // without scrolling.
    mdfe::larguraFixa(edtChaveAcesso, QString(44, QLatin1Char('0')));
    rotulo(QStringLiteral("Chave de Acesso"), 5, 0, edtChaveAcesso);
    // The authority's protocol and the moment it authorised the manifest, beside its key.
    txtProtocolo = texto("txtProtocolo", "NUMERO_PROTOCOLO");
    txtDataAutorizacao = texto("txtDataAutorizacao", "DATA_AUTORIZACAO");
    mdfe::textoElastico(txtProtocolo, txtProtocolo->fontMetrics().horizontalAdvance(QStringLiteral("000000000000000")));
    mdfe::textoElastico(txtDataAutorizacao,
                        txtDataAutorizacao->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")));
    auto* chave = new QHBoxLayout;
    chave->addWidget(edtChaveAcesso);
    chave->addSpacing(12);
    chave->addWidget(mdfe::rotuloDe(txtProtocolo, QStringLiteral("Protocolo")));
    chave->addWidget(txtProtocolo);
    chave->addSpacing(12);
    chave->addWidget(mdfe::rotuloDe(txtDataAutorizacao, QStringLiteral("Autorização")));
    chave->addWidget(txtDataAutorizacao);
    chave->addStretch(1);
    grade->addLayout(chave, 5, 1, 1, 5);
    edtCodigoCategoria = edit("edtCodigoCategoria", "SEQUENCIAL_CATEGORIA_PEDIDO");
    btnPesquisaCategoria = botao("btnPesquisaCategoria");
    txtDescCategoria = texto("txtDescCategoria", "DESC_CATEGORIA_PEDIDO");
    codigo(6, QStringLiteral("Categoria"), edtCodigoCategoria, btnPesquisaCategoria, txtDescCategoria);
    // The value columns share the spare width 2:1:1, which favours column 1, where the address and
    // the city stand; the label columns get no stretch.
    grade->setColumnStretch(1, 2);
    grade->setColumnStretch(3, 1);
    grade->setColumnStretch(5, 1);

    // The exit and key handlers are attached after the button, the edit and the description exist,
    // since the handlers use these members as soon as an event arrives.
    forms::setOnExit(edtEmitente, [this](QObject*) { edtEmitenteExit(); });
    forms::setOnKeyDown(edtEmitente,
                        [this](QObject* s, int& k, Qt::KeyboardModifiers m) { edtEmitenteKeyDown(s, k, m); });
    ui::connectGuarded(btnPesquisaEntidade, &QToolButton::clicked, this,
                       &TF_MDFeDetalhe::btnPesquisaEntidadeClick);
    forms::setOnExit(edtCodigoCategoria, [this](QObject*) { edtCodigoCategoriaExit(); });
    forms::setOnKeyDown(edtCodigoCategoria, [this](QObject* s, int& k, Qt::KeyboardModifiers m) {
        edtCodigoCategoriaKeyDown(s, k, m);
    });
    ui::connectGuarded(btnPesquisaCategoria, &QToolButton::clicked, this,
                       &TF_MDFeDetalhe::btnPesquisaCategoriaClick);
}

// The order of creation matters here. criaDados makes the two grids and the CEP panel that
// PaginaDados receives, the seal and insurance sub-forms must exist before their pointers are
// handed to pages, and InclusaoDocumentos takes the document and transport pages.
void TF_MDFeDetalhe::criaPaginas()
{
    pgcPrincipal = new QTabWidget(pnlPrincipal);
    pgcPrincipal->setObjectName(QStringLiteral("pgcPrincipal"));
    tabDados = pagina(pgcPrincipal, "tabDados", QStringLiteral("Dados"));
    tabDocumentos = pagina(pgcPrincipal, "tabDocumentos", QStringLiteral("Documentos"));
    tabTransporte = pagina(pgcPrincipal, "tabTransporte", QStringLiteral("Transporte"));
    tabTotais = pagina(pgcPrincipal, "tabTotais", QStringLiteral("Totais"));
    tabObservacao = pagina(pgcPrincipal, "tabObservacao", QStringLiteral("Observações"));
    criaDados();

    pnlDocumentos = new mdfe::PaginaDocumentos(*this, *Q_Documentos, tabDocumentos);
    (new QVBoxLayout(tabDocumentos))->addWidget(pnlDocumentos);
    // The documents source is made by the page, not by this form. The copy of its pointer is what
    // FormCreate passes to the three document sub-forms.
    DS_Documentos = pnlDocumentos->DS_Documentos;

    pgcTransporte = new QTabWidget(tabTransporte);
    pgcTransporte->setObjectName(QStringLiteral("pgcTransporte"));
    (new QVBoxLayout(tabTransporte))->addWidget(pgcTransporte);
    tabVeiculo = pagina(pgcTransporte, "tabVeiculo", QStringLiteral("Veículo"));
    pgMotorista = new QTabWidget(tabVeiculo);
    pgMotorista->setObjectName(QStringLiteral("pgMotorista"));
    (new QVBoxLayout(tabVeiculo))->addWidget(pgMotorista);
    tabMotorista = pagina(pgMotorista, "tabMotorista", QStringLiteral("Motorista"));
    tabCiot = pagina(pgMotorista, "tabCiot", QStringLiteral("CIOT"));
    tabValePedagio = pagina(pgcTransporte, "tabValePedagio", QStringLiteral("Vale Pedágio"));
    tabPercurso = pagina(pgcTransporte, "tabPercurso", QStringLiteral("Percurso"));
    tabContratante = pagina(pgcTransporte, "tabContratante", QStringLiteral("Contratante"));
    tabSeguro = pagina(pgcTransporte, "tabSeguro", QStringLiteral("Seguro"));
    tabPagamentoFrete = pagina(pgcTransporte, "tabPagamentoFrete", QStringLiteral("Pagamento de Frete"));
    pnlTransporte = new mdfe::PaginaTransporte(
        *this,
        {DS_Manifesto, Q_Motorista, ds_Motorista, Q_ValePedagio, ds_ValePedagio, Q_MDfeCiot, DS_MDfeCiot},
        {tabVeiculo, tabMotorista, tabCiot, tabValePedagio}, this);
    // Connected after the sub-pages were added: QTabWidget emits currentChanged when its first tab
    // goes in, and pgcTransporteChange uses pnlTransporte, which would not exist yet.
    ui::connectGuarded(pgcTransporte, &QTabWidget::currentChanged, this,
                       &TF_MDFeDetalhe::pgcTransporteChange);
    // Both sub-forms are owned here through unique_ptr; the pages get the bare pointer from get()
    // and must not delete it.
    F_MDFeDetalheLacre = std::make_unique<TF_MDFeDetalheLacre>(ds_Lacre);
    F_MDFeDetalheSeguro = std::make_unique<TF_MDFeDetalheSeguro>(DS_mdfe_seguro, DS_Manifesto);
    pnlPercurso = new mdfe::PaginaPercurso(*this,
                                           {Q_Percurso, DS_Percurso, Q_Contratante, DS_Contratante,
                                            Q_mdfe_seguro, DS_mdfe_seguro, F_MDFeDetalheSeguro.get(),
                                            [this] {
                                                // The row being refused is not posted again by the sub-page
                                                // change.
                                                const QSignalBlocker transporte(pgcTransporte);
                                                // Only the transport tabs are silenced. If the main
                                                // tab really changes, pgcPrincipalChange still runs,
                                                // with its reload of the payments and its walk over
                                                // the vehicle slots.
                                                abreEditorDaPagina(tabTransporte, tabContratante);
                                            }},
                                           {tabPercurso, tabContratante, tabSeguro}, this);
    pnlPagamento =
        new mdfe::PaginaPagamento(*this, *Q_PagamentoFrete, DS_PagamentoFrete, tabPagamentoFrete, this);
    // The refresh goes in as a callback because it uses pnlDados, which is created further down.
    // The lambda reads the member when it is called, not when it is made, so it must not be called
    // before this method has finished.
    inclusao = new mdfe::InclusaoDocumentos(*this,
                                            {pnlDocumentos, pnlTransporte, Q_Motorista, Q_MDfeCiot,
                                             Q_ValePedagio, Q_mdfe_seguro, Q_Contratante,
                                             F_MDFeDetalheSeguro.get(), [this] { atualizaDetalhesTotais(); }},
                                            this);

    ui::DataSource* manifesto = DS_Manifesto;
    auto* totais = new QGridLayout(tabTotais);
    const auto editTotais = [&](const char* nome, const char* campo, const QString& rotulo) {
        auto* e = new ui::DBEdit(tabTotais);
        e->setObjectName(QLatin1String(nome));
        e->setDataSource(manifesto);
        e->setDataField(QLatin1String(campo));
        mdfe::larguraFixa(e, QStringLiteral("0.000.000.000,000"));
        e->setAlignment(Qt::AlignRight);
        // A new QGridLayout already reports one row, so the first field lands in row 1 and the
        // second in row 2, leaving row 0 empty. The number is taken before adding the label, so
        // that label and field share the row.
        const int linha = totais->rowCount();
        totais->addWidget(mdfe::rotuloDe(e, rotulo), linha, 0);
        totais->addWidget(e, linha, 1, Qt::AlignLeft);
        forms::setOnExit(e, [this](QObject*) { edtEmitenteExit(); });
        forms::setOnKeyDown(
            e, [this](QObject* s, int& k, Qt::KeyboardModifiers m) { edtEmitenteKeyDown(s, k, m); });
        return e;
    };
    edtValorMerc =
        editTotais("edtValorMerc", "TOTAL_VALOR_MERCADORIA_TRANSP", QStringLiteral("Valor Mercadorias"));
    edtPesoBruto = editTotais("edtPesoBruto", "TOTAL_PESO_BRUTO_CARGA", QStringLiteral("Total Peso Bruto"));
    pnlDados =
        new mdfe::PaginaDados(*this,
                              {DS_Manifesto, &m_manifesto, Q_Lacre, ds_Lacre, Q_Totais, Q_UnidadeMedida, Q_Modalidade,
                               Q_TipoEmitente, Q_TipoTransportador, Q_TipoCarga, F_MDFeDetalheLacre.get()},
                              {m_dadosGerais, m_dadosCarga, tabDados, pnlCEPCarregamento, totais, tabTotais,
                               tabObservacao},
                              this);
    edtProdutoPredominante = pnlDados->edtProdutoPredominante;
    // "Dados" reads down its general column, then down the loading and cargo column.
    mdfe::ordemDeTabulacao({dbeSerieNota, dbeNumeroMDFe, edtDataEmissao, edtDataSaida, pnlDados->lcbModalidade,
                            pnlDados->lcbTipoEmitente, pnlDados->DBLookupComboBoxtipo, lcbUfInicial,
                            pnlDados->edtCEPInicial, lcbUfFinal, pnlDados->edtCEPFinal, pnlDados->cbxTipoCarga,
                            pnlDados->edtProdutoPredominante, pnlDados->edtProdutoPredominanteDesc,
                            pnlDados->edtClassificacaoFiscal, pnlDados->edtGTIN});
    for (QGridLayout* coluna : {m_dadosGerais, m_dadosCarga}) {
        // rowCount() is one past the last row, so the stretch goes to an empty row that pushes the
        // fields to the top. Setting it also makes the grid count that row, so it has to follow
        // PaginaDados, which is handed these grids; rows appended later would land below the gap.
        coluna->setRowStretch(coluna->rowCount(), 1);
        coluna->setColumnStretch(1, 1);
    }
    totais->setRowStretch(totais->rowCount(), 1);

    // Connected last, when each page that pgcPrincipalChange may call has been built.
    ui::connectGuarded(pgcPrincipal, &QTabWidget::currentChanged, this, &TF_MDFeDetalhe::pgcPrincipalChange);
}

// Builds only part of the "Dados" page. The two grids and the CEP panel are kept in members
// because criaPaginas passes them on to PaginaDados.
void TF_MDFeDetalhe::criaDados()
{
    ui::DataSource* manifesto = DS_Manifesto;
    auto* colunas = new QHBoxLayout(tabDados);
    m_dadosGerais = new QGridLayout;
    m_dadosCarga = new QGridLayout;
    colunas->addLayout(m_dadosGerais, 1);
    colunas->addSpacing(16);
    colunas->addLayout(m_dadosCarga, 1);
    const auto edit = [&](QWidget* pai, const char* nome, const char* campo, const QString& amostra) {
        auto* e = new ui::DBEdit(pai);
        e->setObjectName(QLatin1String(nome));
        e->setDataSource(manifesto);
        e->setDataField(QLatin1String(campo));
        mdfe::larguraFixa(e, amostra);
        return e;
    };
    const auto linha = [&](QGridLayout* grade, const QString& rotulo, QWidget* controle) {
        // The row number must be read before the label is added, or the control would fall one row
        // lower. A fresh grid reports one row, so the series goes to row 1, the number to row 2,
        // the issue to row 3 and the exit to row 4.
        const int l = grade->rowCount();
        grade->addWidget(mdfe::rotuloDe(controle, rotulo), l, 0);
        grade->addWidget(controle, l, 1, Qt::AlignLeft);
    };
    dbeSerieNota = edit(tabDados, "dbeSerieNota", "SERIE", QStringLiteral("000"));
    dbeSerieNota->setReadOnly(true);
    linha(m_dadosGerais, QStringLiteral("Série"), dbeSerieNota);
    dbeNumeroMDFe = edit(tabDados, "dbeNumeroMDFe", "NUMERO_MDFE", QStringLiteral("000000000"));
    dbeNumeroMDFe->setReadOnly(true);
    linha(m_dadosGerais, QStringLiteral("Número"), dbeNumeroMDFe);
    // The issue and the exit read on the emitter state's clock, as the authorisation and the DAMDFE.
    const auto horario = [&](const char* nome, const char* campo) {
        auto* e = new mdfe::EditHorarioNoEstado(manifesto, QLatin1String(campo), tabDados);
        e->setObjectName(QLatin1String(nome));
        mdfe::larguraFixa(e, QStringLiteral("00/00/0000 00:00:00"));
        return e;
    };
    edtDataEmissao = horario("edtDataEmissao", "DATA_EMISSAO");
    linha(m_dadosGerais, QStringLiteral("Data Emissão"), edtDataEmissao);
    edtDataSaida = horario("edtDataSaida", "DATA_SAIDA");
    linha(m_dadosGerais, QStringLiteral("Data Saída"), edtDataSaida);

    // The combo has two sources: the list source supplies the states to choose from, and the data
    // source is the manifest row, where the chosen UF is stored in the given field.
    const auto uf = [&](QWidget* pai, const char* nome, const char* campo, db::Query* lista) {
        auto* combo = new ui::DBLookupComboBox(pai);
        combo->setObjectName(QLatin1String(nome));
        auto* fonte = new ui::DataSource(this, lista);
        combo->setListSource(fonte);
        combo->setKeyField(QStringLiteral("UF"));
        combo->setListField(QStringLiteral("UF"));
        combo->setDataSource(manifesto);
        combo->setDataField(QLatin1String(campo));
        return combo;
    };
    // The loading state sits in a panel of its own so that ajustaEdicaoSituacao can enable it
    // again while the rest of the "Dados" page stays disabled.
    pnlCEPCarregamento = new QWidget(tabDados);
    pnlCEPCarregamento->setObjectName(QStringLiteral("pnlCEPCarregamento"));
    lcbUfInicial = uf(pnlCEPCarregamento, "lcbUfInicial", "UF_CARREGAMENTO_INICIAL", Q_UFInicial);
    auto* carregamento = new QHBoxLayout(pnlCEPCarregamento);
    carregamento->setContentsMargins(0, 0, 0, 0);
    carregamento->addWidget(lcbUfInicial);
    const int l = m_dadosCarga->rowCount();
    m_dadosCarga->addWidget(mdfe::rotuloDe(lcbUfInicial, QStringLiteral("UF Inicial")), l, 0);
    m_dadosCarga->addWidget(pnlCEPCarregamento, l, 1);
    lcbUfFinal = uf(tabDados, "lcbUfFinal", "UF_DESCARREGAMENTO_FINAL", Q_UFFinal);
    linha(m_dadosCarga, QStringLiteral("UF Final"), lcbUfFinal);
}

// Runs at the end of the constructor. The sub-forms are owned by the unique_ptr members; the
// globals and pnlDocumentos get plain pointers to the same objects, and FormDestroy clears the
// globals again.
void TF_MDFeDetalhe::FormCreate()
{
    // Saving the manifest row writes that row only.
    OnCommit = [](int) {};
    m_docCte = std::make_unique<TF_MDFeDetalheDocCte>(DS_Documentos);
    m_docCt = std::make_unique<TF_MDFeDetalheDocCt>(DS_Documentos);
    m_docNfe = std::make_unique<TF_MDFeDetalheDocNfe>(DS_Documentos);
    F_MDFeDetalheDocCte = m_docCte.get();
    F_MDFeDetalheDocCt = m_docCt.get();
    F_MDFeDetalheDocNfe = m_docNfe.get();
    pnlDocumentos->setSubForms(m_docCte.get(), m_docCt.get(), m_docNfe.get());
}

void TF_MDFeDetalhe::FormDestroy()
{
    // The globals are left alone when they point at another editor's sub-forms.
    const auto libera = [](auto& global, auto& proprio) {
        // The global is compared and cleared before the sub-form is freed, so it never holds the
        // address of a deleted object that was ours.
        if (global == proprio.get())
            global = nullptr;
        proprio.reset();
    };
    libera(F_MDFeDetalheDocCte, m_docCte);
    libera(F_MDFeDetalheDocCt, m_docCt);
    libera(F_MDFeDetalheDocNfe, m_docNfe);
}

// ------------------------------------------------------------------------------------------------

db::DataSet& TF_MDFeDetalhe::manifesto()
{
    return m_manifesto.linha();
}

db::Field& TF_MDFeDetalhe::campo(const char* nome) const
{
    return m_manifesto.campo(nome);
}

QVariant TF_MDFeDetalhe::idMdfe() const
{
    return m_manifesto.id();
}

std::optional<QVariant> TF_MDFeDetalhe::orgaoUfInicial() const
{
    return orgaoDe(Q_UFInicial);
}

std::optional<QVariant> TF_MDFeDetalhe::orgaoUfFinal() const
{
    return orgaoDe(Q_UFFinal);
}

QWidget* TF_MDFeDetalhe::controleProduto() const
{
    return edtProdutoPredominante;
}

void TF_MDFeDetalhe::gravaManifestoAntesDoDetalhe()
{
    // When the row is not being edited or inserted there is nothing to save, and leaving here also
    // avoids putting a row that is only being viewed into editing.
    if (!manifesto().inEditOrInsert())
        return;
    // Saves the row and goes straight back to editing, so the user can keep typing. If saving
    // throws, Altera is not reached and the error goes to the caller.
    Grava();
    Altera();
}

void TF_MDFeDetalhe::btnIncluirRomaneioViagemClick()
{
    inclusao->btnIncluirRomaneioViagemClick();
}

void TF_MDFeDetalhe::importaDadosCTe()
{
    inclusao->importaDadosCTe();
}

void TF_MDFeDetalhe::excluiRomaneio(const QVariant& sequencialRomaneio)
{
    inclusao->excluiDocumentosRomaneio(sequencialRomaneio);
}

void TF_MDFeDetalhe::excluiViagem(const QVariant& idCteViagemPedido)
{
    inclusao->excluiDocumentosViagem(idCteViagemPedido);
}

// ------------------------------------------------------------------------------------------------

void TF_MDFeDetalhe::FormShow()
{
    // The row has to be bound before the base class shows the form, because the form is reused
    // between openings and the source would still point at whatever was bound earlier.
    DS_Manifesto->setDataSet(&m_manifesto.linha());
    lcbEmpresa->reload();
    TF_DetailGrid5::FormShow();

    // The list opens the editor with its emitter, which the manifest then keeps.
    const double emitenteLista = m_manifesto.emitenteSelecionado();
    // Zero stands for no emitter chosen in the list. Any other code is written into the row, and
    // the field is then opened for typing only in the zero case.
    if (emitenteLista != 0)
        campo("EMITENTE_CODIGO_ENTIDADE").setValue(emitenteLista);
    AjustaEdicaoCampo(edtEmitente, emitenteLista == 0);
    btnPesquisaEntidade->setEnabled(emitenteLista == 0);

    for (db::Query* q : {Q_TipoEmitente, Q_TipoTransportador, Q_TipoCarga}) {
        q->close();
        q->open();
    }
    // The vehicle the row has at opening is kept as the page's previous vehicle, and it is set
    // before any transport handler can run for this manifest.
    pnlTransporte->veiculoOld = campo("VEICULO1_CODIGO").asFloat();
    MASK_CNPJ = BuscaConfiguracao(QStringLiteral("MASCARA_CNPJ")).toString();
    MASK_CPF = BuscaConfiguracao(QStringLiteral("mascara_cpf")).toString();
    pnlTransporte->setMascaras(MASK_CNPJ, MASK_CPF);
    pnlPercurso->setMascaras(MASK_CNPJ, MASK_CPF);
    pnlPagamento->setMascaraCnpj(MASK_CNPJ);

    {
        // Going back to the first tabs must not run the change handlers: they would walk the
        // vehicle slots or post a contracting party before this manifest's details are reopened
        // below. Since each opening starts on "Dados", going to "Transporte" is always a real
        // change, and that is what loads the payments.
        const QSignalBlocker principal(pgcPrincipal);
        const QSignalBlocker transporte(pgcTransporte);
        pgcPrincipal->setCurrentWidget(tabDados);
        pgcTransporte->setCurrentWidget(tabVeiculo);
    }

    // An inactive emitter has said so, and a failed number is reported once the showing is done:
    // the rest of it must still load this manifest's details, never keep the previous one's.
    std::exception_ptr falhaEmitente;
    // Only a newly inserted manifest has its emitter handled as if the field had just been left; a
    // stored one keeps the data it was saved with.
    if (MainTable->state() == db::DataSetState::Insert) {
        try {
            edtEmitenteExit();
        } catch (const platform::Abort&) {
            // The inactive emitter's warning was shown.
        } catch (...) {
            // current_exception keeps the original exception object, so the rethrow at the end of
            // the method reaches the caller with its type and message intact.
            falhaEmitente = std::current_exception();
        }
    }

    const QVariant id = idMdfe();
    for (db::Query* q : {Q_Modalidade, Q_UFInicial, Q_UFFinal, Q_Motorista, Q_ValePedagio, Q_mdfe_seguro,
                         Q_Contratante, Q_MDfeCiot})
        mdfe::detalhes::reabre(*q, id);
    // The combos are reloaded after their queries were reopened, as what they showed came from the
    // earlier opening of the lists.
    lcbUfInicial->reload();
    lcbUfFinal->reload();
    for (db::Query* q : {Q_Lacre, Q_Percurso})
        mdfe::detalhes::reabre(*q, id);
    {
        // Selecting the first document tab is part of the reset, not a choice of the user, so the
        // tab bar's own signals are held back meanwhile.
        const QSignalBlocker abas(pnlDocumentos->tbcDocumentos);
        pnlDocumentos->tbcDocumentos->setCurrentIndex(mdfe::PaginaDocumentos::AbaCTe);
    }
    pnlDocumentos->ultimoMunicipio = 0;
    for (ui::DBLookupComboBox* c : {pnlDados->lcbModalidade, pnlDados->lcbTipoEmitente,
                                    pnlDados->DBLookupComboBoxtipo, pnlDados->cbxTipoCarga})
        c->reload();
    pnlDados->edtProdutoPredominanteExit();
    // Comes after the loading steps, because it decides from the manifest's state and origin which
    // of the controls filled above may be edited.
    ajustaEdicaoSituacao();
    if (falhaEmitente)
        std::rethrow_exception(falhaEmitente);
}

void TF_MDFeDetalhe::atualizaDetalhesTotais()
{
    // A parameter takes effect when the query opens, hence close, set, open. This is the refresh
    // handed to InclusaoDocumentos: it reloads documents and drivers, then lets the "Dados" page
    // bring its totals up to date for the same id.
    Q_Documentos->close();
    Q_Documentos->paramByName(QStringLiteral("ID_MDFE")).setValue(idMdfe());
    Q_Documentos->open();
    mdfe::detalhes::reabre(*Q_Motorista, idMdfe());
    pnlDados->atualizaDetalhesTotais(idMdfe());
}

void TF_MDFeDetalhe::B_NovoClick()
{
    // Saves, starts a new manifest and shows it, so its emitter is loaded and its number drawn.
    TF_DetailGrid5::B_NovoClick();
    pnlDados->edtProdutoPredominanteExit();
}

void TF_MDFeDetalhe::pgcTransporteChange()
{
    // currentChanged arrives after the switch, so currentWidget() is the page being entered, not
    // the one being left.
    if (pgcTransporte->currentWidget() == tabVeiculo)
        pnlTransporte->edtVeiculoExit();
    // Leaving or moving between sub-tabs stores a party that is still in editing. The post can be
    // refused, and by then the new page is already showing; the callback given to PaginaPercurso
    // can bring the "Contratante" page back.
    if (Q_Contratante->active() && Q_Contratante->inEditOrInsert())
        Q_Contratante->post();
}

void TF_MDFeDetalhe::pgcPrincipalChange()
{
    // Data that only one tab needs is fetched on entering that tab. "Dados" and "Observações" have
    // no branch because they show fields of the manifest row and the lists FormShow has loaded.
    QWidget* atual = pgcPrincipal->currentWidget();
    if (atual == tabDocumentos) {
        pnlDocumentos->configuraGridDocumentos();
    } else if (atual == tabTransporte) {
        // The payments first: a vehicle slot that stops the walk must not leave the previous
        // manifest's payments on "Pagamento de Frete".
        mdfe::detalhes::reabre(*Q_PagamentoFrete, idMdfe());
        pnlTransporte->edtVeiculoExit();
        // The vehicle itself is handled by edtVeiculoExit, so the trailers count from slot 2: the
        // loop runs for 2, 3 and 4. An exception in one slot ends the walk and the later slots are
        // not visited.
        for (int n = 2; n <= 4; ++n)
            pnlTransporte->edtReboqueExit(n);
    } else if (atual == tabTotais) {
        pnlDados->mostraTotais(idMdfe());
    }
}

// ------------------------------------------------------------------------------------------------
// Emitter and numbering

void TF_MDFeDetalhe::edtEmitenteExit()
{
    // With no code there is nothing to load or check, so an empty field can be left freely.
    // FormShow relies on this too when a new manifest starts without an emitter.
    if (campo("EMITENTE_CODIGO_ENTIDADE").isNull())
        return;
    carregaDadosEmitente();
    if (!m_manifesto.validaEmpresaEmitente()) {
        // A refused emitter is cleared before the focus goes back. When the user leaves the field
        // again its null code returns at the top, so the refusal cannot repeat in a loop.
        campo("EMITENTE_CODIGO_ENTIDADE").clear();
        mdfe::documento::focaSePuder(edtEmitente);
    }
}

void TF_MDFeDetalhe::carregaDadosEmitente()
{
    m_manifesto.carregaDadosEmitente();
}

qint64 TF_MDFeDetalhe::GeraNumeroMdfe(const QString& vSerie, const QString& vEspecie, double vEntidade)
{
    return m_manifesto.GeraNumeroMdfe(vSerie, vEspecie, vEntidade);
}

void TF_MDFeDetalhe::edtEmitenteKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    // Key is a reference, and setting it to 0 leaves the caller no key to act on once the search
    // has been run.
    if (Key == Qt::Key_F3) {
        mdfe::ApertaF3(Key, btnPesquisaEntidade);
        Key = 0;
    }
}

void TF_MDFeDetalhe::btnPesquisaEntidadeClick()
{
    // The search writes into the edit, so a read-only code must be turned away here as well; being
    // read-only stops typing but not a button.
    if (edtEmitente->isReadOnly())
        return;
    mdfe::btnPesquisa(mdfe::sql::pesquisaEmitentes(), edtEmitente, true);
}

void TF_MDFeDetalhe::edtCodigoCategoriaExit()
{
    const QVariant categoria = campo("SEQUENCIAL_CATEGORIA_PEDIDO").value();
    if (categoria.isNull())
        return;
    // The description goes into the field behind txtDescCategoria, DESC_CATEGORIA_PEDIDO. The test
    // that follows reads that field, so a null there is how an unknown category is recognised.
    mdfe::DBEditOnExit(QStringLiteral("MERVA_VEN.CATEGORIA_PEDIDO"), QStringLiteral("DESCRICAO"), QString(),
                       txtDescCategoria, categoria, QString(), QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"));
    if (campo("DESC_CATEGORIA_PEDIDO").isNull()) {
        mdfe::documento::focaSePuder(edtCodigoCategoria);
        ui::warning(QStringLiteral("Atenção! Categoria não localizada!"));
        // An unknown category must not keep the document model of the one typed before it, so the
        // id and the code are cleared together.
        campo("MODELO_ID_DOCUMENTO").clear();
        campo("MODELO_CODIGO_DOCUMENTO").clear();
        return;
    }
    // The model is found in two steps: the category gives the model's id, and that id gives the
    // model's code. If category 12 held the id 7, MODELO_ID_DOCUMENTO would become 7 and
    // MODELO_CODIGO_DOCUMENTO the CODIGO of the model row with id 7.
    const QVariant modelo = BuscaValorCampo(
        QStringLiteral("MERVA_VEN.CATEGORIA_PEDIDO"), QStringLiteral("ID_MODELO_DOCUMENTO_EFD"),
        QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), QString(), categoria);
    campo("MODELO_ID_DOCUMENTO").setValue(modelo);
    campo("MODELO_CODIGO_DOCUMENTO")
        .setValue(BuscaValorCampo(QStringLiteral("MERVA_FIS.MODELO_DOCUMENTO_EFD"), QStringLiteral("CODIGO"),
                                  QStringLiteral("ID_MODELO_DOCUMENTO_EFD"), QString(), modelo));
}

void TF_MDFeDetalhe::edtCodigoCategoriaKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        mdfe::ApertaF3(Key, btnPesquisaCategoria);
        Key = 0;
    }
}

void TF_MDFeDetalhe::btnPesquisaCategoriaClick()
{
    if (edtCodigoCategoria->isReadOnly())
        return;
    mdfe::btnPesquisa(mdfe::sql::pesquisaCategorias(), edtCodigoCategoria, true);
}

// ------------------------------------------------------------------------------------------------
// Editing state, release and return

void TF_MDFeDetalhe::ajustaEdicaoSituacao()
{
    using frame::SituacaoFechamento;
    // The result may be empty, and an empty optional equals neither Liberado nor Aberto. In that
    // case the button offers the release and the controls are disabled, just as for a manifest
    // that is not open.
    const std::optional<SituacaoFechamento> fechamento = m_manifesto.fechamento();
    b_Fechar->setText(fechamento == SituacaoFechamento::Liberado ? QStringLiteral("Retornar Digitação")
                                                                 : QStringLiteral("Liberar Emissão"));
    const bool aberto = fechamento == SituacaoFechamento::Aberto;
    habilitaControles(pnlPrincipal, aberto);
    // The order counts, as the panels opened again lie inside the pages just closed. It works
    // because habilitaControles disables the input controls and not the pages themselves; in Qt a
    // disabled page would keep its children disabled whatever they were set to. The observations
    // page is not among those closed here, so it is already enabled.
    if (aberto && campo("ORIGEM").asString() == QLatin1String("A")) {
        // A manifest the list did not create keeps only its loading, route, parties, insurance,
        // CIOT and observations editable.
        for (QWidget* p : {tabDados, tabDocumentos, tabTransporte, tabTotais})
            habilitaControles(p, false);
        for (QWidget* p :
             {tabPercurso, tabContratante, tabSeguro, tabCiot, tabObservacao, pnlCEPCarregamento})
            habilitaControles(p, true);
    }
}

void TF_MDFeDetalhe::habilitaControles(QWidget* container, bool habilitado)
{
    // Walks the widget tree by hand. children() also returns layouts and other plain objects,
    // which the cast filters out.
    for (QObject* filho : container->children()) {
        auto* controle = qobject_cast<QWidget*>(filho);
        if (!controle)
            continue;
        if (habilitado && controle->property(kTag).toInt() == 1)
            continue;
        // Grids and tab bars are left as they are in both directions, so a released manifest can
        // still be browsed page by page and row by row.
        if (qobject_cast<ui::DBGrid*>(controle) || qobject_cast<QTabBar*>(controle))
            continue;
        // These kinds are treated as leaves. Combos and spin boxes can hold a line edit of their
        // own, and stopping at the outer control keeps that inner part from being set separately.
        const bool entrada = qobject_cast<QLineEdit*>(controle) ||
                             qobject_cast<QAbstractSpinBox*>(controle) ||
                             qobject_cast<QPlainTextEdit*>(controle) ||
                             qobject_cast<QAbstractButton*>(controle) || qobject_cast<QComboBox*>(controle);
        if (!entrada) {
            habilitaControles(controle, habilitado);
            // A group box is switched itself after its children, while other containers are only
            // passed through; disabling those would lock everything inside them.
            if (qobject_cast<QGroupBox*>(controle))
                controle->setEnabled(habilitado);
            continue;
        }
        controle->setEnabled(habilitado);
        // Colour marks the fields that can change with the state. Read-only ones such as the
        // access key, the series and the number are still enabled or disabled but keep their
        // colour.
        if ((qobject_cast<QLineEdit*>(controle) || qobject_cast<QDateEdit*>(controle)) &&
            !somenteLeitura(controle))
            CorEdicaoCampo(controle, habilitado);
    }
    btnPesquisaEntidade->setEnabled(false);
}

void TF_MDFeDetalhe::b_FecharClick()
{
    // Pending typing is saved first, so the release or return starts from the stored row. A failed
    // save throws and the state of the manifest is not touched.
    if (manifesto().inEditOrInsert()) {
        Grava();
        Altera();
    }
    // False means the state did not change, so the button text, the controls and the payments stay
    // as they are.
    if (!m_manifesto.liberaOuRetornaDigitacao())
        return;
    ajustaEdicaoSituacao();
    m_manifesto.reabre(*Q_PagamentoFrete);
}

void TF_MDFeDetalhe::abreEditorDaPagina(QWidget* paginaPrincipal, QWidget* subPagina)
{
    // The main page is chosen first, then the transport sub-page; a null subPagina leaves the
    // transport tabs where they were. Each real change runs that tab's handler unless the caller
    // has blocked its signals.
    pgcPrincipal->setCurrentWidget(paginaPrincipal);
    if (subPagina)
        pgcTransporte->setCurrentWidget(subPagina);
}

namespace {

// A row added to a grid and left as it came (only its keys) holds nothing the user typed.
bool linhaDigitada(const db::DataSet& linha, std::initializer_list<const char*> chaves)
{
    // A row that already exists is judged by whether its values were altered; only a new row goes
    // through the field-by-field test below.
    if (linha.state() != db::DataSetState::Insert)
        return VerificaRegistroAlterado(&linha);
    for (int i = 0; i < linha.fieldCount(); ++i) {
        const db::Field& f = linha.fields(i);
        // Field names are compared without regard to case, since the database may report them in
        // another case than the literals here.
        const bool chave = std::any_of(chaves.begin(), chaves.end(), [&](const char* nome) {
            return f.fieldName().compare(QLatin1String(nome), Qt::CaseInsensitive) == 0;
        });
        // One filled field outside the keys is enough. A new party holding just
        // ID_MDFE_CONTRATANTE and ID_MDFE gives false; the same row with NUMERO_CONTRATO typed
        // gives true.
        if (!chave && !f.isNull())
            return true;
    }
    return false;
}

} // namespace

bool TF_MDFeDetalhe::detalhesPendentes()
{
    // The active() test comes first so that a closed query is not asked for its state or its
    // fields. Of the detail queries, the contracting party is the one looked at here.
    return Q_Contratante->active() && Q_Contratante->inEditOrInsert() &&
           linhaDigitada(*Q_Contratante, {"ID_MDFE_CONTRATANTE", "ID_MDFE"});
}

void TF_MDFeDetalhe::gravaDetalhes()
{
    // Without an open edit there is nothing to store or drop, and neither post nor cancel is
    // called.
    if (!Q_Contratante->active() || !Q_Contratante->inEditOrInsert())
        return;
    // Posting checks the party as moving to another row would; a refusal keeps the editor open on it.
    if (detalhesPendentes())
        Q_Contratante->post();
    else
        Q_Contratante->cancel();
}

void TF_MDFeDetalhe::cancelaDetalhes()
{
    // Drops what was typed in the party row without running the checks of a post, and does nothing
    // if the row is not being edited.
    if (Q_Contratante->active() && Q_Contratante->inEditOrInsert())
        Q_Contratante->cancel();
}

void TF_MDFeDetalhe::FormClose(TCloseAction& Action)
{
    // A party still being typed is asked about with the rest by the base; the stored ones are checked here.
    if (Q_Contratante->active() && !Q_Contratante->isEmpty() && !Q_Contratante->inEditOrInsert()) {
        // The contract number and its global value go together: both filled or both blank passes,
        // exactly one filled is refused. The values are trimmed, so a field of spaces counts as
        // blank. The row read is the one the query is standing on.
        const bool numero =
            !Q_Contratante->fieldByName(QStringLiteral("NUMERO_CONTRATO")).asString().trimmed().isEmpty();
        const bool valor = !Q_Contratante->fieldByName(QStringLiteral("VALOR_GLOBAL_CONTRATO"))
                                .asString()
                                .trimmed()
                                .isEmpty();
        if (numero != valor) {
            // The message names the field that is lacking: with a number but no value it asks for
            // the value, otherwise for the number.
            ui::error(
                numero ? QStringLiteral("Atenção! É obrigatório o preenchimento do \"Valor Global Contrato\" "
                                        "quando \"Nº Contrato\" for informado. Por favor Verificar! ")
                       : QStringLiteral("Atenção! É obrigatório o preenchimento do \"Nº Contrato\" quando  "
                                        "\"Valor Global Contrato\" for informado. Por favor Verificar! "));
            // Shows the page with the incomplete pair, so that the user lands where it has to be
            // completed.
            abreEditorDaPagina(tabTransporte, tabContratante);
            // The manifest row goes back to editing if it had left it, because the editor stays
            // open for the correction. Calling Altera on a row already in editing is avoided.
            if (!manifesto().inEditOrInsert())
                Altera();
            // Abort leaves before the base class handles the closing, so the base never gets to
            // its own questions or to closing the form. The user has already seen the reason in
            // the message above.
            throw platform::Abort();
        }
    }
    TF_DetailGrid5::FormClose(Action);
}
