/*
 * Builds and runs the editor pages for the manifest's vehicles, drivers, CIOT entries and toll
 * vouchers. The four vehicle slots are fields of the manifest record itself: leaving a slot's edit
 * looks the code up through the shared query Q_BuscaVeiculo, checks it and copies the result into
 * the slot. The main vehicle leads the rest, since it opens or closes the trailer slots, brings
 * its linked trailers and, when changed, its driver. Drivers and vouchers are edited in sub-forms
 * through editaDetalhe, while CIOT rows are typed in their grid and written at each post or
 * delete. The edit masks must be set before the detail queries are opened, because the afterOpen
 * handlers apply them.
 */
#include "mdfe/mdfe_pagina_transporte.h"

#include "forms/exit_handler.h"
#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "mdfe/U_MDFeDetalheMotorista.h"
#include "mdfe/U_MDFeDetalheValePedagio.h"
#include "mdfe/mdfe_controles_tela.h"
#include "mdfe/mdfe_editor.h"
#include "mdfe/mdfe_entidade.h"
#include "mdfe/mdfe_pagina_documentos.h"
#include "mdfe/mdfe_leiaute.h"
#include "mdfe/mdfe_rotinas.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

namespace mdfe {

namespace {

using mdfe::botao;
using mdfe::coluna;

// The TIPO_RODADO of a tractor unit. The main vehicle must have it for the trailer slots to open,
// and a trailer slot refuses a vehicle that has it.
const QString kTratorRodado = QStringLiteral("03");

// Slots are numbered from 1 in field names, so campoSlot(2, "PLACA") gives VEICULO2_PLACA. The
// widget arrays start at 0, hence the n - 1 wherever a slot number indexes them.
QString campoSlot(int n, const char* sufixo)
{
    return QStringLiteral("VEICULO%1_%2").arg(n).arg(QLatin1String(sufixo));
}

// Blank text counts as no value, but a typed 0 does not: it goes on to the vehicle search like
// other codes.
bool semValor(const QVariant& valor)
{
    return valor.isNull() || valor.toString().trimmed().isEmpty();
}

// Runs the main vehicle's enter handler whenever its edit takes the focus.
class EntradaVeiculo : public QObject
{
public:
    // The filter belongs to its parent and does nothing until the caller installs it on the edit.
    EntradaVeiculo(QObject* pai, std::function<void()> entrada) : QObject(pai), m_entrada(std::move(entrada))
    {}

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        // The handler runs guarded because it is called from inside Qt's event delivery, which an
        // exception must not cross.
        if (evento->type() == QEvent::FocusIn)
            ui::runGuarded(m_entrada);
        // The base class returns false, so the edit still receives the event and takes the focus
        // as usual.
        return QObject::eventFilter(alvo, evento);
    }

private:
    std::function<void()> m_entrada;
};

} // namespace

