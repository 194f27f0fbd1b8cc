/*
 * Checks when the cancellation group appears for a note and what it shows, plus the width of the
 * certificate bar in the same window. Each test first puts the note's rows in the state it needs,
 * then opens the note and reads the controls from the callback that runs while the manager is up.
 * The values go to locals that are compared after the window returns, as the group is only
 * meaningful with a note on display.
 */
#include "edoc_companions/U_eDocCancelamento.h"
#include "edoc_fixture.h"
#include "edoc_frame/grupo_cancelamento.h"
#include "edoc_frame/painel_impressao.h"
#include "support/controles_janela.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using edoc::TipoPagina;

// The NF-e page's cancellation group over demo note 3501 of company 1.
class GrupoCancelamentoTest : public EdocTest
{
protected:
    // Opens note 3501 and runs `passo` while the manager shows it.
    void naNota(const std::function<void()>& passo)
    {
        criaGerenciador();
        // The step runs only if the window really opens. The tests therefore start most of their
        // locals at the opposite of the expected value, so a callback that never ran fails them.
        modals.answer([passo](QDialog&) {
            passo();
            return int(QDialog::Accepted);
        });
        gerenciador().gerenciarNFe(3501);
    }

    edoc::GrupoCancelamento& grupo()
    {
        // Looked up again on each call, so no pointer outlives a manager that has been replaced.
        return *controle<edoc::GrupoCancelamento>(gerenciador(), "GroupCancelamento");
    }
};

TEST_F(GrupoCancelamentoTest, VisivelSoParaANotaCanceladaComSeuProtocolo)
{
    // In typing: no group.
    bool visivel = true;
    naNota([&] { visivel = mostrado(&grupo()); });
    EXPECT_FALSE(visivel);

    // The situation and the reason are on the note's own row, while the protocol and its date are
    // in NOTA_FISCAL_NFE; the group needs both tables to fill its labels.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C', JUSTIFICATIVA_CANCELAMENTO = "
                        "'Pedido cancelado pelo cliente' WHERE ID_NOTA_FISCAL = 3501"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL_NFE SET PROTOCOLO_CANCELAMENTO = '141260000012345', "
                        "DATA_CANCELAMENTO = TO_DATE('07/12/2026 10:11:12', 'DD/MM/YYYY HH24:MI:SS') "
                        "WHERE ID_NOTA_FISCAL = 3501"));
    QString protocolo;
    QString justificativa;
    bool painelProtocolo = false;
    naNota([&] {
        visivel = mostrado(&grupo());
        painelProtocolo = mostrado(grupo().PnlProtocolo);
        protocolo = grupo().lblProtocoloCancelamento->text();
        justificativa = grupo().lblJustificativaCancelamento->text();
    });
    EXPECT_TRUE(visivel);
    EXPECT_TRUE(painelProtocolo);
    // Protocol and date are joined by a dash in one label, with the date as day, month, year and
    // time.
    EXPECT_EQ(protocolo, QStringLiteral("141260000012345 - 07/12/2026 10:11:12"));
    EXPECT_EQ(justificativa, QStringLiteral("Pedido cancelado pelo cliente"));
}

// A note printed on a form and cancelled through "Integral": the group shows without the
// authority's protocol, 50 pixels high.
TEST_F(GrupoCancelamentoTest, NotaImpressaCanceladaMostraOGrupoSemProtocolo)
{
    // Turns NF-e off for the company, so the note counts as a printed form and can be cancelled
    // without the authority.
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 3501"));
    bool antes = true;
    bool depois = false;
    bool painelProtocolo = true;
    int altura = 0;
    naNota([&] {
        antes = mostrado(&grupo());
        // Both answers have to be queued before the click below, which does not return until the
        // question and then the reason dialog are done.
        dialogs.answer(ui::Button::Yes);
        modals.answer([](QDialog& d) {
            auto& dialogo = static_cast<TF_eDocCancelamentoBase&>(d);
            dialogo.MemoJustificativaCancelamento->setPlainText(QStringLiteral("Formulário rasgado na impressora"));
            dialogo.B_Sair->click();
            return int(QDialog::Accepted);
        });
        controle<edoc::PainelImpressao>(gerenciador(), "Pnl_Impressao")->BtnCancelaIntegral->click();
        // Read in the same opening as the click: the group has to appear at once, without
        // reopening the note.
        depois = mostrado(&grupo());
        painelProtocolo = mostrado(grupo().PnlProtocolo);
        // The group's height is limited through its maximum, so this is the value to check, not
        // the current height.
        altura = grupo().maximumHeight();
    });
    EXPECT_FALSE(antes);
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3501")).toString(),
              QStringLiteral("C"))
        << mensagens().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(depois);
    EXPECT_FALSE(painelProtocolo);
    EXPECT_EQ(altura, 50);
}

TEST_F(GrupoCancelamentoTest, NotaRecebidaNaoMostraOGrupo)
{
    // Cancelled like the note in the first test, so only its being a received document can keep
    // the group hidden.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 3504"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_FISCAL, IMPORTADA, "
                        "ESPECIE, SITUACAO_IMPORTACAO) VALUES (77, 3504, 1, 'nfe', 'O')"));
    criaGerenciador();
    gerenciador().fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    bool visivel = true;
    modals.answer([&](QDialog&) {
        // Makes sure the note did open on the received documents' page; otherwise a hidden group
        // would prove nothing.
        EXPECT_TRUE(gerenciador().paginaAtiva(TipoPagina::DFe));
        visivel = mostrado(&grupo());
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarNFe(3504);
    EXPECT_FALSE(visivel);
}

// The NF-e page hides the selection buttons: the certificate's bar stays as wide as its text, on
// the right, and never turns into a bar across the window.
TEST_F(GrupoCancelamentoTest, TheCertificateBarKeepsTheWidthOfItsText)
{
    int largura = 0;
    int texto = 0;
    int janela = 0;
    naNota([&] {
        auto* barra = gerenciador().findChild<QFrame*>(QStringLiteral("pnlVerificaCertificado"));
        // Inside a lambda this leaves only the lambda, not the test.
        ASSERT_NE(barra, nullptr);
        gerenciador().resize(1000, 600);
        gerenciador().show();
        // Lets the layout run after the resize and show; before that the widths would be stale.
        QCoreApplication::processEvents();
        largura = barra->width();
        texto = barra->sizeHint().width();
        janela = gerenciador().width();
    });
    // Catches the case in which the callback stopped early and all widths stayed at 0, which the
    // two checks below would accept.
    EXPECT_GT(janela, 0);
    // Two pixels of slack over the width the bar asks for. In a window 1000 wide the next check
    // also keeps it under 500.
    EXPECT_LE(largura, texto + 2);
    EXPECT_LT(largura, janela / 2);
}
