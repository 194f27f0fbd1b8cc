#include "edoc_companions/U_eDocCancelamento.h"

#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/scripted_ui.h"
#include "support/fixture_helpers.h"
#include "support/test_database.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kJustificativa = QStringLiteral("Cliente desistiu");                    // 16
const QString kCurta = QStringLiteral("Erro digitação");                              // 14
const QString kRestaram = QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da "
                                         "expedição pra serem transferidos para o Pedido de Destino! Por favor, "
                                         "clique novamente em ");

// The shipped-box transfer as the test drives it: every call recorded, answers from its fields.
class TransferenciaGravada : public ITransferenciaExpedicao
{
public:
    explicit TransferenciaGravada(QStringList& chamadas, bool& finaliza, bool& desfaz)
        : m_chamadas(chamadas), m_finaliza(finaliza), m_desfaz(desfaz)
    {
    }
    bool SetarPedidoOrigemDestino(double AOrigem, double ADestino) override
    {
        m_chamadas << QStringLiteral("transfere %1>%2").arg(AOrigem).arg(ADestino);
        return m_finaliza;
    }
    bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) override
    {
        m_chamadas << QStringLiteral("desfaz %1>%2").arg(AOrigem).arg(ADestino);
        return m_desfaz;
    }

private:
    QStringList& m_chamadas;
    bool& m_finaliza;
    bool& m_desfaz;
};

class CancelamentoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Company 1's sales parameters; orders 100 (the invoices' origin) to 103 on romaneios.
        exec("INSERT INTO MERVA_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE, EXIGE_RECEPCAO_CANCELAMENTO, "
             "REALIZA_RECEPCAO_AUTO) VALUES (1, 0, 0, 0)");
        exec("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, EXPEDIDO) VALUES (501, 1, 1)");
        exec("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, EXPEDIDO) VALUES (502, 1, 0)");
        exec("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO, SEQUENCIAL_ROMANEIO) "
             "VALUES (100, 1, 'A', 501)");
        exec("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO, SEQUENCIAL_ROMANEIO) "
             "VALUES (101, 1, 'A', 502)");
        exec("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO, SEQUENCIAL_ROMANEIO) "
             "VALUES (102, 1, 'D', 502)");
        exec("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO, SEQUENCIAL_ROMANEIO) "
             "VALUES (103, 1, 'A', 501)");
        exec("INSERT INTO MERVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
             "MODO_EMBARQUE) VALUES (1, 100, 1, 'L')");
        exec("INSERT INTO MERVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
             "VALUES (2, 101, 1)");
        exec("INSERT INTO MERVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (1, 1)");
        exec("INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (1, '1', 'Caixa')");
        exec("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO) VALUES (11, 100)");
        // A closed reception (with an item) of note 11, and an open one.
        exec("INSERT INTO MERVA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, "
             "SEQUENCIAL_NOTA_SAIDA, DATA_ENCERRAMENTO) VALUES (31, 1, 'N', 11, SYSDATE)");
        exec("INSERT INTO MERVA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, "
             "SEQUENCIAL_NOTA_SAIDA) VALUES (32, 1, 'N', 11)");
        exec("INSERT INTO MERVA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO) VALUES (1, 31)");
        exec("INSERT INTO MERVA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO) VALUES (2, 32)");

        m_parametros.setSqlText(QStringLiteral("SELECT UTILIZA_NFE FROM MERVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = 1"));
        m_parametros.open();
        registrarTransferenciaExpedicao([this](QWidget*) {
            return std::make_unique<TransferenciaGravada>(m_transferencias, m_finaliza, m_desfaz);
        });
    }
    void TearDown() override { registrarTransferenciaExpedicao({}); }

    void exec(const char* sql) { m_banco.exec(QString::fromUtf8(sql)); }

    // The manager's NF-e selection: one row per (number, reader items), cached, never written.
    void selecionar(const QList<QPair<int, int>>& notas)
    {
        QStringList linhas;
        int i = 0;
        for (const auto& [numero, leitor] : notas)
            linhas << QStringLiteral("SELECT %1 ID_NOTA_FISCAL, %2 NUMERO_DOCUMENTO, %3 SEQUENCIAL_NOTA, 1 CODIGO_EMPRESA, "
                                     "%4 SEQUENCIAL_PEDIDO, %5 QTD_ITENS_LEITOR, 0 ID_RECEPCAO_PRODUTO, "
                                     "0 SEQUENCIAL_PEDIDO_DESTINO, 0 FINALIZADA_TRANFERENCIA_PEDIDO FROM DUAL")
                          .arg(600 + i)
                          .arg(numero)
                          .arg(11 + i)
                          .arg(100 + 10 * i)
                          .arg(leitor);
        ++i;
        m_selecao = std::make_unique<db::Query>();
        m_selecao->setSqlText(linhas.join(QStringLiteral(" UNION ALL ")));
        m_selecao->setCachedUpdates(true);
        m_selecao->open();
    }

    // Shows the kit twin as the kit-mode manager does and runs `passo` while it is on screen.
    void mostrar(bool romaneio, const std::function<void(TF_eDocNFeCancelamento&)>& passo, int imprime = 1)
    {
        m_respostas = 0;
        std::unique_ptr<TF_eDocNFeCancelamento> dialogo(TF_eDocNFeCancelamento::create(
            nullptr, m_selecao.get(), &m_parametros, romaneio, [this](QObject* sender) {
                ++m_respostas;
                auto* d = qobject_cast<TF_eDocNFeCancelamento*>(sender);
                ASSERT_NE(d, nullptr);
                m_justificativa = d->MemoJustificativaCancelamento->toPlainText();
                m_cancelar = d->vCancelar;
                m_reimprime = d->vReimprime;
                m_motivo = d->vMotivoCancelamento;
                m_recepcao = d->vRecepcaoFisica;
                m_pedido = d->vPedidoDestino;
            }));
        dialogo->MemoJustificativaCancelamento->clear();
        dialogo->imprime = imprime;
        m_modals.answer([&](QDialog&) {
            passo(*dialogo);
            return int(QDialog::Accepted);
        });
        ui::showModal(*dialogo);
    }

    static void confirmar(TF_eDocCancelamentoBase& d, const QString& justificativa = kJustificativa)
    {
        d.MemoJustificativaCancelamento->setPlainText(justificativa);
        d.B_Sair->click();
    }

    static QStringList paineisVisiveis(TF_eDocCancelamentoBase& d)
    {
        QStringList nomes;
        for (QFrame* p : {d.pnlJustificativa, d.pnlMotivoCancelamento, d.pnlRecepcaoFisica, d.pnlPedidoDestino,
                          d.pnlDocumentosItensLeitor, d.pnlRealizouTransferencia})
            if (!p->isHidden())
                nomes << p->objectName();
        return nomes;
    }

    QStringList mensagens() const
    {
        QStringList lista;
        for (const auto& r : m_dialogs.records())
            lista << tipoDialogo(r.kind) + QStringLiteral(": ") + r.text;
        return lista;
    }

    TestDatabase m_banco;
    db::Query m_parametros;
    std::unique_ptr<db::Query> m_selecao;
    ui::ScriptedDialogs m_dialogs;
    ui::ScriptedModals m_modals;
    QStringList m_transferencias;
    bool m_finaliza = true;
    bool m_desfaz = true;
    int m_respostas = 0;
    QString m_justificativa;
    bool m_cancelar = false;
    int m_reimprime = -1;
    QString m_motivo;
    int m_recepcao = -1;
    int m_pedido = -1;
};

TEST_F(CancelamentoTest, WithoutDocumentsWithReaderOnlyTheJustificationIsAskedAndCounted)
{
    struct Caso
    {
        const char* nome;
        bool selecao;
        bool romaneio;
    };
    for (const Caso& caso : {Caso{"no selection", false, true}, Caso{"romaneio page hidden", true, false},
                             Caso{"no document with reader", true, true}}) {
        SCOPED_TRACE(caso.nome);
        if (caso.selecao)
            selecionar({{1234, caso.romaneio ? 0 : 2}});
        else
            m_selecao.reset();
        mostrar(caso.romaneio, [&](TF_eDocNFeCancelamento& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Cancelamento"));
            EXPECT_EQ(d.B_Sair->text(), QStringLiteral("&OK"));
            EXPECT_EQ(d.SpeedButton3->text(), QStringLiteral("&Sair"));
            EXPECT_EQ(paineisVisiveis(d), QStringList{QStringLiteral("pnlJustificativa")});
            m_dialogs.answer(ui::Button::Ok);
            confirmar(d, kCurta);
            EXPECT_TRUE(d.isVisible()) << "a short justification keeps the dialog open";
            // A line break counts as a character: 14 + 1.
            confirmar(d, QStringLiteral("Erro\ndigitação!"));
        });
        EXPECT_EQ(m_respostas, 1);
        EXPECT_TRUE(m_cancelar);
        EXPECT_EQ(m_justificativa, QStringLiteral("Erro\ndigitação!"));
        EXPECT_EQ(m_motivo, QStringLiteral("D"));
        EXPECT_EQ(m_recepcao, 0);
        EXPECT_EQ(m_pedido, 0);
        EXPECT_EQ(m_reimprime, 1);
    }
    EXPECT_EQ(mensagens(), QStringList(3, QStringLiteral("erro: A justificativa deve conter pelo menos 15 caracteres!")));
}

