/*
 * Edits one print layout of notes: the fields with their positions, the height of an item line and
 * the number of item lines per form. abrir() must succeed before the dialog is shown; it reads the
 * stored text, parses it and fills the widgets, which from then on are the working copy. layout()
 * rebuilds the structure from them for both the preview and the saving. One flag silences change
 * signals while code fills the widgets, another records unsaved changes for the question at
 * closing, and the text as last read or saved lets gravar() notice another user's change.
 */
#include "edoc_companions/U_LayoutNotaFiscalDetalhe.h"

#include "edoc_core/relatorios/fontes_nota_formulario.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/document.h"
#include "platform/ui/message_dialogs.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order is shared with the header labels and with the values listed in incluirCampo(), so a
// new column must go in the same place in all three. cColunas, being last, is the number of
// columns.
enum Coluna { cOrigem, cCampo, cX, cY, cLargura, cAltura, cTamanho, cNegrito, cAlinhamento, cFormato, cColunas };

QToolButton* botao(const char* nome, const QString& texto, QWidget* pai)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// One decimal with a comma, so positions are held to a tenth of a millimetre: 12.34 is shown as
// "12,3" and read back as 12.3.
QString textoNumero(double valor)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor, 'f', 1);
}

// Accepts a comma or a point as the decimal mark: "12,5" and "12.5" both give 12.5. A missing
// cell, an empty one or text that isn't a number gives 0.
double numeroTexto(const QTableWidgetItem* item)
{
    if (!item)
        return 0;
    QString texto = item->text().trimmed();
    texto.replace(QLatin1Char(','), QLatin1Char('.'));
    return texto.toDouble();
}

} // namespace

