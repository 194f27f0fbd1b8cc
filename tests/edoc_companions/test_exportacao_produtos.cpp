#include "edoc_companions/U_ExportacaoProdutosExpedidos.h"
#include "edoc_companions/U_eDocCancelamento.h"
#include "edoc_companions/transferencia_expedicao.h"

#include "forms/U_NumEdit.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/scripted_ui.h"
#include "support/fixture_helpers.h"
#include "support/master_database.h"
#include "support/test_database.h"

#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Orders 100 (origin) and 200 (destination) of this database, 300 only in the master database,
// 400 billed. Products 1 and 2 exist in every order kind; product 3 only in the origin.
// Origin items: 1001 and 1003 of product 1, 1002 of product 2, 1004 of product 3.
// Boxes: CX1, CX2 on 1001, CX3 on 1002, CX4 on 1003, CX5 on 1004.
class ExportacaoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* banco : {"", "@MASTER"}) {
            exec("INSERT INTO MERVA_FIN.CLIENTE%1 (CODIGO_CLIENTE, RAZAO_SOCIAL) VALUES (1, 'Frigorífico Sul')", banco);
            for (const auto& [id, codigo, nome] : {std::tuple{1, "11", "Costela"}, {2, "22", "Picanha"},
                                                   {3, "33", "Cupim"}})
                exec(QStringLiteral("INSERT INTO MERVA_VEN.PRODUTO%1 (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) "
                                    "VALUES (%2, '%3', '%4')")
                         .arg(QLatin1String(banco))
                         .arg(id)
                         .arg(QLatin1String(codigo), QLatin1String(nome)));
        }
        exec("INSERT INTO MERVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, GERA_CONSISTENCIA_ENTRADA) "
             "VALUES (7, 'Exportação', 1)");
        pedido(100, "A", "", 7);
        pedido(200, "A", "");
        pedido(400, "F", "");
        pedido(300, "A", "@MASTER");
        item(1001, 100, 1);
        item(1002, 100, 2);
        item(1003, 100, 1);
        item(1004, 100, 3);
        item(2001, 200, 1);
        item(2002, 200, 2);
        item(3001, 300, 1, "@MASTER");
        item(3002, 300, 2, "@MASTER");
        caixa(1, 1001, "CX1", 1);
        caixa(2, 1001, "CX2", 1);
        caixa(3, 1002, "CX3", 2);
        caixa(4, 1003, "CX4", 1);
        caixa(5, 1004, "CX5", 3);
        for (int i = 1; i <= 5; ++i)
            exec(QStringLiteral("INSERT INTO MERVA_VEN.CONSISTENCIA_ITEM_RECEPCAO (ID_CONSISTENCIA_ITEM_RECEPCAO, "
                                "SEQUENCIAL_PEDIDO, NUMERO_CAIXA) VALUES (%1, 100, 'CX%1')")
                     .arg(i));
    }

    void exec(const QString& sql) { m_banco.exec(sql); }
    void exec(const char* sql) { exec(QString::fromUtf8(sql)); }
    // In this database ("") or the master one ("@MASTER"): "%1" follows the table's name.
    void exec(const char* sql, const char* banco) { exec(QString::fromUtf8(sql).arg(QLatin1String(banco))); }
    void pedido(int id, const char* situacao, const char* banco, int categoria = 0)
    {
        exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO%1 (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO, "
                            "SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (%2, 1, 1, '%3', %4)")
                 .arg(QLatin1String(banco))
                 .arg(id)
                 .arg(QLatin1String(situacao))
                 .arg(categoria ? QString::number(categoria) : QStringLiteral("NULL")));
    }
    void item(int id, int pedido, int produto, const char* banco = "")
    {
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ITEM_PEDIDO%1 (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                            "SEQUENCIAL_PRODUTO) VALUES (%2, %3, %4)")
                 .arg(QLatin1String(banco))
                 .arg(id)
                 .arg(pedido)
                 .arg(produto));
    }
    void caixa(int id, int item, const char* numero, int produto)
    {
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                            "NUMERO_CAIXA, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, ID_ITEM_RECEPCAO_PRODUTO, LIBERADO) "
                            "VALUES (%1, %2, '%3', %4, 1, 10.5, 77, 0)")
                 .arg(id)
                 .arg(item)
                 .arg(QLatin1String(numero))
                 .arg(produto));
    }

    QVariant valor(const QString& sql)
    {
        db::Query q;
        q.setSqlText(sql);
        q.open();
        return q.isEmpty() ? QVariant() : q.fields(0).value();
    }
    // The first column of every row, joined by blanks.
    QString linhas(const QString& sql)
    {
        db::Query q;
        q.setSqlText(sql);
        q.open();
        QStringList valores;
        for (q.first(); !q.eof(); q.next())
            valores << q.fields(0).asString();
        return valores.join(QLatin1Char(' '));
    }
    // Box number -> the item it hangs on, in one database.
    QString caixas(const char* banco = "")
    {
        return linhas(QStringLiteral("SELECT NUMERO_CAIXA || ':' || SEQUENCIAL_ITEM_PEDIDO FROM "
                                     "MERVA_VEN.ITEM_PEDIDO_LOTE%1 ORDER BY NUMERO_CAIXA")
                          .arg(QLatin1String(banco)));
    }
    QString controles()
    {
        return linhas(QStringLiteral("SELECT NUMERO_CAIXA || ':' || SEQUENCIAL_PEDIDO_ORIGEM || '>' || "
                                     "SEQUENCIAL_PEDIDO_DESTINO || '/' || SEQUENCIAL_ITEM_PEDIDO_ORIGEM FROM "
                                     "MERVA_VEN.CONTROLE_ETIQUETA ORDER BY ID_CONTROLE_ETIQUETA"));
    }
    QString consistencias()
    {
        return linhas(QStringLiteral("SELECT NUMERO_CAIXA FROM MERVA_VEN.CONSISTENCIA_ITEM_RECEPCAO ORDER BY 1"));
    }

    // Both orders entered (and their lists filled) as the user does it.
    void abrir(TF_ExportacaoProdutosExpedidos& f, double origem, double destino)
    {
        f.nedtPedOrigem->SetValue(origem);
        f.nedtPedOrigemExit();
        f.nedtPedDestino->SetValue(destino);
        f.nedtPedDestinoExit();
        f.Edt_ItemOrigemExit();
        f.Edt_ItemDestinoExit();
    }
    void selecionar(ui::DBGrid& grade, const QStringList& numeros)
    {
        db::DataSet& lista = *grade.dataSource()->dataSet();
        grade.clearSelection();
        const int coluna = lista.fieldByName(QStringLiteral("NUMERO_CAIXA")).index();
        for (int linha = 0; linha < lista.recordCount(); ++linha)
            if (numeros.contains(lista.rowValueAt(linha, coluna).toString()))
                grade.selectionModel()->select(grade.model()->index(linha, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList mensagens() const
    {
        QStringList m;
        for (const auto& r : m_dialogos.records())
            m << tipoDialogo(r.kind) + QStringLiteral(": ") + r.text;
        return m;
    }

    TestDatabase m_banco;
    MasterDatabase m_master{m_banco};
    ui::ScriptedDialogs m_dialogos;
    ui::ScriptedModals m_modais;
};

// ">" with several boxes: those whose product has an item in the destination move, each to the
// first item of its product; the other stays and is named once; consistency rows go for the moved
// boxes only; each moved box gets its control row; the items are recomputed.
TEST_F(ExportacaoTest, SelectedBoxesMoveToMatchingItemsAndMissingProductsStay)
{
    TF_ExportacaoProdutosExpedidos f;
    abrir(f, 100, 200);
    EXPECT_EQ(f.lblPedidoOrigem->text(), QStringLiteral("Frigorífico Sul"));
    EXPECT_EQ(f.lb_ItemOrigem->text(), QStringLiteral("<Todos>"));
    ASSERT_EQ(f.Q_Origem->recordCount(), 5);
    EXPECT_TRUE(f.btnOrigemDestino->isEnabled());
    EXPECT_FALSE(f.btnDestinoOrigem->isEnabled()); // the destination has no box yet
    EXPECT_EQ(f.Q_Origem->fieldByName(QStringLiteral("PRODUTO")).asString(), QStringLiteral("00000011 - Costela"));

    selecionar(*f.cxGridOrigemDBTableView1, {QStringLiteral("CX1"), QStringLiteral("CX3"), QStringLiteral("CX5")});
    m_dialogos.answer(ui::Button::Yes);
    m_dialogos.answer(ui::Button::Ok);
    f.btnOrigemDestinoClick();

    EXPECT_EQ(caixas(), QStringLiteral("CX1:2001 CX2:1001 CX3:2002 CX4:1003 CX5:1004"));
    EXPECT_EQ(controles(), QStringLiteral("CX1:100>200/1001 CX3:100>200/1002"));
    EXPECT_EQ(consistencias(), QStringLiteral("CX2 CX4 CX5"));
    EXPECT_EQ(valor(QStringLiteral("SELECT QUANTIDADE_EXPEDIDA || '/' || EXPEDIDO FROM MERVA_VEN.ITEM_PEDIDO "
                                   "WHERE SEQUENCIAL_ITEM_PEDIDO = 2001"))
                  .toString(),
              QStringLiteral("1/1"));
    EXPECT_EQ(valor(QStringLiteral("SELECT QUANTIDADE_EXPEDIDA FROM MERVA_VEN.ITEM_PEDIDO "
                                   "WHERE SEQUENCIAL_ITEM_PEDIDO = 1001"))
                  .toInt(),
              1);
    ASSERT_EQ(m_dialogos.records().size(), 2u);
    EXPECT_EQ(m_dialogos.records()[0].caption, QStringLiteral(".:: Confirmação ::."));
    EXPECT_EQ(mensagens()[1], QStringLiteral("informação: Os seguintes produtos não estão cadastrados no pedido destino "
                                             "e não puderam ser transferidos.\r00000033 - Cupim"));
    EXPECT_EQ(f.Q_Destino->recordCount(), 2); // the lists were read again
}

// Back along a recorded transfer a box returns to the item it left (not the first item of its
// product) and the record goes; a move on to a third order records that move.
TEST_F(ExportacaoTest, MovingBackReturnsToTheItemTheBoxCameFrom)
{
    TF_ExportacaoProdutosExpedidos f;
    abrir(f, 100, 200);
    selecionar(*f.cxGridOrigemDBTableView1, {QStringLiteral("CX4")});
    m_dialogos.answer(ui::Button::Yes);
    f.btnOrigemDestinoClick();
    EXPECT_EQ(controles(), QStringLiteral("CX4:100>200/1003"));

    selecionar(*f.cxGridDestinoDBTableView1, {QStringLiteral("CX4")});
    m_dialogos.answer(ui::Button::Yes);
    f.btnDestinoOrigemClick();
    EXPECT_EQ(caixas(), QStringLiteral("CX1:1001 CX2:1001 CX3:1002 CX4:1003 CX5:1004"));
    EXPECT_EQ(controles(), QString());

    // 100 > 200 > 300 (master) > 200: the last move reverses the newest record only.
    selecionar(*f.cxGridOrigemDBTableView1, {QStringLiteral("CX1")});
    m_dialogos.answer(ui::Button::Yes);
    f.btnOrigemDestinoClick();
    TF_ExportacaoProdutosExpedidos g;
    abrir(g, 200, 300);
    m_dialogos.answer(ui::Button::Yes);
    g.btnOrigemDestinoTodosClick();
    EXPECT_EQ(controles(), QStringLiteral("CX1:100>200/1001 CX1:200>300/2001"));
    m_dialogos.answer(ui::Button::Yes);
    g.btnDestinoOrigemTodosClick();
    EXPECT_EQ(controles(), QStringLiteral("CX1:100>200/1001"));
    EXPECT_EQ(caixas(), QStringLiteral("CX1:2001 CX2:1001 CX3:1002 CX4:1003 CX5:1004"));
}

// Between the two databases a box is copied with a new id of the receiving database's sequence,
// released, without its reception, return and account columns, and deleted where it was.
TEST_F(ExportacaoTest, BoxesCrossToTheMasterDatabaseAndBack)
{
    TF_ExportacaoProdutosExpedidos f;
    abrir(f, 100, 300);
    EXPECT_EQ(f.Q_Destino->active(), true);
    selecionar(*f.cxGridOrigemDBTableView1, {QStringLiteral("CX3")});
    m_dialogos.answer(ui::Button::Yes);
    f.btnOrigemDestinoClick();

    EXPECT_EQ(caixas(), QStringLiteral("CX1:1001 CX2:1001 CX4:1003 CX5:1004"));
    EXPECT_EQ(caixas("@MASTER"), QStringLiteral("CX3:3002"));
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_ITEM_PEDIDO_LOTE || '/' || LIBERADO || '/' || "
                                   "NVL(ID_ITEM_RECEPCAO_PRODUTO, 0) || '/' || PESO || '/' || USUARIO_CRIACAO "
                                   "FROM MERVA_VEN.ITEM_PEDIDO_LOTE@MASTER"))
                  .toString(),
              QStringLiteral("1000/1/0/10,5/MERVA"));
    EXPECT_EQ(f.Q_Destino->fieldByName(QStringLiteral("TIPO")).asString(), QStringLiteral("REMOTO"));
    EXPECT_EQ(valor(QStringLiteral("SELECT EXPEDIDO FROM MERVA_VEN.ITEM_PEDIDO@MASTER WHERE SEQUENCIAL_ITEM_PEDIDO = 3002"))
                  .toInt(),
              1);

    selecionar(*f.cxGridDestinoDBTableView1, {QStringLiteral("CX3")});
    m_dialogos.answer(ui::Button::Yes);
    f.btnDestinoOrigemClick();
    EXPECT_EQ(caixas("@MASTER"), QString());
    EXPECT_EQ(valor(QStringLiteral("SELECT SEQUENCIAL_ITEM_PEDIDO || '/' || ID_ITEM_PEDIDO_LOTE FROM "
                                   "MERVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 'CX3'"))
                  .toString(),
              QStringLiteral("1002/1000"));
    EXPECT_EQ(controles(), QString());
}

