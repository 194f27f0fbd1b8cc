#include "edoc_companions/U_ExportacaoProdutosExpedidos.h"

#include "edoc_companions/U_eDocCancelamento.h"
#include "edoc_companions/transferencia_caixas.h"
#include "edoc_companions/transferencia_expedicao.h"
#include "forms/C_PesquisaGlobal2.h"
#include "forms/U_NumEdit.h"
#include "forms/exit_handler.h"
#include "forms/key_down_handler.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tc = transferencia_caixas;

namespace {

const QString kConfirmacao = QStringLiteral(".:: Confirmação ::.");
const QString kTodos = QStringLiteral("<Todos>");

[[noreturn]] void abortarComErro(const QString& texto)
{
    ui::error(texto);
    throw platform::Abort();
}

TNumEdit* numero(QWidget* pai, const char* nome, bool separador)
{
    auto* edit = new TNumEdit(pai);
    edit->setObjectName(QLatin1String(nome));
    edit->SetDecimals(0);
    edit->SetShowSeparator(separador);
    edit->setMaximumWidth(110);
    return edit;
}

QToolButton* pesquisa(QWidget* pai, const char* nome)
{
    auto* botao = new QToolButton(pai);
    botao->setObjectName(QLatin1String(nome));
    botao->setIcon(pai->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    botao->setFocusPolicy(Qt::NoFocus);
    return botao;
}

QLabel* rotulo(QWidget* pai, const char* nome, const QString& texto)
{
    auto* label = new QLabel(texto, pai);
    label->setObjectName(QLatin1String(nome));
    return label;
}

QPushButton* seta(QWidget* pai, const char* nome, const QString& texto, const QString& dica)
{
    auto* botao = new QPushButton(texto, pai);
    botao->setObjectName(QLatin1String(nome));
    botao->setToolTip(dica);
    botao->setAutoDefault(false);
    botao->setFixedWidth(48);
    return botao;
}

// The box list's columns; the seventh (the box id) finds a selected row again.
QList<ui::DataSetModel::ColumnDef> colunasCaixas()
{
    const auto coluna = [](const char* campo, const QString& titulo) {
        ui::DataSetModel::ColumnDef c;
        c.fieldName = QLatin1String(campo);
        c.title = titulo;
        return c;
    };
    return {coluna("NUMERO_CAIXA", QStringLiteral("Número Caixa")),
            coluna("PRODUTO", QStringLiteral("Produto")),
            coluna("DATA_PRODUCAO", QStringLiteral("Data Produção")),
            coluna("PESO", QStringLiteral("Peso")),
            coluna("QUANTIDADE", QStringLiteral("Qtde")),
            coluna("CODIGO_SIF", QStringLiteral("SIF")),
            coluna("ID_ITEM_PEDIDO_LOTE", QStringLiteral("Seq Item Lote"))};
}

QString numeroInteiro(double valor)
{
    return QString::number(qint64(valor));
}

// The cancellation dialog's view of the form: one instance per call, owned by the dialog.
class TransferenciaPeloFormulario : public ITransferenciaExpedicao
{
public:
    explicit TransferenciaPeloFormulario(QWidget* dono) : m_form(new TF_ExportacaoProdutosExpedidos(dono)) {}
    ~TransferenciaPeloFormulario() override { delete m_form; }

    bool SetarPedidoOrigemDestino(double AOrigem, double ADestino) override
    {
        m_form->SetarPedidoOrigemDestino(AOrigem, ADestino);
        return m_form->vFinalizadaTransferencia;
    }
    bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) override
    {
        return m_form->DesfazerTransferenciaPedidoOrigemDestino(AOrigem, ADestino);
    }

private:
    TF_ExportacaoProdutosExpedidos* m_form;
};

} // namespace

std::unique_ptr<ITransferenciaExpedicao> criarTransferenciaExpedicao(QWidget* dono)
{
    return std::make_unique<TransferenciaPeloFormulario>(dono);
}

