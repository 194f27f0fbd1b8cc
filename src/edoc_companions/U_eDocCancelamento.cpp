/*
 * Runs the dialog that collects the reason, motive and related numbers for cancelling selected
 * fiscal documents, checks them, and hands the answer to a derived class through devolver().
 * FormShow walks the caller's selection dataset, derives the flags that decide which panels
 * appear, filters the dataset and hooks its events. From then on most methods work on that
 * dataset's current row, so whoever moves the cursor decides what valorDaLinha and gravarNaLinha
 * touch. One document is handled with the edits, several with the grid. Shipped goods can be moved
 * to another order while the dialog is open; closeEvent asks for them to be moved back unless
 * vConfirma was set first.
 */
#include "edoc_companions/U_eDocCancelamento.h"

#include "edoc_companions/transferencia_expedicao.h"
#include "forms/C_PesquisaGlobal5.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The one factory shared by the whole process, kept in a function-local static so that it exists
// before its first use. The default is filled in whenever the slot is found empty, so registering
// an empty function brings the default back at the next call instead of turning transfers off.
FabricaTransferenciaExpedicao& fabricaTransferencia()
{
    static FabricaTransferenciaExpedicao fabrica;
    if (!fabrica)
        fabrica = criarTransferenciaExpedicao;
    return fabrica;
}

// The two motives are constants because the same words caption the radio buttons and are quoted in
// the messages of SpeedButton3Click.
const QString kDesistencia = QStringLiteral("Desistência da Venda");
const QString kNovoFaturamento = QStringLiteral("Novo Faturamento");
// Ends in an open phrase on purpose: the callers append the name of the control the user has to
// click again.
const QString kRestaramItens = QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da "
                                              "expedição pra serem transferidos para o Pedido de Destino! Por favor, "
                                              "clique novamente em ");

// The grid's columns, in order.
enum Coluna { NumeroDocumento, RecepcaoFisica, PedidoDestino, TransferenciaExpedicao, BotaoTransferencia };

// Shows the warning and then throws, so the code after a call is not reached and callers need no
// return of their own. Abort carries no text because the user has already been told.
[[noreturn]] void abortar(const QString& aviso)
{
    ui::warning(aviso);
    throw platform::Abort();
}

// A whole number typed in an edit: 0 when empty; a text that is not a number is the conversion
// error the user sees.
int numeroDoTexto(const QString& texto)
{
    // Blanks around the number are accepted, so " 42 " gives 42. A value beyond the range of int,
    // such as 2147483648, fails the conversion just like letters do and ends in the same error.
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int numero = t.toInt(&ok);
    if (!ok)
        throw platform::Error(QStringLiteral("'%1' não é um valor inteiro válido.").arg(t));
    return numero;
}

// The transfer-state column: a check box the user cannot change.
class CheckSomenteLeitura : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Reports each event as handled, which keeps the base delegate from reaching its own code that
    // toggles a check box on a click or the space bar.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        return true;
    }
};

// A column that draws a button in every row and runs `acao` for the clicked row.
class BotaoNaCelula : public QStyledItemDelegate
{
public:
    // The parent does double duty: it owns the delegate and, when it is a widget, supplies the
    // style that paint() draws with.
    BotaoNaCelula(QString texto, std::function<void(int linha)> acao, QObject* parent)
        : QStyledItemDelegate(parent), m_texto(std::move(texto)), m_acao(std::move(acao))
    {
    }
    // Nothing but a picture of a button is drawn; no widget exists in the cell, so the clicks have
    // to be caught in editorEvent.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        QStyleOptionButton botao;
        // Leaves one pixel free on each side, so a cell of 100 x 20 holds a button of 98 x 18 and
        // the grid lines stay visible.
        botao.rect = option.rect.adjusted(1, 1, -1, -1);
        botao.text = m_texto;
        botao.state = QStyle::State_Enabled | QStyle::State_Raised;
        // A parent that is not a widget gives null here; the application's style is then used, and
        // drawControl accepts the null widget.
        QWidget* vista = qobject_cast<QWidget*>(parent());
        (vista ? vista->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &botao, painter, vista);
    }
    // Acts on the release of the left button, as a real push button does.
    bool editorEvent(QEvent* evento, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex& index) override
    {
        if (evento->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
            // The row number is taken out before the action runs, because the action may move the
            // dataset and change the model that the index belongs to.
            const int linha = index.row();
            // An exception must not travel up through Qt's event delivery, so the action runs
            // inside the guard.
            ui::runGuarded([&] { m_acao(linha); });
            return true;
        }
        // Press and double-click are claimed so that the view does not go on to treat them as a
        // request to edit. Other events, the release of the right button among them, are left to
        // the view.
        return evento->type() == QEvent::MouseButtonPress || evento->type() == QEvent::MouseButtonDblClick;
    }
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

private:
    QString m_texto;
    std::function<void(int)> m_acao;
};

// An editable number cell with a lookup button beside the text.
class EdicaoComPesquisa : public QStyledItemDelegate
{
public:
    // The search function takes no row: it works on the dataset's current record, which is the row
    // being edited when the button is clicked.
    EdicaoComPesquisa(QString botao, std::function<void()> pesquisar, QObject* parent)
        : QStyledItemDelegate(parent), m_botao(std::move(botao)), m_pesquisar(std::move(pesquisar))
    {
    }
    // Read when an editor is created, so a change takes effect from the next editor opened and not
    // in one already on screen. atualizarCamposMotivo sets it.
    bool botaoHabilitado = true;

    // Wraps the editor the base class would have made for the cell's data type in a container that
    // also holds the button. The view sees just the container, which is why setEditorData and
    // setModelData have to be overridden as well.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* caixa = new QWidget(parent);
        auto* layout = new QHBoxLayout(caixa);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QWidget* texto = QStyledItemDelegate::createEditor(caixa, option, index);
        // This name is how the two data methods below find the inner editor again; the three
        // places must use the same string.
        texto->setObjectName(QStringLiteral("texto"));
        layout->addWidget(texto, 1);
        auto* botao = new QToolButton(caixa);
        botao->setText(m_botao);
        botao->setEnabled(botaoHabilitado);
        // If the button took the focus, the text would lose it, and the view could close the
        // editor before the click was delivered.
        botao->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(botao);
        // The view gives the focus to the container; the proxy passes it on, so typing goes
        // straight into the text.
        caixa->setFocusProxy(texto);
        // The function is copied into the lambda, so the connection does not reach back into the
        // delegate. With the container as context object, the connection ends when the editor is
        // destroyed.
        const std::function<void()> pesquisar = m_pesquisar;
        QObject::connect(botao, &QToolButton::clicked, caixa, [pesquisar] { ui::runGuarded(pesquisar); });
        return caixa;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The base class moves data through the editor's user property. A plain QWidget has none,
        // so it must be given the inner editor and not the container.
        QStyledItemDelegate::setEditorData(editor->findChild<QWidget*>(QStringLiteral("texto")), index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The same redirection on the way back: with the container passed in, the typed value
        // would not reach the model.
        QStyledItemDelegate::setModelData(editor->findChild<QWidget*>(QStringLiteral("texto")), model, index);
    }

private:
    QString m_botao;
    std::function<void()> m_pesquisar;
};

// The name is set for lookup by object name; the parent owns the frame.
QFrame* painel(QWidget* pai, const char* nome)
{
    auto* frame = new QFrame(pai);
    frame->setObjectName(QLatin1String(nome));
    return frame;
}

QLineEdit* edicao(QWidget* pai, const char* nome)
{
    auto* edit = new QLineEdit(pai);
    edit->setObjectName(QLatin1String(nome));
    edit->setMaximumWidth(140);
    return edit;
}

