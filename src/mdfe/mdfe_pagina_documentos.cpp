/*
 * Manages the documents attached to one manifest, with the current tab deciding the grid columns,
 * the sub-form and the checks in force. A tab change closes Q_Documentos and reopens it with the
 * manifest's ID_MDFE and the tab's MODELO_TIPO. The buttons hand the work to a sub-form or to the
 * EditorDocumentos, and the dataset events installed by the constructor then fill in defaults,
 * validate the row and refresh the totals. A failed check shows its message and leaves beforePost
 * by an exception. setSubForms has to run before a button needs a sub-form, because subForm()
 * throws when there is none.
 */
#include "mdfe/mdfe_pagina_documentos.h"

#include "frame/U_MERVA.h"
#include "mdfe/U_MDFeDetalheDocCt.h"
#include "mdfe/U_MDFeDetalheDocCte.h"
#include "mdfe/U_MDFeDetalheDocNfe.h"
#include "mdfe/mdfe_documento_comum.h"
#include "mdfe/mdfe_entidade.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/core/format_settings.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace mdfe {

namespace {

// One grid column. The index into visivel is the tab index, so its order has to stay that of
// PaginaDocumentos::Aba: {true, false, true} shows the column on CTe and NFe and hides it on CT
// Papel.
struct Coluna
{
    const char* nome;
    const char* campo;
    const char* titulo;
    std::array<bool, 3> visivel; // CTe, CT Papel, NFe
};

// The position of an entry here is also its column index in the grid: the constructor,
// configuraColunas and colunaVisivel all rely on that. Reordering the list therefore moves the
// columns consistently, while reordering them in the grid's model alone would hide the wrong ones.
// The list is built once, on the first call.
const std::array<Coluna, 12>& colunas()
{
    // ID_CTE and ID_NOTA_FISCAL share the title "Chave", yet the user sees at most one of them,
    // since no tab has both flags set.
    static const std::array<Coluna, 12> lista{{
        {"grdDocumentosDBTVChaveCte", "ID_CTE", "Chave", {true, false, false}},
        {"grdDocumentosDBTVChaveNfe", "ID_NOTA_FISCAL", "Chave", {false, false, true}},
        {"grdDocumentosDBTVViagem", "ID_CTE_VIAGEM", "Viagem", {true, false, false}},
        {"grdDocumentosDBTVRomaneio", "SEQUENCIAL_ROMANEIO", "Romaneio", {false, false, true}},
        {"grdDocumentosDBTVUf", "UF", "UF", {true, true, true}},
        {"grdDocumentosDBTVCidade", "MUNICIPIO_DESCARREGAMENTO_NOM", "Cidade", {true, true, true}},
        {"grdDocumentosDBTVChaveAcesso", "CHAVE_ACESSO", "Chave de Acesso", {true, false, true}},
        {"grdDocumentosDBTVSerie", "SERIE", "Série", {false, true, false}},
        {"grdDocumentosDBTVNumero", "NUMERO_DOCUMENTO", "Documento", {true, true, true}},
        {"grdDocumentosDBTVDataEmissao", "DATA_EMISSAO", "Data Emissão", {false, true, false}},
        {"grdDocumentosDBTVTotalValor", "VALOR_TOTAL_CARGA", "Valor", {true, true, true}},
        {"grdDocumentosDBTVTotalPeso", "PESO_TOTAL_CARGA", "Peso", {true, true, true}},
    }};
    return lista;
}

// Showing the message is not enough to stop a post; the exception does that. Being noreturn, it
// lets the checks below follow one another without a return after each call.
[[noreturn]] void avisaEPara(const QString& texto)
{
    ui::warning(texto);
    throw platform::Abort();
}

// Zero counts as not filled in, for ids as well as amounts. Q_DocumentosAfterInsert writes 0 into
// VALOR_TOTAL_CARGA, so a test for null alone would let an untouched new row through.
bool zeroOuNada(const db::Field& campo)
{
    return campo.isNull() || campo.asFloat() == 0;
}

QToolButton* botao(QWidget* pai, const char* nome, const QString& dica, QStyle::StandardPixmap icone)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setToolTip(dica);
    b->setIcon(pai->style()->standardIcon(icone));
    // Without focus of its own, the button leaves the keyboard where it was when the user clicks
    // it, for instance in the grid.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// DS_Documentos is built from Q_Documentos, which works because the header declares Q_Documentos
// first; members are initialised in declaration order. The query is borrowed, not owned, and its
// event handlers capture this page, so it must fire no events once the page is gone.
PaginaDocumentos::PaginaDocumentos(EditorDocumentos& editor, db::Query& documentos, QWidget* parent)
    : QWidget(parent), tbcDocumentos(new QTabBar(this)), grdDocumentos(new ui::DBGrid(this)),
      lblTotaisDocumentos(new QLabel(this)), pnlBotoesDoc(new QWidget(this)), Q_Documentos(&documentos),
      DS_Documentos(new ui::DataSource(this, Q_Documentos)), m_editor(editor)
{
    setObjectName(QStringLiteral("pnlDocumentos"));
    tbcDocumentos->setObjectName(QStringLiteral("tbcDocumentos"));
    // The order of the tabs has to match Aba, and modeloTipo() derives the stored document kind
    // from it.
    for (const QString& aba : {QStringLiteral("CTe"), QStringLiteral("CT Papel"), QStringLiteral("NFe")})
        tbcDocumentos->addTab(aba);
    tbcDocumentos->setMinimumHeight(26);
    grdDocumentos->setObjectName(QStringLiteral("grdDocumentos"));
    lblTotaisDocumentos->setObjectName(QStringLiteral("lblTotaisDocumentos"));
    lblTotaisDocumentos->setAlignment(Qt::AlignRight);
    pnlBotoesDoc->setObjectName(QStringLiteral("pnlBotoesDoc"));
    btnInserirDoc =
        botao(pnlBotoesDoc, "btnInserirDoc", QStringLiteral("Inclui Documento"), QStyle::SP_FileIcon);
    btnAlterarDoc = botao(pnlBotoesDoc, "btnAlterarDoc", QStringLiteral("Altera Documento"),
                          QStyle::SP_FileDialogDetailedView);
    btnExcluirDoc =
        botao(pnlBotoesDoc, "btnExcluirDoc", QStringLiteral("Exclui Documento"), QStyle::SP_TrashIcon);
    btnIncluirRomaneioViagem = botao(pnlBotoesDoc, "btnIncluirRomaneioViagem",
                                     QStringLiteral("Incluir Viagem"), QStyle::SP_FileDialogNewFolder);

    auto* botoes = new QVBoxLayout(pnlBotoesDoc);
    for (QToolButton* b : {btnInserirDoc, btnAlterarDoc, btnExcluirDoc, btnIncluirRomaneioViagem})
        botoes->addWidget(b);
    botoes->addStretch();
    auto* grade = new QVBoxLayout;
    grade->addWidget(grdDocumentos);
    grade->addWidget(lblTotaisDocumentos);
    auto* corpo = new QHBoxLayout;
    corpo->addLayout(grade, 1);
    corpo->addWidget(pnlBotoesDoc);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbcDocumentos);
    layout->addLayout(corpo, 1);

