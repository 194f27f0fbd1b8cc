/*
 * Exercises the checks and actions around undoing an invoicing, validating the billing date and
 * choosing a duplicate layout. These functions talk to the user through a globally registered
 * IAvisosUsuario, so the fixture installs a scripted one that records every text and answers
 * questions from a queue. A refusal typically shows up twice, as a recorded text and as
 * platform::Abort, and the tests check both. Tables are filled per test, while selections and load
 * lists are simulated with queries on DUAL.
 */
#include "edoc_core/avisos_usuario.h"
#include "edoc_core/faturamento/data_faturamento.h"
#include "edoc_core/faturamento/desfazer_faturamento.h"
#include "edoc_core/faturamento/layout_duplicata.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "support/test_database.h"

#include <QQueue>
#include <gtest/gtest.h>

namespace {

// Notices, warnings, errors and questions share one list, so tests verify wording and order but
// not which kind of message was used.
struct AvisosRoteirizados final : IAvisosUsuario
{
    QStringList textos;
    QQueue<bool> respostas;
    void informacao(const QString& texto) override { textos << texto; }
    void aviso(const QString& texto) override { textos << texto; }
    void erro(const QString& texto) override { textos << texto; }
    bool pergunta(const QString& texto) override
    {
        textos << texto;
        // Answers are consumed in the order queued. An unscripted question counts as No, so a test
        // that forgets an answer stops the action rather than confirming it.
        return respostas.isEmpty() ? false : respostas.dequeue();
    }
};

class FaturamentoTeste : public ::testing::Test
{
protected:
    void SetUp() override { definirAvisosUsuario(&m_avisos); }
    // The registered pointer refers to a member of this fixture, so it has to be withdrawn before
    // the fixture is destroyed or later code would call through a dangling pointer.
    void TearDown() override { definirAvisosUsuario(nullptr); }

    QVariant valor(const QString& sql)
    {
        db::Query q;
        q.setSqlText(sql);
        q.open();
        return q.fields(0).value();
    }