TF_LayoutNotaFiscalDetalhe::TF_LayoutNotaFiscalDetalhe(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_LayoutNotaFiscalDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Layout Nota Fiscal"));

    DBEditDescricao = new QLineEdit(this);
    DBEditDescricao->setObjectName(QStringLiteral("DBEditDescricao"));
    DBEditDescricao->setReadOnly(true);
    edAlturaLinha = new QDoubleSpinBox(this);
    edAlturaLinha->setObjectName(QStringLiteral("edAlturaLinha"));
    edAlturaLinha->setRange(1, 50);
    edAlturaLinha->setSuffix(QStringLiteral(" mm"));
    edLinhas = new QSpinBox(this);
    edLinhas->setObjectName(QStringLiteral("edLinhas"));
    edLinhas->setRange(1, 200);

    grdCampos = new QTableWidget(0, cColunas, this);
    grdCampos->setObjectName(QStringLiteral("grdCampos"));
    grdCampos->setHorizontalHeaderLabels({QStringLiteral("Origem"), QStringLiteral("Campo"), QStringLiteral("X (mm)"),
                                          QStringLiteral("Y (mm)"), QStringLiteral("Largura"), QStringLiteral("Altura"),
                                          QStringLiteral("Fonte"), QStringLiteral("Negrito"),
                                          QStringLiteral("Alinhamento"), QStringLiteral("Formato")});
    grdCampos->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdCampos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCampos->setSelectionMode(QAbstractItemView::SingleSelection);

    lblPreview = new QLabel(this);
    lblPreview->setObjectName(QStringLiteral("lblPreview"));
    // Keeps the pixmap's corner at the label's corner even when the label is larger, so a click
    // position in the label is also a position on the page.
    lblPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A QLabel has no click signal; eventFilter() uses the press to place the current field.
    lblPreview->installEventFilter(this);

    cmbFonte = new QComboBox(this);
    cmbFonte->setObjectName(QStringLiteral("cmbFonte"));
    // The text is for the user, while the item's data holds the origin that is written into a
    // field. The combo is filled before its signal is connected, so this doesn't read the source's
    // fields; abrir() asks for them later.
    for (const FonteLayoutNota& fonte : fontesLayoutNota())
        cmbFonte->addItem(fonte.pipeline, fonte.origem);
    lstCampos = new QListWidget(this);
    lstCampos->setObjectName(QStringLiteral("lstCampos"));

    B_IncluirCampo = botao("B_IncluirCampo", QStringLiteral("&Incluir Campo"), this);
    B_ExcluirCampo = botao("B_ExcluirCampo", QStringLiteral("E&xcluir Campo"), this);
    B_Gravar = botao("B_Gravar", QStringLiteral("&Gravar"), this);

    auto* dados = new QFormLayout;
    dados->addRow(QStringLiteral("Descrição"), DBEditDescricao);
    dados->addRow(QStringLiteral("Altura da linha de item"), edAlturaLinha);
    dados->addRow(QStringLiteral("Linhas de item por formulário"), edLinhas);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(B_IncluirCampo);
    botoes->addWidget(B_ExcluirCampo);
    botoes->addStretch();
    botoes->addWidget(B_Gravar);
    auto* esquerda = new QVBoxLayout;
    esquerda->addLayout(dados);
    esquerda->addWidget(grdCampos);
    esquerda->addLayout(botoes);
    auto* fontes = new QVBoxLayout;
    fontes->addWidget(new QLabel(QStringLiteral("Fonte de dados"), this));
    fontes->addWidget(cmbFonte);
    fontes->addWidget(lstCampos, 1);
    auto* principal = new QHBoxLayout(this);
    principal->addLayout(fontes);
    principal->addLayout(esquerda, 1);
    principal->addWidget(lblPreview);

    // Shared by the edits of the table and of both spin boxes. While code is filling the widgets
    // it does nothing, otherwise opening a layout would mark it as changed and redraw it for every
    // cell.
    const auto alterado = [this] {
        if (m_carregando)
            return;
        m_modificado = true;
        atualizarPreview();
    };
    connect(grdCampos, &QTableWidget::itemChanged, this, alterado);
    connect(edAlturaLinha, &QDoubleSpinBox::valueChanged, this, alterado);
    connect(edLinhas, &QSpinBox::valueChanged, this, alterado);
    connect(B_IncluirCampo, &QToolButton::clicked, this, [this] { incluirCampoDaFonte(); });
    connect(lstCampos, &QListWidget::itemDoubleClicked, this, [this] { incluirCampoDaFonte(); });
    connect(cmbFonte, &QComboBox::currentIndexChanged, this, [this] { mostrarCamposFonte(); });
    connect(B_ExcluirCampo, &QToolButton::clicked, this, [this, alterado] {
        if (grdCampos->currentRow() < 0)
            return;
        grdCampos->removeRow(grdCampos->currentRow());
        // removeRow() doesn't emit itemChanged, so the change is reported by hand.
        alterado();
    });
    connect(B_Gravar, &QToolButton::clicked, this, [this] { gravar(); });
    // Starts from an empty layout, which also leaves the unsaved mark off and a first preview
    // drawn.
    mostrarLayout(LayoutNota());
}

void TF_LayoutNotaFiscalDetalhe::mostrarCamposFonte()
{
    lstCampos->clear();
    // A source that can't be read leaves the list empty and the dialog usable;
    // incluirCampoDaFonte() then finds no current item and does nothing.
    try {
        lstCampos->addItems(camposFonteLayoutNota(cmbFonte->currentData().toString()));
    } catch (const std::exception& falha) {
        ui::error(QStringLiteral("Os campos da fonte %1 não puderam ser lidos: %2")
                      .arg(cmbFonte->currentText(), QString::fromUtf8(falha.what())));
    }
    // Makes the first field current so that the include button works without a prior click in the
    // list.
    if (lstCampos->count() > 0)
        lstCampos->setCurrentRow(0);
}

