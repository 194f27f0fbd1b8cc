/*
 * Lists the print layouts kept in MERVA_FIS.LAYOUT_NOTA_FISCAL and lets the user add, open or
 * delete one. Every action works on the id stored in the current row, writes straight to the
 * database or hands over to the designer, and then rebuilds the table through atualizar(). That
 * rebuild also restores the selection, so the table never has to be patched row by row.
 */
#include "edoc_companions/U_LayoutNotaFiscal.h"

#include "edoc_companions/U_LayoutNotaFiscalDetalhe.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* botaoLista(const char* nome, const QString& texto, QWidget* pai)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(texto);
    return b;
}

} // namespace

TF_LayoutNotaFiscal::TF_LayoutNotaFiscal(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_LayoutNotaFiscal"));
    setWindowTitle(QStringLiteral("Layout Nota Fiscal"));
    grdLayouts = new QTableWidget(0, 2, this);
    grdLayouts->setObjectName(QStringLiteral("grdLayouts"));
    grdLayouts->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descrição")});
    grdLayouts->horizontalHeader()->setStretchLastSection(true);
    grdLayouts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLayouts->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLayouts->setSelectionMode(QAbstractItemView::SingleSelection);
    edDescricao = new QLineEdit(this);
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    edDescricao->setMaxLength(40);
    // Turns the text to upper case while it is typed. setText() moves the cursor to the end, so
    // its position is put back to allow typing in the middle of a word; it doesn't emit
    // textEdited, so the handler doesn't call itself.
    connect(edDescricao, &QLineEdit::textEdited, edDescricao, [this](const QString& texto) {
        const int posicao = edDescricao->cursorPosition();
        edDescricao->setText(texto.toUpper());
        edDescricao->setCursorPosition(posicao);
    });
    B_Novo = botaoLista("B_Novo", QStringLiteral("&Novo"), this);
    B_Altera = botaoLista("B_Altera", QStringLiteral("&Altera"), this);
    B_Exclui = botaoLista("B_Exclui", QStringLiteral("&Exclui"), this);
    connect(B_Novo, &QToolButton::clicked, this, &TF_LayoutNotaFiscal::B_NovoClick);
    connect(B_Altera, &QToolButton::clicked, this, &TF_LayoutNotaFiscal::B_AlteraClick);
    connect(B_Exclui, &QToolButton::clicked, this, &TF_LayoutNotaFiscal::B_ExcluiClick);
    connect(grdLayouts, &QTableWidget::cellDoubleClicked, this, &TF_LayoutNotaFiscal::B_AlteraClick);

    auto* novo = new QHBoxLayout;
    novo->addWidget(new QLabel(QStringLiteral("Descrição"), this));
    novo->addWidget(edDescricao, 1);
    novo->addWidget(B_Novo);
    novo->addWidget(B_Altera);
    novo->addWidget(B_Exclui);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdLayouts);
    layout->addLayout(novo);
    resize(560, 380);
    atualizar();
}

// The id comes from the user data of column 0, not from the displayed text, so whatever fills the
// table must set that data on every row. The callers take 0 as "nothing selected".
double TF_LayoutNotaFiscal::idAtual() const
{
    const int linha = grdLayouts->currentRow();
    return linha < 0 ? 0 : grdLayouts->item(linha, 0)->data(Qt::UserRole).toDouble();
}

void TF_LayoutNotaFiscal::atualizar()
{
    // Read before the rows are dropped, since emptying the table loses the current row.
    const double atual = idAtual();
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT ID_LAYOUT_NOTA_FISCAL, DESCRICAO FROM MERVA_FIS.LAYOUT_NOTA_FISCAL "
                                "ORDER BY ID_LAYOUT_NOTA_FISCAL"));
    q.open();
    grdLayouts->setRowCount(0);
    for (q.first(); !q.eof(); q.next()) {
        const int linha = grdLayouts->rowCount();
        grdLayouts->insertRow(linha);
        const double id = q.fieldByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).asFloat();
        // The cast keeps large ids readable: 1234567 passed as a double would be shown as
        // 1.23457e+06.
        auto* codigo = new QTableWidgetItem(QString::number(qint64(id)));
        codigo->setData(Qt::UserRole, id);
        grdLayouts->setItem(linha, 0, codigo);
        grdLayouts->setItem(linha, 1, new QTableWidgetItem(q.fieldByName(QStringLiteral("DESCRICAO")).asString()));
        // The first row is taken as a fallback and gives way when the earlier id turns up. With 3,
        // 5 and 8 listed and 5 current before, row 0 is selected and then row 1; if 5 was deleted,
        // row 0 stays. An empty table leaves no current row.
        if (id == atual || linha == 0)
            grdLayouts->setCurrentCell(linha, 0);
    }
}

void TF_LayoutNotaFiscal::B_NovoClick()
{
    // Upper case is applied again because text set by code doesn't pass through the textEdited
    // handler. A description of spaces only counts as empty.
    const QString descricao = edDescricao->text().trimmed().toUpper();
    if (descricao.isEmpty()) {
        ui::error(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"));
        edDescricao->setFocus();
        return;
    }
    // The id is drawn from the sequence before the insert so that the new row can be found by it
    // afterwards.
    db::Query id;
    id.setSqlText(QStringLiteral("SELECT MERVA_FIS.SQ_LAYOUT_NOTA_FISCAL.NEXTVAL ID FROM DUAL"));
    id.open();
    const double novo = id.fieldByName(QStringLiteral("ID")).asFloat();
    db::Query q;
    q.setSqlText(QStringLiteral("INSERT INTO MERVA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO) "
                                "VALUES (:ID_LAYOUT_NOTA_FISCAL, :DESCRICAO)"));
    q.paramByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).setAsFloat(novo);
    q.paramByName(QStringLiteral("DESCRICAO")).setAsString(descricao);
    q.execSql();
    edDescricao->clear();
    atualizar();
    // atualizar() has just reselected the row that was current before, so the new layout is looked
    // up and made current here.
    for (int linha = 0; linha < grdLayouts->rowCount(); ++linha)
        if (grdLayouts->item(linha, 0)->data(Qt::UserRole).toDouble() == novo)
            grdLayouts->setCurrentCell(linha, 0);
}

void TF_LayoutNotaFiscal::B_AlteraClick()
{
    const double id = idAtual();
    if (id == 0)
        return;
    TF_LayoutNotaFiscalDetalhe designer(this);
    // abrir() reports its own failures and returns false, in which case the designer isn't shown.
    // The list is read again either way, as the layout may have been deleted by someone else.
    if (designer.abrir(id))
        ui::showModal(designer);
    atualizar();
}

void TF_LayoutNotaFiscal::B_ExcluiClick()
{
    const double id = idAtual();
    // Without a row the first test ends the condition, so the question isn't asked for nothing.
    if (id == 0 || ui::confirmation(QStringLiteral("Deseja realmente excluir o layout?")) != ui::Button::Yes)
        return;
    db::Query q;
    q.setSqlText(QStringLiteral("DELETE FROM MERVA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL"));
    q.paramByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).setAsFloat(id);
    q.execSql();
    atualizar();
}