    DS_Documentos->setObjectName(QStringLiteral("DS_Documentos"));
    // The key and ID_MDFE come from the manifest's own defaults, first.
    Q_Documentos->afterInsert = [this, chave = Q_Documentos->afterInsert](db::DataSet& ds) {
        if (chave)
            chave(ds);
        Q_DocumentosAfterInsert(ds);
    };
    // Unlike afterInsert, which chains to the handler it found, these events are assigned outright
    // and replace whatever the query had before.
    Q_Documentos->afterOpen = [this](db::DataSet& ds) { Q_DocumentosAfterOpen(ds); };
    Q_Documentos->beforePost = [this](db::DataSet& ds) { Q_DocumentosBeforePost(ds); };
    // The totals label is not bound to the data, so it has to be recomputed after each change to
    // the rows.
    Q_Documentos->afterPost = [this](db::DataSet&) { atualizaTotais(); };
    Q_Documentos->afterDelete = [this](db::DataSet&) { atualizaTotais(); };

    QList<ui::DataSetModel::ColumnDef> colunasGrade;
    for (const Coluna& c : colunas()) {
        ui::DataSetModel::ColumnDef coluna;
        coluna.fieldName = QLatin1String(c.campo);
        coluna.title = QString::fromUtf8(c.titulo);
        coluna.name = QLatin1String(c.nome);
        colunasGrade << coluna;
    }
    grdDocumentos->setDataSource(DS_Documentos);
    grdDocumentos->setColumns(colunasGrade);
    grdDocumentos->setReadOnly(true);
    // The access key reads whole.
    for (int i = 0; i < int(colunas().size()); ++i)
        if (QLatin1String(colunas()[i].campo) == QLatin1String("CHAVE_ACESSO"))
            grdDocumentos->setColumnWidth(
                i, grdDocumentos->fontMetrics().horizontalAdvance(QString(44, QLatin1Char('0'))) + 12);