void TF_LayoutNotaFiscalDetalhe::incluirCampoDaFonte()
{
    if (!lstCampos->currentItem())
        return;
    CampoLayoutNota campo;
    campo.origem = cmbFonte->currentData().toString();
    campo.campo = lstCampos->currentItem()->text();
    // A starting place to be moved later: 10 mm from the left and top, 30 mm wide and 5 mm high.
    campo.retangulo = QRectF(10, 10, 30, 5);
    incluirCampo(campo);
    // The new row becomes the current one, so the next click on the preview places it.
    // incluirCampo() silences the table's signals, which is why the change is marked and drawn
    // here.
    grdCampos->selectRow(grdCampos->rowCount() - 1);
    m_modificado = true;
    atualizarPreview();
}

// Loads a layout and returns false, after showing the reason, if the row is gone, its description
// is blank or its text can't be parsed. The members and widgets are touched only after all the
// checks, so a failed call leaves the dialog as it was.
bool TF_LayoutNotaFiscalDetalhe::abrir(double id_layout_nota_fiscal)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT DESCRICAO, LAYOUT FROM MERVA_FIS.LAYOUT_NOTA_FISCAL "
                                "WHERE ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL"));
    q.paramByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).setAsFloat(id_layout_nota_fiscal);
    q.open();
    if (q.isEmpty()) {
        ui::error(QStringLiteral("O layout %1 não existe mais.").arg(id_layout_nota_fiscal, 0, 'f', 0));
        return false;
    }
    const QString descricao = q.fieldByName(QStringLiteral("DESCRICAO")).asString();
    if (descricao.trimmed().isEmpty()) {
        ui::error(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"));
        return false;
    }
    const QString texto = q.fieldByName(QStringLiteral("LAYOUT")).asString();
    LayoutNota layout;
    try {
        layout = lerLayoutNota(texto.toUtf8());
    } catch (const platform::Error& falha) {
        ui::error(falha.message());
        return false;
    }
    m_id = id_layout_nota_fiscal;
    // Kept exactly as read, not as rebuilt from the widgets, because gravar() compares it with the
    // column's content.
    m_original = texto;
    DBEditDescricao->setText(descricao);
    mostrarLayout(layout);
    mostrarCamposFonte();
    return true;
}

// Replaces everything shown by the given layout. The signals are silenced during the filling, then
// the unsaved mark is cleared and the preview is drawn once for the whole layout.
void TF_LayoutNotaFiscalDetalhe::mostrarLayout(const LayoutNota& layout)
{
    m_carregando = true;
    edAlturaLinha->setValue(layout.alturaLinhaItem);
    edLinhas->setValue(layout.linhasItem);
    grdCampos->setRowCount(0);
    for (const CampoLayoutNota& campo : layout.campos)
        incluirCampo(campo);
    m_carregando = false;
    m_modificado = false;
    atualizarPreview();
}

void TF_LayoutNotaFiscalDetalhe::incluirCampo(const CampoLayoutNota& campo)
{
    // The earlier value is put back instead of false, because mostrarLayout() calls this in a loop
    // with the flag already set. Without the silence each setItem() would redraw a row that is
    // only partly filled.
    const bool carregando = m_carregando;
    m_carregando = true;
    const int linha = grdCampos->rowCount();
    grdCampos->insertRow(linha);
    const QStringList valores{campo.origem,
                              campo.campo,
                              textoNumero(campo.retangulo.x()),
                              textoNumero(campo.retangulo.y()),
                              textoNumero(campo.retangulo.width()),
                              textoNumero(campo.retangulo.height()),
                              textoNumero(campo.tamanho),
                              campo.negrito ? QStringLiteral("S") : QStringLiteral("N"),
                              campo.alinhamento,
                              campo.formato};
    for (int coluna = 0; coluna < cColunas; ++coluna)
        grdCampos->setItem(linha, coluna, new QTableWidgetItem(valores[coluna]));
    m_carregando = carregando;
}