// One side of the form: its controls and what the form keeps of it.
struct TF_ExportacaoProdutosExpedidos::Lado
{
    bool origem;
    TNumEdit* pedido;
    QLabel* cliente;
    TNumEdit* produto;
    QLabel* descricao;
    QToolButton* pesquisaProduto;
    db::Query* lista;
    ui::DBGrid* grade;
    double* pedidoAntigo;
    double* item;
    QString* link;
};

TF_ExportacaoProdutosExpedidos::Lado TF_ExportacaoProdutosExpedidos::origem()
{
    return {true,           nedtPedOrigem, lblPedidoOrigem, Edt_ItemOrigem,        lb_ItemOrigem,    b_item_origem,
            Q_Origem,       cxGridOrigemDBTableView1, &pedidoOrigemAntigo, &nSeqItemPedidoOrigem, &link_PedidoOrigem};
}

TF_ExportacaoProdutosExpedidos::Lado TF_ExportacaoProdutosExpedidos::destino()
{
    return {false,      nedtPedDestino, lblPedidoDestino, Edt_ItemDestino,         Lb_ItemDestino,    b_item_destino,
            Q_Destino,  cxGridDestinoDBTableView1, &pedidoDestinoAntigo, &nSeqItemPedidoDestino, &link_PedidoDestino};
}

TF_ExportacaoProdutosExpedidos::TF_ExportacaoProdutosExpedidos(QWidget* parent) : TF_Single_Form(parent)
{
    setObjectName(QStringLiteral("F_ExportacaoProdutosExpedidos"));
    setWindowTitle(QStringLiteral("Exportação de Produtos Expedidos"));
    criaControles();
    executandoDevolucao = false;
    vFinalizadaTransferencia = false;
    executandoCancelamentoNFe = false;
    vSimilarComposicao = true;
    nTodos = 0;
}

TF_ExportacaoProdutosExpedidos::~TF_ExportacaoProdutosExpedidos()
{
    // The children go after this body: a focus change while they do must not reach the handlers.
    for (QWidget* edit : std::initializer_list<QWidget*>{nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem, Edt_ItemDestino})
        forms::setOnExit(edit, {});
    for (db::Query* lista : {Q_Origem, Q_Destino})
        lista->afterOpen = lista->afterScroll = nullptr;
}