// Without a focus policy a click does not by itself take the focus from the edit beside it, so the
// edit's exit check is not set off just by reaching for the search.
QToolButton* botaoPesquisa(QWidget* pai, const char* nome)
{
    auto* botao = new QToolButton(pai);
    botao->setObjectName(QLatin1String(nome));
    botao->setIcon(pai->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    botao->setFocusPolicy(Qt::NoFocus);
    return botao;
}

// The order query of the destination-order checks: matching approved orders with a romaneio, the
// romaneio's shipped flag, the boxes of the other orders of that romaneio and the order's own.
const QString kSqlPedidoDestino = QStringLiteral(
    "SELECT /*PRG#5101*/ COUNT(*) TOTAL, MAX(NVL(R.EXPEDIDO, 0)) EXPEDIDO, "
    "MAX((SELECT COUNT(*) FROM MERVA_VEN.ITEM_PEDIDO_LOTE L "
    "JOIN MERVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO "
    "JOIN MERVA_VEN.PEDIDO O ON O.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO "
    "WHERE O.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO AND O.SEQUENCIAL_PEDIDO <> P.SEQUENCIAL_PEDIDO)) "
    "EXPEDIDO_PEDIDO, "
    "MAX((SELECT COUNT(*) FROM MERVA_VEN.ITEM_PEDIDO_LOTE L "
    "JOIN MERVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO "
    "WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)) EXPEDIDO_PEDIDO_ATUAL "
    "FROM MERVA_VEN.PEDIDO P JOIN MERVA_VEN.ROMANEIO R ON P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
    "WHERE P.SITUACAO = 'A' AND P.SEQUENCIAL_ROMANEIO IS NOT NULL AND P.SEQUENCIAL_PEDIDO = :PEDIDO "
    "AND P.CODIGO_EMPRESA = :EMPRESA");

// Result of the destination-order query. The query aggregates without grouping, so it gives one
// row even when no order matches; total == 0 is therefore the sign of an order that is missing,
// not approved, without a romaneio or of another company.
struct SituacaoPedido
{
    int total = 0;
    // Compared with 1 by the checks, meaning that the romaneio has been shipped.
    int expedido = 0;
    // Box rows of the other orders in the same romaneio, the order itself left out.
    int expedidoPedido = 0;
    // Box rows of the order itself. ValidaPedidoDestino looks at it together with the shipped
    // flag, ValidaPedido on its own.
    int expedidoPedidoAtual = 0;
};

// Both keys are passed as doubles, the type in which valorDaLinha delivers them. The query is run
// anew on each call, so the answer reflects boxes moved by a transfer just before.
SituacaoPedido situacaoPedido(double pedido, double empresa)
{
    db::Query q;
    q.setSqlText(kSqlPedidoDestino);
    q.paramByName(QStringLiteral("PEDIDO")).setAsFloat(pedido);
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(empresa);
    q.open();
    return {int(q.fieldByName(QStringLiteral("TOTAL")).asInteger()),
            int(q.fieldByName(QStringLiteral("EXPEDIDO")).asInteger()),
            int(q.fieldByName(QStringLiteral("EXPEDIDO_PEDIDO")).asInteger()),
            int(q.fieldByName(QStringLiteral("EXPEDIDO_PEDIDO_ATUAL")).asInteger())};
}

// Tells whether the query gives a row; its columns are not looked at. The text must contain the
// parameter :PEDIDO, which may occur more than once, as in the product-group query.
bool existeLinha(const QString& sql, double pedido)
{
    db::Query q;
    q.setSqlText(sql);
    q.paramByName(QStringLiteral("PEDIDO")).setAsFloat(pedido);
    q.open();
    return !q.isEmpty();
}

} // namespace

// Replaces the factory for all forms of the process from the next transfer on. An empty function
// selects the default again, as fabricaTransferencia() explains by its fallback.
void registrarTransferenciaExpedicao(FabricaTransferenciaExpedicao fabrica)
{
    fabricaTransferencia() = std::move(fabrica);
}

// --- the form -----------------------------------------------------------------------------------

TF_eDocCancelamentoBase::TF_eDocCancelamentoBase(QWidget* parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_eDocCancelamento"));
    setWindowTitle(QStringLiteral("Cancelamento"));
    criaControles();
    // While this is false, closing the window asks for transferred goods to be moved back.
    // SpeedButton3Click sets it right before close(), so that a confirmed cancellation keeps them
    // where they are.
    vConfirma = false;
}

// The hooks put on the selection capture this form, and the dataset belongs to the caller. A form
// destroyed without passing through closeEvent would otherwise leave the dataset calling into a
// dead object.
TF_eDocCancelamentoBase::~TF_eDocCancelamentoBase()
{
    desligarSelecao();
}