// Reads the working copy back from the widgets. Texts are trimmed, and origin, alignment and
// format are put in lower case, so "Item " typed in the table counts as "item". Nothing is refused
// here; the checks are left to the preview and to gravar().
LayoutNota TF_LayoutNotaFiscalDetalhe::layout() const
{
    LayoutNota layout;
    layout.alturaLinhaItem = edAlturaLinha->value();
    layout.linhasItem = edLinhas->value();
    for (int linha = 0; linha < grdCampos->rowCount(); ++linha) {
        const auto texto = [&](int coluna) {
            const QTableWidgetItem* item = grdCampos->item(linha, coluna);
            return item ? item->text().trimmed() : QString();
        };
        CampoLayoutNota campo;
        campo.origem = texto(cOrigem).toLower();
        campo.campo = texto(cCampo);
        campo.retangulo = QRectF(numeroTexto(grdCampos->item(linha, cX)), numeroTexto(grdCampos->item(linha, cY)),
                                 numeroTexto(grdCampos->item(linha, cLargura)),
                                 numeroTexto(grdCampos->item(linha, cAltura)));
        campo.tamanho = numeroTexto(grdCampos->item(linha, cTamanho));
        // Only S, in either case, means bold; an empty cell or another text means not bold.
        campo.negrito = texto(cNegrito).toUpper() == QLatin1String("S");
        campo.alinhamento = texto(cAlinhamento).toLower();
        campo.formato = texto(cFormato).toLower();
        layout.campos.push_back(campo);
    }
    return layout;
}

void TF_LayoutNotaFiscalDetalhe::atualizarPreview()
{
    // A rebuilt copy, so the origins replaced below for drawing don't reach the table or the saved
    // text.
    LayoutNota atual = layout();
    QVariantMap nota = notaDemonstracao();
    std::vector<QVariantMap> itens = itensDemonstracao();
    QVariantMap retencao;
    for (CampoLayoutNota& campo : atual.campos) {
        // A field typed with an unknown origin is drawn as a text until it is corrected.
        if (!origemLayoutNotaValida(campo.origem))
            campo.origem = QStringLiteral("texto");
        // A field without a demonstration value shows its name where it goes.
        const QString nome = campo.campo.toUpper();
        // A field CFOP missing from the sample note appears as [CFOP]. Sample values are kept for
        // the note and for each item, whereas the retention map starts empty and so holds markers
        // only.
        const QString marcador = QStringLiteral("[%1]").arg(nome);
        if (campo.origem == QLatin1String("nota") && !nota.contains(nome))
            nota.insert(nome, marcador);
        else if (campo.origem == QLatin1String("retencao"))
            retencao.insert(nome, marcador);
        else if (campo.origem == QLatin1String("item"))
            for (QVariantMap& item : itens)
                if (!item.contains(nome))
                    item.insert(nome, marcador);
    }
    const report::Document documento = desenharNota(atual, nota, itens, retencao);
    const QSizeF tamanho = kPapelNotaFormulario * m_escala;
    QPixmap pixmap(tamanho.toSize());
    pixmap.fill(Qt::white);
    QPainter pintor(&pixmap);
    pintor.setPen(Qt::lightGray);
    // The outline is drawn one pixel short on the right and bottom, as it would otherwise fall
    // outside the pixmap.
    pintor.drawRect(QRectF(QPointF(), tamanho).adjusted(0, 0, -1, -1));
    // The page draws at the device's resolution; the pixmap counts m_escala pixels a millimetre.
    const double pontosPorMm = pixmap.logicalDpiX() / report::kMmPerInch;
    // Brings the page from device dots to preview pixels. At 96 dpi there are about 3.78 dots per
    // millimetre, so a scale of 3 pixels per millimetre would give a factor of about 0.79.
    pintor.scale(m_escala / pontosPorMm, m_escala / pontosPorMm);
    documento.page(0).paint(pintor);
    pintor.end();
    lblPreview->setPixmap(pixmap);
}