    // Connected after the tabs exist: adding the first tab to an empty QTabBar makes it current
    // and emits currentChanged, which would otherwise open the query in the middle of
    // construction.
    ui::connectGuarded(tbcDocumentos, &QTabBar::currentChanged, this, &PaginaDocumentos::tbcDocumentosChange);
    ui::connectGuarded(btnInserirDoc, &QToolButton::clicked, this, &PaginaDocumentos::btnInserirDocClick);
    ui::connectGuarded(btnAlterarDoc, &QToolButton::clicked, this, &PaginaDocumentos::btnAlterarDocClick);
    ui::connectGuarded(btnExcluirDoc, &QToolButton::clicked, this, &PaginaDocumentos::btnExcluirDocClick);
    ui::connectGuarded(btnIncluirRomaneioViagem, &QToolButton::clicked, this,
                       &PaginaDocumentos::btnIncluirRomaneioViagemClick);
    ui::connectGuarded(grdDocumentos, &QTableView::doubleClicked, this,
                       &PaginaDocumentos::grdDocumentosDBTableView1DblClick);
    // Sets up the columns for the first tab without loading rows. The documents arrive with
    // configuraGridDocumentos, once the manifest has an ID_MDFE to offer.
    configuraColunas();
}

PaginaDocumentos::~PaginaDocumentos() = default;

// The forms are held through QPointer, so one that is destroyed elsewhere reads as null here
// instead of leaving a dangling pointer.
void PaginaDocumentos::setSubForms(TF_MDFeDetalheDocCte* cte, TF_MDFeDetalheDocCt* ct,
                                   TF_MDFeDetalheDocNfe* nfe)
{
    m_cte = cte;
    m_ct = ct;
    m_nfe = nfe;
}

// Tab index plus one: CTe gives 1, CT Papel 2 and NFe 3. The number is stored in new rows and
// passed to the query, so a new tab placed before an existing one would change the meaning of
// stored rows.
int PaginaDocumentos::modeloTipo() const
{
    return tbcDocumentos->currentIndex() + 1;
}

// Expects the grid column name, such as "grdDocumentosDBTVUf", not the field name. The answer is
// the grid's present state rather than the table's flag, and an unknown name gives false.
bool PaginaDocumentos::colunaVisivel(const QString& nome) const
{
    for (int i = 0; i < int(colunas().size()); ++i)
        if (nome == QLatin1String(colunas()[i].nome))
            return !grdDocumentos->isColumnHidden(i);
    return false;
}

// Touches widgets and no data, which is why the constructor can call it before the query is open.
void PaginaDocumentos::configuraColunas()
{
    // Used below as an unchecked index into visivel, so it has to stay within 0 to 2, as it does
    // with the three tabs the constructor adds.
    const int aba = tbcDocumentos->currentIndex();
    for (int i = 0; i < int(colunas().size()); ++i)
        grdDocumentos->setColumnHidden(i, !colunas()[i].visivel[aba]);
    btnIncluirRomaneioViagem->setVisible(aba != AbaCTPapel);
    btnIncluirRomaneioViagem->setToolTip(aba == AbaNFe ? QStringLiteral("Incluir Romaneio")
                                                       : QStringLiteral("Incluir Viagem"));
}

// The query is closed before its parameters change, so that open() runs it again for the current
// manifest and tab. Opening also fires Q_DocumentosAfterOpen, which brings formats and totals up
// to date.
void PaginaDocumentos::configuraGridDocumentos()
{
    configuraColunas();
    Q_Documentos->close();
    Q_Documentos->paramByName(QStringLiteral("ID_MDFE"))
        .setValue(m_editor.manifesto().fieldByName(QStringLiteral("ID_MDFE")).value());
    Q_Documentos->paramByName(QStringLiteral("MODELO_TIPO")).setValue(modeloTipo());
    Q_Documentos->open();
}