// The entry checks refuse before anything is written.
TEST_F(ExportacaoTest, EntriesRefuseUnknownBilledAndEqualOrders)
{
    struct Caso
    {
        double origem;
        double destino;
        bool cancelamento;
        const char* mensagem; // empty: accepted
    };
    const Caso casos[] = {
        {400, 200, false, "Pedido Inexistente ou já Faturado!"},
        {400, 200, true, ""},
        {100, 400, false, "Pedido Inexistente, Cancelado ou já Faturado!"},
        {100, 999, false, "Pedido Inexistente, Cancelado ou já Faturado!"},
        {0, 0, false, "Pedido de Origem e Destino iguais, verifique!"},
        {100, 100, false, "Pedido de Origem e Destino iguais, verifique!"},
        {100, 300, false, ""},
    };
    for (const Caso& caso : casos) {
        TF_ExportacaoProdutosExpedidos f;
        f.executandoCancelamentoNFe = caso.cancelamento;
        const QString esperado = QString::fromUtf8(caso.mensagem);
        if (!esperado.isEmpty())
            m_dialogos.answer(ui::Button::Ok);
        bool recusado = false;
        try {
            f.nedtPedOrigem->SetValue(caso.origem);
            f.nedtPedOrigemExit();
            f.nedtPedDestino->SetValue(caso.destino);
            f.nedtPedDestinoExit();
        } catch (const platform::Abort&) {
            recusado = true;
        }
        EXPECT_EQ(recusado, !esperado.isEmpty()) << caso.origem << ">" << caso.destino;
        if (recusado) {
            EXPECT_EQ(mensagens().last(), QStringLiteral("erro: ") + esperado);
        }
    }
    EXPECT_EQ(controles(), QString());
    EXPECT_EQ(caixas(), QStringLiteral("CX1:1001 CX2:1001 CX3:1002 CX4:1003 CX5:1004"));

    // A billed source order cannot give boxes away in free mode.
    exec("UPDATE MERVA_VEN.PEDIDO SET SITUACAO = 'F' WHERE SEQUENCIAL_PEDIDO = 100");
    TF_ExportacaoProdutosExpedidos f;
    f.executandoCancelamentoNFe = true; // accepts the billed origin order
    abrir(f, 100, 200);
    f.executandoCancelamentoNFe = false;
    m_dialogos.answer(ui::Button::Yes);
    m_dialogos.answer(ui::Button::Ok);
    EXPECT_THROW(f.btnOrigemDestinoTodosClick(), platform::Abort);
    EXPECT_EQ(mensagens().last(), QStringLiteral("erro: Não é permitido exportar caixas de Pedidos já Faturados!"));
}