TEST_F(CancelamentoTest, LeavingAnswersNotConfirmedAndTheFrameCloseAnswersNothing)
{
    exec("UPDATE MERVA_VEN.PARAMETROS SET UTILIZA_NFE = 1");
    m_parametros.close();
    m_parametros.open();
    selecionar({{1234, 0}});
    mostrar(false, [&](TF_eDocNFeCancelamento& d) { confirmar(d); });
    EXPECT_EQ(m_reimprime, 0) << "a company on NF-e reprints nothing";
    mostrar(false, [&](TF_eDocNFeCancelamento& d) { d.SpeedButton3->click(); });
    EXPECT_EQ(m_respostas, 1);
    EXPECT_FALSE(m_cancelar);
    EXPECT_EQ(m_reimprime, 0);
    mostrar(false, [&](TF_eDocNFeCancelamento& d) { d.close(); });
    EXPECT_EQ(m_respostas, 0);
}

TEST_F(CancelamentoTest, OneDocumentWithReaderNeedsATransferredDestinationOrderForANewInvoicing)
{
    selecionar({{1234, 2}});
    mostrar(true, [&](TF_eDocNFeCancelamento& d) {
        // Reception not required: its panel shows, locked; the destination order shows too.
        EXPECT_EQ(paineisVisiveis(d), (QStringList{QStringLiteral("pnlJustificativa"),
                                                   QStringLiteral("pnlMotivoCancelamento"),
                                                   QStringLiteral("pnlRecepcaoFisica"), QStringLiteral("pnlPedidoDestino")}));
        EXPECT_FALSE(d.edtRecepcaoFisica->isEnabled());
        EXPECT_FALSE(d.spBtnPesquisaRecepFisica->isEnabled());

        d.rdbNovoFaturamento->click();
        EXPECT_TRUE(d.edtPedidoDestino->isEnabled());
        EXPECT_TRUE(d.btnTranferenciaExpedicao->isVisible());
        EXPECT_FALSE(d.pnlRealizouTransferencia->isHidden());
        m_dialogs.answer(ui::Button::Ok);
        confirmar(d);
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: ATENÇÃO! Para o motivo \"Novo Faturamento\" é obrigatório "
                                                     "informar uma Pedido de Destino e o mesmo se encontra sem "
                                                     "preenchimento! Por favor, verifique!"));

        // An order on a shipped romaneio, an order not approved, then a good one.
        const auto sair = [&](const char* pedido) {
            d.edtPedidoDestino->setText(QLatin1String(pedido));
            d.edtPedidoDestinoExit();
        };
        m_dialogs.answer(ui::Button::Ok);
        EXPECT_THROW(sair("103"), platform::Abort);
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Não é possível cancelar a Nota porque o Pedido informado "
                                                     "possui Romaneio Expedido! Por favor, verifique!"));
        EXPECT_TRUE(d.edtPedidoDestino->text().isEmpty());
        m_dialogs.answer(ui::Button::Ok);
        EXPECT_THROW(sair("102"), platform::Abort);
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Não é possível cancelar a Nota porque o Pedido informado não "
                                                     "é valido, não possui Romaneio ou não está na situação de "
                                                     "Aprovado! Por favor, verifique!"));
        m_dialogs.answer(ui::Button::Ok);
        EXPECT_FALSE(d.ValidaPedido(100, 100, 0));
        EXPECT_EQ(mensagens().last(),
                  QStringLiteral("aviso: O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "));
        sair("101");

        // Confirming before the transfer is refused; the transfer that leaves boxes behind too.
        m_dialogs.answer(ui::Button::Ok);
        confirmar(d);
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: ATENÇÃO!\r") + kRestaram +
                                          QStringLiteral("\"Transferência Expedição."));
        m_finaliza = false;
        m_dialogs.answer(ui::Button::Ok);
        d.btnTranferenciaExpedicao->click();
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: ") + kRestaram + QStringLiteral("\"Transferência Expedição\""));
        m_finaliza = true;
        m_dialogs.answer(ui::Button::Ok);
        d.btnTranferenciaExpedicao->click();
        EXPECT_EQ(mensagens().last(), QStringLiteral("informação: Transferência Concluída"));
        EXPECT_TRUE(d.ckbRealizaTransferencia->isChecked());
        confirmar(d);
    });
    EXPECT_EQ(m_transferencias, (QStringList{QStringLiteral("transfere 100>101"), QStringLiteral("transfere 100>101")}));
    EXPECT_TRUE(m_cancelar);
    EXPECT_EQ(m_motivo, QStringLiteral("N"));
    EXPECT_EQ(m_pedido, 101);
    EXPECT_EQ(m_recepcao, 0);
}