void TF_ExportacaoProdutosExpedidos::criaControles()
{
    auto* layout = new QHBoxLayout(clientArea());

    const auto lado = [this](const char* painel, const char* grupo, const QString& titulo, TNumEdit*& pedido,
                             QToolButton*& psqPedido, QLabel*& cliente, TNumEdit*& produto, QToolButton*& psqProduto,
                             QLabel*& descricao, QFrame*& moldura, ui::DBGrid*& grade, ui::DataSource*& fonte,
                             db::Query*& lista, const char* const nomes[9]) {
        auto* p = new QFrame(clientArea());
        p->setObjectName(QLatin1String(painel));
        auto* externo = new QVBoxLayout(p);
        externo->setContentsMargins(0, 0, 0, 0);
        auto* g = new QGroupBox(titulo, p);
        g->setObjectName(QLatin1String(grupo));
        externo->addWidget(g);
        auto* interno = new QVBoxLayout(g);
        auto* linhaPedido = new QHBoxLayout;
        linhaPedido->addWidget(new QLabel(QStringLiteral("Pedido"), g));
        pedido = numero(g, nomes[0], false);
        psqPedido = pesquisa(g, nomes[1]);
        cliente = rotulo(g, nomes[2], QStringLiteral("-"));
        linhaPedido->addWidget(pedido);
        linhaPedido->addWidget(psqPedido);
        linhaPedido->addWidget(cliente, 1);
        auto* linhaItem = new QHBoxLayout;
        linhaItem->addWidget(new QLabel(QStringLiteral("Item"), g));
        produto = numero(g, nomes[3], true);
        psqProduto = pesquisa(g, nomes[4]);
        descricao = rotulo(g, nomes[5], kTodos);
        linhaItem->addWidget(produto);
        linhaItem->addWidget(psqProduto);
        linhaItem->addWidget(descricao, 1);
        interno->addLayout(linhaPedido);
        interno->addLayout(linhaItem);
        moldura = new QFrame(g);
        moldura->setObjectName(QLatin1String(nomes[6]));
        auto* gradeLayout = new QVBoxLayout(moldura);
        gradeLayout->setContentsMargins(0, 0, 0, 0);
        lista = new db::Query(this);
        lista->setObjectName(QLatin1String(nomes[8]));
        fonte = new ui::DataSource(this, lista);
        grade = new ui::DBGrid(moldura);
        grade->setObjectName(QLatin1String(nomes[7]));
        grade->setDataSource(fonte);
        grade->setColumns(colunasCaixas());
        grade->setReadOnly(true);
        grade->setSelectionBehavior(QAbstractItemView::SelectRows);
        grade->setSelectionMode(QAbstractItemView::ExtendedSelection);
        grade->horizontalHeader()->setSectionsMovable(false);
        gradeLayout->addWidget(grade);
        interno->addWidget(moldura, 1);
        return p;
    };

    static const char* const nomesOrigem[9] = {"nedtPedOrigem",     "btnPsqPedOrigem", "lblPedidoOrigem",
                                               "Edt_ItemOrigem",    "b_item_origem",   "lb_ItemOrigem",
                                               "cxGridOrigem",      "cxGridOrigemDBTableView1", "Q_Origem"};
    static const char* const nomesDestino[9] = {"nedtPedDestino",  "btnPsqPedDestino", "lblPedidoDestino",
                                                "Edt_ItemDestino", "b_item_destino",   "Lb_ItemDestino",
                                                "cxGridDestino",   "cxGridDestinoDBTableView1", "Q_Destino"};
    pnlOrigem = lado("pnlOrigem", "gbOrigem", QStringLiteral(" Origem "), nedtPedOrigem, btnPsqPedOrigem,
                     lblPedidoOrigem, Edt_ItemOrigem, b_item_origem, lb_ItemOrigem, cxGridOrigem,
                     cxGridOrigemDBTableView1, DS_Origem, Q_Origem, nomesOrigem);
    gbOrigem = pnlOrigem->findChild<QGroupBox*>(QStringLiteral("gbOrigem"));

    pnlMeio = new QFrame(clientArea());
    pnlMeio->setObjectName(QStringLiteral("pnlMeio"));
    auto* meio = new QVBoxLayout(pnlMeio);
    meio->addStretch(1);
    btnOrigemDestino = seta(pnlMeio, "btnOrigemDestino", QStringLiteral(">"), QStringLiteral("Insere o registro selecionado"));
    btnOrigemDestinoTodos =
        seta(pnlMeio, "btnOrigemDestinoTodos", QStringLiteral(">>"), QStringLiteral("Insere todos registros"));
    btnDestinoOrigem =
        seta(pnlMeio, "btnDestinoOrigem", QStringLiteral("<"), QStringLiteral("Retorna o registro selecionado"));
    btnDestinoOrigemTodos =
        seta(pnlMeio, "btnDestinoOrigemTodos", QStringLiteral("<<"), QStringLiteral("Retorna todos registros"));
    for (QPushButton* b : {btnOrigemDestino, btnOrigemDestinoTodos, btnDestinoOrigem, btnDestinoOrigemTodos})
        meio->addWidget(b);
    meio->addStretch(1);

    pnlDestino = lado("pnlDestino", "gbDestino", QStringLiteral(" Destino "), nedtPedDestino, btnPsqPedDestino,
                      lblPedidoDestino, Edt_ItemDestino, b_item_destino, Lb_ItemDestino, cxGridDestino,
                      cxGridDestinoDBTableView1, DS_Destino, Q_Destino, nomesDestino);
    gbDestino = pnlDestino->findChild<QGroupBox*>(QStringLiteral("gbDestino"));

    layout->addWidget(pnlOrigem, 1);
    layout->addWidget(pnlMeio);
    layout->addWidget(pnlDestino, 1);

    forms::setOnExit(nedtPedOrigem, [this](QObject*) { nedtPedOrigemExit(); });
    forms::setOnExit(nedtPedDestino, [this](QObject*) { nedtPedDestinoExit(); });
    forms::setOnExit(Edt_ItemOrigem, [this](QObject*) { Edt_ItemOrigemExit(); });
    forms::setOnExit(Edt_ItemDestino, [this](QObject*) { Edt_ItemDestinoExit(); });
    const auto f3 = [](const std::function<void()>& pesquisar) {
        return [pesquisar](QObject*, int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3) {
                key = 0;
                pesquisar();
            }
        };
    };
    forms::setOnKeyDown(nedtPedOrigem, f3([this] { btnPsqPedOrigemClick(); }));
    forms::setOnKeyDown(nedtPedDestino, f3([this] { btnPsqPedDestinoClick(); }));
    forms::setOnKeyDown(Edt_ItemOrigem, f3([this] { b_item_origemClick(); }));
    forms::setOnKeyDown(Edt_ItemDestino, f3([this] { b_item_destinoClick(); }));
    ui::connectGuarded(btnPsqPedOrigem, &QToolButton::clicked, this, &TF_ExportacaoProdutosExpedidos::btnPsqPedOrigemClick);
    ui::connectGuarded(btnPsqPedDestino, &QToolButton::clicked, this,
                       &TF_ExportacaoProdutosExpedidos::btnPsqPedDestinoClick);
    ui::connectGuarded(b_item_origem, &QToolButton::clicked, this, &TF_ExportacaoProdutosExpedidos::b_item_origemClick);
    ui::connectGuarded(b_item_destino, &QToolButton::clicked, this, &TF_ExportacaoProdutosExpedidos::b_item_destinoClick);
    ui::connectGuarded(btnOrigemDestino, &QPushButton::clicked, this,
                       &TF_ExportacaoProdutosExpedidos::btnOrigemDestinoClick);
    ui::connectGuarded(btnOrigemDestinoTodos, &QPushButton::clicked, this,
                       &TF_ExportacaoProdutosExpedidos::btnOrigemDestinoTodosClick);
    ui::connectGuarded(btnDestinoOrigem, &QPushButton::clicked, this,
                       &TF_ExportacaoProdutosExpedidos::btnDestinoOrigemClick);
    ui::connectGuarded(btnDestinoOrigemTodos, &QPushButton::clicked, this,
                       &TF_ExportacaoProdutosExpedidos::btnDestinoOrigemTodosClick);

    // Q_OrigemAfterOpen, Q_DestinoAfterOpen: the weight's format; after every open or scroll the
    // arrow buttons follow the lists.
    for (db::Query* lista : {Q_Origem, Q_Destino}) {
        lista->afterOpen = [this](db::DataSet& ds) {
            if (db::Field* peso = ds.findField(QStringLiteral("PESO")))
                peso->setDisplayFormat(QStringLiteral("##,###,##0.0"));
            atualizarBotoesTransferencia();
        };
        lista->afterScroll = [this](db::DataSet&) { atualizarBotoesTransferencia(); };
    }
    resize(1100, 560);
}