void PaginaDocumentos::tbcDocumentosChange()
{
    configuraGridDocumentos();
}

// The default branch serves the NFe tab. A form that was not supplied, or has since been
// destroyed, ends in an error, so callers can use the reference without a test of their own.
TF_DetailGrid5& PaginaDocumentos::subForm() const
{
    TF_DetailGrid5* form = nullptr;
    switch (tbcDocumentos->currentIndex()) {
    case AbaCTe:
        form = m_cte;
        break;
    case AbaCTPapel:
        form = m_ct;
        break;
    default:
        form = m_nfe;
        break;
    }
    if (!form)
        throw platform::Error(QStringLiteral("O formulário do documento não está disponível."));
    return *form;
}

// The method is public and can be called without a click, hence the test of the button's state.
void PaginaDocumentos::btnInserirDocClick()
{
    if (!btnInserirDoc->isEnabled())
        return;
    editaDetalhe(m_editor, *btnInserirDoc, subForm(), *Q_Documentos, AcaoRegistro::Novo);
    // The import runs also when the user gave the new CT-e up.
    if (tbcDocumentos->currentIndex() == AbaCTe && m_editor.manifesto().inEditOrInsert())
        m_editor.importaDadosCTe();
}

// A double click on the grid also lands here through grdDocumentosDBTableView1DblClick, and the
// grid still reacts while the button is disabled. This test is what blocks changes in that case.
void PaginaDocumentos::btnAlterarDocClick()
{
    if (!btnAlterarDoc->isEnabled())
        return;
    subForm().AlteraRegistro(*Q_Documentos);
}

void PaginaDocumentos::grdDocumentosDBTableView1DblClick()
{
    btnAlterarDocClick();
}

// A document that belongs to a romaneio or to a trip is handed to the editor with that number; a
// row with neither is deleted by its sub-form. The romaneio is tested first and wins when both are
// set: with SEQUENCIAL_ROMANEIO 15 the call is excluiRomaneio(15), whatever the trip field holds.
// The test is for null, so a 0 counts as a number.
void PaginaDocumentos::btnExcluirDocClick()
{
    if (!btnAlterarDoc->isEnabled() || !Q_Documentos->active() || Q_Documentos->isEmpty())
        return;
    const db::Field& romaneio = Q_Documentos->fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    const db::Field& viagem = Q_Documentos->fieldByName(QStringLiteral("ID_CTE_VIAGEM_PEDIDO"));
    if (!romaneio.isNull())
        m_editor.excluiRomaneio(romaneio.value());
    else if (!viagem.isNull())
        m_editor.excluiViagem(viagem.value());
    else
        subForm().ExcluiRegistro(*Q_Documentos, true, 0);
}

void PaginaDocumentos::btnIncluirRomaneioViagemClick()
{
    m_editor.btnIncluirRomaneioViagemClick();
}

// Storing the tab's MODELO_TIPO ties the new row to the kind the query was opened for. The zero
// amounts are starting values: on CT Papel and NFe, Q_DocumentosBeforePost refuses a
// VALOR_TOTAL_CARGA still at 0.
void PaginaDocumentos::Q_DocumentosAfterInsert(db::DataSet& DataSet)
{
    const auto campo = [&](const char* nome) -> db::Field& {
        return DataSet.fieldByName(QLatin1String(nome));
    };
    campo("INFORMAR_CTE_NFE").setValue(0);
    campo("VALOR_TOTAL_CARGA").setValue(0);
    campo("PESO_TOTAL_CARGA").setValue(0);
    campo("MODELO_TIPO").setValue(modeloTipo());
    // Zero means that no municipality has been remembered yet. The field is then left as it is,
    // and beforePost asks the user for it.
    if (ultimoMunicipio != 0)
        campo("MUNICIPIO_DESCARREGAMENTO_ID").setValue(ultimoMunicipio);
}

// Runs at each tab change, as the query is reopened then. The totals are computed here too,
// because opening fires neither afterPost nor afterDelete.
void PaginaDocumentos::Q_DocumentosAfterOpen(db::DataSet& DataSet)
{
    DataSet.fieldByName(QStringLiteral("VALOR_TOTAL_CARGA")).setDisplayFormat(QStringLiteral(",0.00"));
    DataSet.fieldByName(QStringLiteral("PESO_TOTAL_CARGA")).setDisplayFormat(QStringLiteral(",0.000"));
    DataSet.fieldByName(QStringLiteral("EMITENTE_CNPJ")).setEditMask(m_editor.mascaraCnpj());
    atualizaTotais();
}