// Creates the widgets first, then connects them, then hooks the detail queries. The hooks and most
// of the connections capture this page, so the queries must not be opened or posted through these
// hooks once the page is gone.
PaginaTransporte::PaginaTransporte(EditorDocumentos& editor, const Dados& dados, const Paginas& paginas,
                                   QObject* parent)
    : QObject(parent), m_editor(editor), m_dados(dados)
{
    setObjectName(QStringLiteral("PaginaTransporte"));
    Q_BuscaVeiculo = new db::Query(this);
    Q_BuscaVeiculo->setObjectName(QStringLiteral("Q_BuscaVeiculo"));
    Q_BuscaVeiculo->setSqlText(sql::veiculoAtivo());

    // Vehicle slots.
    QWidget* veiculo = paginas.veiculo;
    auto* slots = new QWidget(veiculo);
    slots->setObjectName(QStringLiteral("pnlVeiculos"));
    auto* grade = new QGridLayout(slots);
    const QString titulos[4] = {QStringLiteral("Veículo Principal"), QStringLiteral("Reboque 1"),
                                QStringLiteral("Reboque 2"), QStringLiteral("Reboque 3")};
    for (int i = 0; i < 4; ++i) {
        const int n = i + 1;
        // The main slot's widgets carry no number, the others do: edtVeiculo, edtVeiculo2,
        // edtVeiculo3, edtVeiculo4. The captions, in contrast, are numbered from 1.
        const QString sufixo = n == 1 ? QString() : QString::number(n);
        auto* edit = new ui::DBEdit(slots);
        edit->setObjectName(QStringLiteral("edtVeiculo") + sufixo);
        edit->setDataSource(dados.manifesto);
        edit->setDataField(campoSlot(n, "CODIGO"));
        // The temporary string lives until the end of this statement, so the pointer to its
        // characters is good only during the call.
        auto* pesquisa = botaoLupa(slots, ("btnVeiculo" + sufixo.toStdString()).c_str());
        auto* nome = new ui::DBText(slots);
        nome->setObjectName(n == 1 ? QStringLiteral("txtVeiculo") : QStringLiteral("txtVeiculo") + sufixo);
        nome->setDataSource(dados.manifesto);
        nome->setDataField(campoSlot(n, "NOME"));
        // Each caption sits before its value; only the captions come and go with the vehicle, and
        // they keep their room while hidden, so nothing beside them moves. Every value has the
        // room of its longest one (the owner, the room the row leaves).
        const auto rotulo = [&](const char* prefixo, const QString& texto, const char* campo, int coluna,
                                const QString& amostra) {
            auto* l = new QLabel(texto, slots);
            l->setObjectName(QLatin1String(prefixo) + QString::number(n));
            QSizePolicy politica = l->sizePolicy();
            politica.setRetainSizeWhenHidden(true);
            l->setSizePolicy(politica);
            auto* valor = new ui::DBText(slots);
            valor->setDataSource(dados.manifesto);
            valor->setDataField(campoSlot(n, campo));
            textoElastico(valor, valor->fontMetrics().horizontalAdvance(amostra));
            grade->addWidget(l, i, coluna);
            grade->addWidget(valor, i, coluna + 1);
            return l;
        };
        grade->addWidget(mdfe::rotuloDe(edit, titulos[i]), i, 0);
        larguraFixa(edit, QStringLiteral("00000000"));
        grade->addWidget(edit, i, 1);
        grade->addWidget(pesquisa, i, 2);
        // The description is the first 30 characters of the equipment's, upper case.
        textoElastico(nome, nome->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('X'))));
        grade->addWidget(nome, i, 3);
        // Each call fills two grid columns, the caption and its value: 4 and 5 for the plate, 6
        // and 7 for RENAVAM, 8 and 9 for the owner.
        lblPlacas[i] = rotulo("lblPlaca", QStringLiteral("Placa"), "PLACA", 4, QStringLiteral("MMM0M00"));
        lblRenavans[i] = rotulo("lblRenavan", QStringLiteral("Renavan"), "RENAVAM", 6, QStringLiteral("00000000000"));
        lblPropietarios[i] =
            rotulo("lblPropietario", QStringLiteral("Proprietário"), "PROPRIETARIO", 8, QString());
        edtVeiculos[i] = edit;
        btnVeiculos[i] = pesquisa;
        ligaF3(edit, pesquisa);
        // The slot number is captured by value, as it is a local of this loop pass and is gone
        // when the click comes.
        ui::connectGuarded(pesquisa, &QToolButton::clicked, this, [this, n] { btnVeiculoClick(n); });
        if (n == 1)
            forms::setOnExit(edit, [this](QObject*) { edtVeiculoExit(); });
        else
            forms::setOnExit(edit, [this, n](QObject*) { edtReboqueExit(n); });
        // Must come after the three caption arrays have been filled for this slot, since it reads
        // them.
        mostraRotulos(n, false);
    }
    edtVeiculo = edtVeiculos[0];
    btnVeiculo = btnVeiculos[0];
    // The unnumbered name was given to the main slot's text in the loop, so this finds that one
    // and no trailer's.
    txtVeiculo = slots->findChild<ui::DBText*>(QStringLiteral("txtVeiculo"));
    // The filter is a child of the edit and goes with it. It records the code at entry, against
    // which edtVeiculoExit later decides whether the vehicle changed.
    edtVeiculo->installEventFilter(new EntradaVeiculo(edtVeiculo, [this] { edtVeiculoEnter(); }));
    // Column 9 holds the owner, whose sample text is empty and so asks for no width of its own; it
    // takes what the row leaves.
    grade->setColumnStretch(9, 1);

    pnlTopMot = new QWidget(veiculo);
    pnlTopMot->setObjectName(QStringLiteral("pnlTopMot"));
    auto* topo = new QHBoxLayout(pnlTopMot);
    DBEditRNTRC = new ui::DBEdit(pnlTopMot);
    topo->addWidget(rotuloDe(DBEditRNTRC, QStringLiteral("RNTRC")));
    larguraFixa(DBEditRNTRC, QStringLiteral("000000000"));
    DBEditRNTRC->setObjectName(QStringLiteral("DBEditRNTRC"));
    DBEditRNTRC->setDataSource(dados.manifesto);
    DBEditRNTRC->setDataField(QStringLiteral("RNTRC"));
    topo->addWidget(DBEditRNTRC);
    // The main vehicle's RNTRC of its register entry, beside the manifest's own and named, so that
    // the owner keeps the slots' room.
    lblRNTRCVeiculo = new QLabel(QStringLiteral("RNTRC do Veículo:"), pnlTopMot);
    lblRNTRCVeiculo->setObjectName(QStringLiteral("lblRNTRCVeiculo"));
    QSizePolicy guardaEspaco = lblRNTRCVeiculo->sizePolicy();
    guardaEspaco.setRetainSizeWhenHidden(true);
    lblRNTRCVeiculo->setSizePolicy(guardaEspaco);
    lblRNTRCVeiculo->setVisible(false);
    txtRNTRC = new QLabel(pnlTopMot);
    txtRNTRC->setObjectName(QStringLiteral("txtRNTRC"));
    txtRNTRC->setMinimumWidth(txtRNTRC->fontMetrics().horizontalAdvance(QStringLiteral("000000000")));
    topo->addSpacing(12);
    topo->addWidget(lblRNTRCVeiculo);
    topo->addWidget(txtRNTRC);
    topo->addStretch(1);
    // Positions 0 and 1 put the slots at the top and the RNTRC row right below, ahead of whatever
    // the page's layout already holds.
    if (auto* layout = qobject_cast<QVBoxLayout*>(veiculo->layout())) {
        layout->insertWidget(0, slots);
        layout->insertWidget(1, pnlTopMot);
    }

    // Drivers.
    auto* motorista = new QVBoxLayout(paginas.motorista);
    auto* botoesMot = new QHBoxLayout;
    btnInserirMot = botao(paginas.motorista, "btnInserirMot", QStringLiteral("Inclui Motorista"));
    btnAlterarMotorista =
        botao(paginas.motorista, "btnAlterarMotorista", QStringLiteral("Alterar Motorista"));
    btnExcluiMot = botao(paginas.motorista, "btnExcluiMot", QStringLiteral("Exclui Motorista"));
    for (QToolButton* b : {btnInserirMot, btnAlterarMotorista, btnExcluiMot})
        botoesMot->addWidget(b);
    botoesMot->addStretch(1);
    grdMotorista = new ui::DBGrid(paginas.motorista);
    grdMotorista->setObjectName(QStringLiteral("grdMotorista"));
    grdMotorista->setDataSource(dados.dsMotorista);
    grdMotorista->setColumns({coluna("CPF", QStringLiteral("CPF")), coluna("NOME", QStringLiteral("Nome"))});
    // Changes to drivers go through the sub-form and its buttons, not through the cells.
    grdMotorista->setReadOnly(true);
    motorista->addLayout(botoesMot);
    motorista->addWidget(grdMotorista, 1);

    // CIOT: typed in the grid.
    auto* ciot = new QVBoxLayout(paginas.ciot);
    Panel3 = new QWidget(paginas.ciot);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* botoesCiot = new QHBoxLayout(Panel3);
    SpeedButton6 = botao(Panel3, "SpeedButton6", QStringLiteral("Inclui CIOT"));
    SpeedButton5 = botao(Panel3, "SpeedButton5", QStringLiteral("Exclui CIOT"));
    botoesCiot->addWidget(SpeedButton6);
    botoesCiot->addWidget(SpeedButton5);
    botoesCiot->addStretch(1);
    cxGrid2Ciot = new ui::DBGrid(paginas.ciot);
    cxGrid2Ciot->setObjectName(QStringLiteral("cxGrid2Ciot"));
    cxGrid2Ciot->setDataSource(dados.dsCiot);
    cxGrid2Ciot->setColumns({coluna("CNPJ_RESPONSAVEL_CIOT", QStringLiteral("CNPJ Responsável CIOT"), true),
                             coluna("REGISTRO_CIOT", QStringLiteral("Registro CIOT"), true)});
    ciot->addWidget(Panel3);
    ciot->addWidget(cxGrid2Ciot, 1);

    // Toll vouchers.
    auto* vale = new QVBoxLayout(paginas.valePedagio);
    auto* botoesVale = new QHBoxLayout;
    btnInserirVale = botao(paginas.valePedagio, "btnInserirVale", QStringLiteral("Inclui Vale Pedágio"));
    btnAlteraVale = botao(paginas.valePedagio, "btnAlteraVale", QStringLiteral("Altera Vale Pedágio"));
    btnExcluiVale = botao(paginas.valePedagio, "btnExcluiVale", QStringLiteral("Exclui Vale Pedágio"));
    for (QToolButton* b : {btnInserirVale, btnAlteraVale, btnExcluiVale})
        botoesVale->addWidget(b);
    botoesVale->addStretch(1);
    grdValePedagio = new ui::DBGrid(paginas.valePedagio);
    grdValePedagio->setObjectName(QStringLiteral("grdValePedagio"));
    grdValePedagio->setDataSource(dados.dsValePedagio);
    grdValePedagio->setColumns(
        {coluna("VALE_PEDAGIO_FORNECEDOR_CNPJ", QStringLiteral("CNPJ Fornecedor")),
         coluna("VALE_PEDAGIO_NUM_COMPROVANTE", QStringLiteral("Número Comprovante")),
         coluna("VALE_PEDAGIO_RESPONSAVEL_CNPJ", QStringLiteral("CNPJ Responsável pelo Pagamento")),
         coluna("VALOR", QStringLiteral("Valor"))});
    grdValePedagio->setReadOnly(true);
    grdValePedagio->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    vale->addLayout(botoesVale);
    vale->addWidget(grdValePedagio, 1);

    ui::connectGuarded(btnInserirMot, &QToolButton::clicked, this, &PaginaTransporte::btnInserirMotClick);
    ui::connectGuarded(btnAlterarMotorista, &QToolButton::clicked, this,
                       &PaginaTransporte::btnAlterarMotoristaClick);
    // A double click on a row takes the same path as the "Alterar Motorista" button.
    ui::connectGuarded(grdMotorista, &QTableView::doubleClicked, this,
                       &PaginaTransporte::btnAlterarMotoristaClick);
    ui::connectGuarded(btnExcluiMot, &QToolButton::clicked, this, &PaginaTransporte::btnExcluiMotClick);
    ui::connectGuarded(SpeedButton6, &QToolButton::clicked, this, &PaginaTransporte::SpeedButton6Click);
    ui::connectGuarded(SpeedButton5, &QToolButton::clicked, this, &PaginaTransporte::SpeedButton5Click);
    ui::connectGuarded(btnInserirVale, &QToolButton::clicked, this, &PaginaTransporte::btnInserirValeClick);
    ui::connectGuarded(btnAlteraVale, &QToolButton::clicked, this, &PaginaTransporte::btnAlteraValeClick);
    ui::connectGuarded(grdValePedagio, &QTableView::doubleClicked, this,
                       &PaginaTransporte::btnAlteraValeClick);
    ui::connectGuarded(btnExcluiVale, &QToolButton::clicked, this, &PaginaTransporte::btnExcluiValeClick);

    dados.motorista->beforePost = [this](db::DataSet& ds) { Q_MotoristaBeforePost(ds); };
    dados.motorista->afterOpen = [this](db::DataSet& ds) { Q_MotoristaAfterOpen(ds); };
    dados.ciot->afterOpen = [this](db::DataSet& ds) { Q_MDfeCiotAfterOpen(ds); };
    // A CIOT row has no sub-form to confirm it, so each post or delete is applied and committed at
    // once.
    dados.ciot->afterPost = [](db::DataSet& ds) { ds.applyAndCommitUpdates(); };
    dados.ciot->afterDelete = [](db::DataSet& ds) { ds.applyAndCommitUpdates(); };
    dados.valePedagio->afterOpen = [this](db::DataSet& ds) { Q_ValePedagioAfterOpen(ds); };
    dados.valePedagio->beforePost = [](db::DataSet& ds) { exigeValePedagioDoLeiaute(ds); };

    // Each sub-form gets the same data source as its grid, so both work on the same current row.
    m_motorista = std::make_unique<TF_MDFeDetalheMotorista>(dados.dsMotorista);
    m_valePedagio = std::make_unique<TF_MDFeDetalheValePedagio>(dados.dsValePedagio);
}

