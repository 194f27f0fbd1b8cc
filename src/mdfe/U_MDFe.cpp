/*
 * Runs the list window for electronic manifests: filter fields and situation boxes feed the
 * parameters of MainTable's query, a grid shows the rows, and a weight panel follows the current
 * one. The constructor sets up the queries, builds the controls and connects the handlers, then
 * calls FormCreate, which creates the editor, hooks the dataset events and picks the company.
 * Filters are not passed as arguments: the list is closed and opened again, and the beforeOpen
 * hook reads the controls. The editor and the shared manifest object work on this same MainTable.
 * Its SELECAO field holds the ticks that B_eDocClick turns into the document manager's key list.
 */
#include "mdfe/U_MDFe.h"

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/horario_mdfe.h"
#include "forms/C_PesquisaGlobal5.h"
#include "forms/U_NumEdit.h"
#include "forms/exit_handler.h"
#include "forms/key_down_handler.h"
#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "frame/situacao_documento.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe/mdfe_entidade.h"
#include "mdfe/mdfe_peso.h"
#include "mdfe/mdfe_rotinas.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/calendar_popup.h"
#include "platform/ui/data_source.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

// A QPointer becomes null by itself when the form it points to is destroyed, so code that uses
// this global has to test it first.
QPointer<TF_MDFe> F_MDFe;

namespace {

// The key list that hands the ticked manifests to the document manager.
constexpr int kChaveManifestos = 16;

// Caption beside the driver, vehicle and manifest fields while their code is 0, which stands for
// no restriction.
const QString kTodos = QStringLiteral("<Todos>");

// A colour as the status procedure gives it: a colour name, or a number in the ERP's
// blue-green-red order (decimal, or hexadecimal after "$").
QColor corDoTexto(const QString& texto)
{
    const QString t = texto.trimmed();
    bool ok = false;
    // The number must fill the whole trimmed text, otherwise ok stays false and the text is tried
    // as a name. Both "$0000FF" and "255" give 255.
    const qlonglong numero =
        t.startsWith(QLatin1Char('$')) ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok);
    // Red sits in the lowest byte, so 255 gives red 255, green 0, blue 0, while "$FF0000"
    // (16711680) gives pure blue. Reading the bytes in the usual web order would swap red and
    // blue.
    if (ok)
        return QColor(int(numero & 0xFF), int((numero >> 8) & 0xFF), int((numero >> 16) & 0xFF));
    // A text that is neither a number nor a name Qt knows, the empty text included, ends as black,
    // so the caller gets a usable colour in each case.
    QColor cor = QColor::fromString(t);
    return cor.isValid() ? cor : QColor(Qt::black);
}

void defineCorDaFonte(QWidget* controle, const QColor& cor)
{
    // Works on a copy of the control's palette, so its other colours stay as they were. Both text
    // roles are set because labels and button-like controls such as check boxes may draw their
    // text with different ones.
    QPalette paleta = controle->palette();
    paleta.setColor(QPalette::WindowText, cor);
    paleta.setColor(QPalette::ButtonText, cor);
    controle->setPalette(paleta);
}

// Reads back what defineCorDaFonte stored. The situation boxes thereby serve as the colour table
// for the grid rows, and no second copy of the colours has to be kept in step.
QColor corDaFonte(const QWidget* controle)
{
    return controle->palette().color(QPalette::WindowText);
}

TNumEdit* novoCodigo(QWidget* pai, const char* nome)
{
    auto* edit = new TNumEdit(pai);
    edit->setObjectName(QLatin1String(nome));
    // Codes are whole numbers. valorDoFiltro cuts the value to an integer before it goes to the
    // query, so decimals typed here would be lost without notice.
    edit->SetDecimals(0);
    edit->SetShowSeparator(true);
    edit->setFixedWidth(90);
    return edit;
}

QToolButton* novoBotaoPesquisa(QWidget* pai, const char* nome, const QString& dica)
{
    auto* botao = new QToolButton(pai);
    botao->setObjectName(QLatin1String(nome));
    botao->setIcon(pai->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    botao->setToolTip(dica);
    // Without focus of its own, the button leaves the focus in the code field when clicked, and
    // Tab passes over it.
    botao->setFocusPolicy(Qt::NoFocus);
    return botao;
}

QLabel* novoRotulo(QWidget* pai, const char* nome, const QString& texto)
{
    auto* rotulo = new QLabel(texto, pai);
    rotulo->setObjectName(QLatin1String(nome));
    return rotulo;
}

QCheckBox* novaCaixa(QWidget* pai, const char* nome, const QString& texto)
{
    auto* caixa = new QCheckBox(texto, pai);
    caixa->setObjectName(QLatin1String(nome));
    // Starts ticked, so the first opening of the list sends 1 for each of the five situations this
    // function builds a box for.
    caixa->setChecked(true);
    QFont fonte = caixa->font();
    fonte.setBold(true);
    caixa->setFont(fonte);
    return caixa;
}

QDateEdit* novaData(QWidget* pai, const char* nome)
{
    auto* data = new ui::DateEdit(pai);
    data->setObjectName(QLatin1String(nome));
    return data;
}

} // namespace