// The cancellation dialog's transfer: shown, the form moves every box by itself; it reports the
// transfer finished only when the origin order has no box left. The undo moves them back, to the
// items they came from, and recomputes the items on both sides.
TEST_F(ExportacaoTest, CancellationModeMovesEverythingAndTheUndoRestoresIt)
{
    exec("DELETE FROM MERVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 'CX5'");
    exec("UPDATE MERVA_VEN.PEDIDO SET SITUACAO = 'F' WHERE SEQUENCIAL_PEDIDO = 100");
    const QString inicial = caixas();
    registrarTransferenciaExpedicao({}); // the dialog's own form
    bool finalizada = false;
    m_modais.answer([&](QDialog& form) {
        auto& f = dynamic_cast<TF_ExportacaoProdutosExpedidos&>(form);
        EXPECT_FALSE(f.btnOrigemDestinoTodos->isEnabled()); // the user can only look
        EXPECT_EQ(f.Q_Origem->recordCount(), 0);
        EXPECT_EQ(f.Q_Destino->recordCount(), 4);
        return int(QDialog::Accepted);
    });
    {
        QWidget dono;
        finalizada = criarTransferenciaExpedicao(&dono)->SetarPedidoOrigemDestino(100, 200);
    }
    EXPECT_TRUE(finalizada);
    EXPECT_EQ(caixas(), QStringLiteral("CX1:2001 CX2:2001 CX3:2002 CX4:2001"));
    EXPECT_EQ(m_dialogos.records().size(), 0u); // no question in cancellation mode
    // The billed order's items are not recomputed on the way out.
    EXPECT_TRUE(valor(QStringLiteral("SELECT QUANTIDADE_EXPEDIDA FROM MERVA_VEN.ITEM_PEDIDO "
                                     "WHERE SEQUENCIAL_ITEM_PEDIDO = 1001"))
                    .isNull());

    bool desfeita = false;
    {
        QWidget dono;
        desfeita = criarTransferenciaExpedicao(&dono)->DesfazerTransferenciaPedidoOrigemDestino(100, 200);
    }
    EXPECT_TRUE(desfeita);
    EXPECT_EQ(caixas(), inicial);
    EXPECT_EQ(controles(), QString());
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(QUANTIDADE_EXPEDIDA) FROM MERVA_VEN.ITEM_PEDIDO "
                                   "WHERE SEQUENCIAL_PEDIDO = 200"))
                  .toInt(),
              0);
    EXPECT_EQ(valor(QStringLiteral("SELECT QUANTIDADE_EXPEDIDA FROM MERVA_VEN.ITEM_PEDIDO "
                                   "WHERE SEQUENCIAL_ITEM_PEDIDO = 1001"))
                  .toInt(),
              2);
    EXPECT_EQ(m_modais.pending(), 0);
}