void TF_ExportacaoProdutosExpedidos::focar(QWidget* controle)
{
    if (isVisible() && controle->isEnabled())
        controle->setFocus();
}

// --- order and product entries ------------------------------------------------------------------

void TF_ExportacaoProdutosExpedidos::entradaPedido(Lado lado)
{
    const double pedido = lado.pedido->GetValue();
    if (pedido != 0 && pedido != *lado.pedidoAntigo) {
        lado.lista->close();
        lado.link->clear();
        // Origin: billed orders only in cancellation mode; destination: never billed nor cancelled.
        const bool naoFaturado = !lado.origem || !executandoCancelamentoNFe;
        const bool naoCancelado = !lado.origem;
        QString nome = tc::nomeClientePedido(pedido, tc::kLocal, naoFaturado, naoCancelado);
        QString link = tc::kLocal;
        if (nome.isEmpty()) {
            nome = tc::nomeClientePedido(pedido, tc::kRemoto, naoFaturado, naoCancelado);
            link = tc::kRemoto;
        }
        if (nome.isEmpty()) {
            lado.cliente->clear();
            ui::error(lado.origem ? QStringLiteral("Pedido Inexistente ou já Faturado!")
                                  : QStringLiteral("Pedido Inexistente, Cancelado ou já Faturado!"));
            if (lado.origem || isVisible())
                focar(lado.pedido);
            throw platform::Abort();
        }
        lado.cliente->setText(nome);
        *lado.link = link;
    } else if (pedido == 0) {
        lado.cliente->setText(QStringLiteral("-"));
    }
    if (!lado.origem && nedtPedDestino->GetValue() == nedtPedOrigem->GetValue()) {
        ui::error(QStringLiteral("Pedido de Origem e Destino iguais, verifique!"));
        focar(nedtPedDestino);
        throw platform::Abort();
    }
    *lado.pedidoAntigo = pedido;
}