// The order of the steps in the body matters: the queries get their text and parameters first,
// then the controls are built on the data sources, then the handlers are connected to the existing
// controls, and FormCreate comes last because it opens the company list and runs a handler that
// writes to those controls.
TF_MDFe::TF_MDFe(QWidget* parent)
    : TF_EntryGrid5(parent), Q_Empresa(new db::Query(this)), DS_Empresa(new ui::DataSource(this, Q_Empresa)),
      Q_Parametros(new db::Query(this)), SP_DESCRICAO_SITUACAO_TELAS(new db::StoredProc(this)),
      m_manifesto(new mdfe::Manifesto(*MainTable, *this, this))
{
    setObjectName(QStringLiteral("F_MDFe"));
    setWindowTitle(QStringLiteral("Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    resize(1180, 700);

    setToolButtonVisible(B_Filtro, false);
    setToolButtonVisible(B_Print, false);
    B_eDoc = addToolButton(QStringLiteral("B_eDoc"), QStringLiteral("e&Doc"),
                           QStringLiteral("Gerenciador de documentos eletrônicos"),
                           style()->standardIcon(QStyle::SP_DriveNetIcon));

    MainTable->setSql(mdfe::sql::listaManifestos());
    MainTable->setUpdateObject(mdfe::sql::gravacaoManifestos());

    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    Q_Empresa->setSqlText(mdfe::sql::empresas());
    DS_Empresa->setObjectName(QStringLiteral("DS_Empresa"));
    Q_Parametros->setObjectName(QStringLiteral("Q_Parametros"));
    Q_Parametros->setSqlText(mdfe::sql::parametrosEmpresa());
    SP_DESCRICAO_SITUACAO_TELAS->setObjectName(QStringLiteral("SP_DESCRICAO_SITUACAO_TELAS"));
    SP_DESCRICAO_SITUACAO_TELAS->setStoredProcName(
        QStringLiteral("MERVA_FIS.PKG_CTE.DESCRICAO_SITUACAO_TELAS"));
    // SITUACAO goes in as a situation letter and comes back as the caption to show. The call
    // overwrites it, so the letter has to be set again before each execution, as perguntaSituacao
    // does.
    SP_DESCRICAO_SITUACAO_TELAS->params()
        .add(QStringLiteral("SITUACAO"), db::FieldType::String)
        .setDirection(db::ParamDirection::InputOutput);
    // Used only for its result, a colour text for corDoTexto. It is still declared in both
    // directions and therefore emptied before each call.
    SP_DESCRICAO_SITUACAO_TELAS->params()
        .add(QStringLiteral("COR_LABEL"), db::FieldType::String)
        .setDirection(db::ParamDirection::InputOutput);

    criaControles();

    ui::connectGuarded(dblEmpresa, &ui::DBLookupComboBox::closeUp, this, &TF_MDFe::dblEmpresaCloseUp);
    ui::connectGuarded(b_emitente, &QToolButton::clicked, this, &TF_MDFe::b_emitenteClick);
    ui::connectGuarded(btnMotorista, &QToolButton::clicked, this, &TF_MDFe::btnMotoristaClick);
    ui::connectGuarded(btnVeiculo, &QToolButton::clicked, this, &TF_MDFe::btnVeiculoClick);
    ui::connectGuarded(btnMDFe, &QToolButton::clicked, this, &TF_MDFe::btnMDFeClick);
    // Qt sends clicked for the user's own action and not for setChecked, so code may set a
    // situation box without causing the list to be read again.
    ui::connectGuarded(ckbAbertos, &QCheckBox::clicked, this, &TF_MDFe::ckbAbertosClick);
    ui::connectGuarded(ckbEmitidos, &QCheckBox::clicked, this, &TF_MDFe::ckbEmitidosClick);
    ui::connectGuarded(ckbDenegados, &QCheckBox::clicked, this, &TF_MDFe::ckbDenegadosClick);
    ui::connectGuarded(ckbCancelados, &QCheckBox::clicked, this, &TF_MDFe::ckbCanceladosClick);
    ui::connectGuarded(ckbEncerrados, &QCheckBox::clicked, this, &TF_MDFe::ckbEncerradosClick);
    ui::connectGuarded(ckbPeriodo, &QCheckBox::clicked, this, &TF_MDFe::ckbPeriodoClick);
    ui::connectGuarded(B_eDoc, &QToolButton::clicked, this, &TF_MDFe::B_eDocClick);
    ui::connectGuarded(b_SelecionarTodos, &QToolButton::clicked, this, &TF_MDFe::b_SelecionarTodosClick);
    ui::connectGuarded(b_DesmarcarTodos, &QToolButton::clicked, this, &TF_MDFe::b_DesmarcarTodosClick);
    ui::connectGuarded(b_InverterSelecao, &QToolButton::clicked, this, &TF_MDFe::b_InverterSelecaoClick);
    ui::connectGuarded(grdMDFe, &ui::DBGrid::doubleClicked, this, &TF_MDFe::grdMDFeDBTableView1DblClick);

    // Leaving a code field only looks up the name beside it. The list keeps its rows until it is
    // next opened, when the codes are read from the fields. The field edtCTeEmbarcado has no such
    // hook because it has neither a name label nor a search button.
    forms::setOnExit(edtEmitente, [this](QObject* sender) { edtEmitenteExit(sender); });
    forms::setOnExit(edtMotorista, [this](QObject* sender) { edtMotoristaExit(sender); });
    forms::setOnExit(edtVeiculo, [this](QObject* sender) { edtVeiculoExit(sender); });
    forms::setOnExit(edtMDFe, [this](QObject* sender) { edtMDFeExit(sender); });
    forms::setOnKeyDown(edtEmitente, [this](QObject* sender, int& key, Qt::KeyboardModifiers shift) {
        edtEmitenteKeyDown(sender, key, shift);
    });
    forms::setOnKeyDown(edtMotorista, [this](QObject* sender, int& key, Qt::KeyboardModifiers shift) {
        edtMotoristaKeyDown(sender, key, shift);
    });
    forms::setOnKeyDown(edtVeiculo, [this](QObject* sender, int& key, Qt::KeyboardModifiers shift) {
        edtVeiculoKeyDown(sender, key, shift);
    });
    forms::setOnKeyDown(edtMDFe, [this](QObject* sender, int& key, Qt::KeyboardModifiers shift) {
        edtMDFeKeyDown(sender, key, shift);
    });

    // Last on purpose: it writes to the emitter field and label, opens queries and installs hooks
    // that read the filter controls, so all of them must exist by now.
    FormCreate();
}

// The cleanup belongs in this destructor because the members and this class's methods are still
// usable here; once the base destructor runs they are not, and the hooks hold this object's
// pointer.
TF_MDFe::~TF_MDFe()
{
    FormDestroy();
}

void TF_MDFe::criaControles()
{
    QWidget* area = clientArea();
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addLayout(criaFiltros(area));
    layout->addLayout(criaFaixaSituacao(area));
    // The grid is the only row with a stretch factor, so it takes the spare height when the window
    // grows and the filter rows and weight panel keep theirs.
    layout->addWidget(criaGrade(area), 1);
    layout->addWidget(criaDemonstrativoPeso(area));

    // Each call links one pair, and the second field of a pair is the first of the next. The calls
    // must stay in this order for Tab to walk the whole chain. The search buttons take no focus
    // and need no place in it.
    setTabOrder(dblEmpresa, edtEmitente);
    setTabOrder(edtEmitente, edtMotorista);
    setTabOrder(edtMotorista, edtVeiculo);
    setTabOrder(edtVeiculo, edtMDFe);
    setTabOrder(edtMDFe, edtCTeEmbarcado);
}

// Lays the filters out in two halves of four columns each: label, code, search button and name, in
// columns 0 to 3 and again in 4 to 7. A new filter has to keep to that pattern to line up with the
// others.
QGridLayout* TF_MDFe::criaFiltros(QWidget* area)
{
    lblEmpresa = novoRotulo(area, "lblEmpresa", QStringLiteral("Empresa"));
    dblEmpresa = new ui::DBLookupComboBox(area);
    dblEmpresa->setObjectName(QStringLiteral("dblEmpresa"));
    dblEmpresa->setListSource(DS_Empresa);
    dblEmpresa->setKeyField(QStringLiteral("CODIGO_EMPRESA"));
    dblEmpresa->setListField(QStringLiteral("RAZAO_SOCIAL"));
    dblEmpresa->setMinimumWidth(320);
    lblEmitente = novoRotulo(area, "lblEmitente", QStringLiteral("Emitente"));
    edtEmitente = novoCodigo(area, "edtEmitente");
    b_emitente = novoBotaoPesquisa(area, "b_emitente", QStringLiteral("Pesquisar emitente (F3)"));
    // Starts empty and is filled by dblEmpresaCloseUp during FormCreate, from the emitter set in
    // the company's parameters.
    lblEmitenteNome = novoRotulo(area, "lblEmitenteNome", QString());

    lblMotorista = novoRotulo(area, "lblMotorista", QStringLiteral("Motorista"));
    edtMotorista = novoCodigo(area, "edtMotorista");
    btnMotorista = novoBotaoPesquisa(area, "btnMotorista", QStringLiteral("Pesquisar motorista (F3)"));
    txtMotorista = novoRotulo(area, "txtMotorista", kTodos);
    lblVeiculo = novoRotulo(area, "lblVeiculo", QStringLiteral("Veículo"));
    edtVeiculo = novoCodigo(area, "edtVeiculo");
    btnVeiculo = novoBotaoPesquisa(area, "btnVeiculo", QStringLiteral("Pesquisar veículo (F3)"));
    txtVeiculo = novoRotulo(area, "txtVeiculo", kTodos);
    lblMDFe = novoRotulo(area, "lblMDFe", QStringLiteral("MDFe"));
    edtMDFe = novoCodigo(area, "edtMDFe");
    btnMDFe = novoBotaoPesquisa(area, "btnMDFe", QStringLiteral("Pesquisar MDFe (F3)"));
    txtMDFe = novoRotulo(area, "txtMDFe", kTodos);
    lblCTeEmbarcado = novoRotulo(area, "lblCTeEmbarcado", QStringLiteral("CTe Embarcado"));
    edtCTeEmbarcado = novoCodigo(area, "edtCTeEmbarcado");

    auto* filtros = new QGridLayout;
    filtros->setHorizontalSpacing(6);
    filtros->addWidget(lblEmpresa, 0, 0);
    // Spans columns 1 to 3, the room that code, button and name take in the rows below.
    filtros->addWidget(dblEmpresa, 0, 1, 1, 3);
    filtros->addWidget(lblEmitente, 0, 4);
    filtros->addWidget(edtEmitente, 0, 5);
    filtros->addWidget(b_emitente, 0, 6);
    filtros->addWidget(lblEmitenteNome, 0, 7);
    filtros->addWidget(lblMotorista, 1, 0);
    filtros->addWidget(edtMotorista, 1, 1);
    filtros->addWidget(btnMotorista, 1, 2);
    filtros->addWidget(txtMotorista, 1, 3);
    filtros->addWidget(lblVeiculo, 1, 4);
    filtros->addWidget(edtVeiculo, 1, 5);
    filtros->addWidget(btnVeiculo, 1, 6);
    filtros->addWidget(txtVeiculo, 1, 7);
    filtros->addWidget(lblMDFe, 2, 0);
    filtros->addWidget(edtMDFe, 2, 1);
    filtros->addWidget(btnMDFe, 2, 2);
    filtros->addWidget(txtMDFe, 2, 3);
    filtros->addWidget(lblCTeEmbarcado, 2, 4);
    filtros->addWidget(edtCTeEmbarcado, 2, 5);
    // Only the two name columns grow, so long names get the extra width while the code fields stay
    // next to their buttons.
    filtros->setColumnStretch(3, 1);
    filtros->setColumnStretch(7, 1);
    return filtros;
}

QHBoxLayout* TF_MDFe::criaFaixaSituacao(QWidget* area)
{
    grbSituacao = new QGroupBox(QStringLiteral(" Situação "), area);
    grbSituacao->setObjectName(QStringLiteral("grbSituacao"));
    ckbAbertos = novaCaixa(grbSituacao, "ckbAbertos", QStringLiteral("Abertos "));
    ckbEmitidos = novaCaixa(grbSituacao, "ckbEmitidos", QStringLiteral("Emitidos"));
    ckbDenegados = novaCaixa(grbSituacao, "ckbDenegados", QStringLiteral("Denegados"));
    ckbCancelados = novaCaixa(grbSituacao, "ckbCancelados", QStringLiteral("Cancelados"));
    ckbEncerrados = novaCaixa(grbSituacao, "ckbEncerrados", QStringLiteral("Encerrados"));
    auto* situacoes = new QHBoxLayout(grbSituacao);
    for (QCheckBox* caixa : {ckbAbertos, ckbEmitidos, ckbDenegados, ckbCancelados, ckbEncerrados})
        situacoes->addWidget(caixa);

    auto* grbPeriodo = new QGroupBox(area);
    grbPeriodo->setObjectName(QStringLiteral("grbPeriodo"));
    ckbPeriodo = new QCheckBox(QStringLiteral("Período Emissão"), grbPeriodo);
    ckbPeriodo->setObjectName(QStringLiteral("ckbPeriodo"));
    // Set before any handler is connected, so the date fields do not yet follow it. FormShow calls
    // ckbPeriodoClick to bring them into line.
    ckbPeriodo->setChecked(true);
    edtDataInicial = novaData(grbPeriodo, "edtDataInicial");
    lblDataAte = novoRotulo(grbPeriodo, "lblDataAte", QStringLiteral("a"));
    edtDataFinal = novaData(grbPeriodo, "edtDataFinal");
    auto* periodo = new QHBoxLayout(grbPeriodo);
    periodo->addWidget(ckbPeriodo);
    periodo->addWidget(edtDataInicial);
    periodo->addWidget(lblDataAte);
    periodo->addWidget(edtDataFinal);

    // Makes the three tick buttons alike. They belong to the area and not to a group box, and take
    // no focus, so the current row and field are not left when one is clicked.
    const auto botaoSelecao = [area](const char* nome, const QString& dica, QStyle::StandardPixmap icone) {
        auto* botao = new QToolButton(area);
        botao->setObjectName(QLatin1String(nome));
        botao->setToolTip(dica);
        botao->setIcon(area->style()->standardIcon(icone));
        botao->setFocusPolicy(Qt::NoFocus);
        botao->setAutoRaise(true);
        return botao;
    };
    b_SelecionarTodos =
        botaoSelecao("b_SelecionarTodos", QStringLiteral("Selecionar Todos"), QStyle::SP_DialogYesButton);
    b_DesmarcarTodos =
        botaoSelecao("b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), QStyle::SP_DialogNoButton);
    b_InverterSelecao =
        botaoSelecao("b_InverterSelecao", QStringLiteral("Inverter Seleção"), QStyle::SP_BrowserReload);

    auto* faixa = new QHBoxLayout;
    faixa->addWidget(grbSituacao);
    faixa->addWidget(grbPeriodo);
    faixa->addStretch(1);
    faixa->addWidget(b_SelecionarTodos, 0, Qt::AlignBottom);
    faixa->addWidget(b_DesmarcarTodos, 0, Qt::AlignBottom);
    faixa->addWidget(b_InverterSelecao, 0, Qt::AlignBottom);
    return faixa;
}

QWidget* TF_MDFe::criaGrade(QWidget* area)
{
    grdMDFe = new ui::DBGrid(area);
    grdMDFe->setObjectName(QStringLiteral("grdMDFe"));
    grdMDFe->setDataSource(DS_MainTable);
    using Coluna = ui::DataSetModel::ColumnDef;
    // The first name identifies the column inside the grid, and columnNamed finds it by that. The
    // second must be a field of the list query, as the cell's value comes from it.
    const auto coluna = [](const char* nome, const char* campo, const QString& titulo) {
        Coluna c;
        c.name = QLatin1String(nome);
        c.fieldName = QLatin1String(campo);
        c.title = titulo;
        return c;
    };
    Coluna selecao = coluna("DBTVSelecao", "SELECAO", QString(QChar(0x2713)));
    // SELECAO holds 1 for a ticked row and 0 for one that is not, the values that marcaLinhas
    // writes and that marcadosNaoLiberados and B_eDocClick test for.
    selecao.tick = true;
    grdMDFe->setColumns({
        selecao,
        coluna("DBTVChave", "ID_MDFE", QStringLiteral("Chave")),
        coluna("DBTVModelo", "MODELO_CODIGO_DOCUMENTO", QStringLiteral("Mod.")),
        coluna("DBTVEspecie", "ESPECIE", QStringLiteral("Esp.")),
        coluna("DBTVSerie", "SERIE", QStringLiteral("Série")),
        coluna("DBTVDocumento", "NUMERO_MDFE", QStringLiteral("Documento")),
        coluna("DBTVSituacao", "SITUACAO_DESCRICAO", QStringLiteral("Situação")),
        coluna("DBTVModo", "DESC_FORMA_EMISSAO", QStringLiteral("Modo")),
        coluna("DBTVEmissao", "DATA_EMISSAO", QStringLiteral("Emissão")),
        coluna("DBTVEmitente", "EMITENTE_RAZAO_SOCIAL", QStringLiteral("Emitente")),
        coluna("DBTVValorTotal", "TOTAL_VALOR_MERCADORIA_TRANSP", QStringLiteral("Valor Total")),
        coluna("DBTVPesoTotal", "TOTAL_PESO_BRUTO_CARGA", QStringLiteral("Peso Total")),
    });
    // One width for each column, matched by position: 28 belongs to the tick and 280 to the
    // emitter's name. A column added or moved above needs the same change here, or the widths
    // after it shift to the wrong columns. The sections exist only after setColumns, so this
    // cannot come earlier.
    const int larguras[] = {28, 60, 45, 40, 45, 80, 90, 90, 140, 280, 110, 110};
    for (int i = 0; i < int(std::size(larguras)); ++i)
        grdMDFe->horizontalHeader()->resizeSection(i, larguras[i]);
    grdMDFe->horizontalHeader()->setStretchLastSection(true);
    // The rule captures this form and is called by the grid's model, so FormDestroy has to remove
    // it before the form's members are gone.
    grdMDFe->dataModel()->setForegroundRule(
        [this](int row, int column) { return grdMDFeDBTableView1CustomDrawCell(row, column); });
    // The issue is a reading of the database's clock, in the machine's zone; the list shows it on
    // the emitter state's clock, as the editor's authorisation and the DAMDFE.
    ui::DataSetModel* modelo = grdMDFe->dataModel();
    // The column is found by its name in the grid and so must already be defined. The dataset is
    // asked of the model at each use instead of being captured once.
    modelo->setDisplayRule(horariosDaListaNoEstado([modelo] { return modelo->dataSet(); },
                                                   {{modelo->columnNamed(QStringLiteral("DBTVEmissao")),
                                                     QStringLiteral("DATA_EMISSAO")}}));
    Grid = grdMDFe;
    return grdMDFe;
}

QWidget* TF_MDFe::criaDemonstrativoPeso(QWidget* area)
{
    grbDemonstrativoPeso = new QGroupBox(QStringLiteral(" Demonstrativo de Peso "), area);
    grbDemonstrativoPeso->setObjectName(QStringLiteral("grbDemonstrativoPeso"));
    QWidget* painel = grbDemonstrativoPeso;
    lblPesoTotal = novoRotulo(painel, "lblPesoTotal", QStringLiteral("Peso Total"));
    lblPesoTotalKG = novoRotulo(painel, "lblPesoTotalKG", QString());
    lblCapacidade = novoRotulo(painel, "lblCapacidade", QStringLiteral("Capacidade"));
    lblCapacidadeKG = novoRotulo(painel, "lblCapacidadeKG", QString());
    lblCapacidadeTolerancia =
        novoRotulo(painel, "lblCapacidadeTolerancia", QStringLiteral("Cap. + Tolerância"));
    lblCapacidadeToleranciaKG = novoRotulo(painel, "lblCapacidadeToleranciaKG", QString());
    lblCapacidadeToleranciaPercentual = novoRotulo(painel, "lblCapacidadeToleranciaPercentual", QString());
    lblPesoExcedido = novoRotulo(painel, "lblPesoExcedido", QStringLiteral("Peso Excedido"));
    lblPesoExcedidoKG = novoRotulo(painel, "lblPesoExcedidoKG", QString());
    // The percentage label is left out and keeps the plain font: it only qualifies the tolerated
    // capacity standing to its left. The right alignment and common minimum width keep the four
    // weights steady while the user moves through the rows.
    for (QLabel* valor : {lblPesoTotalKG, lblCapacidadeKG, lblCapacidadeToleranciaKG, lblPesoExcedidoKG}) {
        QFont fonte = valor->font();
        fonte.setBold(true);
        valor->setFont(fonte);
        valor->setMinimumWidth(120);
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    auto* peso = new QHBoxLayout(grbDemonstrativoPeso);
    peso->addWidget(lblPesoTotal);
    peso->addWidget(lblPesoTotalKG);
    peso->addSpacing(24);
    peso->addWidget(lblCapacidade);
    peso->addWidget(lblCapacidadeKG);
    peso->addSpacing(24);
    peso->addWidget(lblCapacidadeTolerancia);
    peso->addWidget(lblCapacidadeToleranciaKG);
    peso->addWidget(lblCapacidadeToleranciaPercentual);
    peso->addSpacing(24);
    peso->addWidget(lblPesoExcedido);
    peso->addWidget(lblPesoExcedidoKG);
    peso->addStretch(1);
    return grbDemonstrativoPeso;
}

// ------------------------------------------------------------------------------------------------
// Creation, showing, destruction

void TF_MDFe::FormCreate()
{
    // The editor receives the manifest object and the company source instead of making its own, so
    // what it changes are the rows of this list. It is owned by m_detalhe, and the global set next
    // is only a second way to reach it.
    m_detalhe = std::make_unique<TF_MDFeDetalhe>(*m_manifesto, DS_Empresa);
    F_MDFeDetalhe = m_detalhe.get();

    // The hooks must be in place before the first opening, because beforeOpen supplies all the
    // query parameters. The steps after opening and after posting are not assigned here: they are
    // methods that extend the base form's own.
    MainTable->beforeOpen = [this](db::DataSet&) { MainTableBeforeOpen(); };
    MainTable->afterInsert = [this](db::DataSet&) { MainTableAfterInsert(); };
    // The flag marks a post that carries only a tick: the editor is not at work, an existing row
    // is being changed and no other change is pending. With something already pending it stays
    // false, because the commit in MainTableAfterPost would settle that change too without writing
    // it. It is worked out anew at each post, so a value left behind by a refused post does no
    // harm.
    MainTable->beforePost = [this](db::DataSet&) {
        // Outside the editor the list posts nothing but ticks.
        m_postDaMarcacao = !m_manifesto->emEdicao() && MainTable->state() == db::DataSetState::Edit &&
                           !MainTable->updatesPending();
        MainTableBeforePost();
    };
    MainTable->afterScroll = [this](db::DataSet&) { MainTableAfterScroll(); };

    // The companies have to be loaded before one can be chosen by its key, hence open, reload and
    // only then setKeyValue.
    Q_Empresa->open();
    dblEmpresa->reload();
    dblEmpresa->setKeyValue(BuscaEmpresaAtual());
    // Choosing the key from code is not the user closing the drop-down list, so the handler is
    // called directly to fill in the company's emitter.
    dblEmpresaCloseUp();
}

void TF_MDFe::FormShow()
{
    TF_EntryGrid5::FormShow();
    // Matches the date fields to the period box before the list is first opened.
    ckbPeriodoClick();
    using frame::SituacaoDocumento;
    // Each call goes to the database and gives one box its caption and colour. This comes before
    // the opening at the end, because the grid rows take their colours from the boxes.
    perguntaSituacao(frame::letra(SituacaoDocumento::EmDigitacao), ckbAbertos);
    perguntaSituacao(frame::letra(SituacaoDocumento::Autorizado), ckbEmitidos);
    // The denied box asks for "R", the procedure's own letter for the denied caption; the list
    // filters denied manifests on their status letter.
    perguntaSituacao(QStringLiteral("R"), ckbDenegados);
    perguntaSituacao(frame::letra(SituacaoDocumento::Cancelado), ckbCancelados);
    // The closed box does not ask the procedure: it keeps the caption it was built with and gets a
    // fixed colour, which is also the fallback colour for rows in
    // grdMDFeDBTableView1CustomDrawCell.
    defineCorDaFonte(ckbEncerrados, QColor(Qt::darkGreen));
    // The period runs from twenty days back up to today: on 21 March it is 1 to 21 March, both
    // days shown. Each showing of the form sets it again, over whatever the user had typed.
    const QDate hoje = QDate::currentDate();
    edtDataInicial->setDate(hoje.addDays(-20));
    edtDataFinal->setDate(hoje);
    // Comes last because opening the list reads the dates and boxes prepared above.
    B_LocalizaClick();
}

void TF_MDFe::FormDestroy()
{
    // The base closes MainTable after this form is gone: nothing of this form may run then.
    MainTable->beforeOpen = nullptr;
    MainTable->afterInsert = nullptr;
    MainTable->beforePost = nullptr;
    MainTable->afterScroll = nullptr;
    grdMDFe->dataModel()->setForegroundRule({});
    // Another list opened later has its own editor, which the global then names.
    if (F_MDFeDetalhe == m_detalhe.get())
        F_MDFeDetalhe = nullptr;
    // Destroyed only after the global has let go of it, so that F_MDFeDetalhe does not point to a
    // deleted editor at any moment.
    m_detalhe.reset();
}

void TF_MDFe::FormKeyPress(QChar& Key)
{
    // Character 27 is Esc. Every other key keeps the base form's handling.
    if (Key != QChar(27)) {
        TF_EntryGrid5::FormKeyPress(Key);
        return;
    }
    // The key is emptied before the decision, so Esc is used up whether the form closes, the user
    // answers no, or the focus was in a filter.
    Key = QChar();
    // A clerk pressing Esc to leave a filter's field does not mean to close the workspace.
    const QWidget* foco = focusWidget();
    // The focus inside the grid can lie on one of its child widgets, so the ancestor test is
    // needed beside the direct comparison. With no focused widget at all the question is asked as
    // well.
    if (foco && foco != grdMDFe && !grdMDFe->isAncestorOf(foco))
        return;
    if (ui::confirmation(QStringLiteral("Deseja fechar a tela de Manifestos Eletrônicos (MDFe)?")) ==
        ui::Button::Yes)
        Sair1Click();
}

// Fills one box from the situation procedure. The letter passed in decides only the caption and
// colour; whether the box filters the list is settled by its tick in MainTableBeforeOpen.
void TF_MDFe::perguntaSituacao(const QString& letra, QCheckBox* caixa)
{
    SP_DESCRICAO_SITUACAO_TELAS->paramByName(QStringLiteral("SITUACAO")).setAsString(letra);
    // Emptied because it still holds the colour returned for the previous box.
    SP_DESCRICAO_SITUACAO_TELAS->paramByName(QStringLiteral("COR_LABEL")).clear();
    SP_DESCRICAO_SITUACAO_TELAS->execProc();
    // The caption comes back in the same parameter that carried the letter, so the letter can no
    // longer be read from it.
    caixa->setText(SP_DESCRICAO_SITUACAO_TELAS->paramByName(QStringLiteral("SITUACAO")).asString());
    defineCorDaFonte(
        caixa, corDoTexto(SP_DESCRICAO_SITUACAO_TELAS->paramByName(QStringLiteral("COR_LABEL")).asString()));
}

// ------------------------------------------------------------------------------------------------
// The list query

QVariant TF_MDFe::empresaSelecionada() const
{
    // Gives a null value when the companies are not open, there are none, or none is chosen.
    // Callers that turn it into a number then get 0.
    if (!Q_Empresa->active() || Q_Empresa->isEmpty() || dblEmpresa->currentIndex() < 0)
        return {};
    // Taken from the current row of Q_Empresa and not from the combo box, so it is right only as
    // long as the combo keeps that row on the chosen company. Code that moves the cursor of this
    // query would change the filter.
    return Q_Empresa->fieldByName(QStringLiteral("CODIGO_EMPRESA")).value();
}

double TF_MDFe::emitenteSelecionado() const
{
    return edtEmitente->GetValue();
}

QVariant TF_MDFe::valorDoFiltro(const TNumEdit* edit) const
{
    // An empty filter goes to the query as 0 and not as null, so the statement itself has to read
    // 0 as no restriction. The conversion drops decimals.
    return QVariant(qint64(edit->GetValue()));
}

void TF_MDFe::MainTableBeforeOpen()
{
    const auto marcado = [](const QCheckBox* caixa) { return QVariant(qint64(caixa->isChecked() ? 1 : 0)); };
    // Each opening sets every filter parameter anew, so closing and opening the table is enough to
    // apply what the controls show. A filter added to the query needs its line here, as nothing
    // else supplies it.
    MainTable->paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(empresaSelecionada());
    MainTable->paramByName(QStringLiteral("CODIGO_ENTIDADE")).setValue(valorDoFiltro(edtEmitente));
    // Both dates are sent even when the period box is clear. The PERIODO parameter is then 0 and
    // tells the statement so.
    MainTable->paramByName(QStringLiteral("DATA_INICIAL")).setAsDate(edtDataInicial->date());
    MainTable->paramByName(QStringLiteral("DATA_FINAL")).setAsDate(edtDataFinal->date());
    MainTable->paramByName(QStringLiteral("PERIODO")).setValue(marcado(ckbPeriodo));
    MainTable->paramByName(QStringLiteral("ABERTO")).setValue(marcado(ckbAbertos));
    MainTable->paramByName(QStringLiteral("EMITIDO")).setValue(marcado(ckbEmitidos));
    MainTable->paramByName(QStringLiteral("DENEGADO")).setValue(marcado(ckbDenegados));
    MainTable->paramByName(QStringLiteral("CANCELADO")).setValue(marcado(ckbCancelados));
    MainTable->paramByName(QStringLiteral("ENCERRADO")).setValue(marcado(ckbEncerrados));
    MainTable->paramByName(QStringLiteral("CODIGO_MOTORISTA")).setValue(valorDoFiltro(edtMotorista));
    MainTable->paramByName(QStringLiteral("NUMERO_MDFE")).setValue(valorDoFiltro(edtMDFe));
    MainTable->paramByName(QStringLiteral("CTE_EMBARCADO")).setValue(valorDoFiltro(edtCTeEmbarcado));
    MainTable->paramByName(QStringLiteral("CODIGO_VEICULO")).setValue(valorDoFiltro(edtVeiculo));
}

void TF_MDFe::MainTableAfterOpen()
{
    // The base does its part first. The formats, masks and column index below need an open table
    // with its fields and are set again at each opening.
    TF_EntryGrid5::MainTableAfterOpen();
    MainTable->fieldByName(QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP"))
        .setDisplayFormat(QStringLiteral(",0.00"));
    MainTable->fieldByName(QStringLiteral("TOTAL_PESO_BRUTO_CARGA"))
        .setDisplayFormat(QStringLiteral(",0.000"));
    MainTable->fieldByName(QStringLiteral("CNPJ_RESPONSAVEL_CIOT"))
        .setEditMask(BuscaConfiguracao(QStringLiteral("MASCARA_CNPJ")).toString());
    MainTable->fieldByName(QStringLiteral("CEP_INICIAL")).setEditMask(QStringLiteral("00000-000"));
    MainTable->fieldByName(QStringLiteral("CEP_FINAL")).setEditMask(QStringLiteral("00000-000"));
    // The emitter's postal code is kept as digits and shown as postal codes are written.
    MainTable->fieldByName(QStringLiteral("EMITENTE_CEP")).setEditMask(QStringLiteral("00000-000;0;_"));
    // The editor types the issue and exit dates through a mask, time included.
    for (const char* data : {"DATA_EMISSAO", "DATA_SAIDA"})
        MainTable->fieldByName(QLatin1String(data)).setEditMask(QStringLiteral("!99/99/0000 99:99:99;1;_"));
    // Kept for the colour rule, which is asked cell by cell and would otherwise search the field
    // by name each time. It must be the caption field, as that rule compares captions.
    m_colunaSituacao = MainTable->fieldByName(QStringLiteral("SITUACAO_DESCRICAO")).index();
    atualizaDemonstrativoPeso();
}

void TF_MDFe::MainTableAfterPost()
{
    // The flag raised in beforePost is read and cleared in one step below, so it counts for a
    // single post. A post made from the editor finds it false and its changes stay pending.
    TF_EntryGrid5::MainTableAfterPost();
    // The tick is not stored. Left pending, the ticked row would go back to the database, with
    // the values it had when the list was read, at the next save or delete of any manifest.
    if (std::exchange(m_postDaMarcacao, false))
        MainTable->commitUpdates();
    // A save may have changed the weight or the vehicle of the current row without any scrolling,
    // so the panel is worked out again here.
    atualizaDemonstrativoPeso();
}

void TF_MDFe::MainTableAfterScroll()
{
    atualizaDemonstrativoPeso();
}

void TF_MDFe::reabreLista()
{
    // The parameters are read only in beforeOpen, so a changed filter needs a real close and open.
    // The current row is not remembered here; atualizaListaNoManifesto does that where it matters.
    MainTable->close();
    MainTable->open();
    atualizaDemonstrativoPeso();
}

void TF_MDFe::atualizaDemonstrativoPeso()
{
    // The figures come from the current row of the table alone, which is why opening, scrolling
    // and posting all lead here.
    const auto d = mdfe::DemonstrativoPeso::daLinhaAtual(*MainTable);
    lblPesoTotalKG->setText(mdfe::textoKg(d.pesoTotal));
    lblCapacidadeKG->setText(mdfe::textoKg(d.capacidade));
    lblCapacidadeToleranciaKG->setText(mdfe::textoKg(d.capacidadeTolerada));
    lblCapacidadeToleranciaPercentual->setText(mdfe::textoPercentual(d.percentual));
    lblPesoExcedidoKG->setText(mdfe::textoKg(d.excesso));
    // Red for an exceeded weight and dark blue otherwise. The colour is set in both cases, or the
    // red of one row would stay on for the next.
    defineCorDaFonte(lblPesoExcedidoKG, d.excedido() ? QColor(Qt::red) : QColor(0, 0, 128));
}

// ------------------------------------------------------------------------------------------------
// Company, emitter and filters

void TF_MDFe::dblEmpresaCloseUp()
{
    // A parameter query is opened for the new company, read and closed again. The emitter it names
    // replaces the one in the field, even one the user had typed; a company without parameters
    // leaves 0 and an empty name. The list is not read again here.
    Q_Parametros->close();
    Q_Parametros->paramByName(QStringLiteral("codigo_empresa")).setValue(empresaSelecionada());
    Q_Parametros->open();
    if (!Q_Parametros->isEmpty()) {
        edtEmitente->SetValue(Q_Parametros->fieldByName(QStringLiteral("CODIGO_ENTIDADE")).asFloat());
        lblEmitenteNome->setText(Q_Parametros->fieldByName(QStringLiteral("NOME")).asString());
    } else {
        edtEmitente->SetValue(0);
        lblEmitenteNome->clear();
    }
    Q_Parametros->close();
}

void TF_MDFe::b_emitenteClick()
{
    const QVariant codigo = pesquisaGlobal5().Open(mdfe::sql::pesquisaEmitentes(), 1, 2, 1, pgWordSearch);
    // A null result means no emitter was chosen, and the field and its name stay as they were.
    if (codigo.isNull())
        return;
    edtEmitente->SetValue(codigo.toDouble());
    edtEmitente->setFocus();
    // Setting the value from code is not leaving the field, so the exit handler is called
    // directly. A code found by search is thereby checked and named in the same way as a typed
    // one.
    edtEmitenteExit(edtEmitente);
}

void TF_MDFe::edtEmitenteExit(QObject*)
{
    // The name is found only for an entity that is also a carrier with MDFE_GERAR equal to 1. Code
    // 0 is not looked up at all. With no match the label is emptied and the method ends without a
    // message, unlike the driver, vehicle and manifest fields.
    const double codigo = edtEmitente->GetValue();
    const QVariant nome =
        codigo == 0
            ? QVariant()
            : BuscaValorCampo(QStringLiteral("MERVA_VEN.ENTIDADE ETD, MERVA_VEN.TRANSPORTADORA TR"),
                              QStringLiteral("ETD.NOME"), QStringLiteral("ETD.CODIGO_ENTIDADE"),
                              QStringLiteral("ETD.ID_ENTIDADE = TR.ID_ENTIDADE AND TR.MDFE_GERAR = 1"),
                              codigo);
    if (nome.isNull()) {
        lblEmitenteNome->clear();
        return;
    }
    lblEmitenteNome->setText(nome.toString());
    // The check for an active entity works on the internal ID_ENTIDADE, not on the code the user
    // types, so a second lookup translates one into the other.
    const QVariant id = BuscaValorCampo(QStringLiteral("MERVA_VEN.ENTIDADE"), QStringLiteral("ID_ENTIDADE"),
                                        QStringLiteral("CODIGO_ENTIDADE"), QString(), codigo);
    mdfe::exigeEntidadeAtiva(id, mdfe::Entidade::Emitente, edtEmitente);
}

void TF_MDFe::edtEmitenteKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    // F3 in the field stands for the search button, as the button's tip says. The other three key
    // handlers do the same with their own buttons.
    ApertaF3(Key, b_emitente);
}

void TF_MDFe::btnMotoristaClick()
{
    // A disabled button ignores the mouse, but this method can also be called directly, so the
    // state is tested here as well.
    if (!btnMotorista->isEnabled())
        return;
    const QVariant codigo = pesquisaGlobal5().Open(mdfe::sql::pesquisaMotoristas(), 1, 3, 3, pgWordSearch);
    if (codigo.isNull())
        return;
    edtMotorista->SetValue(codigo.toDouble());
    edtMotoristaExit(edtMotorista);
}

void TF_MDFe::edtMotoristaExit(QObject*)
{
    const double codigo = edtMotorista->GetValue();
    // Code 0 means all drivers and is answered without asking the database.
    if (codigo == 0) {
        txtMotorista->setText(kTodos);
        return;
    }
    db::Query query;
    query.setSqlText(mdfe::sql::nomeMotorista());
    query.paramByName(QStringLiteral("codigo_funcionario")).setAsFloat(codigo);
    query.open();
    if (query.isEmpty()) {
        ui::information(QStringLiteral("ATENÇÃO: Código do Motorista inválido!"));
        txtMotorista->setText(kTodos);
        return;
    }
    txtMotorista->setText(query.fieldByName(QStringLiteral("NOME")).asString());
    // The same row already holds the entity id, so no second lookup is needed as for the emitter.
    // The name is shown before the check, which may concern the field itself.
    mdfe::exigeEntidadeAtiva(query.fieldByName(QStringLiteral("ID_ENTIDADE")).value(),
                             mdfe::Entidade::Motorista, edtMotorista);
}

void TF_MDFe::edtMotoristaKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    ApertaF3(Key, btnMotorista);
}

void TF_MDFe::btnVeiculoClick()
{
    if (!btnVeiculo->isEnabled())
        return;
    // The field gets the focus before the search opens, since the button takes none and the user
    // may have come from another field.
    edtVeiculo->setFocus();
    const QVariant codigo = pesquisaGlobal5().Open(mdfe::sql::pesquisaVeiculos(), 1, 2, 3, pgWordSearch);
    if (codigo.isNull())
        return;
    edtVeiculo->SetValue(codigo.toDouble());
    edtVeiculoExit(edtVeiculo);
}

void TF_MDFe::edtVeiculoExit(QObject*)
{
    const double codigo = edtVeiculo->GetValue();
    if (codigo == 0) {
        txtVeiculo->setText(kTodos);
        return;
    }
    db::Query query;
    query.setSqlText(mdfe::sql::nomeVeiculo());
    query.paramByName(QStringLiteral("codigo_equipamento")).setAsFloat(codigo);
    query.open();
    if (query.isEmpty()) {
        ui::information(QStringLiteral("ATENÇÃO: Código do Veículo inválido!"));
        txtVeiculo->setText(kTodos);
        return;
    }
    // For a vehicle the description is all that is looked up; there is no check for an active
    // entity as with the driver and the emitter.
    txtVeiculo->setText(query.fieldByName(QStringLiteral("DESCRICAO")).asString());
}

void TF_MDFe::edtVeiculoKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    ApertaF3(Key, btnVeiculo);
}

void TF_MDFe::btnMDFeClick()
{
    if (!btnMDFe->isEnabled())
        return;
    edtMDFe->setFocus();
    // With no company chosen the null value becomes 0, and the search statement is built for
    // company 0.
    const qint64 empresa = empresaSelecionada().toLongLong();
    const QVariant numero = pesquisaGlobal5().Open(mdfe::sql::pesquisaManifestos(empresa), 1, 1, 3, pgWordSearch);
    if (numero.isNull())
        return;
    edtMDFe->SetValue(numero.toDouble());
    edtMDFeExit(edtMDFe);
}

void TF_MDFe::edtMDFeExit(QObject*)
{
    const double numero = edtMDFe->GetValue();
    if (numero == 0) {
        txtMDFe->setText(kTodos);
        return;
    }
    db::Query query;
    query.setSqlText(mdfe::sql::dadosManifesto());
    // A manifest number is looked up within the chosen company, so the same number can give
    // another manifest, or none, once the company changes. The caption is not refreshed by that
    // change, only by leaving this field again.
    query.paramByName(QStringLiteral("CODIGO_EMPRESA")).setValue(empresaSelecionada());
    query.paramByName(QStringLiteral("NUMERO_MDFE")).setAsFloat(numero);
    query.open();
    if (query.isEmpty()) {
        ui::information(QStringLiteral("ATENÇÃO: MDFe inválido!"));
        txtMDFe->setText(kTodos);
        return;
    }
    // Builds a caption such as "Série: 1 -  Chave: 42 -  Data Emissão: " followed by the date. The
    // issue time is converted with the emitter's time zone and state, so that it agrees with the
    // issue column of the list.
    txtMDFe->setText(QStringLiteral("Série: ") + query.fieldByName(QStringLiteral("SERIE")).asString() +
                     QStringLiteral(" -  Chave: ") + query.fieldByName(QStringLiteral("ID_MDFE")).asString() +
                     QStringLiteral(" -  Data Emissão: ") +
                     horarioNoEstado(query.fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime(),
                                     query.fieldByName(QStringLiteral("FUSO_HORARIO_EMITENTE")).asString(),
                                     query.fieldByName(QStringLiteral("EMITENTE_UF")).asString()));
}

void TF_MDFe::edtMDFeKeyDown(QObject*, int& Key, Qt::KeyboardModifiers)
{
    ApertaF3(Key, btnMDFe);
}

void TF_MDFe::ckbAbertosClick()
{
    // The box already has its new state when the click arrives, so reading the list again is all
    // that is needed. The other four situation boxes work in the same way.
    reabreLista();
}

void TF_MDFe::ckbEmitidosClick()
{
    reabreLista();
}

void TF_MDFe::ckbDenegadosClick()
{
    reabreLista();
}

void TF_MDFe::ckbCanceladosClick()
{
    reabreLista();
}

void TF_MDFe::ckbEncerradosClick()
{
    reabreLista();
}

void TF_MDFe::ckbPeriodoClick()
{
    // Only opens or locks the two date fields. Unlike the situation boxes it does not read the
    // list again, so a changed period takes effect at the next opening. FormShow relies on this,
    // calling it before the dates are set.
    const bool periodo = ckbPeriodo->isChecked();
    for (QDateEdit* data : {edtDataInicial, edtDataFinal}) {
        AjustaEdicaoCampo(data, periodo);
        data->setEnabled(periodo);
    }
}

// ------------------------------------------------------------------------------------------------
// New, alter, delete, refresh

void TF_MDFe::B_NovoClick()
{
    // The editor is not opened without an emitter in the filter. Altering has the same condition,
    // although a row is already there.
    if (edtEmitente->GetValue() == 0) {
        ui::information(QStringLiteral("Atenção! Informe o Emitente!"));
        return;
    }
    m_detalhe->NovoRegistro(*MainTable);
    // Runs once the editor has returned, whether or not the user saved, so the list shows what the
    // database now holds.
    atualizaListaNoManifesto();
}

void TF_MDFe::B_AlteraClick()
{
    if (edtEmitente->GetValue() == 0) {
        ui::information(QStringLiteral("Atenção! Informe o Emitente!"));
        return;
    }
    m_detalhe->AlteraRegistro(*MainTable);
    atualizaListaNoManifesto();
}

// Reads the list again and puts the cursor back on the manifest the editor was working on.
void TF_MDFe::atualizaListaNoManifesto()
{
    // The cursor stays on the manifest the editor left (the one just saved), when the list
    // still shows it.
    const QVariant id = MainTable->active() && !MainTable->isEmpty() && !MainTable->inEditOrInsert()
                            ? m_manifesto->id()
                            : QVariant();
    // The id had to be taken before this call, because the reopening moves the cursor. It is null
    // when the table was closed, empty or still being edited, and then the cursor is left where
    // the opening puts it.
    B_LocalizaClick();
    // A manifest that no longer meets the filters, for example one dated before the first day of
    // the period, is not found. The result of locate is ignored and that is no error.
    if (!id.isNull() && MainTable->active())
        MainTable->locate(QStringLiteral("ID_MDFE"), id);
}

void TF_MDFe::B_ExcluiClick()
{
    // Refused before the question: a manifest that went to the tax authority is kept as it is.
    const std::optional<frame::SituacaoDocumento> situacao =
        MainTable->active() && !MainTable->isEmpty() ? m_manifesto->situacao() : std::nullopt;
    // Without a current row, or without a recognised situation, the optional is empty and this
    // test lets the call through to the editor's own delete routine.
    if (situacao && *situacao != frame::SituacaoDocumento::EmDigitacao) {
        ui::warning(QStringLiteral("Atenção! O MDFe %1 já foi transmitido ao fisco e não pode ser excluído.")
                        .arg(m_manifesto->campo("NUMERO_MDFE").asString()));
        // Thrown instead of returned, so that whatever called this handler stops too. The user has
        // already read the reason.
        throw platform::Abort();
    }
    // Reached for manifests still being typed, and the question to the user is left to this
    // routine.
    m_detalhe->ExcluiRegistro(*MainTable, true, 0);
}

void TF_MDFe::B_LocalizaClick()
{
    // The base's own step runs first. Reading the list afterwards applies the present filters in
    // any case, which FormShow and atualizaListaNoManifesto count on.
    TF_EntryGrid5::B_LocalizaClick();
    reabreLista();
}

void TF_MDFe::grdMDFeDBTableView1DblClick()
{
    B_AlteraClick();
}

QColor TF_MDFe::grdMDFeDBTableView1CustomDrawCell(int row, int) const
{
    // Painting may ask for a cell while the table is closed or has fewer rows than the grid still
    // shows. An invalid colour is returned then, meaning no colour of its own.
    if (!MainTable->active() || m_colunaSituacao < 0 || row >= MainTable->recordCount())
        return {};
    using frame::SituacaoDocumento;
    // Rows are told apart by the caption text, not by the letter, so the captions the query
    // returns must match those of frame::legenda exactly. The whole row gets one colour, as the
    // column is not looked at.
    const QString situacao = MainTable->rowValueAt(row, m_colunaSituacao).toString();
    if (situacao == frame::legenda(SituacaoDocumento::EmDigitacao))
        return corDaFonte(ckbAbertos);
    if (situacao == frame::legenda(SituacaoDocumento::Autorizado))
        return corDaFonte(ckbEmitidos);
    if (situacao == frame::legenda(SituacaoDocumento::Denegado))
        return corDaFonte(ckbDenegados);
    if (situacao == frame::legenda(SituacaoDocumento::Cancelado))
        return corDaFonte(ckbCancelados);
    // Covers closed manifests and also every caption not recognised above, so a new situation
    // would appear in this colour until it gets its own test.
    return corDaFonte(ckbEncerrados);
}

// ------------------------------------------------------------------------------------------------
// Selection and the hand-over

void TF_MDFe::SelecionarMDFes(int valor)
{
    // The list is read again before ticking, so the ticks fall on the manifests that meet the
    // filters now and not on those shown earlier. With 1 all rows are ticked, with 0 all are
    // cleared.
    MainTable->close();
    MainTable->open();
    MainTable->first();
    marcaLinhas([valor](int) { return valor; });
}

void TF_MDFe::InverterSelecao()
{
    // Works on the rows as they stand, without a new reading, since that would lose the ticks to
    // be inverted. Ticks of 1, 0, 1 become 0, 1, 0; any value other than 1 counts as not ticked.
    marcaLinhas([](int atual) { return atual == 1 ? 0 : 1; });
}

void TF_MDFe::marcaLinhas(const std::function<int(int)>& valor)
{
    // The rows in the order the grid shows them, read before the grid is held still.
    const ui::DataSetModel& modelo = *grdMDFe->dataModel();
    const int colunaId = MainTable->fieldByName(QStringLiteral("ID_MDFE")).index();
    // The ids are collected first and each row is then found by its id, because editing and
    // posting move the cursor and row numbers would not be a sure guide during the loop.
    QVariantList ids;
    for (int linha = 0; linha < modelo.rowCount(); ++linha)
        ids << MainTable->rowValueAt(linha, colunaId);

    MainTable->disableControls();
    // The guard turns the controls on again on every way out, also when a refused post throws.
    // Without it the grid would stay frozen after an error.
    const auto libera = qScopeGuard([this] { MainTable->enableControls(); });
    db::Field& selecao = MainTable->fieldByName(QStringLiteral("SELECAO"));
    for (const QVariant& id : std::as_const(ids)) {
        // A row that can no longer be found is passed over and the others are still ticked.
        if (!MainTable->locate(QStringLiteral("ID_MDFE"), id))
            continue;
        // Each row is posted on its own and so goes through the beforePost hook, which marks the
        // post as a mere tick when nothing else is pending. The field reference always speaks for
        // the current row, so it can be fetched once before the loop.
        MainTable->edit();
        selecao.setAsInteger(valor(int(selecao.asInteger())));
        try {
            MainTable->post();
        } catch (...) {
            // A refused tick is undone, as in the grid, so that the row shows what it holds.
            MainTable->cancel();
            // The loop ends at the first refusal. Rows before it keep their new tick and those
            // after it are not touched.
            throw;
        }
    }
}

QStringList TF_MDFe::marcadosNaoLiberados() const
{
    QStringList numeros;
    const int colunaSelecao = MainTable->fieldByName(QStringLiteral("SELECAO")).index();
    const int colunaFechamento = MainTable->fieldByName(QStringLiteral("SITUACAO_FECHAMENTO")).index();
    const int colunaNumero = MainTable->fieldByName(QStringLiteral("NUMERO_MDFE")).index();
    const QString liberado = frame::letra(frame::SituacaoFechamento::Liberado);
    // Reads the rows by number, which leaves the cursor and the weight panel where they are. The
    // numbers returned are for the message to the user, in grid order.
    for (int linha = 0; linha < grdMDFe->dataModel()->rowCount(); ++linha)
        if (MainTable->rowValueAt(linha, colunaSelecao).toDouble() == 1 &&
            MainTable->rowValueAt(linha, colunaFechamento).toString() != liberado)
            numeros << MainTable->rowValueAt(linha, colunaNumero).toString();
    return numeros;
}

void TF_MDFe::b_SelecionarTodosClick()
{
    SelecionarMDFes(1);
}

void TF_MDFe::b_DesmarcarTodosClick()
{
    SelecionarMDFes(0);
}

void TF_MDFe::b_InverterSelecaoClick()
{
    InverterSelecao();
}

void TF_MDFe::B_eDocClick()
{
    // An empty field and a typed zero both count as no emitter.
    const QString emitente = edtEmitente->text().trimmed();
    if (emitente.isEmpty() || emitente == QLatin1String("0")) {
        ui::warning(
            QStringLiteral("É obrigatório escolher o emitente antes de gerenciar a transmissão do MDFe!"));
        edtEmitente->setFocus();
        throw platform::Abort();
    }
    // The list of keys outlives a single use, so keys from an earlier hand-over have to go before
    // new ones are added. Otherwise old manifests would go along with the ticked ones.
    LimpaClausulaIn(kChaveManifestos);
    // A tick the user has just set may still be in the open edit of its row. It is posted so that
    // the loop below sees it.
    if (MainTable->inEditOrInsert())
        MainTable->post();

    // The rows in the order the grid shows them; the id is the field's, not its display text.
    const ui::DataSetModel& modelo = *grdMDFe->dataModel();
    const int colunaId = MainTable->fieldByName(QStringLiteral("ID_MDFE")).index();
    const int colunaSelecao = MainTable->fieldByName(QStringLiteral("SELECAO")).index();
    int marcados = 0;
    for (int linha = 0; linha < modelo.rowCount(); ++linha) {
        if (MainTable->rowValueAt(linha, colunaSelecao).toDouble() != 1)
            continue;
        // Every ticked row is entered, released or not. Leaving out those not released is the
        // manager's part, and the count taken here is compared with them further down.
        InsereClausulaIn(kChaveManifestos, MainTable->rowValueAt(linha, colunaId).toDouble());
        ++marcados;
    }
    const bool algum = marcados > 0;
    if (!algum) {
        ui::information(QStringLiteral("Por favor selecione um MDFe para continuar!"));
        throw platform::Abort();
    }
    // The manager lists only the manifests released for issue: the others are named here, with
    // what to do, rather than left out in silence.
    const QStringList naoLiberados = marcadosNaoLiberados();
    if (!naoLiberados.isEmpty()) {
        const QString quais = naoLiberados.size() == 1
                                  ? QStringLiteral("O MDFe %1 não está liberado para emissão e fica de fora.")
                                  : QStringLiteral("Os MDFe %1 não estão liberados para emissão e ficam de fora.");
        const QString como = (naoLiberados.size() == 1 ? QStringLiteral("\rLibere-o") : QStringLiteral("\rLibere-os")) +
                             QStringLiteral(" primeiro: \"Altera\" e \"Liberar Emissão\" no manifesto.");
        // With three ticked and all three not released there is nothing to work on, and the method
        // stops with a warning. With one of three not released it only informs, and the manager
        // still opens for the other two.
        if (naoLiberados.size() == marcados) {
            ui::warning(quais.arg(naoLiberados.join(QStringLiteral(", "))) + como);
            throw platform::Abort();
        }
        ui::information(quais.arg(naoLiberados.join(QStringLiteral(", "))) + como);
    }
    // The manager works modally until the user closes it; the list then reads the manifests' new
    // states, also when the factory or the manager failed.
    IImplementsEdoc* gerenciador = nullptr;
    try {
        // The factory hands the manager back through the pointer, which is null until then. Any
        // failure here or in the manager's work goes to the handler below.
        criarGerenciadorEdoc(2, gerenciador, empresaSelecionada().toDouble());
        gerenciador->gerenciarMDFe();
    } catch (...) {
        // The failure is what the user must see, not a second one of the reopening.
        try {
            reabreLista();
        } catch (...) {
            // Dropped for the one above.
        }
        // The inner handler has ended by now, so this passes on the first exception, the one from
        // the factory or the manager, even if the reopening failed too.
        throw;
    }
    // The normal way out. The ticks are not stored, so they do not survive this reading.
    reabreLista();
}

// ------------------------------------------------------------------------------------------------
// What the manifest object and the lookup routines do, under the list's names

void TF_MDFe::MainTableAfterInsert()
{
    m_manifesto->preenchePadroes();
}

void TF_MDFe::MainTableBeforePost()
{
    // Every post of the table comes through here, those that only set a tick included, and a
    // refusal reaches marcaLinhas as an exception.
    m_manifesto->verificaGravacao();
}

void TF_MDFe::ApertaF3(int Key, QAbstractButton* botao)
{
    // The namespace must be written out: the bare name would find this member and call itself
    // without end. The same holds for the three forwarding methods below that share their name
    // with a routine in mdfe.
    mdfe::ApertaF3(Key, botao);
}

void TF_MDFe::btnPesquisa(const QString& SQL, ui::DBEdit* edit, bool executaOnExit)
{
    mdfe::btnPesquisa(SQL, edit, executaOnExit);
}

void TF_MDFe::DBEditOnExit(const QString& tabela, const QString& coluna, const QString& SQL,
                           QWidget* controle, const QVariant& valor, const QString& condicao,
                           const QString& campoChave)
{
    mdfe::DBEditOnExit(tabela, coluna, SQL, controle, valor, condicao, campoChave);
}

QString TF_MDFe::BuscaGTINProduto(int codigoEmpresa, int codigoProduto)
{
    return mdfe::BuscaGTINProduto(codigoEmpresa, codigoProduto);
}

bool TF_MDFe::validaEmpresaEmitente()
{
    return m_manifesto->validaEmpresaEmitente();
}

void TF_MDFe::fecharReabrirMDFe(const QString& operacao, qint64 idMdfe)
{
    // Any other operation changes nothing.
    using frame::OperacaoFechamento;
    // Turns the letter into the operation by comparing it with the two known ones. The comparison
    // is exact, so another case or a stray space matches neither and nothing happens, without a
    // message.
    for (OperacaoFechamento o : {OperacaoFechamento::Liberar, OperacaoFechamento::Retornar})
        if (operacao == frame::letra(o))
            m_manifesto->fecharReabrirMDFe(o, idMdfe);
}

void TF_MDFe::validaContratante()
{
    m_manifesto->validaContratante();
}

void TF_MDFe::validaAverbacao()
{
    m_manifesto->validaAverbacao();
}