// The checks run in order and the first failure ends the method, so the user sees one message at a
// time and later steps can rely on earlier ones. The current tab picks the rules; it agrees with
// the row because a new row takes its MODELO_TIPO from that same tab.
void PaginaDocumentos::Q_DocumentosBeforePost(db::DataSet& DataSet)
{
    const auto campo = [&](const char* nome) -> db::Field& {
        return DataSet.fieldByName(QLatin1String(nome));
    };
    const int aba = tbcDocumentos->currentIndex();

    if (zeroOuNada(campo("MUNICIPIO_DESCARREGAMENTO_ID")))
        avisaEPara(QStringLiteral(
            "ATENÇÃO! É necessário informar o Município Descarregamento, por favor verifique."));

    if (aba == AbaCTe || aba == AbaNFe) {
        // Length is measured without surrounding blanks: a key of 44 characters followed by a
        // space passes and is stored trimmed further down, while one of 43 characters plus a space
        // is refused.
        const QString chave = campo("CHAVE_ACESSO").asString().trimmed();
        if (chave.isEmpty())
            avisaEPara(
                QStringLiteral("ATENÇÃO! É necessário informar a Chave de Acesso, por favor verifique."));
        if (chave.length() != 44)
            avisaEPara(
                QStringLiteral("ATENÇÃO! É necessário informar uma Chave de Acesso com 44 caracteres, por "
                               "favor verifique."));
        // With 1 the document must be linked to a registered CT-e or NF-e. With 0, the default of
        // a new row, the access key can stand alone.
        if (campo("INFORMAR_CTE_NFE").asInteger() == 1) {
            if (aba == AbaCTe && zeroOuNada(campo("ID_CTE")))
                avisaEPara(QStringLiteral("ATENÇÃO! É necessário informar o CT-e, por favor verifique."));
            if (aba == AbaNFe && zeroOuNada(campo("ID_NOTA_FISCAL")))
                avisaEPara(QStringLiteral("ATENÇÃO! É necessário informar a NF-e, por favor verifique."));
        }
        // The value is demanded for an NF-e but not for a CT-e, which can be posted with 0.
        if (aba == AbaNFe && zeroOuNada(campo("VALOR_TOTAL_CARGA")))
            avisaEPara(QStringLiteral(
                "ATENÇÃO! É necessário informar o Valor Total da Mercadoria, por favor verifique."));
        // The key is stored as it counts: a blank around it would not fit its column.
        if (campo("CHAVE_ACESSO").asString() != chave)
            campo("CHAVE_ACESSO").setValue(chave);
        // Comes after the key has been trimmed and measured, and receives the trimmed text.
        if (aba == AbaCTe)
            documento::recusaCTeNaoTransportavel(campo("ID_CTE").value(), chave);
    } else {
        // A paper document is not asked for an access key, so series, issue date, value and number
        // have to identify it instead.
        if (campo("SERIE").asString().isEmpty())
            avisaEPara(QStringLiteral("ATENÇÃO! É necessário informar a Série, por favor verifique."));
        if (campo("DATA_EMISSAO").isNull())
            avisaEPara(
                QStringLiteral("ATENÇÃO! É necessário informar a Data de Emissão, por favor verifique."));
        if (zeroOuNada(campo("VALOR_TOTAL_CARGA")))
            avisaEPara(QStringLiteral(
                "ATENÇÃO! É necessário informar o Valor Total da Mercadoria, por favor verifique."));
        if (zeroOuNada(campo("NUMERO_DOCUMENTO")))
            avisaEPara(
                QStringLiteral("ATENÇÃO! É necessário informar o Número do Documento, por favor verifique."));
    }

    // Runs for new rows on the two tabs that carry an access key. It queries the database, so it
    // waits until the field checks have passed.
    if (DataSet.state() == db::DataSetState::Insert && aba != AbaCTPapel)
        verificaDuplicidade(DataSet);

    // oldValue() is the value from before the edit, so saving a row with the same CT-e does not
    // fetch its data again. A missing CT-e form skips the step rather than failing the post,
    // unlike subForm().
    if (DataSet.state() == db::DataSetState::Edit && campo("ID_CTE").value() != campo("ID_CTE").oldValue() &&
        m_cte)
        m_cte->buscaInformacoesCTe(campo("ID_CTE").asFloat(), QString());

    ultimoMunicipio = campo("MUNICIPIO_DESCARREGAMENTO_ID").asFloat();

    exigeEntidadeAtiva(campo("DESTINATARIO_ID_ENTIDADE").value(), Entidade::Destinatario);
}

