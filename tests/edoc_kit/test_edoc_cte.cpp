#include "edoc_companions/U_eDocCancelamento.h"
#include "edoc_core/averbacao_seguro.h"
#include "edoc_fixture.h"
#include "edoc_frame/pagina_cte.h"
#include "edoc_frame/pagina_viagem.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/ui/db_grid.h"
#include "support/controles_janela.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

using edoc::TipoPagina;

// The demo's CT-e handed to the manager: 501 to 503 electronic in typing (trip 520), 504 a manual
// paper CT, 505 not closed.
class CTePaginaTest : public EdocTest
{
protected:
    edoc::PaginaCTeComum& pagina(TipoPagina tipo)
    {
        return static_cast<edoc::PaginaCTeComum&>(gerenciador().pagina(tipo));
    }

    void abre(TipoPagina tipo, const QList<int>& ids, const std::function<void()>& passo)
    {
        const int chave = tipo == TipoPagina::CTe ? 15 : 14;
        LimpaClausulaIn(chave);
        for (const int id : ids)
            InsereClausulaIn(chave, id);
        modals.answer([passo](QDialog&) {
            passo();
            return int(QDialog::Accepted);
        });
        if (tipo == TipoPagina::CTe)
            gerenciador().gerenciarCTe();
        else
            gerenciador().gerenciarViagem();
    }

    QList<int> marcados(TipoPagina tipo)
    {
        QList<int> ids;
        db::Query& lista = *pagina(tipo).Q_Lista;
        const int sel = lista.fieldByName(QStringLiteral("SEL")).index();
        const QList<int> ordem = pagina(tipo).ordemExibicao();
        for (int linha = 0; linha < ordem.size(); ++linha)
            if (lista.rowValueAt(linha, sel).toInt() == 1)
                ids << ordem[linha];
        return ids;
    }