// Builds the window once and wires it. Which panels are seen is not settled here but at each
// showing, by carregarParametrosCancelamento, atualizarCamposMotivo and
// atualizarCamposTransferencia.
void TF_eDocCancelamentoBase::criaControles()
{
    // This form's "&Sair" button confirms ("&OK"); leaving has a button of its own. Esc closes the
    // window without an answer.
    B_Sair->setText(QStringLiteral("&OK"));
    B_Sair->setToolTip(QStringLiteral("Confirma os dados"));
    // Drops the connections the base form made for this signal; with them in place a click on
    // "&OK" would run the inherited action as well as the confirmation.
    disconnect(B_Sair, &QToolButton::clicked, nullptr, nullptr);
    // The handlers are crossed against the button names: B_Sair, now "&OK", runs
    // SpeedButton3Click, while SpeedButton3, the "&Sair" button, runs B_SairClick.
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_eDocCancelamentoBase::SpeedButton3Click);
    disconnect(Sair1, &QAction::triggered, nullptr, nullptr);
    // Goes straight to close(), so devolver() is not called on this path; closeEvent still has the
    // transfers undone.
    ui::connectGuarded(Sair1, &QAction::triggered, this, [this] { close(); });
    B_Sair->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    SpeedButton3 = addToolButton(QStringLiteral("SpeedButton3"), QStringLiteral("&Sair"), QStringLiteral("Fecha a tela"),
                                 style()->standardIcon(QStyle::SP_DialogCloseButton));
    // "&OK" first, "&Sair" last.
    for (QAction* acao : ToolBar1->actions())
        if (ToolBar1->widgetForAction(acao) == SpeedButton3) {
            // Removing an action and adding it again moves it to the end of the bar. The loop runs
            // over the list returned by actions(), a copy, so changing the bar does not disturb
            // it. The button is shown again because removal can leave its widget hidden.
            ToolBar1->removeAction(acao);
            ToolBar1->addAction(acao);
            SpeedButton3->show();
        }
    setTrailingToolButton(SpeedButton3);
    ui::connectGuarded(SpeedButton3, &QToolButton::clicked, this, &TF_eDocCancelamentoBase::B_SairClick);

    auto* layout = new QVBoxLayout(clientArea());

    pnlJustificativa = painel(clientArea(), "pnlJustificativa");
    auto* justificativa = new QVBoxLayout(pnlJustificativa);
    auto* rotulo = new QLabel(QStringLiteral("Justificativa"), pnlJustificativa);
    MemoJustificativaCancelamento = new QPlainTextEdit(pnlJustificativa);
    MemoJustificativaCancelamento->setObjectName(QStringLiteral("MemoJustificativaCancelamento"));
    MemoJustificativaCancelamento->setMinimumHeight(90);
    rotulo->setBuddy(MemoJustificativaCancelamento);
    justificativa->addWidget(rotulo);
    justificativa->addWidget(MemoJustificativaCancelamento);

    pnlMotivoCancelamento = painel(clientArea(), "pnlMotivoCancelamento");
    auto* motivo = new QHBoxLayout(pnlMotivoCancelamento);
    motivo->addWidget(new QLabel(QStringLiteral("Motivo"), pnlMotivoCancelamento));
    rdbDesistenciaVenda = new QRadioButton(kDesistencia, pnlMotivoCancelamento);
    rdbDesistenciaVenda->setObjectName(QStringLiteral("rdbDesistenciaVenda"));
    // "Desistência da Venda" is the motive until the clerk picks another, so the forms opens with
    // the reception path active.
    rdbDesistenciaVenda->setChecked(true);
    rdbNovoFaturamento = new QRadioButton(kNovoFaturamento, pnlMotivoCancelamento);
    rdbNovoFaturamento->setObjectName(QStringLiteral("rdbNovoFaturamento"));
    motivo->addWidget(rdbDesistenciaVenda);
    motivo->addWidget(rdbNovoFaturamento);
    motivo->addStretch(1);

    pnlRecepcaoFisica = painel(clientArea(), "pnlRecepcaoFisica");
    auto* recepcao = new QHBoxLayout(pnlRecepcaoFisica);
    edtRecepcaoFisica = edicao(pnlRecepcaoFisica, "edtRecepcaoFisica");
    spBtnPesquisaRecepFisica = botaoPesquisa(pnlRecepcaoFisica, "spBtnPesquisaRecepFisica");
    auto* rotuloRecepcao = new QLabel(QStringLiteral("Recepção Física"), pnlRecepcaoFisica);
    rotuloRecepcao->setBuddy(edtRecepcaoFisica);
    recepcao->addWidget(rotuloRecepcao);
    recepcao->addWidget(edtRecepcaoFisica);
    recepcao->addWidget(spBtnPesquisaRecepFisica);
    recepcao->addStretch(1);

    pnlPedidoDestino = painel(clientArea(), "pnlPedidoDestino");
    auto* pedido = new QHBoxLayout(pnlPedidoDestino);
    edtPedidoDestino = edicao(pnlPedidoDestino, "edtPedidoDestino");
    spBtnPesquisaPedidoDestino = botaoPesquisa(pnlPedidoDestino, "spBtnPesquisaPedidoDestino");
    btnTranferenciaExpedicao = new QPushButton(QStringLiteral("Transferir Expedição"), pnlPedidoDestino);
    btnTranferenciaExpedicao->setObjectName(QStringLiteral("btnTranferenciaExpedicao"));
    btnTranferenciaExpedicao->setToolTip(QStringLiteral("Transferir Expedição do Pedido Origem para o Pedido Destino"));
    // Keeps Enter pressed in another field from setting off a transfer of goods.
    btnTranferenciaExpedicao->setAutoDefault(false);
    auto* rotuloPedido = new QLabel(QStringLiteral("Pedido Destino"), pnlPedidoDestino);
    rotuloPedido->setBuddy(edtPedidoDestino);
    pedido->addWidget(rotuloPedido);
    pedido->addWidget(edtPedidoDestino);
    pedido->addWidget(spBtnPesquisaPedidoDestino);
    pedido->addWidget(btnTranferenciaExpedicao);
    pedido->addStretch(1);

    pnlDocumentosItensLeitor = painel(clientArea(), "pnlDocumentosItensLeitor");
    auto* documentos = new QVBoxLayout(pnlDocumentosItensLeitor);
    grpBoxVariasNotasSelecionadas = new QGroupBox(QStringLiteral(" Documentos com Leitor "), pnlDocumentosItensLeitor);
    grpBoxVariasNotasSelecionadas->setObjectName(QStringLiteral("grpBoxVariasNotasSelecionadas"));
    auto* grupo = new QVBoxLayout(grpBoxVariasNotasSelecionadas);
    dtsDocumentosComLeitor = new ui::DataSource(this);
    dtsDocumentosComLeitor->setObjectName(QStringLiteral("dtsDocumentosComLeitor"));
    cxGrid2Level1NotasFat = new ui::DBGrid(grpBoxVariasNotasSelecionadas);
    cxGrid2Level1NotasFat->setObjectName(QStringLiteral("cxGrid2Level1NotasFat"));
    cxGrid2Level1NotasFat->setDataSource(dtsDocumentosComLeitor);
    cxGrid2Level1NotasFat->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGrid2Level1NotasFat->setMinimumHeight(160);
    using Coluna = ui::DataSetModel::ColumnDef;
    // Inside this function Coluna is the grid's column definition and hides the enumeration of the
    // same name; the enumerators themselves stay usable as column numbers. The lambda prefixes the
    // grid's name, so "PedidoDestino" becomes "cxGrid2Level1NotasFatPedidoDestino".
    const auto coluna = [](const char* nome, const char* campo, const QString& titulo, bool editavel) {
        Coluna c;
        c.name = QStringLiteral("cxGrid2Level1NotasFat") + QLatin1String(nome);
        c.fieldName = QLatin1String(campo);
        c.title = titulo;
        c.editable = editavel;
        return c;
    };
    // Built apart from the others because it also needs the tick flag, which the lambda has no
    // argument for.
    Coluna transferida = coluna("TranferenciaExpedicao", "finalizada_tranferencia_pedido",
                                QStringLiteral("Transferência Expedição"), false);
    transferida.tick = true;
    // The order must match the enumeration at the top: delegates, hidden columns and the Enter key
    // address columns by those numbers. Inserting a column here without a new enumerator would
    // shift them all.
    cxGrid2Level1NotasFat->setColumns({
        coluna("NumeroDocumento", "numero_documento", QStringLiteral("Documento"), false),
        coluna("RecepcaoFisica", "id_recepcao_produto", QStringLiteral("Recepção Física"), true),
        coluna("PedidoDestino", "sequencial_pedido_destino", QStringLiteral("Pedido Destino"), true),
        transferida,
        coluna("botaoTranferenciaExpedicao", "botao_tranferencia_pedido", QStringLiteral(" "), false),
    });
    // Qt does not take ownership of a delegate set for a column, so each one gets the grid as its
    // parent and dies with it.
    cxGrid2Level1NotasFat->setItemDelegateForColumn(
        RecepcaoFisica, new EdicaoComPesquisa(QStringLiteral("..."), [this] { pesquisarRecepcaoDaLinha(); },
                                              cxGrid2Level1NotasFat));
    cxGrid2Level1NotasFat->setItemDelegateForColumn(
        PedidoDestino, new EdicaoComPesquisa(QStringLiteral("..."), [this] { pesquisarPedidoDestinoDaLinha(); },
                                             cxGrid2Level1NotasFat));
    cxGrid2Level1NotasFat->setItemDelegateForColumn(TransferenciaExpedicao,
                                                    new CheckSomenteLeitura(cxGrid2Level1NotasFat));
    cxGrid2Level1NotasFat->setItemDelegateForColumn(
        BotaoTransferencia, new BotaoNaCelula(QStringLiteral("Transferir"),
                                              [this](int linha) {
                                                  // transferirDaLinha works on the current record, so
                                                  // the cursor is first brought to the clicked row by
                                                  // counting from the start. For row 2, first() stands
                                                  // on row 0 and two next() calls reach row 2. This
                                                  // relies on the grid showing the records in dataset
                                                  // order, filter included; the eof test stops the
                                                  // count if the dataset is shorter.
                                                  if (db::Query* s = selecao(); s && s->active()) {
                                                      s->first();
                                                      for (int i = 0; i < linha && !s->eof(); ++i)
                                                          s->next();
                                                  }
                                                  transferirDaLinha();
                                              },
                                              cxGrid2Level1NotasFat));
    // Lets eventFilter see the Enter key in the grid, which validates the row and moves to the one
    // below.
    cxGrid2Level1NotasFat->installEventFilter(this);
    grupo->addWidget(cxGrid2Level1NotasFat);
    documentos->addWidget(grpBoxVariasNotasSelecionadas);

    pnlRealizouTransferencia = painel(clientArea(), "pnlRealizouTransferencia");
    auto* realizou = new QHBoxLayout(pnlRealizouTransferencia);
    ckbRealizaTransferencia = new QCheckBox(QStringLiteral("Realizou Transferência dos Produtos Expedidos"),
                                            pnlRealizouTransferencia);
    ckbRealizaTransferencia->setObjectName(QStringLiteral("ckbRealizaTransferencia"));
    // Disabled for good: the tick is a result that the code sets after a transfer and clears after
    // an undo, not something the user may claim.
    ckbRealizaTransferencia->setEnabled(false);
    realizou->addWidget(ckbRealizaTransferencia);
    realizou->addStretch(1);

    // The order of this list is the order of the panels from top to bottom. Hidden ones take no
    // room, so the same layout serves both the single document and the list.
    for (QFrame* p : {pnlJustificativa, pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino,
                      pnlDocumentosItensLeitor, pnlRealizouTransferencia})
        layout->addWidget(p);
    layout->addStretch(1);

    // The signal is clicked and not toggled, so setChecked() from code does not run the handlers.
    // rdbDesistenciaVendaClick depends on that when it puts the other button back.
    ui::connectGuarded(rdbDesistenciaVenda, &QRadioButton::clicked, this,
                       &TF_eDocCancelamentoBase::rdbDesistenciaVendaClick);
    ui::connectGuarded(rdbNovoFaturamento, &QRadioButton::clicked, this,
                       &TF_eDocCancelamentoBase::rdbNovoFaturamentoClick);
    ui::connectGuarded(spBtnPesquisaRecepFisica, &QToolButton::clicked, this,
                       &TF_eDocCancelamentoBase::spBtnPesquisaRecepFisicaClick);
    ui::connectGuarded(spBtnPesquisaPedidoDestino, &QToolButton::clicked, this,
                       &TF_eDocCancelamentoBase::spBtnPesquisaPedidoDestinoClick);
    ui::connectGuarded(btnTranferenciaExpedicao, &QPushButton::clicked, this,
                       &TF_eDocCancelamentoBase::btnTranferenciaExpedicaoClick);
    // The filter turns loss of focus into the exit checks and F3 into a click on the matching
    // search button.
    edtRecepcaoFisica->installEventFilter(this);
    edtPedidoDestino->installEventFilter(this);
    setMinimumWidth(520);
    resize(560, 200);
}

void TF_eDocCancelamentoBase::validaReimpressao(const QString&) {}

// A null selection and a closed dataset count the same. Callers test this before they move the
// cursor or read a row.
bool TF_eDocCancelamentoBase::selecaoAberta() const
{
    const db::Query* s = selecao();
    return s && s->active();
}

// True when exactly one selected document has items read by the reader. The edits then hold the
// numbers; with more than one such document the grid does.
bool TF_eDocCancelamentoBase::emDocumentoUnico() const
{
    return vExistePedidoItensLeitor && vQtdNfeSelecComLeitor == 1;
}

// Asks for the panel's own hidden flag. isVisible() would also be false while the window is not
// yet on screen, which would make the answer wrong during the set-up.
bool TF_eDocCancelamentoBase::listaVisivel() const
{
    return !pnlDocumentosItensLeitor->isHidden();
}

// Gives 0 when there is no selection, it is closed or it has no rows, so callers read 0 as "not
// filled in". It does not tell these cases apart from a stored 0.
double TF_eDocCancelamentoBase::valorDaLinha(const char* campo) const
{
    db::Query* s = selecao();
    if (!s || !s->active() || s->isEmpty())
        return 0;
    return s->fieldByName(QLatin1String(campo)).asFloat();
}

// Writes one field of the current row and posts at once. With no row it does nothing. A null
// QVariant empties the field, which is how a refused destination is removed.
void TF_eDocCancelamentoBase::gravarNaLinha(const char* campo, const QVariant& valor)
{
    db::Query* s = selecao();
    if (!s || !s->active() || s->isEmpty())
        return;
    // A row already being edited is left in that state, and the post below then stores what the
    // user had typed along with this value. Once hooked, posting also runs the reception check of
    // ligarSelecao.
    if (s->state() == db::DataSetState::Browse)
        s->edit();
    s->fieldByName(QLatin1String(campo)).setValue(valor);
    s->post();
}

