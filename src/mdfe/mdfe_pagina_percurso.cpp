/*
 * Fills three pages of the manifest editor: the states on the route, the contracting parties and
 * the insurances. A state is picked in a search window, a contracting party is typed directly into
 * the grid, and an insurance is edited in a form of its own. Actions that add rows first store a
 * manifest that is still being inserted. Changes to the route and the contracting parties are
 * applied and committed as soon as a row is posted or deleted, so the checks sit in beforePost.
 * The edit masks have to be set before the queries open, because the afterOpen handlers apply
 * them.
 */
#include "mdfe/mdfe_pagina_percurso.h"

#include "forms/C_PesquisaGlobal5.h"
#include "frame/U_MERVA.h"
#include "mdfe/U_MDFeDetalheSeguro.h"
#include "mdfe/mdfe_controles_tela.h"
#include "mdfe/mdfe_detalhes_manifesto.h"
#include "mdfe/mdfe_pagina_documentos.h"
#include "mdfe/mdfe_leiaute.h"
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
#include <QLineEdit>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace mdfe {

namespace {

using mdfe::botao;
using mdfe::coluna;

// With digitavel false the whole grid is read-only, as for the route and the insurances, whose
// rows are changed elsewhere.
ui::DBGrid* grade(QWidget* pai, const char* nome, ui::DataSource* fonte,
                  const QList<ui::DataSetModel::ColumnDef>& colunas, bool digitavel)
{
    auto* g = new ui::DBGrid(pai);
    g->setObjectName(QLatin1String(nome));
    g->setDataSource(fonte);
    g->setColumns(colunas);
    g->setReadOnly(!digitavel);
    // Each column as wide as its title and values; the last one takes what is left.
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The global value as plain text with the decimal comma and no thousands separators.
QString textoValor(const QVariant& valor)
{
    if (valor.isNull())
        return {};
    // Text comes back unchanged, so that what the user typed through EditorValorGlobal is shown
    // again as typed.
    if (valor.typeId() == QMetaType::QString)
        return valor.toString();
    // The C locale writes no group separators, and 'f' with the shortest precision avoids
    // exponents and padding zeros: 1234.5 becomes "1234,5" and 1000000 stays "1000000".
    return QLocale::c()
        .toString(valor.toDouble(), 'f', QLocale::FloatingPointShortest)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

// The global value is typed as text, with the decimal comma, in at most 16 characters.
class EditorValorGlobal : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(pai);
        // Room for the longest value accepted: 13 integer digits, the comma and 2 decimals make
        // 16. Q_ContratanteBeforePost counts the same value without the comma, hence its limit of
        // 15.
        edit->setMaxLength(16);
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override
    {
        // The cast holds because the editors of this delegate come from createEditor, which makes
        // a QLineEdit.
        static_cast<QLineEdit*>(editor)->setText(textoValor(indice.data(Qt::EditRole)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override
    {
        modelo->setData(indice, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }
};

} // namespace

// The queries for route, contracting parties and insurance must exist already, as their events are
// assigned here without a test for null. The widgets are created inside the three given pages.
PaginaPercurso::PaginaPercurso(EditorDocumentos& editor, const Dados& dados, const Paginas& paginas,
                               QObject* parent)
    : QObject(parent), m_editor(editor), m_dados(dados)
{
    setObjectName(QStringLiteral("pnlPercurso"));

    auto* percurso = new QVBoxLayout(paginas.percurso);
    auto* botoesPercurso = new QHBoxLayout;
    btnIncluirPercurso =
        botao(paginas.percurso, "btnIncluirPercurso", QStringLiteral("Inclui Percurso"), botoesPercurso);
    btnExcluirPercurso =
        botao(paginas.percurso, "btnExcluirPercurso", QStringLiteral("Exclui Percurso"), botoesPercurso);
    botoesPercurso->addStretch(1);
    grdPercurso = grade(paginas.percurso, "grdPercurso", dados.dsPercurso,
                        {coluna("UF_CODIGO", QStringLiteral("Código Sefaz")),
                         coluna("UF", QStringLiteral("UF")), coluna("ESTADO", QStringLiteral("Estado"))},
                        false);
    percurso->addLayout(botoesPercurso);
    percurso->addWidget(grdPercurso, 1);

    auto* contratante = new QVBoxLayout(paginas.contratante);
    Panel1 = new QWidget(paginas.contratante);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* botoesContratante = new QHBoxLayout(Panel1);
    SpeedButton2 = botao(Panel1, "SpeedButton2", QStringLiteral("Inclui Contratante"), botoesContratante);
    SpeedButton1 = botao(Panel1, "SpeedButton1", QStringLiteral("Exclui Contratante"), botoesContratante);
    botoesContratante->addStretch(1);
    auto valorGlobal = coluna("VALOR_GLOBAL_CONTRATO", QStringLiteral("Valor Global Contrato"), true);
    valorGlobal.hint = QStringLiteral("Utilizar somente no pagamento a prazo");
    cxGridContratante = grade(paginas.contratante, "cxGridContratante", dados.dsContratante,
                              {coluna("CNPJ_CONTRATANTE", QStringLiteral("CNPJ"), true),
                               coluna("CPF_CONTRATANTE", QStringLiteral("CPF"), true),
                               coluna("ID_ESTRANGEIRO", QStringLiteral("ID Estrangeiro"), true),
                               coluna("NOME_CONTRATANTE", QStringLiteral("Nome"), true),
                               coluna("NUMERO_CONTRATO", QStringLiteral("Nº Contrato"), true), valorGlobal},
                              true);
    // The column is found by its field name, so this has to follow the creation of the grid's
    // columns. The delegate gets the grid as parent because setItemDelegateForColumn does not take
    // ownership.
    cxGridContratante->setItemDelegateForColumn(
        cxGridContratante->dataModel()->columnNamed(QStringLiteral("VALOR_GLOBAL_CONTRATO")),
        new EditorValorGlobal(cxGridContratante));
    contratante->addWidget(Panel1);
    contratante->addWidget(cxGridContratante, 1);

    auto* seguro = new QVBoxLayout(paginas.seguro);
    Panel2 = new QWidget(paginas.seguro);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* botoesSeguro = new QHBoxLayout(Panel2);
    SpeedButton4 = botao(Panel2, "SpeedButton4", QStringLiteral("Inclui Seguro"), botoesSeguro);
    btnalteraseguro = botao(Panel2, "btnalteraseguro", QStringLiteral("Altera Seguro"), botoesSeguro);
    SpeedButton3 = botao(Panel2, "SpeedButton3", QStringLiteral("Exclui Seguro"), botoesSeguro);
    botoesSeguro->addStretch(1);
    cxGrid1 = grade(paginas.seguro, "cxGrid1", dados.dsSeguro,
                    {coluna("DESCRICAO_RESPONSAVEL", QStringLiteral("Responsável")),
                     coluna("CNPJ_RESPONSAVEL", QStringLiteral("CNPJ Responsável")),
                     coluna("NOME_SEGURADORA", QStringLiteral("Nome Seguradora")),
                     coluna("CNPJ_SEGURADORA", QStringLiteral("CNPJ Seguradora")),
                     coluna("NUMERO_APOLICE", QStringLiteral("Número Apólice"))},
                    false);
    seguro->addWidget(Panel2);
    seguro->addWidget(cxGrid1, 1);

    ui::connectGuarded(btnIncluirPercurso, &QToolButton::clicked, this,
                       &PaginaPercurso::btnIncluirPercursoClick);
    ui::connectGuarded(btnExcluirPercurso, &QToolButton::clicked, this,
                       &PaginaPercurso::btnExcluirPercursoClick);
    ui::connectGuarded(SpeedButton2, &QToolButton::clicked, this, &PaginaPercurso::SpeedButton2Click);
    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &PaginaPercurso::SpeedButton1Click);
    ui::connectGuarded(SpeedButton4, &QToolButton::clicked, this, &PaginaPercurso::SpeedButton4Click);
    ui::connectGuarded(btnalteraseguro, &QToolButton::clicked, this, &PaginaPercurso::btnalteraseguroClick);
    ui::connectGuarded(SpeedButton3, &QToolButton::clicked, this, &PaginaPercurso::SpeedButton3Click);

    // A posted or deleted row goes to the database at once instead of waiting for the manifest to
    // be saved. The insurance query gets no such handler here.
    dados.percurso->afterPost = [](db::DataSet& ds) { ds.applyAndCommitUpdates(); };
    dados.percurso->afterDelete = [](db::DataSet& ds) { ds.applyAndCommitUpdates(); };
    dados.contratante->beforePost = [this](db::DataSet& ds) { Q_ContratanteBeforePost(ds); };
    dados.contratante->afterPost = [](db::DataSet& ds) { ds.applyAndCommitUpdates(); };
    dados.contratante->afterDelete = [](db::DataSet& ds) { ds.applyAndCommitUpdates(); };
    dados.contratante->afterOpen = [this](db::DataSet& ds) { Q_ContratanteAfterOpen(ds); };
    dados.seguro->beforePost = [this](db::DataSet& ds) { Q_mdfe_seguroBeforePost(ds); };
    dados.seguro->afterOpen = [this](db::DataSet& ds) { Q_mdfe_seguroAfterOpen(ds); };
}

PaginaPercurso::~PaginaPercurso() = default;

// Just stores the masks. A query that is already open keeps its old ones until it is opened again,
// when its afterOpen handler reads these.
void PaginaPercurso::setMascaras(const QString& cnpj, const QString& cpf)
{
    m_mascaraCnpj = cnpj;
    m_mascaraCpf = cpf;
}

// Detail rows refer to the manifest, so one that has never been stored is written before they are
// added. A manifest in another state, including one being edited, is left alone.
void PaginaPercurso::gravaManifestoNovo()
{
    if (m_editor.manifesto().state() == db::DataSetState::Insert)
        m_editor.gravaManifestoAntesDoDetalhe();
}

void PaginaPercurso::btnIncluirPercursoClick()
{
    gravaManifestoNovo();
    db::Query& percurso = *m_dados.percurso;
    // Read after the manifest has been stored and kept in a local variable, so the route is
    // reopened for the manifest the state was added to.
    const QVariant idMdfe = m_editor.manifesto().fieldByName(QStringLiteral("ID_MDFE")).value();
    grdPercurso->setFocus();
    // The route is read again whatever happens to the new state.
    detalhes::executaEReabre([&] { incluiPercurso(percurso); }, [&] { detalhes::reabre(percurso, idMdfe); });
}

// Runs inside executaEReabre, so it can return early or throw at any point and the route is still
// read again afterwards.
void PaginaPercurso::incluiPercurso(db::Query& percurso)
{
    // A null result means that no state was chosen; nothing has been changed by then.
    const QVariant uf = pesquisaGlobal5().Open(sql::pesquisaEstados(), 1, 2, 3, pgWordSearch);
    if (uf.isNull())
        return;
    if (!percurso.active())
        percurso.open();
    // A state is crossed once: the authority refuses a route that names one twice.
    for (percurso.first(); !percurso.eof(); percurso.next())
        if (percurso.fieldByName(QStringLiteral("UF")).asString() == uf.toString()) {
            // With MG and SP on the route, picking SP again stops at the second row. The search
            // ends before append(), so there is no half-filled row to cancel here.
            ui::warning(QStringLiteral("Atenção! O estado %1 já está no percurso.").arg(uf.toString()));
            throw platform::Abort();
        }
    percurso.append();
    // Covers the lookup of the state's code as well as the post, since a failure in either would
    // leave the appended row pending.
    try {
        percurso.fieldByName(QStringLiteral("UF")).setValue(uf);
        percurso.fieldByName(QStringLiteral("UF_CODIGO"))
            .setValue(BuscaValorCampo(QStringLiteral("MERVA_MAT.ESTADO"),
                                      QStringLiteral("codigo_orgao_sefaz"), QStringLiteral("UF"), QString(),
                                      uf));
        percurso.post();
    } catch (...) {
        // The state is tested because the failure may come after the post itself, from the commit
        // in afterPost, when there may be no edit left to cancel. The exception then goes on to
        // the caller, so the user still learns of it.
        if (percurso.inEditOrInsert())
            percurso.cancel();
        throw;
    }
}

// The question comes first, so answering Yes on a closed or empty route simply does nothing. The
// deletion is committed by afterDelete.
void PaginaPercurso::btnExcluirPercursoClick()
{
    if (ui::confirmation(QStringLiteral("Deseja excluir registro?")) != ui::Button::Yes)
        return;
    db::Query& percurso = *m_dados.percurso;
    if (percurso.active() && !percurso.isEmpty())
        percurso.remove();
}

// Leaves an empty row in insert state for the user to fill in the grid. Nothing is checked until
// that row is posted, when Q_ContratanteBeforePost runs.
void PaginaPercurso::SpeedButton2Click()
{
    gravaManifestoNovo();
    db::Query& contratante = *m_dados.contratante;
    if (!contratante.active())
        contratante.open();
    contratante.append();
}

// An inactive or empty query is skipped, as there would be no current row to remove. The removal
// is committed by afterDelete.
void PaginaPercurso::SpeedButton1Click()
{
    gravaManifestoNovo();
    db::Query& contratante = *m_dados.contratante;
    if (contratante.active() && !contratante.isEmpty())
        contratante.remove();
}

// Requires a name and at least one of CNPJ, CPF and foreign id, then looks at the validity of the
// numbers and finally at the contract data.
void PaginaPercurso::Q_ContratanteBeforePost(db::DataSet& DataSet)
{
    const auto f = [&](const char* nome) -> const db::Field& {
        return DataSet.fieldByName(QLatin1String(nome));
    };
    if (vazio(f("NOME_CONTRATANTE")))
        recusa(QStringLiteral("Atenção! É obrigatório o preenchimento do \"Nome\" do Contratante. Por favor "
                              "Verificar! "));
    if (vazio(f("CNPJ_CONTRATANTE")) && vazio(f("CPF_CONTRATANTE")) && vazio(f("ID_ESTRANGEIRO")))
        recusa(QStringLiteral(
            "Atenção! É obrigatório o preenchimento do Documento do Contratante(CNPJ ou CPF ou "
            "ID Estrangeiro) . Por favor Verificar! "));
    const auto recusaNaPagina = [this](const QString& texto) {
        ui::error(texto);
        // The callback is optional. When present, it brings up the contracting parties' page
        // before the exception ends the method, so the user sees where the error is.
        if (m_dados.mostraContratante)
            m_dados.mostraContratante();
        throw platform::Abort();
    };
    // documentoInvalido gives an empty text when there is nothing to object to, and the first text
    // that is not empty ends the post. With both numbers wrong, the CNPJ is reported first.
    for (const QString& texto :
         {documentoInvalido(f("CNPJ_CONTRATANTE"), QStringLiteral("CNPJ"), Documento::Cnpj, QStringLiteral("do Contratante")),
          documentoInvalido(f("CPF_CONTRATANTE"), QStringLiteral("CPF"), Documento::Cpf, QStringLiteral("do Contratante"))})
        if (!texto.isEmpty())
            recusaNaPagina(texto);
    const bool semNumero = vazio(f("NUMERO_CONTRATO"));
    const bool semValor = vazio(f("VALOR_GLOBAL_CONTRATO"));
    // Contract number and global value go together: both or neither. With neither the method ends
    // here, so a check meant for all rows has to be placed above this line.
    if (semNumero && semValor)
        return;
    if (semNumero)
        recusaNaPagina(
            QStringLiteral("Atenção! É obrigatório o preenchimento do \"Nº Contrato\" quando  \"Valor "
                           "Global Contrato\" for informado. Por favor Verificar! "));
    if (semValor)
        recusaNaPagina(
            QStringLiteral("Atenção! É obrigatório o preenchimento do \"Valor Global Contrato\" quando "
                           "\"Nº Contrato\" for informado. Por favor Verificar! "));
    QString texto = textoValor(f("VALOR_GLOBAL_CONTRATO").value());
    // Leaves the digits to be counted, integer and decimal together. 1234567890123,45 becomes 15
    // characters and passes; 12345678901234,56 becomes 16 and is refused.
    texto.remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    if (texto.trimmed().size() > 15)
        recusaNaPagina(
            QStringLiteral("Atenção! O valor do campo \"Valor Global Contrato\" é maior que o permitido "
                           "[15 posições, sendo 13 inteiras e 2 decimais]. Por favor Verificar! "));
}

void PaginaPercurso::Q_ContratanteAfterOpen(db::DataSet& DataSet)
{
    DataSet.fieldByName(QStringLiteral("CNPJ_CONTRATANTE")).setEditMask(m_mascaraCnpj);
    DataSet.fieldByName(QStringLiteral("CPF_CONTRATANTE")).setEditMask(m_mascaraCpf);
    DataSet.fieldByName(QStringLiteral("VALOR_GLOBAL_CONTRATO")).setDisplayFormat(QStringLiteral(",#0.00"));
}

// The form works directly on the insurance query. The Change and Delete handlers follow the same
// two steps and differ in the action they pass on; all three need formSeguro to be set, as it is
// used without a test.
void PaginaPercurso::SpeedButton4Click()
{
    gravaManifestoNovo();
    m_dados.formSeguro->ExecutaRegistro(AcaoRegistro::Novo, *m_dados.seguro);
}

void PaginaPercurso::btnalteraseguroClick()
{
    gravaManifestoNovo();
    m_dados.formSeguro->ExecutaRegistro(AcaoRegistro::Altera, *m_dados.seguro);
}

void PaginaPercurso::SpeedButton3Click()
{
    gravaManifestoNovo();
    m_dados.formSeguro->ExecutaRegistro(AcaoRegistro::Exclui, *m_dados.seguro);
}

void PaginaPercurso::Q_mdfe_seguroBeforePost(db::DataSet& DataSet)
{
    // The party responsible for the insurance may be a person or a company, so either kind of
    // number is accepted; the insurer has to have a CNPJ.
    exigeDocumentoValido(DataSet.fieldByName(QStringLiteral("CNPJ_RESPONSAVEL")), QStringLiteral("CNPJ Responsável"),
                         Documento::CpfOuCnpj);
    exigeDocumentoValido(DataSet.fieldByName(QStringLiteral("CNPJ_SEGURADORA")), QStringLiteral("CNPJ Seguradora"),
                         Documento::Cnpj);
    const db::Field& responsavel = DataSet.fieldByName(QStringLiteral("RESPONSAVEL_SEGURO"));
    // Without a code there is nothing to derive the description from, and the field keeps what it
    // had.
    if (responsavel.isNull())
        return;
    db::Field& descricao = DataSet.fieldByName(QStringLiteral("DESCRICAO_RESPONSAVEL"));
    // Fills the text that the grid shows under "Responsável". Codes 1 and 4 share one description
    // and 2 and 5 the other, so 5 gives "Tomador de Serviço". Any other code leaves the
    // description unchanged.
    switch (responsavel.asInteger()) {
    case 1:
    case 4:
        descricao.setValue(QStringLiteral("Emitente do MDF-e"));
        break;
    case 2:
    case 5:
        descricao.setValue(QStringLiteral("Tomador de Serviço"));
        break;
    default:
        break;
    }
}

void PaginaPercurso::Q_mdfe_seguroAfterOpen(db::DataSet& DataSet)
{
    DataSet.fieldByName(QStringLiteral("CNPJ_RESPONSAVEL")).setEditMask(m_mascaraCnpj);
    DataSet.fieldByName(QStringLiteral("CNPJ_SEGURADORA")).setEditMask(m_mascaraCnpj);
}

} // namespace mdfe