// Defined here, where the sub-form classes are complete, as a std::unique_ptr needs in order to
// delete what it holds.
PaginaTransporte::~PaginaTransporte() = default;

// The masks are merely stored and reach the fields at the next opening of each query; one that is
// already open keeps the mask it has.
void PaginaTransporte::setMascaras(const QString& cnpj, const QString& cpf)
{
    m_mascaraCnpj = cnpj;
    m_mascaraCpf = cpf;
}

db::DataSet& PaginaTransporte::manifesto() const
{
    return m_editor.manifesto();
}

// On success the query stays open on the vehicle found, and callers read its fields from there.
// The next search replaces that row, so whatever is needed must be copied first.
bool PaginaTransporte::buscaVeiculo(const QVariant& codigo)
{
    Q_BuscaVeiculo->close();
    Q_BuscaVeiculo->paramByName(QStringLiteral("VEICULO")).setValue(codigo);
    Q_BuscaVeiculo->open();
    return !Q_BuscaVeiculo->isEmpty();
}

// An empty text both clears the number and hides its caption, so callers pass one to reset the
// display.
void PaginaTransporte::exibeRntrcVeiculo(const QString& rntrc)
{
    txtRNTRC->setText(rntrc);
    lblRNTRCVeiculo->setVisible(!rntrc.isEmpty());
}