// An origin order with a composed product moves item by item: the whole-order entry is refused,
// the form opens for the user, and the undo refuses while the destination still holds boxes.
TEST_F(ExportacaoTest, ComposedProductsMoveItemByItem)
{
    exec("UPDATE MERVA_VEN.PRODUTO SET ROMANEIO_COMPOSICAO = 1 WHERE SEQUENCIAL_PRODUTO = 2");
    {
        TF_ExportacaoProdutosExpedidos f;
        f.nedtPedOrigem->SetValue(100);
        f.nedtPedOrigemExit();
        m_dialogos.answer(ui::Button::Ok);
        EXPECT_THROW(f.Edt_ItemOrigemExit(), platform::Abort);
        EXPECT_EQ(mensagens().last(), QStringLiteral("erro: O Pedido Origem possui itens com produto composto! É "
                                                     "necessário transferir item a item!"));
        f.Edt_ItemOrigem->SetValue(22);
        f.Edt_ItemOrigemExit();
        EXPECT_EQ(f.Q_Origem->recordCount(), 1);
    }
    m_modais.answer([&](QDialog& form) {
        auto& f = dynamic_cast<TF_ExportacaoProdutosExpedidos&>(form);
        EXPECT_TRUE(f.Edt_ItemOrigem->isEnabled());
        f.Edt_ItemOrigem->SetValue(22);
        f.Edt_ItemOrigemExit();
        f.Edt_ItemDestino->SetValue(22);
        f.Edt_ItemDestinoExit();
        f.btnOrigemDestinoTodosClick();
        return int(QDialog::Accepted);
    });
    TF_ExportacaoProdutosExpedidos f;
    f.SetarPedidoOrigemDestino(100, 200);
    EXPECT_FALSE(f.vFinalizadaTransferencia); // product 1 and 3 boxes are still in the origin
    EXPECT_EQ(caixas(), QStringLiteral("CX1:1001 CX2:1001 CX3:2002 CX4:1003 CX5:1004"));

    TF_ExportacaoProdutosExpedidos desfazer;
    m_dialogos.answer(ui::Button::Ok);
    EXPECT_FALSE(desfazer.DesfazerTransferenciaPedidoOrigemDestino(100, 200));
    EXPECT_TRUE(mensagens().last().startsWith(QStringLiteral("erro: Não é possível prosseguir com o Cancelamento")));
    exec("DELETE FROM MERVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 'CX3'");
    TF_ExportacaoProdutosExpedidos depois;
    EXPECT_TRUE(depois.DesfazerTransferenciaPedidoOrigemDestino(100, 200));
}

} // namespace