// --- showing ------------------------------------------------------------------------------------

void TF_eDocCancelamentoBase::FormShow()
{
    // The steps below depend on their order: the rows are counted first, the parameters use the
    // counts, the motive uses the parameters, and the transfer controls use the visibility of the
    // list that the motive decides.
    TF_Single_Form5::FormShow();
    oldPedido = 0;
    newPedido = 0;
    edtRecepcaoFisica->clear();
    edtPedidoDestino->clear();
    ckbRealizaTransferencia->setChecked(false);
    verificarPedidoItensLeitor();
    prepararDocumentosComLeitor();
    carregarParametrosCancelamento();
    atualizarCamposMotivo();
    if (db::Query* s = selecao(); s && s->active()) {
        // The filter comes after the counting, which has to see the whole selection. It is
        // switched off, given its text and switched on again; from here on the loops over the
        // selection meet just the documents with reader items.
        s->setFiltered(false);
        s->setFilter(QStringLiteral("qtd_itens_leitor >= 1"));
        s->setFiltered(true);
        dtsDocumentosComLeitor->setDataSet(s);
        // Hooked after prepararDocumentosComLeitor, which posts each row; with the hooks in place
        // earlier, those posts would already pass through the reception check.
        ligarSelecao();
    }
    atualizarCamposTransferencia();
    // Last: the panels set up above may take the focus; the clerk starts typing the reason.
    MemoJustificativaCancelamento->setFocus();
}

// Stops at the first document with reader items and leaves the cursor there;
// prepararDocumentosComLeitor, which runs next, goes back to the start itself.
void TF_eDocCancelamentoBase::verificarPedidoItensLeitor()
{
    vExistePedidoItensLeitor = false;
    db::Query* s = selecao();
    if (!s || !s->active())
        return;
    for (s->first(); !s->eof(); s->next())
        if (s->fieldByName(QStringLiteral("qtd_itens_leitor")).asInteger() > 0) {
            vExistePedidoItensLeitor = true;
            break;
        }
}

// Empties the reception and destination of each row, so that numbers from an earlier showing are
// not taken for new input, and counts the documents with reader items on the same pass.
void TF_eDocCancelamentoBase::prepararDocumentosComLeitor()
{
    vQtdNfeSelecComLeitor = 0;
    db::Query* s = selecao();
    if (!s || !s->active())
        return;
    for (s->first(); !s->eof(); s->next()) {
        s->edit();
        s->fieldByName(QStringLiteral("id_recepcao_produto")).clear();
        s->fieldByName(QStringLiteral("sequencial_pedido_destino")).clear();
        s->post();
        if (s->fieldByName(QStringLiteral("qtd_itens_leitor")).asInteger() > 0)
            ++vQtdNfeSelecComLeitor;
    }
    // The loop ends past the last row. The parameters are read next with the company of the
    // current row, so the cursor must stand on a real one.
    s->first();
}