// Moves the current field's top left corner to the point clicked. Dividing by m_escala turns
// pixels into millimetres: at 3 pixels per millimetre, pixel 90 becomes 30,0. The two setText()
// calls emit itemChanged, which marks the change and redraws the preview. Without a current row
// the press goes on to the base class.
bool TF_LayoutNotaFiscalDetalhe::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == lblPreview && evento->type() == QEvent::MouseButtonPress && grdCampos->currentRow() >= 0) {
        const QPointF ponto = static_cast<QMouseEvent*>(evento)->position() / m_escala;
        const int linha = grdCampos->currentRow();
        grdCampos->item(linha, cX)->setText(textoNumero(ponto.x()));
        grdCampos->item(linha, cY)->setText(textoNumero(ponto.y()));
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// Stores the layout only if it can be parsed again and the column still holds the text this dialog
// last read or wrote. Returns false with a message otherwise, and the changes stay in the widgets,
// still marked as unsaved.
bool TF_LayoutNotaFiscalDetalhe::gravar()
{
    const QString texto = QString::fromUtf8(gravarLayoutNota(layout()));
    try {
        lerLayoutNota(texto.toUtf8()); // what the print reads back
    } catch (const platform::Error& falha) {
        ui::error(falha.message());
        return false;
    }
    const auto executar = [this](const QString& sql, const QString& layout = {}) {
        db::Query q;
        q.setSqlText(sql);
        q.paramByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).setAsFloat(m_id);
        // The locking statement has no LAYOUT parameter, so it is bound only where the SQL names
        // it.
        if (q.params().findParam(QStringLiteral("LAYOUT")))
            q.paramByName(QStringLiteral("LAYOUT")).setAsString(layout);
        q.execSql();
    };
    db::Query lido;
    lido.setSqlText(QStringLiteral("SELECT LAYOUT FROM MERVA_FIS.LAYOUT_NOTA_FISCAL "
                                   "WHERE ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL"));
    lido.paramByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).setAsFloat(m_id);
    // Declared outside the block so that the warning is shown after the commit; the row isn't kept
    // locked while the user reads it.
    bool alteradoPorOutro = false;
    {
        db::Transaction transacao(lido.database());
        // The row is locked first, so that nobody writes between the comparison and the update.
        executar(QStringLiteral("UPDATE MERVA_FIS.LAYOUT_NOTA_FISCAL SET DESCRICAO = DESCRICAO "
                                "WHERE ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL"));
        lido.open();
        // The read must come after the lock, or the compared text could already be out of date. A
        // deleted row locks nothing and comes back empty, which counts as changed by another user.
        alteradoPorOutro = lido.isEmpty() || lido.fieldByName(QStringLiteral("LAYOUT")).asString() != m_original;
        if (!alteradoPorOutro)
            executar(QStringLiteral("UPDATE MERVA_FIS.LAYOUT_NOTA_FISCAL SET LAYOUT = :LAYOUT "
                                    "WHERE ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL"),
                     texto);
        transacao.commit();
    }
    if (alteradoPorOutro) {
        ui::warning(QStringLiteral("O layout foi alterado ou excluído por outro usuário depois de aberto: as "
                                   "alterações não foram gravadas. Feche e abra o layout de novo."));
        return false;
    }
    // The stored text becomes the new reference, so a second save in the same dialog isn't taken
    // for another user's change.
    m_original = texto;
    m_modificado = false;
    return true;
}

// QDialog ends through here on accept and reject alike, so the question covers the usual ways of
// closing. Returning without the base call keeps the dialog open, which happens on Cancel and when
// gravar() fails. Any other answer discards the changes and closes.
void TF_LayoutNotaFiscalDetalhe::done(int resultado)
{
    if (m_modificado) {
        switch (ui::confirmation(QStringLiteral("Deseja salvar as alterações?"),
                                 ui::Buttons(ui::Button::Yes) | ui::Button::No | ui::Button::Cancel)) {
        case ui::Button::Cancel:
            return;
        case ui::Button::Yes:
            if (!gravar())
                return;
            break;
        default:
            m_modificado = false;
            break;
        }
    }
    QDialog::done(resultado);
}