void PaginaTransporte::mostraRotulos(int n, bool visivel)
{
    const int i = n - 1;
    for (QLabel* l : {lblPlacas[i], lblRenavans[i], lblPropietarios[i]})
        l->setVisible(visivel);
}

// With codigoTambem false the typed code stays in the slot for the user to correct, while the data
// derived from it goes.
void PaginaTransporte::limpaSlot(int n, bool codigoTambem)
{
    db::DataSet& m = manifesto();
    if (codigoTambem)
        m.fieldByName(campoSlot(n, "CODIGO")).setValue(QVariant());
    for (const char* campo : {"NOME", "PLACA", "RENAVAM", "PROPRIETARIO"})
        m.fieldByName(campoSlot(n, campo)).setValue(QVariant());
}

// Starts at index 1, the first trailer: the main vehicle's edit and button are never touched here.
void PaginaTransporte::habilitaReboques(bool habilitado)
{
    for (int i = 1; i < 4; ++i) {
        edtVeiculos[i]->setEnabled(habilitado);
        CorEdicaoCampo(edtVeiculos[i], habilitado);
        btnVeiculos[i]->setEnabled(habilitado);
    }
}

// The codes of the other three slots (0 for an empty one), as the vehicle search binds them.
db::Params PaginaTransporte::veiculosInformados(int n) const
{
    db::Params codigos;
    // Counts the slots kept, not the slot number, so the names run without a gap. For n = 2,
    // OUTRO_VEICULO_1 holds slot 1, OUTRO_VEICULO_2 slot 3 and OUTRO_VEICULO_3 slot 4.
    int posicao = 0;
    for (int outro = 1; outro <= 4; ++outro) {
        if (outro == n)
            continue;
        codigos.add(QStringLiteral("OUTRO_VEICULO_%1").arg(++posicao))
            .setAsInteger(manifesto().fieldByName(campoSlot(outro, "CODIGO")).asInteger());
    }
    return codigos;
}