// Sets the flags and a first state of the panels. With reception required, one document with
// reader items shows the reception and destination panels; two such documents give unico false,
// hide both and show the list instead.
void TF_eDocCancelamentoBase::carregarParametrosCancelamento()
{
    vNotaFaturamento = false;
    vExigeRecepcaoFisicaDesistencia = false;
    vRecepcaoAutomatica = false;
    vVariosDocumentosComLeitor = false;
    // Used for the two cases in which the justification alone is asked: no open selection, and
    // documents for which vNotaFaturamento is false. The justification panel is therefore not in
    // the list.
    const auto ocultarOpcoes = [this] {
        for (QFrame* p : {pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino, pnlDocumentosItensLeitor})
            p->hide();
    };
    if (!selecaoAberta()) {
        ocultarOpcoes();
        return;
    }
    db::Query parametros;
    parametros.setSqlText(QStringLiteral("SELECT /*PRG#5102*/ EXIGE_RECEPCAO_CANCELAMENTO, REALIZA_RECEPCAO_AUTO "
                                         "FROM MERVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    // The parameters are those of the current row's company and are applied to the entire
    // selection.
    parametros.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(valorDaLinha("codigo_empresa"));
    parametros.open();
    const bool unico = emDocumentoUnico();
    vNotaFaturamento = romaneioVisivel();
    vExigeRecepcaoFisicaDesistencia = parametros.fieldByName(QStringLiteral("EXIGE_RECEPCAO_CANCELAMENTO")).asInteger() == 1;
    vRecepcaoAutomatica = parametros.fieldByName(QStringLiteral("REALIZA_RECEPCAO_AUTO")).asInteger() == 1;
    const bool recepcao = vExigeRecepcaoFisicaDesistencia && unico;
    pnlRecepcaoFisica->setVisible(recepcao);
    pnlRecepcaoFisica->setEnabled(recepcao);
    edtRecepcaoFisica->setEnabled(recepcao);
    spBtnPesquisaRecepFisica->setEnabled(recepcao);
    pnlPedidoDestino->setVisible(unico);
    pnlMotivoCancelamento->setVisible(vExistePedidoItensLeitor);
    vVariosDocumentosComLeitor = vExigeRecepcaoFisicaDesistencia && vQtdNfeSelecComLeitor > 1;
    pnlDocumentosItensLeitor->setVisible(vVariosDocumentosComLeitor);
    // Must stay last, because it overrides the visibility set just above.
    if (!vNotaFaturamento)
        ocultarOpcoes();
}

// Switches the input between the two motives. The four edit controls start disabled and just those
// of the chosen motive are enabled again, so no combination can leave both numbers open for
// typing.
void TF_eDocCancelamentoBase::atualizarCamposMotivo()
{
    for (QWidget* w : {static_cast<QWidget*>(edtRecepcaoFisica), static_cast<QWidget*>(spBtnPesquisaRecepFisica),
                       static_cast<QWidget*>(edtPedidoDestino), static_cast<QWidget*>(spBtnPesquisaPedidoDestino)})
        w->setEnabled(false);
    if (vNotaFaturamento && vExistePedidoItensLeitor) {
        const bool desistencia = rdbDesistenciaVenda->isChecked();
        if (emDocumentoUnico()) {
            if (desistencia) {
                // A cancelled sale has no destination order, so the number and its transfer tick
                // are dropped. When the user changes the motive, rdbDesistenciaVendaClick has
                // asked for the transfer to be undone before this point.
                if (!edtPedidoDestino->text().isEmpty()) {
                    edtPedidoDestino->clear();
                    ckbRealizaTransferencia->setChecked(false);
                }
                // The panel is shown even when reception is not required, but its edit and button
                // then stay disabled.
                pnlRecepcaoFisica->show();
                pnlRecepcaoFisica->setEnabled(true);
                edtRecepcaoFisica->setEnabled(vExigeRecepcaoFisicaDesistencia);
                spBtnPesquisaRecepFisica->setEnabled(vExigeRecepcaoFisicaDesistencia);
            } else {
                if (!edtRecepcaoFisica->text().isEmpty())
                    edtRecepcaoFisica->clear();
                edtPedidoDestino->setEnabled(true);
                spBtnPesquisaPedidoDestino->setEnabled(true);
            }
        } else if (vQtdNfeSelecComLeitor > 1) {
            // A new invoice needs the list to receive its destination orders. For a cancelled sale
            // it is needed when receptions are required or made automatically; with both
            // parameters at 0 it is hidden, and a change to "Novo Faturamento" brings it back.
            pnlDocumentosItensLeitor->setVisible(!desistencia || vExigeRecepcaoFisicaDesistencia || vRecepcaoAutomatica);
            // One of the two number columns is shown at a time, the one the motive calls for.
            cxGrid2Level1NotasFat->setColumnHidden(RecepcaoFisica, !desistencia);
            cxGrid2Level1NotasFat->setColumnHidden(PedidoDestino, desistencia);
            // With the reception made automatically it is not typed.
            auto* recepcao = static_cast<EdicaoComPesquisa*>(cxGrid2Level1NotasFat->itemDelegateForColumn(RecepcaoFisica));
            // The static_cast above holds because criaControles put an EdicaoComPesquisa on this
            // column; installing another kind of delegate there means changing this too.
            recepcao->botaoHabilitado = !vRecepcaoAutomatica;
            // The definitions are copied, changed and set again, so that the new editable flag
            // reaches the grid.
            QList<ui::DataSetModel::ColumnDef> colunas = cxGrid2Level1NotasFat->dataModel()->columns();
            colunas[RecepcaoFisica].editable = !vRecepcaoAutomatica;
            cxGrid2Level1NotasFat->setColumns(colunas);
        }
    }
    ajustarTamanho();
}

// The single document gets the button and the tick panel, the list gets the two transfer columns,
// and under "Desistência da Venda" none of them is shown. It reads the list's visibility, so it
// must run after atualizarCamposMotivo.
void TF_eDocCancelamentoBase::atualizarCamposTransferencia()
{
    const bool novo = rdbNovoFaturamento->isChecked();
    const bool lista = listaVisivel();
    btnTranferenciaExpedicao->setVisible(!lista && novo);
    pnlRealizouTransferencia->setVisible(!lista && novo);
    cxGrid2Level1NotasFat->setColumnHidden(TransferenciaExpedicao, !(lista && novo));
    cxGrid2Level1NotasFat->setColumnHidden(BotaoTransferencia, !(lista && novo));
    ajustarTamanho();
}

// The layout is activated first because a panel just shown or hidden changes the size hint when
// the layout is recalculated; adjustSize() would otherwise use the former one.
void TF_eDocCancelamentoBase::ajustarTamanho()
{
    // The window follows the panels that are shown.
    clientArea()->layout()->activate();
    adjustSize();
}

// --- motive, reception and destination order ----------------------------------------------------

void TF_eDocCancelamentoBase::rdbNovoFaturamentoClick()
{
    // Keep this order: the second call asks whether the list is visible, and the first one decides
    // it.
    atualizarCamposMotivo();
    atualizarCamposTransferencia();
}

void TF_eDocCancelamentoBase::rdbDesistenciaVendaClick()
{
    // The signal arrives when the radio button has already changed. If the undo is refused, the
    // former motive is selected again and Abort stops before the panels are switched, so the
    // screen still matches the goods that were moved.
    if (!desfazerTransferencias()) {
        rdbNovoFaturamento->setChecked(true);
        throw platform::Abort();
    }
    atualizarCamposMotivo();
    atualizarCamposTransferencia();
}

void TF_eDocCancelamentoBase::validaJustificativa(const QString& justificativa)
{
    // The authority's minimum: fifteen characters are enough, and the message says so.
    if (justificativa.size() < 15) {
        ui::error(QStringLiteral("A justificativa deve conter pelo menos 15 caracteres!"));
        throw platform::Abort();
    }
}

// Checks that the reception is closed, belongs to the current row's company and note, is of type
// 'N', has items, and that the note's order has an item with shipping mode 'L'. A failure of any
// of these gives the same "not closed" message.
void TF_eDocCancelamentoBase::ValidarRecepcaoFisica()
{
    const QString texto = edtRecepcaoFisica->text();
    // With a single document the typed number counts and, when the edit is blank, the row's; with
    // the list it is the row's in any case. Letters in the edit raise the conversion error of
    // numeroDoTexto.
    const int recepcao = !vVariosDocumentosComLeitor && !texto.trimmed().isEmpty()
                             ? numeroDoTexto(texto)
                             : int(valorDaLinha("id_recepcao_produto"));
    // A reception left empty is no error here; SpeedButton3Click decides whether it is mandatory.
    if (recepcao == 0)
        return;
    db::Query q;
    q.setSqlText(QStringLiteral(
        "SELECT /*PRG#5103*/ COUNT(*) QUANTIDADE FROM MERVA_VEN.RECEPCAO_PRODUTO RP "
        "WHERE RP.TIPO_RECEPCAO = 'N' AND RP.DATA_ENCERRAMENTO IS NOT NULL AND RP.ID_RECEPCAO_PRODUTO = :RECEPCAO "
        "AND RP.CODIGO_EMPRESA = :EMPRESA AND RP.SEQUENCIAL_NOTA_SAIDA = :NOTA "
        "AND EXISTS (SELECT 1 FROM MERVA_VEN.ITEM_RECEPCAO_PRODUTO IR WHERE IR.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO) "
        "AND EXISTS (SELECT 1 FROM MERVA_MAT.NOTA_SAIDA N "
        "JOIN MERVA_VEN.ITEM_PEDIDO P ON P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO "
        "WHERE N.SEQUENCIAL_NOTA_SAIDA = RP.SEQUENCIAL_NOTA_SAIDA AND P.MODO_EMBARQUE = 'L')"));
    q.paramByName(QStringLiteral("RECEPCAO")).setAsInteger(recepcao);
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(valorDaLinha("codigo_empresa"));
    q.paramByName(QStringLiteral("NOTA")).setAsFloat(valorDaLinha("sequencial_nota"));
    q.open();
    if (q.fieldByName(QStringLiteral("QUANTIDADE")).asInteger() > 0)
        return;
    const QString texto_aviso = QStringLiteral("não será possível cancelar a Nota porque a Recepção Física informada "
                                               "não foi Encerrado! Por favor, verifique!");
    // With several documents the message names the one concerned, since the user could not tell
    // from the text which row was meant.
    if (vVariosDocumentosComLeitor) {
        db::Query* s = selecao();
        abortar(QStringLiteral("Documento Nº ") + s->fieldByName(QStringLiteral("numero_documento")).asString() +
                QStringLiteral(", ") + texto_aviso);
    }
    abortar(QStringLiteral("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! "
                           "Por favor, verifique!"));
}

// Removes the refused number from where it came from, the edit if that is in use and otherwise the
// row, and then throws in both cases. Callers rely on that and have no return after it.
void TF_eDocCancelamentoBase::rejeitarPedidoDestino()
{
    if (edtPedidoDestino->isVisible() && edtPedidoDestino->isEnabled() && !edtPedidoDestino->text().isEmpty()) {
        edtPedidoDestino->clear();
        ckbRealizaTransferencia->setChecked(false);
    } else if (valorDaLinha("sequencial_pedido_destino") != 0) {
        // The null value empties the field and is posted at once, so the grid no longer shows the
        // refused order.
        gravarNaLinha("sequencial_pedido_destino", QVariant());
    }
    throw platform::Abort();
}

// Checks the destination order in steps, from its status to its shipped boxes and then to its
// products. It returns normally when the order is acceptable or no number was given; otherwise the
// user is told and Abort is thrown.
void TF_eDocCancelamentoBase::ValidaPedidoDestino()
{
    const QString texto = edtPedidoDestino->text();
    const double pedido = !vVariosDocumentosComLeitor && !texto.trimmed().isEmpty()
                              ? numeroDoTexto(texto)
                              : valorDaLinha("sequencial_pedido_destino");
    if (pedido == 0)
        return;
    // A finished transfer ends the check here. The destination then holds the goods that were
    // moved to it, and its own boxes could have it refused by the tests below.
    if (rdbNovoFaturamento->isChecked()) {
        if (!pnlRealizouTransferencia->isHidden() && ckbRealizaTransferencia->isChecked())
            return;
        if (listaVisivel() && selecaoAberta() && valorDaLinha("finalizada_tranferencia_pedido") > 0)
            return;
    }
    const SituacaoPedido s = situacaoPedido(pedido, valorDaLinha("codigo_empresa"));
    if (s.total == 0)
        abortar(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui "
                               "Romaneio ou não está na situação de Aprovado! Por favor, verifique!"));
    // Boxes of other orders in a shipped romaneio are tested first. With expedido 1 and
    // expedidoPedido 3 this message comes, whatever the order's own boxes are.
    if (s.expedido == 1 && s.expedidoPedido > 0) {
        ui::warning(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado possui Romaneio Expedido! "
                                   "Por favor, verifique!"));
        rejeitarPedidoDestino();
    }
    // With the romaneio not shipped, an order that has 5 boxes of its own passes this test;
    // ValidaPedido refuses such an order when it is newly typed, because it does not look at the
    // shipped flag.
    if (s.expedido == 1 && s.expedidoPedidoAtual > 0) {
        ui::warning(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por "
                                   "favor, verifique!"));
        rejeitarPedidoDestino();
    }
    // Finds products that are in a product group or are replaced by one there. Unlike the two
    // refusals above, abortar leaves the typed number in place.
    if (existeLinha(QStringLiteral("SELECT /*PRG#5104*/ G.ID_GRUPO_PRODUTO FROM MERVA_VEN.GRUPO_PRODUTO G "
                                   "WHERE G.SEQUENCIAL_PRODUTO IN (SELECT I.SEQUENCIAL_PRODUTO FROM MERVA_VEN.ITEM_PEDIDO I "
                                   "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO) "
                                   "UNION SELECT G.ID_GRUPO_PRODUTO FROM MERVA_VEN.GRUPO_PRODUTO G "
                                   "WHERE G.PRODUTO_SUBSTITUIDO IN (SELECT I.SEQUENCIAL_PRODUTO FROM MERVA_VEN.ITEM_PEDIDO I "
                                   "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO)"),
                    pedido))
        abortar(QStringLiteral("O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a "
                               "fazer a transferência de produtos Expedidos manualmente! "));
    // Every product of the order is tested, not only the first one the query gives.
    if (existeLinha(QStringLiteral("SELECT /*PRG#5105*/ PR.SEQUENCIAL_PRODUTO FROM MERVA_VEN.ITEM_PEDIDO I "
                                   "JOIN MERVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                                   "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO AND (NVL(PR.ROMANEIO_COMPOSICAO, 0) = 1 "
                                   "OR MERVA_MAT.COMPOSICAO_VIRTUAL(PR.CODIGO_MATERIAL) = 1)"),
                    pedido))
        abortar(QStringLiteral("O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a "
                               "fazer a transferência de produtos Expedidos manualmente!"));
}