void TF_ExportacaoProdutosExpedidos::nedtPedOrigemExit()
{
    entradaPedido(origem());
}

void TF_ExportacaoProdutosExpedidos::nedtPedDestinoExit()
{
    entradaPedido(destino());
}

void TF_ExportacaoProdutosExpedidos::entradaProduto(Lado lado)
{
    const double pedido = lado.pedido->GetValue();
    if (pedido == 0)
        return;
    const double codigo = lado.produto->GetValue();
    QString banco = tc::kLocal;
    QList<tc::ItemPedido> itens = tc::itensPedido(pedido, codigo, tc::kLocal, !lado.origem);
    if (itens.isEmpty()) {
        banco = tc::kRemoto;
        itens = tc::itensPedido(pedido, codigo, tc::kRemoto, false);
    }
    const auto recusar = [&](const QString& texto) {
        lado.descricao->clear();
        ui::error(texto);
        focar(lado.produto);
        throw platform::Abort();
    };
    if (itens.isEmpty())
        recusar(QStringLiteral("Item Pedido inexistente!"));
    if (codigo != 0) {
        lado.descricao->setText(itens.first().descricao);
        *lado.item = itens.first().sequencialItemPedido;
    } else {
        if (lado.origem && tc::possuiComposicao(pedido, banco))
            recusar(QStringLiteral("O Pedido Origem possui itens com produto composto! É necessário transferir item a "
                                   "item!"));
        if (lado.origem && tc::possuiSimilar(pedido, banco))
            recusar(QStringLiteral("O Pedido Origem possui itens com produto similar! É necessário transferir item a "
                                   "item!"));
        lado.descricao->setText(kTodos);
        *lado.item = 0;
    }
    lado.lista->close();
    lado.lista->setSqlText(tc::textoListaCaixas(banco));
    lado.lista->paramByName(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(pedido);
    lado.lista->paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsFloat(codigo);
    lado.lista->open();
    if (lado.origem)
        focar(nedtPedDestino);
}

void TF_ExportacaoProdutosExpedidos::Edt_ItemOrigemExit()
{
    entradaProduto(origem());
}

void TF_ExportacaoProdutosExpedidos::Edt_ItemDestinoExit()
{
    entradaProduto(destino());
}

void TF_ExportacaoProdutosExpedidos::atualizarBotoesTransferencia()
{
    const bool origemAberta = Q_Origem->active();
    const bool destinoAberto = Q_Destino->active();
    btnOrigemDestino->setEnabled(origemAberta && !Q_Origem->isEmpty() && destinoAberto);
    btnOrigemDestinoTodos->setEnabled(btnOrigemDestino->isEnabled());
    btnDestinoOrigem->setEnabled(destinoAberto && !Q_Destino->isEmpty() && origemAberta);
    btnDestinoOrigemTodos->setEnabled(btnDestinoOrigem->isEnabled());
}

// --- look-ups -------------------------------------------------------------------------------------

void TF_ExportacaoProdutosExpedidos::pesquisarPedido(Lado lado)
{
    focar(lado.pedido);
    QString sql = lado.origem ? QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO \"Pedido\", P.NUMERO_PEDIDO \"Nr. Pedido\", "
                                               "P.DATA_EMISSAO \"Data Emissão\", C.RAZAO_SOCIAL \"Cliente\" ")
                              : QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO \"Pedido\", P.DATA_EMISSAO \"Data Emissão\", "
                                               "C.RAZAO_SOCIAL \"Cliente\" ");
    sql += QStringLiteral("FROM MERVA_VEN.PEDIDO P JOIN MERVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE");
    if (!lado.origem || !executandoCancelamentoNFe)
        sql += QStringLiteral(" WHERE P.SITUACAO <> 'F'");
    const QVariant escolhido = pesquisaGlobal2().Open(sql, 1, 1, 4, pgWordSearch);
    if (escolhido.isNull())
        return;
    lado.pedido->SetValue(escolhido.toDouble());
    entradaPedido(lado);
}