void PaginaTransporte::btnVeiculoClick(int n)
{
    QToolButton* b = btnVeiculos[n - 1];
    if (!b->isEnabled())
        return;
    edtVeiculos[n - 1]->setFocus();
    // If the edit already had the focus, setFocus raises no new focus event and the event filter
    // stays silent, so the starting code is recorded here.
    if (n == 1)
        edtVeiculoEnter();
    // The flag picks the trailer search for slots 2 to 4. The codes of the other slots go along as
    // parameters.
    btnPesquisa(sql::pesquisaVeiculosDoSlot(n > 1), edtVeiculos[n - 1], true, veiculosInformados(n));
}

void PaginaTransporte::edtVeiculoEnter()
{
    veiculoOld = manifesto().fieldByName(QStringLiteral("VEICULO1_CODIGO")).asFloat();
}

// Compares with one of two baselines: the row's original value when comValorGravado is set and the
// manifest is in Edit, otherwise the code at entry. With 10 stored and 12 typed earlier, entering
// and leaving the edit again gives true for the first (12 against 10) and false for the second (12
// against 12).
bool PaginaTransporte::veiculoPrincipalMudou(bool comValorGravado) const
{
    const db::Field& codigo = manifesto().fieldByName(QStringLiteral("VEICULO1_CODIGO"));
    if (manifesto().state() == db::DataSetState::Edit && comValorGravado)
        return codigo.asFloat() != manifesto().originalValue(codigo.index()).toDouble();
    return codigo.asFloat() != veiculoOld;
}