// Reports by its result and does not throw, so that edtPedidoDestinoExit can go on with the
// previous order.
bool TF_eDocCancelamentoBase::ValidaPedido(double vOrigem, double vDestino, double vOldDestino)
{
    if (vOrigem == vDestino) {
        ui::warning(QStringLiteral("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "));
        return false;
    }
    // The destination already in use is exempt: its boxes may be the ones just transferred. With
    // old 100 and new 100 no query is made; with new 200, one box row in 200 is enough to refuse
    // it.
    if (vDestino != vOldDestino && situacaoPedido(vDestino, valorDaLinha("codigo_empresa")).expedidoPedidoAtual > 0) {
        ui::warning(QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por favor, "
                                   "verifique!"));
        return false;
    }
    return true;
}

void TF_eDocCancelamentoBase::edtRecepcaoFisicaExit()
{
    ValidarRecepcaoFisica();
}

// Follows a change of the destination. oldPedido is the last accepted order, and a transfer to it
// has to be undone before another one takes its place.
void TF_eDocCancelamentoBase::edtPedidoDestinoExit()
{
    // When this throws, the lines below do not run and oldPedido keeps the last accepted order.
    ValidaPedidoDestino();
    newPedido = numeroDoTexto(edtPedidoDestino->text());
    // Falling back to the old order makes the comparison below equal, so a refused number does not
    // cause the existing transfer to be undone.
    if (newPedido > 0 && !ValidaPedido(valorDaLinha("sequencial_pedido"), newPedido, oldPedido))
        newPedido = oldPedido;
    // From 100 to 200 the transfer is undone, and also when the edit was emptied, since 0 differs
    // from 100 as well. If the undo is refused, the edit goes back to 100, where the goods still
    // are.
    if (oldPedido > 0 && oldPedido != newPedido && !desfazerTransferencias()) {
        // The cast gives plain digits; QString::number on the double 1234567 would write
        // 1.23457e+06, which numeroDoTexto could not read back.
        edtPedidoDestino->setText(QString::number(qint64(oldPedido)));
        newPedido = oldPedido;
    }
    oldPedido = newPedido;
}

// --- lookups ------------------------------------------------------------------------------------

namespace {

// Carries the same conditions as the query in ValidarRecepcaoFisica, so what is offered here is
// accepted there; a change to one belongs in the other too. The keys are whole numbers set into
// the text, which arrives at the search window without parameters. The newest receptions come
// first.
QString sqlRecepcoes(qint64 empresa, qint64 nota)
{
    return QStringLiteral(
               "SELECT /*PRG#5106*/ RP.ID_RECEPCAO_PRODUTO \"Nº Recepção Física\", RP.DATA_RECEPCAO \"Data Recepção\" "
               "FROM MERVA_VEN.RECEPCAO_PRODUTO RP "
               "WHERE RP.TIPO_RECEPCAO = 'N' AND RP.DATA_ENCERRAMENTO IS NOT NULL AND RP.CODIGO_EMPRESA = %1 "
               "AND RP.SEQUENCIAL_NOTA_SAIDA = %2 "
               "AND EXISTS (SELECT 1 FROM MERVA_VEN.ITEM_RECEPCAO_PRODUTO IR "
               "WHERE IR.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO) "
               "AND EXISTS (SELECT 1 FROM MERVA_MAT.NOTA_SAIDA N "
               "JOIN MERVA_VEN.ITEM_PEDIDO P ON P.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO "
               "WHERE N.SEQUENCIAL_NOTA_SAIDA = RP.SEQUENCIAL_NOTA_SAIDA AND P.MODO_EMBARQUE = 'L') "
               "ORDER BY RP.ID_RECEPCAO_PRODUTO DESC")
        .arg(empresa)
        .arg(nota);
}

// Offers approved orders with a romaneio and without boxes of their own. Product groups and
// compositions are not looked at, so an order chosen from here can still be refused by
// ValidaPedidoDestino.
QString sqlPedidosDestino(qint64 empresa)
{
    return QStringLiteral("SELECT /*PRG#5107*/ P.SEQUENCIAL_PEDIDO \"Nº Pedido Destino\", P.CODIGO_CLIENTE \"Cliente\", "
                          "E.FANTASIA \"Nome Fantasia\", P.DATA_EMISSAO \"Data Emissao\" "
                          "FROM MERVA_VEN.PEDIDO P LEFT JOIN MERVA_VEN.ENTIDADE E ON E.CODIGO_ENTIDADE = P.CODIGO_CLIENTE "
                          "WHERE P.CODIGO_EMPRESA = %1 AND P.SITUACAO = 'A' AND P.SEQUENCIAL_ROMANEIO IS NOT NULL "
                          "AND NOT EXISTS (SELECT 1 FROM MERVA_VEN.ITEM_PEDIDO I "
                          "JOIN MERVA_VEN.ITEM_PEDIDO_LOTE L ON L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO "
                          "WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) "
                          "ORDER BY P.SEQUENCIAL_PEDIDO DESC")
        .arg(empresa);
}

// The callers take a null result as "nothing chosen" and leave the present value alone.
QVariant pesquisar(const QString& sql, int campoPadrao)
{
    return pesquisaGlobal5().Open(sql, 1, campoPadrao, 3, pgWordSearch);
}

} // namespace

void TF_eDocCancelamentoBase::spBtnPesquisaRecepFisicaClick()
{
    if (edtRecepcaoFisica->isVisible() && edtRecepcaoFisica->isEnabled())
        edtRecepcaoFisica->setFocus();
    const QVariant escolhido =
        pesquisar(sqlRecepcoes(qint64(valorDaLinha("codigo_empresa")), qint64(valorDaLinha("sequencial_nota"))), 1);
    if (escolhido.isNull())
        return;
    // setText() causes no loss of focus, so the exit check is called by hand; the chosen number is
    // treated just like a typed one.
    edtRecepcaoFisica->setText(escolhido.toString());
    edtRecepcaoFisicaExit();
}

void TF_eDocCancelamentoBase::spBtnPesquisaPedidoDestinoClick()
{
    if (edtPedidoDestino->isVisible() && edtPedidoDestino->isEnabled())
        edtPedidoDestino->setFocus();
    const QVariant escolhido = pesquisar(sqlPedidosDestino(qint64(valorDaLinha("codigo_empresa"))), 2);
    if (escolhido.isNull())
        return;
    // As with the reception, the exit handler is called directly. Besides the checks it also
    // undoes a transfer to the previous order.
    edtPedidoDestino->setText(escolhido.toString());
    edtPedidoDestinoExit();
}

// Grid counterpart of the reception search: the choice goes into the current row. No check is
// called here, because the post made by gravarNaLinha sets off the one that ligarSelecao attached.
void TF_eDocCancelamentoBase::pesquisarRecepcaoDaLinha()
{
    const QVariant escolhido =
        pesquisar(sqlRecepcoes(qint64(valorDaLinha("codigo_empresa")), qint64(valorDaLinha("sequencial_nota"))), 1);
    if (!escolhido.isNull())
        gravarNaLinha("id_recepcao_produto", escolhido);
}

// Stores the choice without checking it; the destination is checked when Enter is pressed in its
// column, through enterNaLista.
void TF_eDocCancelamentoBase::pesquisarPedidoDestinoDaLinha()
{
    const QVariant escolhido = pesquisar(sqlPedidosDestino(qint64(valorDaLinha("codigo_empresa"))), 1);
    if (!escolhido.isNull())
        gravarNaLinha("sequencial_pedido_destino", escolhido);
}

// --- transfers ----------------------------------------------------------------------------------

bool TF_eDocCancelamentoBase::transferir(double origem, double destino)
{
    const FabricaTransferenciaExpedicao& fabrica = fabricaTransferencia();
    if (!fabrica)
        throw platform::Error(QStringLiteral("A transferência de produtos expedidos não está disponível nesta "
                                             "instalação."));
    // A fresh object serves each transfer and is destroyed on return, also when the call throws.
    const std::unique_ptr<ITransferenciaExpedicao> transferencia = fabrica(this);
    return transferencia->SetarPedidoOrigemDestino(origem, destino);
}

void TF_eDocCancelamentoBase::btnTranferenciaExpedicaoClick()
{
    // Brings vPedidoDestino up to date from the edit. It stays 0 under "Desistência da Venda" and
    // when the edit is empty, and then nothing is transferred.
    atualizarDadosCancelamento();
    if (vPedidoDestino < 1 || !selecaoAberta())
        return;
    ckbRealizaTransferencia->setChecked(transferir(valorDaLinha("sequencial_pedido"), vPedidoDestino));
    // Recorded even when items remained, because some may have been moved; a later change of the
    // order then has them undone in edtPedidoDestinoExit.
    oldPedido = vPedidoDestino;
    if (ckbRealizaTransferencia->isChecked())
        ui::information(QStringLiteral("Transferência Concluída"));
    else
        ui::warning(kRestaramItens + QStringLiteral("\"Transferência Expedição\""));
}