TEST_F(CancelamentoTest, BackingOutMovesTheBoxesBackAndAFailedUndoKeepsTheDialogOpen)
{
    selecionar({{1234, 2}});
    mostrar(true, [&](TF_eDocNFeCancelamento& d) {
        d.rdbNovoFaturamento->click();
        d.edtPedidoDestino->setText(QStringLiteral("101"));
        m_dialogs.answer(ui::Button::Ok);
        d.btnTranferenciaExpedicao->click();
        // Back to "Desistência da Venda": the boxes go back, and the order and the tick are cleared.
        d.rdbDesistenciaVenda->click();
        EXPECT_TRUE(d.rdbDesistenciaVenda->isChecked());
        EXPECT_FALSE(d.ckbRealizaTransferencia->isChecked());
        EXPECT_TRUE(d.edtPedidoDestino->text().isEmpty());

        d.rdbNovoFaturamento->click();
        d.edtPedidoDestino->setText(QStringLiteral("101"));
        m_dialogs.answer(ui::Button::Ok);
        d.btnTranferenciaExpedicao->click();
        m_desfaz = false;
        d.close();
        EXPECT_TRUE(d.isVisible()) << "the boxes could not go back";
        m_desfaz = true;
        d.SpeedButton3->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(m_transferencias,
              (QStringList{QStringLiteral("transfere 100>101"), QStringLiteral("desfaz 100>101"),
                           QStringLiteral("transfere 100>101"), QStringLiteral("desfaz 100>101"),
                           QStringLiteral("desfaz 100>101")}));
    EXPECT_FALSE(m_cancelar);
}

TEST_F(CancelamentoTest, SeveralDocumentsListTheirReceptionsWhenTheCompanyRequiresThem)
{
    exec("UPDATE MERVA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 1");
    selecionar({{1234, 2}, {1235, 0}, {1236, 1}});
    mostrar(true, [&](TF_eDocNFeCancelamento& d) {
        EXPECT_TRUE(d.vVariosDocumentosComLeitor);
        EXPECT_EQ(paineisVisiveis(d), (QStringList{QStringLiteral("pnlJustificativa"),
                                                   QStringLiteral("pnlMotivoCancelamento"),
                                                   QStringLiteral("pnlDocumentosItensLeitor")}));
        // Only the documents with reader are listed; the reception column is the one to fill.
        EXPECT_EQ(d.cxGrid2Level1NotasFat->model()->rowCount(), 2);
        EXPECT_FALSE(d.cxGrid2Level1NotasFat->isColumnHidden(1));
        EXPECT_TRUE(d.cxGrid2Level1NotasFat->isColumnHidden(2));
        m_dialogs.answer(ui::Button::Ok);
        confirmar(d);
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: ATENÇÃO!\rPara o motivo \"Desistência da Venda\" é "
                                                     "obrigatório informar uma Recepção Física encerrada para Documento "
                                                     "Nº 1234,\r e a mesma se encontra sem preenchimento! Por favor, "
                                                     "verifique!"));
        // An open reception is refused for the row; the closed one is accepted.
        db::Query& s = *m_selecao;
        s.first();
        s.edit();
        m_dialogs.answer(ui::Button::Ok);
        s.fieldByName(QStringLiteral("id_recepcao_produto")).setAsInteger(32);
        s.post();
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Documento Nº 1234, não será possível cancelar a Nota porque "
                                                     "a Recepção Física informada não foi Encerrado! Por favor, "
                                                     "verifique!"));
        s.edit();
        s.fieldByName(QStringLiteral("id_recepcao_produto")).setAsInteger(31);
        s.post();
        s.next();
        s.edit();
        s.fieldByName(QStringLiteral("id_recepcao_produto")).setAsInteger(31);
        s.post();
        confirmar(d);
    });
    EXPECT_TRUE(m_cancelar);
    EXPECT_FALSE(m_selecao->filtered()) << "the manager reads every row again";
    m_selecao->first();
    EXPECT_EQ(m_selecao->fieldByName(QStringLiteral("id_recepcao_produto")).asInteger(), 31);
}