// Checks the main vehicle and passes its consequences on. The order matters: the code must exist
// and be unique among the slots before its data are copied, the drivers are replaced and the
// trailer slots are opened or emptied. A refused code ends in Abort, so none of the later steps
// run.
void PaginaTransporte::edtVeiculoExit()
{
    db::DataSet& m = manifesto();
    const QVariant codigo = m.fieldByName(QStringLiteral("VEICULO1_CODIGO")).value();
    // No main vehicle means no trailers either, so all four slots are emptied, codes included. The
    // drivers stay as they are, because the method returns before they are reached.
    if (semValor(codigo)) {
        exibeRntrcVeiculo({});
        habilitaReboques(false);
        for (int n = 1; n <= 4; ++n) {
            mostraRotulos(n, false);
            limpaSlot(n, true);
        }
        return;
    }
    if (!buscaVeiculo(codigo)) {
        ui::warning(QStringLiteral("Veículo inválido ou não cadastrado."));
        // Only the main slot is emptied; the trailers keep their data while the user types another
        // code.
        limpaSlot(1, true);
        mostraRotulos(1, false);
        exibeRntrcVeiculo({});
        edtVeiculo->clear();
        edtVeiculo->setFocus();
        throw platform::Abort();
    }
    // The previous vehicle's number goes before the duplicate check, which may throw and would
    // otherwise leave it standing beside the new code.
    exibeRntrcVeiculo({});
    const qint64 principal = m.fieldByName(QStringLiteral("VEICULO1_CODIGO")).asInteger();
    for (int n = 2; n <= 4; ++n) {
        if (m.fieldByName(campoSlot(n, "CODIGO")).asInteger() == principal) {
            ui::warning(QStringLiteral("Veículo já foi Informado."));
            edtVeiculo->setFocus();
            throw platform::Abort();
        }
    }
    // Reads the current row of Q_BuscaVeiculo, so it must run before another search. The name
    // DESC_PROPRITARIO has to match the column of sql::veiculoAtivo() as it is spelled here.
    const auto copia = [&](int n) {
        m.fieldByName(campoSlot(n, "NOME"))
            .setValue(Q_BuscaVeiculo->fieldByName(QStringLiteral("DESCRICAO_VEICULO")).value());
        m.fieldByName(campoSlot(n, "PLACA"))
            .setValue(Q_BuscaVeiculo->fieldByName(QStringLiteral("PLACA")).value());
        m.fieldByName(campoSlot(n, "RENAVAM"))
            .setValue(Q_BuscaVeiculo->fieldByName(QStringLiteral("RENAVAM")).value());
        m.fieldByName(campoSlot(n, "PROPRIETARIO"))
            .setValue(Q_BuscaVeiculo->fieldByName(QStringLiteral("DESC_PROPRITARIO")).value());
        mostraRotulos(n, true);
    };
    copia(1);
    // Read before the linked trailers are filled in, because their exit handlers reuse the same
    // query and replace its row.
    const QVariant rntrc = Q_BuscaVeiculo->fieldByName(QStringLiteral("RNTRC")).value();
    const QString tipoRodado = Q_BuscaVeiculo->fieldByName(QStringLiteral("TIPO_RODADO")).asString();
    // While a stored manifest is edited, the comparison is with the saved vehicle, so opening and
    // leaving an unchanged one gives no warning. In that case the empty number just keeps the
    // caption hidden.
    if (semValor(rntrc) && veiculoPrincipalMudou(true))
        ui::warning(QStringLiteral("O Número RNTRC do Veículo ") + QString::number(principal) +
                    QStringLiteral(" não foi preenchido no cadastro de Bens."));
    else
        exibeRntrcVeiculo(rntrc.toString());

    // Here the code at entry counts, not the saved one, so the drivers are replaced once per
    // change. A manifest still being inserted is saved first, since driver rows are its details.
    if (veiculoPrincipalMudou(false)) {
        if (m.state() == db::DataSetState::Insert)
            m_editor.gravaManifestoAntesDoDetalhe();
        else if (!m.inEditOrInsert())
            m.edit();
        // Moves the baseline to the new code, so that leaving the edit again without a change does
        // not replace the drivers a second time.
        veiculoOld = m.fieldByName(QStringLiteral("VEICULO1_CODIGO")).asFloat();
        substituiMotoristas();
    }

    // Any other type pulls no trailers: their slots are closed and emptied, codes included, so
    // none stays behind from an earlier tractor.
    if (tipoRodado != kTratorRodado) {
        habilitaReboques(false);
        for (int n = 2; n <= 4; ++n) {
            mostraRotulos(n, false);
            limpaSlot(n, true);
        }
    } else if (edtVeiculo->isEnabled()) {
        habilitaReboques(true);
        if (btnVeiculo->isEnabled())
            preencheReboquesVinculados();
    }
}

// Fills the trailer slots from the trailers linked to the main vehicle. With none linked, the
// slots keep what they have.
void PaginaTransporte::preencheReboquesVinculados()
{
    db::Query vinculados;
    vinculados.setSqlText(sql::reboquesVinculados());
    vinculados.paramByName(QStringLiteral("VEICULO"))
        .setValue(manifesto().fieldByName(QStringLiteral("VEICULO1_CODIGO")).value());
    vinculados.open();
    if (vinculados.isEmpty())
        return;
    // Stops at the third trailer or the last row, whichever comes first. With two linked, slots 2
    // and 3 receive codes and slot 4 is left alone.
    for (int n = 2; n <= 4 && !vinculados.eof(); ++n, vinculados.next())
        manifesto().fieldByName(campoSlot(n, "CODIGO")).setValue(vinculados.fields(0).value());
    // The checks run in a second pass, once all codes are in place. Checked one by one, slot 2
    // could be refused as a duplicate of an old code in slot 3 that was about to be overwritten.
    for (int n = 2; n <= 4; ++n)
        edtReboqueExit(n);
}