// Works on the current row, which the button's action has positioned beforehand. Without a
// destination in that row nothing happens.
void TF_eDocCancelamentoBase::transferirDaLinha()
{
    if (!selecaoAberta())
        return;
    vPedidoDestino = rdbNovoFaturamento->isChecked() ? int(valorDaLinha("sequencial_pedido_destino")) : 0;
    if (vPedidoDestino <= 0)
        return;
    const bool finalizada = transferir(valorDaLinha("sequencial_pedido"), vPedidoDestino);
    if (finalizada)
        ui::information(QStringLiteral("Transferência Concluída"));
    // The 1 or 0 stored here is what validarTransferenciaRealizada requires and what lets
    // ValidaPedidoDestino skip its checks. An unfinished transfer is stored as 0, so confirming
    // stays blocked.
    gravarNaLinha("finalizada_tranferencia_pedido", finalizada ? 1 : 0);
}

// Undoes the transfer of one document. True means that nothing stands in the way, be it undone or
// not applicable; false means that the goods stayed in the destination.
bool TF_eDocCancelamentoBase::desfazerTransferenciaDocumento(double origem, double destino)
{
    if (!vNotaFaturamento || !selecaoAberta() || vConfirma || origem <= 0 || destino <= 0)
        return true;
    const FabricaTransferenciaExpedicao& fabrica = fabricaTransferencia();
    if (!fabrica)
        return true; // nothing can have been moved
    return fabrica(this)->DesfazerTransferenciaPedidoOrigemDestino(origem, destino);
}

// Called when the motive or the order changes and when the window closes. False tells the caller
// to stop, because goods are still in a destination order. After confirmation it returns at once,
// so the transfers remain.
bool TF_eDocCancelamentoBase::desfazerTransferencias()
{
    if (!vNotaFaturamento || !selecaoAberta() || vConfirma)
        return true;
    const FabricaTransferenciaExpedicao& fabrica = fabricaTransferencia();
    if (!fabrica)
        return true;
    // Path of the single document. vPedidoDestino is the order taken by
    // atualizarDadosCancelamento, not the text now in the edit, so after typing a new number the
    // undo still addresses the former order.
    if (edtPedidoDestino->isVisible() && edtPedidoDestino->isEnabled() && vPedidoDestino > 0) {
        const bool desfeita =
            fabrica(this)->DesfazerTransferenciaPedidoOrigemDestino(valorDaLinha("sequencial_pedido"), vPedidoDestino);
        if (desfeita)
            ckbRealizaTransferencia->setChecked(false);
        return desfeita;
    }
    if (!listaVisivel())
        return true;
    db::Query* s = selecao();
    const std::unique_ptr<ITransferenciaExpedicao> transferencia = fabrica(this);
    bool resultado = true;
    // Ends at the first refusal. Under "Novo Faturamento", with rows A, B and C and a refusal at
    // B, A is marked 0, B and C keep their marks, and the caller receives false.
    for (s->first(); !s->eof() && resultado; s->next()) {
        vPedidoDestino = rdbNovoFaturamento->isChecked() ? int(valorDaLinha("sequencial_pedido_destino")) : 0;
        if (vPedidoDestino <= 0)
            continue;
        resultado = transferencia->DesfazerTransferenciaPedidoOrigemDestino(valorDaLinha("sequencial_pedido"),
                                                                              vPedidoDestino);
        if (resultado)
            gravarNaLinha("finalizada_tranferencia_pedido", 0);
    }
    return resultado;
}

// --- the list -----------------------------------------------------------------------------------

void TF_eDocCancelamentoBase::enterNaLista()
{
    if (!selecaoAberta())
        return;
    db::Query* s = selecao();
    if (rdbNovoFaturamento->isChecked()) {
        db::Field& destino = s->fieldByName(QStringLiteral("sequencial_pedido_destino"));
        // The destination the row held before this entry: its transfer goes back first.
        const double anterior = s->originalValue(destino.index()).toDouble();
        // When the row changes from 100 to 200, the goods are first taken back from 100. If that
        // is refused, 100 is written into the row again, so the number matches where the goods
        // are.
        if (anterior > 0 && anterior != destino.asFloat() &&
            !desfazerTransferenciaDocumento(valorDaLinha("sequencial_pedido"), anterior))
            gravarNaLinha("sequencial_pedido_destino", anterior);
    }
    ValidaPedidoDestino();
}

bool TF_eDocCancelamentoBase::eventFilter(QObject* objeto, QEvent* evento)
{
    // The result is false so that the edit still gets the event and can finish its own handling,
    // such as hiding the cursor. The guard keeps an exception of the checks out of Qt's event
    // delivery.
    if (evento->type() == QEvent::FocusOut && (objeto == edtRecepcaoFisica || objeto == edtPedidoDestino)) {
        ui::runGuarded([&] { objeto == edtRecepcaoFisica ? edtRecepcaoFisicaExit() : edtPedidoDestinoExit(); });
        return false;
    }
    if (evento->type() != QEvent::KeyPress)
        return TF_Single_Form5::eventFilter(objeto, evento);
    const auto* tecla = static_cast<QKeyEvent*>(evento);
    if (tecla->key() == Qt::Key_F3 && (objeto == edtRecepcaoFisica || objeto == edtPedidoDestino)) {
        QToolButton* botao = objeto == edtRecepcaoFisica ? spBtnPesquisaRecepFisica : spBtnPesquisaPedidoDestino;
        // A disabled button means that the motive does not allow this number, so F3 does nothing
        // but is still consumed.
        if (botao->isEnabled())
            botao->click();
        return true;
    }
    if (objeto == cxGrid2Level1NotasFat && (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)) {
        const int coluna = cxGrid2Level1NotasFat->currentIndex().column();
        // Enter validates just in the column of the motive in force; in other columns the key
        // keeps its usual meaning.
        const int daVez = rdbDesistenciaVenda->isChecked() ? RecepcaoFisica : PedidoDestino;
        if (coluna != daVez)
            return TF_Single_Form5::eventFilter(objeto, evento);
        // Becomes true only if enterNaLista returns normally. After an exception the cursor stays
        // on the row, so the user can correct it.
        bool seguir = false;
        ui::runGuarded([&] {
            enterNaLista();
            seguir = true;
        });
        if (seguir) {
            const QModelIndex atual = cxGrid2Level1NotasFat->currentIndex();
            // On the last row the sibling is invalid, and the cursor stays where it is.
            const QModelIndex abaixo = atual.sibling(atual.row() + 1, atual.column());
            if (abaixo.isValid()) {
                cxGrid2Level1NotasFat->setCurrentIndex(abaixo);
                cxGrid2Level1NotasFat->edit(abaixo);
            }
        }
        return true;
    }
    return TF_Single_Form5::eventFilter(objeto, evento);
}

// Adds the reception check to the dataset's events while keeping the handlers the caller had set.
// desligarSelecao puts those back.
void TF_eDocCancelamentoBase::ligarSelecao()
{
    db::Query* s = selecao();
    // A second call must not get through: it would save this form's own handlers as the previous
    // ones, and each would then call itself without end.
    if (!s || m_ligada)
        return;
    m_ligada = s;
    m_afterScrollAnterior = s->afterScroll;
    m_afterPostAnterior = s->afterPost;
    // Under "Desistência da Venda" every row reached or changed has its reception checked.
    const auto verificar = [this](db::DataSet&) {
        // Rows are also scrolled while the window is hidden, when a warning would come out of
        // nowhere; under "Novo Faturamento" no reception is used.
        if (!rdbDesistenciaVenda->isChecked() || !isVisible())
            return;
        // Abort is caught because the check runs inside a scroll or post that is already done.
        // Other exceptions, such as a failed query, still pass to whoever moved the cursor.
        try {
            ValidarRecepcaoFisica();
        } catch (const platform::Abort&) {
            // The warning was shown; the row keeps what was typed.
        }
    };
    // The caller's handler runs first, so the row is as it leaves it when the check reads it.
    s->afterScroll = [this, verificar](db::DataSet& d) {
        if (m_afterScrollAnterior)
            m_afterScrollAnterior(d);
        verificar(d);
    };
    s->afterPost = [this, verificar](db::DataSet& d) {
        if (m_afterPostAnterior)
            m_afterPostAnterior(d);
        verificar(d);
    };
}

// May be called more than once, as happens when closeEvent is followed by the destructor: m_ligada
// is null after the first time and the handlers are not touched again.
void TF_eDocCancelamentoBase::desligarSelecao()
{
    if (auto* s = qobject_cast<db::DataSet*>(m_ligada.data())) {
        s->afterScroll = m_afterScrollAnterior;
        s->afterPost = m_afterPostAnterior;
    }
    m_ligada = nullptr;
}

// --- confirm and leave --------------------------------------------------------------------------

void TF_eDocCancelamentoBase::atualizarDadosCancelamento()
{
    // Copies the screen into the fields that devolver() passes on, with the number of the other
    // motive forced to 0. With several documents both edits are empty and both numbers 0; the
    // values then stand in the rows of the selection.
    const bool desistencia = rdbDesistenciaVenda->isChecked();
    vMotivoCancelamento = desistencia ? QStringLiteral("D") : QStringLiteral("N");
    vRecepcaoFisica = desistencia ? numeroDoTexto(edtRecepcaoFisica->text()) : 0;
    vPedidoDestino = desistencia ? 0 : numeroDoTexto(edtPedidoDestino->text());
}