    TestDatabase m_banco;
    AvisosRoteirizados m_avisos;
};

const QString kDigitacao = QStringLiteral("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!");

TEST_F(FaturamentoTeste, SelecaoQuePodeSerDesfeita)
{
    // Note 10's order was invoiced; note 11's was not.
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                                "SEQUENCIAL_PEDIDO_FATURADO) VALUES (1, 10, 55)"));
    // The zero stands for an order that was not invoiced, which is the difference that lets note
    // 10 pass in situation P while note 11 is refused.
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                                "SEQUENCIAL_PEDIDO_FATURADO) VALUES (2, 11, 0)"));
    struct Caso
    {
        const char* selecao;
        PaginaFaturamento pagina;
        QString aviso; // empty: passes
    };
    // Completes the last SELECT of each case, so a case must end with a bare note id. The UNION
    // case spells out its first branch in full because this suffix reaches only the second.
    const QString colunas = QStringLiteral(" ID_NOTA_FISCAL, 'Não' REENTREGA FROM DUAL");
    // The UNION case puts an acceptable row before a refused one, which proves that checking does
    // not stop at the first row. None of these queries has the cte_importado_terceiro column, so
    // the check must also cope with its absence, even on the CT-e page.
    const std::vector<Caso> casos{
        {"SELECT 'D' SITUACAO, 11", PaginaFaturamento::Notas, {}},
        {"SELECT 'P' SITUACAO, 10", PaginaFaturamento::Notas, {}},
        {"SELECT 'D' SITUACAO, 10 ID_NOTA_FISCAL, 'Não' REENTREGA FROM DUAL UNION ALL SELECT 'P' SITUACAO, 11",
         PaginaFaturamento::Notas, kDigitacao},
        {"SELECT 'A' SITUACAO, 11", PaginaFaturamento::CTe,
         QStringLiteral("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!")},
        {"SELECT 'A' SITUACAO, 99", PaginaFaturamento::MDFe,
         QStringLiteral("Somente é permitido Desfazer o faturamento de MDFe´s em digitaçao!")},
    };
    for (const Caso& caso : casos) {
        // Texts accumulate in the fixture, and the comparison below expects exactly one.
        m_avisos.textos.clear();
        db::Query q;
        q.setSqlText(QString::fromUtf8(caso.selecao) + colunas);
        q.open();
        if (caso.aviso.isEmpty()) {
            EXPECT_NO_THROW(verificaSelecaoFaturamento(q, caso.pagina)) << caso.selecao;
        } else {
            EXPECT_THROW(verificaSelecaoFaturamento(q, caso.pagina), platform::Abort) << caso.selecao;
            EXPECT_EQ(m_avisos.textos, QStringList{caso.aviso}) << caso.selecao;
        }
    }

    // A re-delivery row and a CT-e imported from a third party pass whatever their situation.
    db::Query especiais;
    // Each row uses one exemption by itself: the first is a re-delivery that was not imported, the
    // second is imported but not a re-delivery. Without its exemption, either row would be refused
    // like the CT-e case above in situation A.
    especiais.setSqlText(QStringLiteral("SELECT 'A' SITUACAO, 11 ID_NOTA_FISCAL, 'Sim' REENTREGA, 0 cte_importado_terceiro "
                                        "FROM DUAL UNION ALL SELECT 'A', 11, 'Não', 1 FROM DUAL"));
    especiais.open();
    EXPECT_NO_THROW(verificaSelecaoFaturamento(especiais, PaginaFaturamento::CTe));

    db::Query vazia;
    // Returns no rows and offers just SITUACAO, so the empty selection has to be refused without
    // needing the other columns.
    vazia.setSqlText(QStringLiteral("SELECT 'D' SITUACAO FROM DUAL WHERE 1 = 0"));
    vazia.open();
    m_avisos.textos.clear();
    EXPECT_THROW(verificaSelecaoFaturamento(vazia, PaginaFaturamento::MDFe), platform::Abort);
    EXPECT_EQ(m_avisos.textos, QStringList{QStringLiteral("Selecione um MDFe para processeguir!")});
}

TEST_F(FaturamentoTeste, AsDuasPerguntas)
{
    const QString confirma = QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?");
    const QString reentrega = QStringLiteral(
        "Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?");
    struct Caso
    {
        // Re-deliveries on the load list, and how many of them are ticked.
        int reentregas, marcadas;
        QList<bool> respostas;
        bool resultado;
        QStringList perguntas;
    };
    // The second question depends on a first Yes and on fewer ticked than existing re-deliveries.
    // With 2 of 2 ticked one question is enough; with 1 of 2 the second is asked and its answer
    // decides the result.
    const std::vector<Caso> casos{
        {0, 0, {false}, false, {confirma}},
        {0, 0, {true}, true, {confirma}},
        {2, 2, {true}, true, {confirma}},
        {2, 1, {true, false}, false, {confirma, reentrega}},
        {2, 1, {true, true}, true, {confirma, reentrega}},
    };
    for (const Caso& caso : casos) {
        m_avisos.textos.clear();
        // Starts from an empty queue so that an answer left unused by one case cannot be taken by
        // the next.
        m_avisos.respostas = QQueue<bool>();
        for (bool r : caso.respostas)
            m_avisos.respostas.enqueue(r);
        EXPECT_EQ(confirmarDesfazerFaturamento(caso.reentregas, caso.marcadas), caso.resultado);
        EXPECT_EQ(m_avisos.textos, caso.perguntas);
    }
}