// Puts the driver registered for the main vehicle in place of all the manifest's drivers. If the
// vehicle has no driver, the present ones stay; if the query returns several, the first row is
// used.
void PaginaTransporte::substituiMotoristas()
{
    db::Query condutor;
    condutor.setSqlText(sql::motoristaDoVeiculo());
    condutor.paramByName(QStringLiteral("VEICULO"))
        .setValue(manifesto().fieldByName(QStringLiteral("VEICULO1_CODIGO")).value());
    condutor.open();
    if (condutor.isEmpty())
        return;
    db::Query& motoristas = *m_dados.motorista;
    if (!motoristas.active())
        motoristas.open();
    // All or nothing: the deletes and the new row stay in the cache until the new row is posted,
    // and are written together; a refused post gives the manifest its drivers back.
    try {
        motoristas.first();
        // Removing a row makes another one current, so the loop needs no step forward and ends
        // when none is left.
        while (!motoristas.isEmpty())
            motoristas.remove();
        motoristas.append();
        motoristas.fieldByName(QStringLiteral("ID_ENTIDADE"))
            .setValue(condutor.fieldByName(QStringLiteral("ID_ENTIDADE_MOTORISTA")).value());
        motoristas.fieldByName(QStringLiteral("CODIGO_FUNCIONARIO"))
            .setValue(condutor.fieldByName(QStringLiteral("CODIGO_FUNCIONARIO")).value());
        motoristas.fieldByName(QStringLiteral("NOME"))
            .setValue(condutor.fieldByName(QStringLiteral("NOME")).value());
        motoristas.fieldByName(QStringLiteral("CPF"))
            .setValue(condutor.fieldByName(QStringLiteral("CPF_CNPJ")).value());
        // Posting runs Q_MotoristaBeforePost, which looks the entity up again and can refuse the
        // driver. That refusal is what the handler below catches.
        motoristas.post();
        motoristas.applyAndCommitUpdates();
    } catch (...) {
        // The unposted row is dropped first, then the cached deletes are undone. The exception
        // goes on, so the vehicle's exit handler stops as well.
        if (motoristas.inEditOrInsert())
            motoristas.cancel();
        motoristas.cancelUpdates();
        throw;
    }
}

// Checks a trailer slot and fills in its data. Unlike the main vehicle, an unknown code does not
// abort: the method returns and the code stays in the field. A duplicate or a tractor unit does
// abort.
void PaginaTransporte::edtReboqueExit(int n)
{
    db::DataSet& m = manifesto();
    ui::DBEdit* edit = edtVeiculos[n - 1];
    const QVariant codigo = m.fieldByName(campoSlot(n, "CODIGO")).value();
    // Hides the captions of this slot and those after it: for n = 3, slots 3 and 4. The fields of
    // the later slots are not changed.
    const auto escondeDaqui = [&] {
        for (int k = n; k <= 4; ++k)
            mostraRotulos(k, false);
    };
    if (semValor(codigo)) {
        limpaSlot(n, false);
        escondeDaqui();
        return;
    }
    if (!buscaVeiculo(codigo)) {
        ui::warning(QStringLiteral("Veículo inválido ou não cadastrado."));
        // The code is kept for correction. Returning instead of throwing also lets
        // preencheReboquesVinculados go on to the next slot.
        limpaSlot(n, false);
        escondeDaqui();
        edit->setFocus();
        return;
    }
    const qint64 esse = m.fieldByName(campoSlot(n, "CODIGO")).asInteger();
    // The main vehicle is compared too, so a code can stand in just one of the four slots.
    for (int outro = 1; outro <= 4; ++outro) {
        if (outro != n && m.fieldByName(campoSlot(outro, "CODIGO")).asInteger() == esse) {
            ui::warning(QStringLiteral("Veículo já foi Informado."));
            edit->setFocus();
            throw platform::Abort();
        }
    }
    if (Q_BuscaVeiculo->fieldByName(QStringLiteral("TIPO_RODADO")).asString() == kTratorRodado) {
        ui::warning(QStringLiteral("Já foi informado um Veículo com o Tipo Rodado Cavalo Mecânico."));
        edit->setFocus();
        throw platform::Abort();
    }
    // Reached after the checks have passed, so a refused vehicle does not overwrite the slot's
    // description, plate, RENAVAM or owner.
    m.fieldByName(campoSlot(n, "NOME"))
        .setValue(Q_BuscaVeiculo->fieldByName(QStringLiteral("DESCRICAO_VEICULO")).value());
    m.fieldByName(campoSlot(n, "PLACA"))
        .setValue(Q_BuscaVeiculo->fieldByName(QStringLiteral("PLACA")).value());
    m.fieldByName(campoSlot(n, "RENAVAM"))
        .setValue(Q_BuscaVeiculo->fieldByName(QStringLiteral("RENAVAM")).value());
    m.fieldByName(campoSlot(n, "PROPRIETARIO"))
        .setValue(Q_BuscaVeiculo->fieldByName(QStringLiteral("DESC_PROPRITARIO")).value());
    mostraRotulos(n, true);
}

void PaginaTransporte::btnInserirMotClick()
{
    // The three driver buttons share this route and differ in the action passed and in the button
    // handed over.
    editaDetalhe(m_editor, *btnInserirMot, *m_motorista, *m_dados.motorista, AcaoRegistro::Novo);
}

