#include "edoc_companions/U_eDocCancelamento.h"
#include "edoc_companions/U_eDocSetaChaveNFSe.h"
#include "edoc_fixture.h"
#include "edoc_frame/pagina_nfse.h"
#include "frame/U_MERVA.h"
#include "standin/services/manager_edoc/manager_edoc.h"
#include "support/controles_janela.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class NFSePaginaTest : public EdocTest
{
protected:
    // GoogleTest builds a new fixture for each test, so a status changed by one test's UPDATE has
    // to be set again by any other test that needs it.
    NFSePaginaTest()
    {
        servidor.semearDemo();
        // iniciar() runs while the arguments are being built, so the server has already returned
        // its port when the UPDATE stores it for the program to find.
        exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_PORTA = :p"), {{"p", servidor.iniciar()}});
        // Id and number differ on purpose: 9101 is the key in the table and at the server, while
        // 701 is what messages, log lines and file names show. D is the invoice in typing, A the
        // authorised one.
        for (const auto& [id, numero, situacao] : {std::tuple{9101, 701, "D"}, std::tuple{9102, 702, "A"}})
            exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, SERIE, "
                                "NUMERO_DOCUMENTO, DATA_EMISSAO, CODIGO_EMPRESA, ID_ENTIDADE_DEST) "
                                "VALUES (:id, 1, :s, 1, :n, SYSDATE, 1, 1)"),
                 {{"id", id}, {"n", numero}, {"s", QString::fromLatin1(situacao)}});
        // The key is emptied before it is filled, so the page lists these two ids and no
        // leftovers.
        LimpaClausulaIn(31);
        InsereClausulaIn(31, 9101);
        InsereClausulaIn(31, 9102);
    }
    standin::ManagerEdocStandin servidor;
};

TEST_F(NFSePaginaTest, ThePageListsTheInvoicesAndSendsTheTickedOnesWithTheKeyDialog)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    QStringList chavesPedidas;
    modals.answer([&](QDialog&) {
        auto* pagina = qobject_cast<edoc::PaginaNFSe*>(&g.pagina(edoc::TipoPagina::NFSe));
        // EXPECT with an explicit return, because the ASSERT macros return void and can't be used
        // in a lambda that returns int.
        EXPECT_NE(pagina, nullptr);
        if (!pagina)
            return int(QDialog::Rejected);
        // Only the invoice in typing comes ticked.
        EXPECT_EQ(pagina->Q_NFSe->recordCount(), 2);
        EXPECT_EQ(g.findChild<QLabel*>(QStringLiteral("LblDanfeDacte"))->text(), QStringLiteral("DANFSE"));
        // Queued before the click, since sending opens the key dialog before the click returns.
        // The handler notes the number offered and declines; the invoice must be sent all the
        // same, as the checks below require.
        modals.answer([&](QDialog& chave) {
            chavesPedidas << chave.findChild<QLineEdit*>(QStringLiteral("edNFSe"))->text();
            return int(QDialog::Rejected);
        });
        clica(g, "btnEnvia");
        return int(QDialog::Accepted);
    });
    g.gerenciarNFSe(31);

    // A single entry proves that the dialog came up once, for 701, and not for the unticked 702.
    EXPECT_EQ(chavesPedidas, QStringList{QStringLiteral("701")});
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9101")).toString(),
              QStringLiteral("A"));
    ASSERT_TRUE(servidor.documento(QStringLiteral("9101")).has_value());
    // 9102 is already authorised in the database but was never sent, so the server must not know
    // it.
    EXPECT_FALSE(servidor.documento(QStringLiteral("9102")).has_value());
    EXPECT_TRUE(linhasLog().filter(QStringLiteral("NFSe 701 adicionada ao lote.")).size() == 1)
        << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NFSePaginaTest, EmailResendRefusesASelectionWithAnInvoiceInTyping)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    modals.answer([&](QDialog&) {
        // Ticks 702 as well, so the selection mixes an invoice that may be mailed with one that
        // may not.
        clica(g, "b_SelecionarTodos");
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnReenvia");
        return int(QDialog::Accepted);
    });
    g.gerenciarNFSe(31);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral(
                               "aviso: Para a(s) NFSe(s) 701 selecionada(s) não é permitido envio de email! Somente é "
                               "permitido enviar e-mail de NFSes Autorizadas ou Canceladas! ")});
    // One unfit invoice stops the whole selection: no mail goes out for 702 either.
    EXPECT_TRUE(servidor.http().requisicoes(QStringLiteral("/ManagerAPIWeb/nfse/email")).isEmpty());
}