// Looks in the current manifest for the document's id or key and returns quietly when nothing is
// found. The row found may be of the other kind, since a CT-e can contain an NF-e that is already
// listed, or the reverse; the message then names the key of the document found.
void PaginaDocumentos::verificaDuplicidade(db::DataSet& documento)
{
    const bool cte = tbcDocumentos->currentIndex() == AbaCTe;
    db::Query consulta;
    if (cte) {
        consulta.setSqlText(sql::duplicidadeCTe());
    } else {
        consulta.setSqlText(sql::duplicidadeNFe());
    }
    consulta.paramByName(QStringLiteral("ID_MDFE"))
        .setValue(m_editor.manifesto().fieldByName(QStringLiteral("ID_MDFE")).value());
    consulta.paramByName(QStringLiteral("ID_DOCUMENTO"))
        .setAsFloat(documento.fieldByName(cte ? QStringLiteral("ID_CTE") : QStringLiteral("ID_NOTA_FISCAL"))
                        .asFloat());
    // Already trimmed when it gets here, because Q_DocumentosBeforePost rewrites the field before
    // calling.
    consulta.paramByName(QStringLiteral("CHAVE_ACESSO"))
        .setValue(documento.fieldByName(QStringLiteral("CHAVE_ACESSO")).value());
    consulta.open();
    if (consulta.isEmpty())
        return;
    // 1 is the CT-e value on the scale of modeloTipo(); other values are treated as an NF-e.
    // Adding an NF-e and finding a 1 means that its CT-e is already listed, whereas finding a 3
    // means that the NF-e itself is.
    const bool deCTe = consulta.fieldByName(QStringLiteral("MODELO_TIPO")).asInteger() == 1;
    const QString chave = consulta.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
    const QString vinculado =
        QStringLiteral("Atenção! Este documento ja está vinculado ao MDFe. Por favor, verifique.");
    if (cte)
        ui::error(deCTe ? vinculado
                        : QStringLiteral("Atenção! Este CTe contem a NFe Chave ") + chave +
                              QStringLiteral(
                                  " e esta por sua vez, ja está vinculada ao MDFe. Por favor, verifique."));
    else
        ui::error(deCTe ? QStringLiteral("Atenção! Esta NFe está vinculada ao CTe Chave ") + chave +
                              QStringLiteral(
                                  " e este por sua vez, ja está vinculado ao MDFe. Por favor, verifique.")
                        : vinculado);
    // Reached for each duplicate found, whichever message was shown; without it the row would
    // still be posted.
    throw platform::Abort();
}

// Reads the rows by number instead of stepping with first() and next(), so the totals do not
// depend on the selected record. A null amount adds 0, as QVariant converts it to 0: rows of
// 100.50, null and 20 give 120.50. With no rows both sums stay 0.
void PaginaDocumentos::atualizaTotais()
{
    double valor = 0;
    double peso = 0;
    const int valorColuna = Q_Documentos->fieldByName(QStringLiteral("VALOR_TOTAL_CARGA")).index();
    const int pesoColuna = Q_Documentos->fieldByName(QStringLiteral("PESO_TOTAL_CARGA")).index();
    for (int i = 0; i < Q_Documentos->recordCount(); ++i) {
        valor += Q_Documentos->rowValueAt(i, valorColuna).toDouble();
        peso += Q_Documentos->rowValueAt(i, pesoColuna).toDouble();
    }
    const platform::FormatSettings& formato = platform::FormatSettings::instance();
    lblTotaisDocumentos->setText(
        QStringLiteral("Valor: ") + formato.formatFloat(QStringLiteral("###,###,###,##0.00"), valor) +
        QStringLiteral("    Peso: ") + formato.formatFloat(QStringLiteral("###,###,###,##0.000"), peso));
}

} // namespace mdfe