void TF_ExportacaoProdutosExpedidos::pesquisarProduto(Lado lado)
{
    focar(lado.produto);
    const QString sql = QStringLiteral("SELECT PR.CODIGO_PRODUTO \"Produto\", PR.DESCRICAO \"Descrição\" "
                                       "FROM MERVA_VEN.ITEM_PEDIDO I JOIN MERVA_VEN.PRODUTO PR "
                                       "ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO WHERE I.SEQUENCIAL_PEDIDO = ") +
                        numeroInteiro(lado.pedido->GetValue());
    const QVariant escolhido = pesquisaGlobal2().Open(sql, 1, 1, 4, pgWordSearch);
    if (escolhido.isNull())
        return;
    lado.produto->SetValue(escolhido.toDouble());
    entradaProduto(lado);
}

void TF_ExportacaoProdutosExpedidos::btnPsqPedOrigemClick()
{
    pesquisarPedido(origem());
}

void TF_ExportacaoProdutosExpedidos::btnPsqPedDestinoClick()
{
    pesquisarPedido(destino());
}

void TF_ExportacaoProdutosExpedidos::b_item_origemClick()
{
    pesquisarProduto(origem());
}

void TF_ExportacaoProdutosExpedidos::b_item_destinoClick()
{
    pesquisarProduto(destino());
}

// --- moves ----------------------------------------------------------------------------------------

// ">" and "<" always ask; ">>" and "<<" ask unless the cancellation dialog runs them.
void TF_ExportacaoProdutosExpedidos::mover(int todos, Lado fonte, Lado alvo)
{
    nTodos = todos;
    const bool todas = todos != 0;
    const QString pergunta =
        todas ? QStringLiteral("Deseja transferir todas caixas e atualizar as quantidades dos itens de pedido "
                               "origem/destino ?")
              : QStringLiteral("Deseja transferir as caixas selecionadas e atualizar as quantidades dos itens de "
                               "pedido origem/destino ?");
    if ((todas && executandoCancelamentoNFe) ||
        ui::confirmation(pergunta, ui::Buttons(ui::Button::Yes) | ui::Button::No, kConfirmacao) == ui::Button::Yes)
        transferirCaixas(fonte, alvo, todas);
}

void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoClick()
{
    mover(0, origem(), destino());
}

void TF_ExportacaoProdutosExpedidos::btnOrigemDestinoTodosClick()
{
    mover(1, origem(), destino());
}

void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemClick()
{
    mover(0, destino(), origem());
}

void TF_ExportacaoProdutosExpedidos::btnDestinoOrigemTodosClick()
{
    mover(2, destino(), origem());
}

void TF_ExportacaoProdutosExpedidos::reabrirLista(db::Query& lista)
{
    if (lista.sqlText().isEmpty())
        return;
    lista.close();
    lista.open();
}