TEST_F(NFSePaginaTest, DocumentosGoesTheNotesWayAndRefusesAnInvoiceInTyping)
{
    // Slips made by the system, so the papers' own checks run.
    servicos.tipoRemessaBoleto = [] { return QStringLiteral("SM"); };
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 9101"));
    TF_eDoc_Nativo& g = criaGerenciador();
    modals.answer([&](QDialog&) {
        clica(g, "b_SelecionarTodos");
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnDocumentos");
        return int(QDialog::Accepted);
    });
    g.gerenciarNFSe(31);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral(
                               "aviso: Não é permitido a impressão dos Documentos da(s) nota(s) 701 pois somente é "
                               "permitido a impressão de Documentos de notas fiscais Autorizadas ou Emitidas em "
                               "Contingência! ")});
}

TEST_F(NFSePaginaTest, ExportaDownloadsEachInvoicesXmlFromTheServerIntoTheChosenFolder)
{
    // Moves 701 out of typing, so that both ticked invoices can be exported.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 9101"));
    // The folder is deleted with this object, so it has to outlive the directory check below.
    QTemporaryDir pasta;
    TF_eDoc_Nativo& g = criaGerenciador();
    modals.answer([&](QDialog&) {
        clica(g, "b_SelecionarTodos");
        // Two answers for one click: Yes to the question, then the folder dialog.
        dialogs.answer(ui::Button::Yes);
        modals.answer([&](QDialog& d) {
            dynamic_cast<QFileDialog&>(d).selectFile(pasta.path());
            return int(QDialog::Accepted);
        });
        clica(g, "btnExporta");
        return int(QDialog::Accepted);
    });
    g.gerenciarNFSe(31);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    // QDir sorts by name by default, so the order of the expected list is stable.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), (QStringList{QStringLiteral("701.xml"), QStringLiteral("702.xml")}))
        << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(servidor.http().requisicoes(QStringLiteral("/ManagerAPIWeb/nfse/exportaxml")).size(), 2);
    EXPECT_EQ(linhasLog().last(), QStringLiteral("#008000|negrito|Xml gerado com Sucesso no caminho: ") + pasta.path());
}

// The server sends the invoices to the city hall: the panel has no authority to query.
TEST_F(NFSePaginaTest, TheStatusPanelShowsTheNormalModeAloneAndStopsItsTimer)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // Started beforehand, otherwise the inactive check below would pass on a timer that had never
    // run.
    controle<QTimer>(g, "TimerAtualizaStatus")->start();
    modals.answer([&](QDialog&) {
        EXPECT_EQ(itens(controle<QComboBox>(g, "comboModo")), QStringList{QStringLiteral("Normal")});
        EXPECT_EQ(controle<QComboBox>(g, "comboModo")->currentText(), QStringLiteral("Normal"));
        EXPECT_FALSE(controle<QTimer>(g, "TimerAtualizaStatus")->isActive());
        EXPECT_FALSE(controle<QPushButton>(g, "btnAtualizaStatus")->isEnabled());
        return int(QDialog::Accepted);
    });
    g.gerenciarNFSe(31);
}