// The panel's transfer runs the shipped-box transfer form, which moves the boxes as it shows;
// closing the dialog without confirming moves them back.
TEST_F(CancelamentoTest, ThePanelTransferRunsTheTransferFormAndClosingUndoesIt)
{
    registrarTransferenciaExpedicao({});
    exec("INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL) VALUES (1, 'Cliente')");
    exec("UPDATE MERVA_VEN.PEDIDO SET CODIGO_CLIENTE = 1");
    exec("UPDATE MERVA_VEN.ITEM_PEDIDO_LOTE SET NUMERO_CAIXA = 'C1', SEQUENCIAL_PRODUTO = 1");
    const auto itemDaCaixa = [&] {
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT SEQUENCIAL_ITEM_PEDIDO FROM MERVA_VEN.ITEM_PEDIDO_LOTE"));
        q.open();
        return q.fields(0).asInteger();
    };
    selecionar({{1234, 2}});
    mostrar(true, [&](TF_eDocNFeCancelamento& d) {
        d.rdbNovoFaturamento->click();
        d.edtPedidoDestino->setText(QStringLiteral("101"));
        m_modals.answer(int(QDialog::Accepted));
        m_dialogs.answer(ui::Button::Ok);
        d.btnTranferenciaExpedicao->click();
        EXPECT_EQ(m_modals.records().back().className, QStringLiteral("TF_ExportacaoProdutosExpedidos"));
        EXPECT_TRUE(d.ckbRealizaTransferencia->isChecked());
        EXPECT_EQ(mensagens().last(), QStringLiteral("informação: Transferência Concluída"));
        EXPECT_EQ(itemDaCaixa(), 2);
        d.close();
    });
    EXPECT_EQ(itemDaCaixa(), 1);
}

// The server-mode twin pushes its answer into the manager that owns it.
class GerenciadorServidor : public IGerenciadorCancelamento
{
public:
    db::Query* Q_NFeSelecionada() const override { return nullptr; }
    db::DataSet* Q_ParametrosVendas() const override { return nullptr; }
    bool TabSheetRomaneioVisivel() const override { return false; }
    void dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime, int id_recepcao_produto,
                           int sequencial_pedido_destino, bool cancelamento_nota) override
    {
        respostas << QStringLiteral("%1|%2|%3|%4|%5|%6")
                         .arg(justificativa, motivo)
                         .arg(reimprime)
                         .arg(id_recepcao_produto)
                         .arg(sequencial_pedido_destino)
                         .arg(cancelamento_nota);
    }
    QStringList respostas;
};

TEST_F(CancelamentoTest, TheServerTwinHandsItsAnswerToItsManager)
{
    GerenciadorServidor gerenciador;
    for (bool confirma : {true, false}) {
        TF_eDocCancelamento dialogo(gerenciador, nullptr);
        dialogo.imprime = 1;
        m_modals.answer([&](QDialog&) {
            dialogo.MemoJustificativaCancelamento->setPlainText(kJustificativa);
            (confirma ? dialogo.B_Sair : dialogo.SpeedButton3)->click();
            return int(QDialog::Accepted);
        });
        ui::showModal(dialogo);
    }
    EXPECT_EQ(gerenciador.respostas, (QStringList{kJustificativa + QStringLiteral("|D|1|0|0|1"),
                                                  kJustificativa + QStringLiteral("|D|0|0|0|0")}));
}

} // namespace