    void marca(TipoPagina tipo, int id, bool marcado)
    {
        ui::DataSetModel& modelo = *pagina(tipo).grdLista->dataModel();
        const int linha = int(pagina(tipo).ordemExibicao().indexOf(id));
        ASSERT_GE(linha, 0) << id;
        ASSERT_TRUE(modelo.setData(modelo.index(linha, 0), marcado ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }

    QList<int> chaveLista1()
    {
        QList<int> ids;
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 1 ORDER BY ROWID"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            ids << int(q.fields(0).asInteger());
        return ids;
    }

    QString situacao(int id)
    {
        return valor(QStringLiteral("SELECT SITUACAO FROM MERVA_FIS.CTE WHERE ID_CTE = :ID"), {{"ID", id}}).toString();
    }

    // The cancellation dialog, when it shows, is given a justification and confirmed.
    void justificaCancelamento()
    {
        modals.answer([](QDialog& d) {
            auto& dialogo = dynamic_cast<TF_eDocNFeCancelamento&>(d);
            dialogo.MemoJustificativaCancelamento->setPlainText(QStringLiteral("Erro de digitação no valor do frete"));
            dialogo.B_Sair->click();
            return int(QDialog::Accepted);
        });
    }
};

TEST_F(CTePaginaTest, TheCTePageListsTheClosedCTeAndTicksThoseToIssue)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    abre(TipoPagina::CTe, {501, 502, 503, 504, 505}, [&] {
        EXPECT_EQ(pagina(TipoPagina::CTe).ordemExibicao(), (QList<int>{501, 502, 503, 504}));
        // The manual CT is never ticked.
        EXPECT_EQ(marcados(TipoPagina::CTe), (QList<int>{501, 502, 503}));
        EXPECT_EQ(controle<QLabel>(g, "LblDanfeDacte")->text(), QStringLiteral("DACTE"));
        EXPECT_TRUE(
            controle<QTabWidget>(g, "PageControl1")
                ->isTabVisible(
                    controle<QTabWidget>(g, "PageControl1")->indexOf(controle<QWidget>(g, "TabSheetCTe"))));
        EXPECT_FALSE(controle<QTabWidget>(g, "PageControl1")
                         ->isTabVisible(controle<QTabWidget>(g, "PageControl1")
                                            ->indexOf(controle<QWidget>(g, "TabSheetViagem"))));
        EXPECT_EQ(controle<QLabel>(g, "lblAmbiente")->text(), QStringLiteral("Homologação"));
    });
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
}

TEST_F(CTePaginaTest, NothingClosedToManageWarnsAndTheWindowStaysClosed)
{
    criaGerenciador();
    LimpaClausulaIn(15);
    InsereClausulaIn(15, 505);
    dialogs.answer(ui::Button::Ok);
    // No step is queued for the manager's window: opening it would fail the test.
    gerenciador().gerenciarCTe();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Nenhum documento eletrônico (Próprio) a ser gerenciado")});
}

TEST_F(CTePaginaTest, TheSelectionFollowsTheGridsOrderAndFilter)
{
    criaGerenciador();
    abre(TipoPagina::CTe, {501, 502, 503}, [&] {
        db::Query& lista = *pagina(TipoPagina::CTe).Q_Lista;
        lista.setFilter(QStringLiteral("ID_CTE <> 502"));
        lista.setFiltered(true);
        gerenciador().selecionarCTe();
        EXPECT_EQ(chaveLista1(), (QList<int>{501, 503}));
    });
}

// The demo's romaneio 501: its first order travels on trip 520, so its page shows the trip's CT-e
// on the trip tab, and sending them waits for the romaneio's notes to be authorised.
TEST_F(CTePaginaTest, ARomaneioWhoseOrderTravelsOnATripShowsTheTripsCTe)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 603"));
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 501);
    const auto passo = [&] {
        auto* abas = controle<QTabWidget>(g, "PageControl1");
        ASSERT_TRUE(abas->isTabVisible(abas->indexOf(controle<QWidget>(g, "TabSheetRomaneio"))));
        ASSERT_TRUE(abas->isTabVisible(abas->indexOf(controle<QWidget>(g, "TabSheetViagem"))));
        EXPECT_EQ(pagina(TipoPagina::Viagem).ordemExibicao(), (QList<int>{501, 502, 503}));

        abas->setCurrentWidget(controle<QWidget>(g, "TabSheetViagem"));
        EXPECT_EQ(controle<QLabel>(g, "LblDanfeDacte")->text(), QStringLiteral("DACTE"));
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnEnvia");
        EXPECT_TRUE(mensagens().contains(QStringLiteral(
            "aviso: Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\rVerifique: \r"
            "CTe 2001 - NFe 1236,CTe 2002 - NFe 1236")))
            << mensagens().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(situacao(501), QStringLiteral("D"));
    };
    modals.answer([&](QDialog&) {
        passo();
        return int(QDialog::Accepted);
    });
    g.gerenciarRomaneio();
}

TEST_F(CTePaginaTest, TheTripPageListsEachCTeOfItsTripsOnce)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    abre(TipoPagina::Viagem, {520}, [&] {
        EXPECT_EQ(pagina(TipoPagina::Viagem).ordemExibicao(), (QList<int>{501, 502, 503}));
        EXPECT_TRUE(controle<QTabWidget>(g, "PageControl1")
                        ->isTabVisible(controle<QTabWidget>(g, "PageControl1")
                                           ->indexOf(controle<QWidget>(g, "TabSheetViagem"))));
        EXPECT_FALSE(
            controle<QTabWidget>(g, "PageControl1")
                ->isTabVisible(
                    controle<QTabWidget>(g, "PageControl1")->indexOf(controle<QWidget>(g, "TabSheetCTe"))));
        g.selecionarCTe();
        EXPECT_EQ(chaveLista1(), (QList<int>{501, 502, 503}));
    });
    LimpaClausulaIn(14);
    dialogs.answer(ui::Button::Ok);
    // No step is queued for the manager's window: opening it would fail the test.
    g.gerenciarViagem();
    EXPECT_TRUE(mensagens().contains(QStringLiteral("aviso: Nenhum documento eletrônico a ser gerenciado")));
}