// Whatever the run put in the mode list while the window was open, the closed window leaves
// "Normal" alone; a key without invoices shows no window and leaves the list as it was.
TEST_F(NFSePaginaTest, TheClosedWindowLeavesTheNormalModeAlone)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    auto* modo = g.findChild<QComboBox*>(QStringLiteral("comboModo"));
    ASSERT_NE(modo, nullptr);
    modals.answer([&](QDialog&) {
        modo->addItems({QStringLiteral("Contingência"), QStringLiteral("SCAN")});
        // With Normal at 0 and Contingência at 1, index 2 selects SCAN, so closing has to restore
        // both the list and the selection.
        modo->setCurrentIndex(2);
        return int(QDialog::Accepted);
    });
    g.gerenciarNFSe(31);
    EXPECT_EQ(itens(modo), QStringList{QStringLiteral("Normal")});
    EXPECT_EQ(modo->currentText(), QStringLiteral("Normal"));

    // The extra entry tells the two outcomes apart: a reset would leave Normal alone, an untouched
    // list keeps SCAN.
    modo->addItem(QStringLiteral("SCAN"));
    // Key 32 stays empty, so only the notice needs an answer and no window handler is queued.
    LimpaClausulaIn(32);
    dialogs.answer(ui::Button::Ok);
    g.gerenciarNFSe(32);
    EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Nenhum documento eletrônico (Próprio) a ser gerenciado"));
    EXPECT_EQ(itens(modo), (QStringList{QStringLiteral("Normal"), QStringLiteral("SCAN")}));
}

// "Cancela" on the page: the authorised invoice is cancelled at the server and in the ERP, which
// hears who cancelled it; an invoice in typing is refused before anything is asked.
TEST_F(NFSePaginaTest, CancelaCancelsTheAuthorisedInvoiceAtTheServerForTheUser)
{
    // 9102 starts as authorised without having been sent, so its server copy is added by hand.
    // idIntegracao carries the invoice id, which the cancel request must quote.
    standin::DocumentoManager d;
    d.tipo = QStringLiteral("nfse");
    d.handle = QStringLiteral("92");
    d.idIntegracao = QStringLiteral("9102");
    d.situacao = QStringLiteral("AUTORIZADA");
    d.numero = QStringLiteral("702");
    d.serie = QStringLiteral("1");
    servidor.adicionarDocumento(d);
    TF_eDoc_Nativo& g = criaGerenciador();
    modals.answer([&](QDialog&) {
        auto* pagina = qobject_cast<edoc::PaginaNFSe*>(&g.pagina(edoc::TipoPagina::NFSe));
        // The invoice in typing alone: refused.
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnCancela");
        EXPECT_TRUE(servidor.http().requisicoes(QStringLiteral("/ManagerAPIWeb/nfse/cancela")).isEmpty());
        // The authorised one alone.
        clica(g, "b_InverterSelecao");
        // Inverting turned 701 ticked and 702 unticked into 702 alone. The Yes confirms, and the
        // next dialog asks for the justification.
        dialogs.answer(ui::Button::Yes);
        modals.answer([](QDialog& cancelamento) {
            // static_cast checks nothing at run time, so the dialog that follows the Yes must be
            // the cancellation one.
            auto& dialogo = static_cast<TF_eDocCancelamentoBase&>(cancelamento);
            dialogo.MemoJustificativaCancelamento->setPlainText(QStringLiteral("Serviço não prestado ao tomador"));
            dialogo.B_Sair->click();
            return int(QDialog::Accepted);
        });
        clica(g, "btnCancela");
        EXPECT_EQ(pagina->Q_NFSe->recordCount(), 2);
        return int(QDialog::Accepted);
    });
    g.gerenciarNFSe(31);
    // first() picks the refusal from the first click; later messages are not compared.
    EXPECT_EQ(mensagens().first(),
              QStringLiteral("aviso: Não é permitido o cancelamento da(s) nota(s) 701 pois somente é permitido o "
                             "cancelamento de notas fiscais Autorizadas! "));
    const auto cancela = servidor.http().requisicoes(QStringLiteral("/ManagerAPIWeb/nfse/cancela"));
    ASSERT_EQ(cancela.size(), 1);
    EXPECT_EQ(cancela.first().valorCorpo(QStringLiteral("IDIntegracao")), QStringLiteral("9102"));
    // One string checks three things: status C, the user who cancelled, and a count of 1 in the
    // ERP. The expected user is read from the database, so the test doesn't depend on an account
    // name.
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO || '/' || USUARIO_CANCELAMENTO || '/' || CANCELAMENTOS_ERP "
                                   "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9102"))
                  .toString(),
              QStringLiteral("C/") + valor(QStringLiteral("SELECT USER FROM DUAL")).toString() + QStringLiteral("/1"));
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9101")).toString(),
              QStringLiteral("D"));
}

} // namespace