void PaginaTransporte::btnAlterarMotoristaClick()
{
    editaDetalhe(m_editor, *btnAlterarMotorista, *m_motorista, *m_dados.motorista, AcaoRegistro::Altera);
}

void PaginaTransporte::btnExcluiMotClick()
{
    editaDetalhe(m_editor, *btnExcluiMot, *m_motorista, *m_dados.motorista, AcaoRegistro::Exclui);
}

// Runs before each post of a driver row, whether it comes from the sub-form or from
// substituiMotoristas. An Abort here keeps the row from being posted.
void PaginaTransporte::Q_MotoristaBeforePost(db::DataSet& DataSet)
{
    const double codigo = DataSet.fieldByName(QStringLiteral("CODIGO_FUNCIONARIO")).asFloat();
    // Written as a negation so that zero, negative numbers and not-a-number are all refused.
    if (!(codigo > 0)) {
        ui::warning(QStringLiteral("Motorista não Informado!"));
        throw platform::Abort();
    }
    // The entity is derived again from the employee code, among active employees, and overwrites
    // whatever the row carried. The two therefore cannot disagree.
    const QVariant entidade =
        BuscaValorCampo(QStringLiteral("MERVA_RH.V_FUNCIONARIO_ATIVO"), QStringLiteral("ID_ENTIDADE"),
                        QStringLiteral("CODIGO_FUNCIONARIO"), QString(),
                        DataSet.fieldByName(QStringLiteral("CODIGO_FUNCIONARIO")).value());
    DataSet.fieldByName(QStringLiteral("ID_ENTIDADE")).setValue(entidade);
    // A driver who is no active employee has no entity: refused as inactive.
    if (VerificaEntidadeAtiva(entidade.toDouble()) == 0)
        recusaEntidadeInativa(Entidade::Motorista);
}

void PaginaTransporte::Q_MotoristaAfterOpen(db::DataSet& DataSet)
{
    DataSet.fieldByName(QStringLiteral("CPF")).setEditMask(m_mascaraCpf);
}

// A manifest still being inserted is saved first, as the CIOT rows are its details. The new row is
// left open for typing in the grid and is written when it is posted.
void PaginaTransporte::SpeedButton6Click()
{
    if (manifesto().state() == db::DataSetState::Insert)
        m_editor.gravaManifestoAntesDoDetalhe();
    db::Query& ciot = *m_dados.ciot;
    if (!ciot.active())
        ciot.open();
    ciot.append();
}

void PaginaTransporte::SpeedButton5Click()
{
    // The manifest is saved even if there turns out to be no CIOT row to delete.
    if (manifesto().state() == db::DataSetState::Insert)
        m_editor.gravaManifestoAntesDoDetalhe();
    db::Query& ciot = *m_dados.ciot;
    // The check avoids deleting from a closed or empty query. The deletion is committed at once by
    // the afterDelete hook.
    if (ciot.active() && !ciot.isEmpty())
        ciot.remove();
}

void PaginaTransporte::Q_MDfeCiotAfterOpen(db::DataSet& DataSet)
{
    DataSet.fieldByName(QStringLiteral("CNPJ_RESPONSAVEL_CIOT")).setEditMask(m_mascaraCnpj);
}

void PaginaTransporte::btnInserirValeClick()
{
    // Vouchers follow the same route as drivers, with their own sub-form and query. Their check at
    // posting is exigeValePedagioDoLeiaute, hooked in the constructor.
    editaDetalhe(m_editor, *btnInserirVale, *m_valePedagio, *m_dados.valePedagio, AcaoRegistro::Novo);
}

void PaginaTransporte::btnAlteraValeClick()
{
    editaDetalhe(m_editor, *btnAlteraVale, *m_valePedagio, *m_dados.valePedagio, AcaoRegistro::Altera);
}

void PaginaTransporte::btnExcluiValeClick()
{
    editaDetalhe(m_editor, *btnExcluiVale, *m_valePedagio, *m_dados.valePedagio, AcaoRegistro::Exclui);
}

// Applied at each opening, when the fields are there to receive it. The supplier's and the payer's
// numbers share the CNPJ mask; the format of VALOR changes how the amount is shown, not the stored
// value.
void PaginaTransporte::Q_ValePedagioAfterOpen(db::DataSet& DataSet)
{
    DataSet.fieldByName(QStringLiteral("VALE_PEDAGIO_FORNECEDOR_CNPJ")).setEditMask(m_mascaraCnpj);
    DataSet.fieldByName(QStringLiteral("VALE_PEDAGIO_RESPONSAVEL_CNPJ")).setEditMask(m_mascaraCnpj);
    DataSet.fieldByName(QStringLiteral("VALOR")).setDisplayFormat(QStringLiteral(",#0.00"));
}

} // namespace mdfe