TEST_F(CTePaginaTest, TheLastTickedDocumentsKindDecidesTheButtons)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    abre(TipoPagina::CTe, {501, 502, 504}, [&] {
        marca(TipoPagina::CTe, 501, true);
        EXPECT_TRUE(controle<QPushButton>(g, "btnEnvia")->isEnabled());
        EXPECT_TRUE(controle<QPushButton>(g, "btnCancela")->isEnabled());
        // The paper CT ticked last: printing only.
        marca(TipoPagina::CTe, 504, true);
        for (QPushButton* b :
             {controle<QPushButton>(g, "btnEnvia"), controle<QPushButton>(g, "btnResolve"),
              controle<QPushButton>(g, "btnCancela"), controle<QPushButton>(g, "btnReenvia"),
              controle<QPushButton>(g, "btnExporta"), controle<QPushButton>(g, "btnInutiliza"),
              controle<QPushButton>(g, "btnDocumentos")})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(controle<QPushButton>(g, "btnImprime")->isEnabled());
        EXPECT_TRUE(controle<QPushButton>(g, "btnPreview")->isEnabled());
        // Issued outside the system: it may be cancelled here.
        exec(QStringLiteral("UPDATE MERVA_FIS.CATEGORIA_CTE SET DOCUMENTO_EMITIDO_FORA_SISTEMA = 1 WHERE ID_CATEGORIA_CTE = 52"));
        marca(TipoPagina::CTe, 504, false);
        marca(TipoPagina::CTe, 504, true);
        EXPECT_TRUE(controle<QPushButton>(g, "btnCancela")->isEnabled());
        EXPECT_FALSE(controle<QPushButton>(g, "btnEnvia")->isEnabled());
        // Nothing ticked: nothing to do.
        clica(g, "b_DesmarcarTodos");
        EXPECT_FALSE(controle<QPushButton>(g, "btnImprime")->isEnabled());
        EXPECT_FALSE(controle<QPushButton>(g, "btnCancela")->isEnabled());
    });
}

TEST_F(CTePaginaTest, EnviaSendsTheTickedCTeInTheGridsOrderAndTicksThemAgain)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    abre(TipoPagina::CTe, {501, 502, 503}, [&] {
        marca(TipoPagina::CTe, 503, false);
        clica(g, "btnEnvia");
        EXPECT_EQ(situacao(501), QStringLiteral("A")) << linhasLog().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(situacao(502), QStringLiteral("A"));
        EXPECT_EQ(situacao(503), QStringLiteral("D"));
        EXPECT_EQ(marcados(TipoPagina::CTe), (QList<int>{501, 502}));
        EXPECT_EQ(pagina(TipoPagina::CTe).Q_Lista->fieldByName(QStringLiteral("SITUACAO")).asString().isEmpty(), false);

        // Sending them again is refused before anything is written; so is an empty selection.
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnEnvia");
        EXPECT_EQ(mensagens().last(),
                  QStringLiteral("aviso: Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o "
                                 "botão resolver caso tenha CTe em Processamento."));
        // Nothing ticked leaves the buttons disabled.
        clica(g, "b_DesmarcarTodos");
        EXPECT_FALSE(controle<QPushButton>(g, "btnResolve")->isEnabled());
    });
}