// Confirms that the goods of a new invoice were moved. The single document answers with its tick,
// the list with a 1 in each row; where neither applies, as for a cancelled sale, the answer is
// true.
bool TF_eDocCancelamentoBase::validarTransferenciaRealizada()
{
    bool realizada = true;
    try {
        if (!pnlRealizouTransferencia->isHidden() && vNotaFaturamento) {
            realizada = ckbRealizaTransferencia->isChecked();
        } else if (listaVisivel() && rdbNovoFaturamento->isChecked() && selecaoAberta()) {
            db::Query* s = selecao();
            // Stops after the first row that is not finished; one is enough to refuse.
            for (s->first(); !s->eof() && realizada; s->next())
                realizada = s->fieldByName(QStringLiteral("finalizada_tranferencia_pedido")).asInteger() == 1;
        }
    } catch (const std::exception&) {
        // A row that cannot be read counts as not transferred, so an error here blocks the
        // confirmation instead of letting it through.
        realizada = false;
    }
    if (!realizada)
        ui::warning(QStringLiteral("ATENÇÃO!\r") + kRestaramItens + QStringLiteral("\"Transferência Expedição."));
    return realizada;
}

// The "&OK" action. It checks first and changes nothing until all checks have passed; each failure
// ends it with the window still open and the input kept.
void TF_eDocCancelamentoBase::SpeedButton3Click()
{
    validaJustificativa(MemoJustificativaCancelamento->toPlainText());
    // Without this flag the motive panels are hidden, so the justification is all that is
    // demanded.
    if (vNotaFaturamento) {
        if (!rdbDesistenciaVenda->isChecked() && !rdbNovoFaturamento->isChecked())
            abortar(QStringLiteral("ATENÇÃO! Informe o Motivo do Cancelamento. Por favor verifique!"));
        const bool desistencia = rdbDesistenciaVenda->isChecked();
        if (listaVisivel() && vQtdNfeSelecComLeitor > 1 && selecaoAberta()) {
            db::Query* s = selecao();
            for (s->first(); !s->eof(); s->next()) {
                const QString documento = s->fieldByName(QStringLiteral("numero_documento")).asString();
                // Leaving the loop at the failing row keeps the dataset on that document, the one
                // named in the message.
                if (desistencia && vExigeRecepcaoFisicaDesistencia &&
                    s->fieldByName(QStringLiteral("id_recepcao_produto")).asInteger() <= 0) {
                    ui::warning(QStringLiteral("ATENÇÃO!\rPara o motivo \"") + kDesistencia +
                                QStringLiteral("\" é obrigatório informar uma Recepção Física encerrada para Documento "
                                               "Nº ") +
                                documento + QStringLiteral(",\r e a mesma se encontra sem preenchimento! Por favor, "
                                                           "verifique!"));
                    return;
                }
                if (!desistencia && s->fieldByName(QStringLiteral("sequencial_pedido_destino")).asInteger() <= 0) {
                    ui::warning(QStringLiteral("ATENÇÃO!\rPara o motivo \"") + kNovoFaturamento +
                                QStringLiteral("\" é obrigatório informar um Pedido de Destino para Documento Nº ") +
                                documento + QStringLiteral(",\r e o mesmo se encontra sem preenchimento! Por favor, "
                                                           "verifique!"));
                    return;
                }
            }
        } else if (!listaVisivel()) {
            // Requires just that a number is present. Whether it is valid was checked when the
            // edit lost the focus.
            if (desistencia && vExistePedidoItensLeitor && vExigeRecepcaoFisicaDesistencia &&
                edtRecepcaoFisica->text().trimmed().isEmpty()) {
                if (edtRecepcaoFisica->isVisible() && edtRecepcaoFisica->isEnabled())
                    edtRecepcaoFisica->setFocus();
                abortar(QStringLiteral("ATENÇÃO! Para o motivo \"") + kDesistencia +
                        QStringLiteral("\" é obrigatório informar uma Recepção Física encerrada e a mesma se encontra "
                                       "sem preenchimento! Por favor, verifique!"));
            }
            if (!desistencia && edtPedidoDestino->text().trimmed().isEmpty()) {
                if (edtPedidoDestino->isVisible() && edtPedidoDestino->isEnabled())
                    edtPedidoDestino->setFocus();
                abortar(QStringLiteral("ATENÇÃO! Para o motivo \"") + kNovoFaturamento +
                        QStringLiteral("\" é obrigatório informar uma Pedido de Destino e o mesmo se encontra sem "
                                       "preenchimento! Por favor, verifique!"));
            }
        }
        // Comes last, so the user is asked for missing numbers before being told about goods that
        // were not moved.
        if (!validarTransferenciaRealizada())
            return;
    }
    // The filter was this form's own; the caller must find the complete selection when devolver()
    // runs.
    if (db::Query* s = selecao())
        s->setFiltered(false);
    // With UTILIZA_NFE at 1 the imprime value is set to 0, so both derived classes pass on 0 even
    // for a confirmed cancellation. Absent, closed or empty parameters leave it as it was.
    const db::DataSet* parametros = parametrosVendas();
    if (parametros && parametros->active() && !parametros->isEmpty() &&
        parametros->fieldByName(QStringLiteral("UTILIZA_NFE")).asInteger() == 1)
        imprime = 0;
    atualizarDadosCancelamento();
    // The caller is told before vConfirma is set: if it throws, the form does not count as
    // confirmed and closing would still undo the transfers. The flag must be set before close(),
    // whose closeEvent reads it.
    devolver(true);
    vConfirma = true;
    close();
}

// The "&Sair" action. The caller gets the data with the answer false, after which close() runs
// closeEvent; that can keep the window open when an undo is refused.
void TF_eDocCancelamentoBase::B_SairClick()
{
    atualizarDadosCancelamento();
    devolver(false);
    if (db::Query* s = selecao())
        s->setFiltered(false);
    close();
}

// All ways of closing meet here, so the undo is asked for here and not in the single buttons.
void TF_eDocCancelamentoBase::closeEvent(QCloseEvent* event)
{
    // Starts as true, so an exception caught by the guard lets the window close; an undo that
    // answers false keeps it open.
    bool desfeitas = true;
    ui::runGuarded([&] { desfeitas = desfazerTransferencias(); });
    if (!desfeitas) {
        event->ignore();
        return;
    }
    // Follows the undo, whose loop needs the filter to meet just the documents of the list.
    if (db::Query* s = selecao())
        s->setFiltered(false);
    desligarSelecao();
    TF_Single_Form5::closeEvent(event);
}

// --- the twins ----------------------------------------------------------------------------------

TF_eDocNFeCancelamento::TF_eDocNFeCancelamento(QWidget* AOwner, db::Query* Q_NFeSelecionada,
                                               db::DataSet* Q_ParametrosVendas, bool pTabRomaneioVisible,
                                               TNotifyEvent pProcedure)
    : TF_eDocCancelamentoBase(AOwner), vQ_NFeSelecionada(Q_NFeSelecionada), vQ_ParametrosVendas(Q_ParametrosVendas),
      vTabRomaneioVisible(pTabRomaneioVisible), vProcedure(std::move(pProcedure))
{
    setObjectName(QStringLiteral("F_eDocNFeCancelamento"));
}

// The form is created on the heap and returned without being shown; AOwner, when given, deletes it
// as its parent.
TF_eDocNFeCancelamento* TF_eDocNFeCancelamento::create(QWidget* AOwner, db::Query* Q_NFeSelecionada,
                                                       db::DataSet* Q_ParametrosVendas, bool pTabRomaneioVisible,
                                                       TNotifyEvent pProcedure)
{
    return new TF_eDocNFeCancelamento(AOwner, Q_NFeSelecionada, Q_ParametrosVendas, pTabRomaneioVisible,
                                      std::move(pProcedure));
}

void TF_eDocNFeCancelamento::informacoesCancelamento(QObject*) {}

// The answer is stored in the form's fields before the callback runs, and the callback receives
// the form itself to read them from. The reprint value is 0 unless confirmed.
void TF_eDocNFeCancelamento::devolver(bool confirmado)
{
    vReimprime = confirmado ? imprime : 0;
    vCancelar = confirmado;
    if (vProcedure)
        vProcedure(this);
}

// The manager is called again from devolver(), long after construction, so it has to outlive the
// form.
TF_eDocCancelamento::TF_eDocCancelamento(IGerenciadorCancelamento& gerenciador, QWidget* dono)
    : TF_eDocCancelamentoBase(dono), m_gerenciador(gerenciador)
{
}

// Passes everything in one call, on confirming and on leaving alike; the last argument tells the
// two apart, and the reprint value is 0 when the user left.
void TF_eDocCancelamento::devolver(bool confirmado)
{
    int reimprime = confirmado ? imprime : 0;
    m_gerenciador.dadosCancelamento(MemoJustificativaCancelamento->toPlainText(), vMotivoCancelamento, reimprime,
                                    vRecepcaoFisica, vPedidoDestino, confirmado);
}