TEST_F(FaturamentoTeste, CadaLinhaNaSuaTransacaoEUmaFalhaNaoDesfazAAnterior)
{
    // Load list 40: order 1 (note 101, with retained ICMS-ST rows) and order 2 (note 102, also
    // with rows) are invoiced; order 3 is ticked but was never invoiced, so its undo fails.
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
                                "SEQUENCIAL_PEDIDO, ID_NOTA_FISCAL) VALUES (101, 40, 1, 1001)"));
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
                                "SEQUENCIAL_PEDIDO, ID_NOTA_FISCAL) VALUES (102, 40, 2, 1002)"));
    // Gives notes 101 and 102 one control row each, with the same entry note and material. Only
    // the outgoing note tells them apart, so a delete keyed on anything broader would remove both.
    for (int id : {1, 2})
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.CONTROLE_ICMSST_RETIDO (ID_CONTROLE_ICMSST_RETIDO, "
                                    "SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, SEQUENCIAL_NOTA_SAIDA, UNIDADES_UTILIZADAS) "
                                    "VALUES (%1, 900, 5, %2, 3)")
                         .arg(id)
                         .arg(100 + id));

    db::Query romaneio;
    // Row order matters: the successful order 1 comes before the failing order 3, so there is
    // committed work that the failure could wrongly take back. Order 2, between them, has sel 0
    // and must be skipped.
    romaneio.setSqlText(QStringLiteral(
        "SELECT 1 sel, 40 Sequencial_romaneio, 1 sequencial_pedido, 'Não' REENTREGA, 101 SEQUENCIAL_NOTA_SAIDA FROM DUAL "
        "UNION ALL SELECT 0, 40, 2, 'Não', 102 FROM DUAL "
        "UNION ALL SELECT 1, 40, 3, 'Não', 103 FROM DUAL"));
    romaneio.open();
    try {
        desfazerFaturamentoRomaneio(romaneio);
        // Records the failure without leaving the test, so the state checks below still run.
        ADD_FAILURE() << "the undo of order 3 should have failed";
    } catch (const std::exception& e) {
        // Looks for the message within the text, since a database error may wrap it in further
        // wording.
        EXPECT_TRUE(platform::messageOf(e).contains(QStringLiteral("Pedido 3 não está faturado no romaneio 40")))
            << platform::messageOf(e).toStdString();
    }
    // The failed order's transaction must have been closed before the exception reached the
    // caller; left open, it would swallow later work on this connection.
    EXPECT_FALSE(m_banco.database().inTransaction());
    // Order 1 stays undone, with only its own note's control rows gone; the unticked order 2 is
    // untouched.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_PEDIDO = 1")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_PEDIDO = 2")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT SEQUENCIAL_PEDIDO FROM MERVA_VEN.FATURAMENTO_DESFEITO")).toInt(), 1);
    // The lookup above reads just the first row, so the count is needed to rule out a second
    // record for order 2 or 3.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_VEN.FATURAMENTO_DESFEITO")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT SEQUENCIAL_NOTA_SAIDA FROM MERVA_VEN.CONTROLE_ICMSST_RETIDO")).toInt(), 102);
}