void TF_ExportacaoProdutosExpedidos::transferirCaixas(Lado fonte, Lado alvo, bool todas)
{
    LimpaClausulaIn(1);
    LimpaClausulaIn(2);
    db::Query& lista = *fonte.lista;
    if (!lista.active() || lista.isEmpty()) {
        if (vDesfazerTransferenciaPedido)
            return;
        abortarComErro(QStringLiteral("Nenhum Registro encontrado para transferir !"));
    }
    if (Edt_ItemOrigem->GetValue() != 0 && Edt_ItemDestino->GetValue() == 0)
        abortarComErro(QStringLiteral("Selecione o item de destino!"));
    if (todas)
        fonte.grade->selectAll();
    QList<int> linhas;
    for (const QModelIndex& indice : fonte.grade->selectionModel()->selectedRows())
        linhas << indice.row();
    if (linhas.isEmpty())
        abortarComErro(QStringLiteral("Selecione a(s) etiqueta(s) mantendo a tecla CTRL pressionada e clicando na linha "
                                      "desejada !"));
    if (fonte.pedido->GetValue() == 0)
        abortarComErro(QStringLiteral("É necessário selecionar o pedido onde se encontram as etiquetas !"));
    if (alvo.pedido->GetValue() == 0)
        abortarComErro(QStringLiteral("É necessário selecionar o pedido para onde serão movidas as etiquetas !"));
    if (!executandoDevolucao && !executandoCancelamentoNFe && tc::pedidoFaturado(fonte.pedido->GetValue()))
        abortarComErro(QStringLiteral("Não é permitido exportar caixas de Pedidos já Faturados!"));

    QList<tc::Caixa> caixas;
    const auto coluna = [&](const char* nome) { return lista.fieldByName(QLatin1String(nome)).index(); };
    for (const int linha : linhas)
        caixas << tc::Caixa{lista.rowValueAt(linha, coluna("ID_ITEM_PEDIDO_LOTE")).toDouble(),
                            lista.rowValueAt(linha, coluna("SEQUENCIAL_ITEM_PEDIDO")).toDouble(),
                            lista.rowValueAt(linha, coluna("NUMERO_CAIXA")).toString(),
                            lista.rowValueAt(linha, coluna("PRODUTO_EXPEDIDO")).toDouble(),
                            lista.rowValueAt(linha, coluna("PRODUTO")).toString()};

    // The items the boxes leave are recomputed, except from an order being invoiced again or
    // returned; an undo recomputes them, since the boxes leave the order they were moved to.
    const bool semAtualizarOrigem = (executandoDevolucao || executandoCancelamentoNFe) && !vDesfazerTransferenciaPedido;
    lista.disableControls();
    tc::Resultado resultado;
    try {
        resultado = tc::transferir({fonte.pedido->GetValue(), *fonte.link, 0},
                                   {alvo.pedido->GetValue(), *alvo.link, *alvo.item}, caixas, semAtualizarOrigem);
    } catch (...) {
        lista.enableControls();
        reabrirLista(*Q_Origem);
        reabrirLista(*Q_Destino);
        throw;
    }
    lista.enableControls();
    reabrirLista(*Q_Origem);
    reabrirLista(*Q_Destino);
    if (!resultado.faltantes.isEmpty())
        ui::information(resultado.faltantes);
}

// --- cancellation mode ----------------------------------------------------------------------------

void TF_ExportacaoProdutosExpedidos::SetarPedidoOrigemDestino(double AOrigem, double ADestino)
{
    if (AOrigem == 0 || ADestino == 0)
        return;
    executandoCancelamentoNFe = true;
    vSimilarComposicao = false;
    nedtPedOrigem->SetValue(AOrigem);
    Edt_ItemOrigem->SetValue(0);
    nedtPedDestino->SetValue(ADestino);
    Edt_ItemDestino->SetValue(0);
    vSimilarComposicao = tc::possuiComposicao(AOrigem, tc::kLocal) || tc::possuiSimilar(AOrigem, tc::kLocal);
    if (!vDesfazerTransferenciaPedido) {
        ui::showModal(*this);
        FormClose();
    }
}