TEST_F(CTePaginaTest, CancelaAsksTheJustificationInTheDialogAndCancelsAtTheAuthority)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    abre(TipoPagina::CTe, {501}, [&] {
        clica(g, "btnEnvia");
        ASSERT_EQ(situacao(501), QStringLiteral("A")) << linhasLog().join(QLatin1Char('\n')).toStdString();
        dialogs.answer(ui::Button::Yes);
        justificaCancelamento();
        clica(g, "btnCancela");
        EXPECT_EQ(situacao(501), QStringLiteral("C")) << linhasLog().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(valor(QStringLiteral("SELECT JUSTIFICATIVA_CANCELAMENTO FROM MERVA_FIS.CTE WHERE ID_CTE = 501")).toString(),
                  QStringLiteral("Erro de digitação no valor do frete"));
        EXPECT_EQ(marcados(TipoPagina::CTe), (QList<int>{501}));

        // A cancelled CT-e is not cancelled again.
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnCancela");
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Não é permitido o cancelamento da(s) CTe(s) 2001 pois "
                                                     "somente é permitido o cancelamento de CTe Autorizadas! "));
    });
}

TEST_F(CTePaginaTest, ACTeCarriedByAnIssuedManifestIsNotCancelledUntilTheManifestIsCancelled)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    const QVariant manifesto = valor(QStringLiteral("SELECT MIN(ID_MDFE) FROM MERVA_FIS.MDFE"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, ID_CTE) "
                        "VALUES (9901, :M, 1, 501)"),
         {{"M", manifesto}});
    abre(TipoPagina::CTe, {501}, [&] {
        clica(g, "btnEnvia");
        ASSERT_EQ(situacao(501), QStringLiteral("A")) << linhasLog().join(QLatin1Char('\n')).toStdString();
        const auto cancela = [&](bool recusado) {
            dialogs.answer(ui::Button::Yes);
            justificaCancelamento();
            if (recusado)
                dialogs.answer(ui::Button::Ok);
            clica(g, "btnCancela");
        };
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'A' WHERE ID_MDFE = :M"), {{"M", manifesto}});
        cancela(true);
        EXPECT_EQ(situacao(501), QStringLiteral("A"));
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Atenção! O CTe não poderá ser cancelado pois está ligado a "
                                                     "um MDFe que está com a situação \"Emitido\"!"));

        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'C' WHERE ID_MDFE = :M"), {{"M", manifesto}});
        cancela(false);
        EXPECT_EQ(situacao(501), QStringLiteral("C")) << linhasLog().join(QLatin1Char('\n')).toStdString();
    });
}

// The insurer's side, recorded: what was asked (kind, CT-e) and the same success for every CT-e.
class SeguroGravado : public IAverbacaoSeguro
{
public:
    QList<QPair<int, int>> pedidos;
    TXMLAverbacao AverbarCTe(int tipo, double idCte) override
    {
        pedidos.append({tipo, int(idCte)});
        TXMLAverbacao a;
        a.tipoRetorno = TTipoRetorno::trAverbado;
        a.NumDoc = QString::number(int(idCte));
        a.ProtocoloAverbacao = QStringLiteral("CANC-%1").arg(int(idCte));
        a.XML = QStringLiteral("<Resposta/>");
        return a;
    }
};