TEST_F(FaturamentoTeste, DataDeFaturamento)
{
    // Company 1 gets three consecutive days: the 5th is open (A), the 6th closed (F), and the 7th
    // has P, which counts as not opened.
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.CONTROLE_DATA_FATURAMENTO (DATA_FATURAMENTO, CODIGO_EMPRESA, SITUACAO) "
                                "VALUES (DATE '2024-03-05', 1, 'A')"));
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.CONTROLE_DATA_FATURAMENTO (DATA_FATURAMENTO, CODIGO_EMPRESA, SITUACAO) "
                                "VALUES (DATE '2024-03-06', 1, 'F')"));
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.CONTROLE_DATA_FATURAMENTO (DATA_FATURAMENTO, CODIGO_EMPRESA, SITUACAO) "
                                "VALUES (DATE '2024-03-07', 1, 'P')"));
    struct Caso
    {
        const char* faturamento;
        const char* nota;
        int empresa;
        QString erro; // empty: passes
    };
    const QString naoAberta = QStringLiteral("Operação não permitida! A Data de Faturamento escolhida não foi aberta! ");
    // With the 5th open, a note of the 6th and one of the 4th are both refused, but with different
    // texts. The 8th has no control row and gives the same text as the 7th. The last case repeats
    // the valid dates for company 2, showing that an opening applies to one company.
    const std::vector<Caso> casos{
        {"05/03/2024", "05/03/2024", 1, {}},
        {"05/03/2024", "06/03/2024", 1, QStringLiteral("A Data Movimento 06/03/2024 maior que a Data do Faturamento 05/03/2024")},
        {"05/03/2024", "04/03/2024", 1,
         QStringLiteral("Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na "
                        "tela principal! (Data Saída Nota: 04/03/2024 Data de Faturamento: 05/03/2024)")},
        {"06/03/2024", "06/03/2024", 1, QStringLiteral("Operação não permitida! A Data de Faturamento escolhida está Fechada! ")},
        {"07/03/2024", "07/03/2024", 1, naoAberta},
        {"08/03/2024", "08/03/2024", 1, naoAberta},
        {"05/03/2024", "05/03/2024", 2, naoAberta},
    };
    for (const Caso& caso : casos) {
        m_avisos.textos.clear();
        const QString faturamento = QString::fromLatin1(caso.faturamento);
        const QString nota = QString::fromLatin1(caso.nota);
        if (caso.erro.isEmpty()) {
            EXPECT_NO_THROW(validarDataFaturamento(faturamento, nota, caso.empresa));
            EXPECT_TRUE(m_avisos.textos.isEmpty());
        } else {
            EXPECT_THROW(validarDataFaturamento(faturamento, nota, caso.empresa), platform::Abort);
            EXPECT_EQ(m_avisos.textos, QStringList{caso.erro});
        }
    }
    // February has no 31st, so the text cannot become a date. This is expected as platform::Error,
    // unlike the refusals above, which show a text and throw platform::Abort.
    EXPECT_THROW(validarDataFaturamento(QStringLiteral("31/02/2024"), QStringLiteral("05/03/2024"), 1), platform::Error);
}

TEST_F(FaturamentoTeste, LayoutDeDuplicata)
{
    int impressas = 0;
    // The routine captures a local by reference, so it must not stay registered after this test
    // ends.
    registrarLayoutDuplicata(QStringLiteral("Frigorifico"), [&] { ++impressas; });
    registrarLayoutDuplicata(QStringLiteral("SEM_ROTINA"), {});
    EXPECT_EQ(imprimirDuplicatasLayout(QStringLiteral("padrao")), LayoutDuplicata::Padrao);
    EXPECT_EQ(imprimirDuplicatasLayout(QString()), LayoutDuplicata::Nenhum);
    // Registered with a capital F and requested in lower case, so names match regardless of case.
    EXPECT_EQ(imprimirDuplicatasLayout(QStringLiteral("frigorifico")), LayoutDuplicata::Instalacao);
    EXPECT_EQ(impressas, 1);
    EXPECT_TRUE(m_avisos.textos.isEmpty());
    // A registered name without a routine still counts as an installation layout: the user is told
    // that printing failed, but nothing is thrown. An unregistered name, below, aborts.
    EXPECT_EQ(imprimirDuplicatasLayout(QStringLiteral("SEM_ROTINA")), LayoutDuplicata::Instalacao);
    EXPECT_EQ(m_avisos.textos, QStringList{QStringLiteral("Não foi possível executar a impressão da(s) duplicata(s)!")});
    m_avisos.textos.clear();
    EXPECT_THROW(imprimirDuplicatasLayout(QStringLiteral("Outro")), platform::Abort);
    EXPECT_EQ(m_avisos.textos, QStringList{QStringLiteral("Layout de Duplicata (Outro) não homologado para o eDoc! "
                                                          "Verifique os parametros de configuração do sistema.")});
    // The registry is not part of the fixture, so it is emptied here; otherwise the lambda would
    // keep a reference to impressas after it is gone.
    removerLayoutsDuplicata();
}

} // namespace