void TF_ExportacaoProdutosExpedidos::FormShow()
{
    TF_Single_Form::FormShow();
    for (QPushButton* b : {btnOrigemDestino, btnOrigemDestinoTodos, btnDestinoOrigem, btnDestinoOrigemTodos})
        b->setEnabled(false);
    if (nedtPedOrigem->GetValue() != 0) {
        nedtPedOrigemExit();
        nedtPedOrigem->setEnabled(false);
    }
    if (nedtPedDestino->GetValue() != 0) {
        nedtPedDestinoExit();
        nedtPedDestino->setEnabled(false);
    }
    if (!executandoCancelamentoNFe || vDesfazerTransferenciaPedido)
        return;
    if (!vSimilarComposicao) {
        Edt_ItemOrigem->setEnabled(true);
        Edt_ItemOrigemExit();
        btnOrigemDestinoTodos->setEnabled(true);
        if (Q_Origem->active() && !Q_Origem->isEmpty())
            btnOrigemDestinoTodosClick();
        Edt_ItemDestino->setEnabled(true);
        Edt_ItemDestinoExit();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem, Edt_ItemDestino,
                                                      pnlOrigem, pnlDestino, pnlMeio, btnDestinoOrigemTodos,
                                                      btnDestinoOrigem, btnOrigemDestinoTodos, b_item_origem,
                                                      b_item_destino})
        w->setEnabled(vSimilarComposicao);
    btnPsqPedOrigem->setEnabled(false);
    btnPsqPedDestino->setEnabled(false);
}

void TF_ExportacaoProdutosExpedidos::FormClose()
{
    vFinalizadaTransferencia = false;
    if (!executandoCancelamentoNFe || nedtPedOrigem->GetValue() <= 0)
        return;
    if (!vSimilarComposicao) {
        reabrirLista(*Q_Origem);
        vFinalizadaTransferencia = Q_Origem->active() && Q_Origem->isEmpty();
        return;
    }
    db::Query produtos;
    produtos.setSqlText(QStringLiteral("SELECT /*PRG#5109*/ PR.CODIGO_PRODUTO, PR.DESCRICAO FROM MERVA_VEN.ITEM_PEDIDO I "
                                       "JOIN MERVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                                       "WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO"));
    produtos.paramByName(QStringLiteral("PEDIDO")).setAsFloat(nedtPedOrigem->GetValue());
    produtos.open();
    vFinalizadaTransferencia = !produtos.isEmpty();
    Edt_ItemOrigem->setEnabled(true);
    for (produtos.first(); !produtos.eof(); produtos.next()) {
        Edt_ItemOrigem->SetValue(produtos.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asFloat());
        Edt_ItemOrigemExit();
        if (vFinalizadaTransferencia)
            vFinalizadaTransferencia = Q_Origem->isEmpty();
    }
}

bool TF_ExportacaoProdutosExpedidos::DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino)
{
    if (AOrigem == 0 || ADestino == 0)
        return true;
    vDesfazerTransferenciaPedido = true;
    executandoCancelamentoNFe = true;
    vSimilarComposicao = false;
    SetarPedidoOrigemDestino(AOrigem, ADestino);
    for (TNumEdit* e : {nedtPedOrigem, nedtPedDestino, Edt_ItemOrigem, Edt_ItemDestino})
        e->setEnabled(true);
    nedtPedOrigem->SetValue(AOrigem);
    nedtPedDestino->SetValue(ADestino);
    Edt_ItemOrigem->SetValue(0);
    Edt_ItemDestino->SetValue(0);
    FormShow();
    if (vSimilarComposicao) {
        if (!tc::pedidoPossuiCaixas(ADestino))
            return true;
        ui::error(QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra "
                                 "serem transferidos para o Pedido de Destino! Por favor, clique novamente em "
                                 "\"Transferência Expedição\" de todos os Pedidos de Destino"));
        return false;
    }
    Edt_ItemOrigem->setEnabled(true);
    Edt_ItemDestino->setEnabled(true);
    Edt_ItemOrigemExit();
    Edt_ItemDestinoExit();
    btnDestinoOrigemTodos->setEnabled(true);
    btnDestinoOrigemTodosClick();
    return true;
}