TEST_F(CTePaginaTest, CancelaCancelsTheEndorsementOfTheCancelledCTeAndRetriesThePendingOnes)
{
    SeguroGravado seguro;
    servicos.averbacaoSeguro = &seguro;
    exec(QStringLiteral("INSERT INTO MERVA_FIS.SEGURADORA (ID_SEGURADORA, NOME_SEGURADORA, BO_ENVIAR_AVERBACAO_PENDENTE, "
                        "NUMERO_DIA_ENVIO) VALUES (91, 'Seguradora Demo', 1, 30)"));
    for (const int id : {501, 503})
        exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, ID_SEGURADORA, RESPONSAVEL_SEGURO, "
                            "SITUACAO_AVERBACAO, NUMERO_AVERBACAO) VALUES (:S, :ID, 91, 4, 'A', 'AVB-1')"),
             {{"S", 9000 + id}, {"ID", id}});
    // 503: cancelled earlier while the insurer was unreachable; its endorsement is still pending.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'C', DATA_EMISSAO = SYSDATE WHERE ID_CTE = 503"));
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P', XML_RETORNO_AVERBACAO = '<Erro/>' "
                        "WHERE ID_CTE = 503"));
    TF_eDoc_Nativo& g = criaGerenciador();
    abre(TipoPagina::CTe, {501, 502}, [&] {
        marca(TipoPagina::CTe, 502, false);
        clica(g, "btnEnvia");
        ASSERT_EQ(situacao(501), QStringLiteral("A")) << linhasLog().join(QLatin1Char('\n')).toStdString();
        // The send endorses what it authorised and retries the pending cancellation.
        EXPECT_EQ(seguro.pedidos, (QList<QPair<int, int>>{{0, 501}, {1, 503}}));
        seguro.pedidos.clear();
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P', XML_RETORNO_AVERBACAO = '<Erro/>' "
                            "WHERE ID_CTE = 503"));
        const auto seguroDe = [&](int id) {
            return valor(QStringLiteral("SELECT SITUACAO_AVERBACAO || '|' || NUMERO_AVERBACAO FROM MERVA_FIS.CTE_SEGURO "
                                        "WHERE ID_CTE = :ID"),
                         {{"ID", id}})
                .toString();
        };

        // The dialog left without confirming cancels nothing and asks the insurer nothing.
        dialogs.answer(ui::Button::Yes);
        modals.answer([](QDialog&) { return int(QDialog::Rejected); });
        clica(g, "btnCancela");
        EXPECT_TRUE(seguro.pedidos.isEmpty());

        dialogs.answer(ui::Button::Yes);
        justificaCancelamento();
        clica(g, "btnCancela");
        ASSERT_EQ(situacao(501), QStringLiteral("C")) << linhasLog().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(seguro.pedidos, (QList<QPair<int, int>>{{1, 501}, {1, 503}}));
        EXPECT_EQ(seguroDe(501), QStringLiteral("C|CANC-501"));
        EXPECT_EQ(seguroDe(503), QStringLiteral("C|CANC-503"));
        EXPECT_EQ(linhasLog().filter(QStringLiteral("Averbação Seguro. CTe 501 Cancelamento Averbação com Sucesso! "
                                                    "Protocolo Averbação: CANC-501")).size(),
                  1)
            << linhasLog().join(QLatin1Char('\n')).toStdString();
        // The user's ticks stay, not the pending CT-e the run went through.
        EXPECT_EQ(marcados(TipoPagina::CTe), (QList<int>{501}));
    });
}

// "Averbar Seguro" of the CT-e and trip pages endorses the ticked CT-e by hand, each page its own.
TEST_F(CTePaginaTest, AverbarSeguroEndorsesTheTickedCTeByHandOnBothPages)
{
    SeguroGravado seguro;
    servicos.averbacaoSeguro = &seguro;
    exec(QStringLiteral("INSERT INTO MERVA_FIS.SEGURADORA (ID_SEGURADORA, NOME_SEGURADORA, BO_ENVIAR_AVERBACAO_PENDENTE, "
                        "NUMERO_DIA_ENVIO) VALUES (91, 'Seguradora Demo', 1, 30)"));
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE IN (501, 502)"));
    for (const int id : {501, 502})
        exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, ID_SEGURADORA, RESPONSAVEL_SEGURO, "
                            "SITUACAO_AVERBACAO) VALUES (:S, :ID, 91, 4, 'P')"),
             {{"S", 9000 + id}, {"ID", id}});
    TF_eDoc_Nativo& g = criaGerenciador();
    abre(TipoPagina::CTe, {501, 502}, [&] {
        marca(TipoPagina::CTe, 501, true);
        marca(TipoPagina::CTe, 502, false);
        auto* botao = controle<QWidget>(g, "TabSheetCTe")
                          ->findChild<QPushButton*>(QStringLiteral("btnAverbarSeguroManual"));
        ASSERT_NE(botao, nullptr);
        EXPECT_EQ(botao->text(), QStringLiteral("Averbar Seguro"));
        botao->click();
    });
    EXPECT_EQ(seguro.pedidos, (QList<QPair<int, int>>{{0, 501}}));
    EXPECT_TRUE(linhasLog().filter(QStringLiteral("Iniciando processo de Averbação Seguro CTe...")).size() == 1)
        << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_NE(
        controle<QWidget>(g, "TabSheetViagem")->findChild<QPushButton*>(QStringLiteral("btnAverbarSeguro")),
        nullptr);
}

TEST_F(CTePaginaTest, UndoingTheInvoicingReportsEachCTeAndStopsAtTheFirstFailure)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET FATURADO = 1"));
    // 502 was imported from a third party (the check lets it through) but is authorised: the
    // ERP refuses its undo.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A', CTE_IMPORTADO_TERCEIRO = 1 WHERE ID_CTE = 502"));
    const auto faturado = [this](int id) {
        return valor(QStringLiteral("SELECT FATURADO FROM MERVA_FIS.CTE WHERE ID_CTE = :ID"), {{"ID", id}}).toInt();
    };
    abre(TipoPagina::Viagem, {520}, [&] {
        auto& viagem = static_cast<edoc::PaginaViagem&>(pagina(TipoPagina::Viagem));
        clica(g, "b_SelecionarTodos");
        dialogs.answer(ui::Button::Yes);
        viagem.btnDesfazerFaturamentoCTe->click();
        ASSERT_EQ(erros.size(), 1);
        EXPECT_TRUE(erros[0].startsWith(QStringLiteral("Não foi possível desfazer o faturamento do CTe 2002: ")))
            << erros[0].toStdString();
        EXPECT_TRUE(erros[0].endsWith(QStringLiteral("\rCTe(s) com o faturamento já desfeito: 2001.")));
        EXPECT_EQ(faturado(501), 0);
        EXPECT_EQ(faturado(502), 1);
        EXPECT_EQ(faturado(503), 1);
        EXPECT_TRUE(linhasLog().last().endsWith(QStringLiteral("CTe 2001: faturamento desfeito.")));
        EXPECT_EQ(marcados(TipoPagina::Viagem), (QList<int>{501, 502, 503}));

        // Without 502 the others go, and nothing stays ticked.
        marca(TipoPagina::Viagem, 502, false);
        dialogs.answer(ui::Button::Yes);
        dialogs.answer(ui::Button::Ok);
        viagem.btnDesfazerFaturamentoCTe->click();
        EXPECT_EQ(mensagens().last(), QStringLiteral("informação: Processamento Concluído!"));
        EXPECT_EQ(faturado(503), 0);
        EXPECT_TRUE(marcados(TipoPagina::Viagem).isEmpty());

        // A CT-e neither in typing, invoiced nor imported is refused before anything is undone.
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A', FATURADO = 1 WHERE ID_CTE = 503"));
        marca(TipoPagina::Viagem, 503, true);
        dialogs.answer(ui::Button::Ok);
        viagem.btnDesfazerFaturamentoCTe->click();
        EXPECT_EQ(mensagens().last(),
                  QStringLiteral("aviso: Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!"));
        EXPECT_EQ(faturado(503), 1);
    });
}

} // namespace

namespace {

TEST_F(CTePaginaTest, CopyingTheAccessKeyCopiesTheKeyOfTheDocumentShown)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    abre(TipoPagina::CTe, {501, 502, 503}, [&] {
        db::Query& lista = *pagina(TipoPagina::CTe).Q_Lista;
        ASSERT_TRUE(lista.locate(QStringLiteral("ID_CTE"), 502));
        controle<QAction>(g, "CopiarChaveAcesso1")->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), lista.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString());
        EXPECT_EQ(QGuiApplication::clipboard()->text().mid(25, 9), QStringLiteral("000002002"));
        EXPECT_EQ(controle<QAction>(g, "CopiarChaveAcesso1")->text(), QStringLiteral("Copiar Chave Acesso"));
    });
}

} // namespace
