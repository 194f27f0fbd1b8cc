#include "edoc_companions/U_eDocCancelamento.h"
#include "edoc_companions/U_eDocValidaNumeroNota.h"
#include "edoc_companions/U_eDoc_Impressao_Comprovantes.h"
#include "edoc_fixture.h"
#include "edoc_frame/documentos_notas.h"
#include "edoc_frame/edoc_servicos.h"
#include "edoc_frame/pagina_viagem.h"
#include "edoc_frame/painel_impressao.h"
#include "edoc_frame/pergunta_reimpressao.h"
#include "edoc_kit/edoc_pagina_romaneio.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/params.h"
#include "platform/db/query.h"
#include "platform/report/document.h"
#include "platform/report/output.h"
#include "support/controles_janela.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

using edoc::TipoPagina;

// The print panel and the receipts of the kit-mode manager on load list 900: note 9001 authorised
// with 14 item lines, note 9002 in typing in normal mode.
class ImpressaoGerenciadorTest : public EdocTest
{
protected:
    ImpressaoGerenciadorTest()
    {
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA) VALUES (900, SYSDATE)"));
        for (int i = 1; i <= 2; ++i) {
            const int id = 9000 + i;
            exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, SERIE, "
                                "NUMERO_DOCUMENTO, CODIGO_EMPRESA, FORMA_EMISSAO, VALOR_TOTAL, NOME_DEST) "
                                "VALUES (:ID, 1, :SITUACAO, 1, :NUMERO, 1, 1, 100, 'Mercado Central')"),
                 {{"ID", id}, {"SITUACAO", i == 1 ? QStringLiteral("A") : QStringLiteral("D")}, {"NUMERO", i}});
            exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
                                "ID_NOTA_FISCAL) VALUES (:ID, 900, :ID)"),
                 {{"ID", id}});
        }
        for (int i = 1; i <= 14; ++i)
            exec(QStringLiteral("INSERT INTO MERVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, UNIDADE, "
                                "QUANTIDADE, VOLUMES, VALOR_UNITARIO) VALUES (:ID, 9001, 'CAIXA', 'CX', 1, 1, 5)"),
                 {{"ID", 90000 + i}});
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 900);
        report::setPrintHandler([this](const report::Document& documento) {
            impressos.push_back(documento.pageCount());
            for (int i = 0; i < documento.pageCount(); ++i)
                textosImpressos += documento.page(i).texts();
        });
    }
    ~ImpressaoGerenciadorTest() override { report::setPrintHandler({}); }

    // Opens the load list and runs `passo` while the manager shows it, all notes ticked.
    void noRomaneio(const std::function<void()>& passo)
    {
        criaGerenciador();
        modals.answer([this, passo](QDialog&) {
            clica(gerenciador(), "b_SelecionarTodos");
            passo();
            return int(QDialog::Accepted);
        });
        gerenciador().gerenciarRomaneio();
    }

    QString situacao(int id)
    {
        return valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), {{"ID", id}})
            .toString();
    }

    std::vector<int> impressos; // pages of each document sent to the printer
    QStringList textosImpressos;
};

TEST_F(ImpressaoGerenciadorTest, EmpresaSemNFeVeOPainelDeImpressaoComFormularioSoNoRomaneio)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1"));
    noRomaneio([this] {
        TF_eDoc_Nativo& g = gerenciador();
        EXPECT_TRUE(mostrado(controle<edoc::PainelImpressao>(g, "Pnl_Impressao")));
        EXPECT_FALSE(mostrado(controle<QGroupBox>(g, "GroupBoxOperacoes")));
        EXPECT_FALSE(mostrado(controle<QGroupBox>(g, "GroupBoxEdoc")));
        EXPECT_FALSE(controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->BtnCancelaFormulario->isEnabled());

        auto* painel = controle<edoc::PainelImpressao>(g, "Pnl_Impressao");
        painel->habilitaControlesImpressao(true, false, true);
        EXPECT_TRUE(controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->BtnCancelaFormulario->isEnabled());
        painel->habilitaControlesImpressao(false, true, true);
        EXPECT_FALSE(controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->BtnCancelaIntegral->isEnabled());
        EXPECT_FALSE(controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->BtnCancelaFormulario->isEnabled());
        EXPECT_TRUE(controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->btnComprovantePy->isEnabled());
        EXPECT_TRUE(controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->btnDocumentosPy->isEnabled());
        int documentos = 0;
        QObject::connect(controle<QPushButton>(g, "btnDocumentos"), &QPushButton::clicked, &g,
                         [&documentos] { ++documentos; });
        // The panel's button hands over to the documents button.
        controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->btnDocumentosPy->click();
        EXPECT_EQ(documentos, 1);

        // A selection with a printed note is refused before the number is asked.
        dialogs.answer(ui::Button::Ok);
        controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->btnImprimeNota->click();
        EXPECT_EQ(modals.records().size(), 1u);
        EXPECT_EQ(situacao(9002), QStringLiteral("D"));
    });
    EXPECT_TRUE(mensagens().contains(QStringLiteral("aviso: Atenção! Somente é permitido imprimir Notas em Digitação!")));
    EXPECT_TRUE(impressos.empty());
}

TEST_F(ImpressaoGerenciadorTest, CancelamentoDaNotaImpressaPeloPainel)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A'"));
    noRomaneio([this] {
        dialogs.answer(ui::Button::Yes);
        modals.answer([](QDialog& d) {
            auto& dialogo = static_cast<TF_eDocCancelamentoBase&>(d);
            EXPECT_EQ(dialogo.imprime, 1);
            dialogo.MemoJustificativaCancelamento->setPlainText(QStringLiteral("Formulário rasgado na impressora"));
            dialogo.B_Sair->click();
            return int(QDialog::Accepted);
        });
        controle<edoc::PainelImpressao>(gerenciador(), "Pnl_Impressao")
            ->BtnCancelaFormulario->setEnabled(true);
        controle<edoc::PainelImpressao>(gerenciador(), "Pnl_Impressao")->BtnCancelaFormulario->click();
        EXPECT_TRUE(
            controle<edoc::PainelImpressao>(gerenciador(), "Pnl_Impressao")->BtnCancelaIntegral->isEnabled());
    });
    EXPECT_EQ(situacao(9001), QStringLiteral("C"));
    EXPECT_EQ(situacao(9002), QStringLiteral("C"));
    EXPECT_TRUE(mensagens().contains(QStringLiteral("confirmação: Deseja realmente Cancelar esta(s) Nota(s)?")))
        << mensagens().join(QLatin1Char('|')).toStdString();
}

TEST_F(ImpressaoGerenciadorTest, ComprovantesDasAutorizadasEAvisoDasOutrasDepoisDeImpressos)
{
    noRomaneio([this] {
        modals.answer([](QDialog& d) {
            auto& escolha = static_cast<TF_eDoc_Impressao_Comprovantes&>(d);
            escolha.cbxComprovanteEntrega->setChecked(true);
            escolha.B_ImprimeClick(nullptr);
            return escolha.result();
        });
        dialogs.answer(ui::Button::Ok);
        clica(gerenciador(), "btnComprovante");
    });
    // 14 lines in parts of 13: two receipts, both on one page.
    EXPECT_EQ(impressos, std::vector<int>{1});
    EXPECT_TRUE(mensagens().contains(QStringLiteral(
        "aviso: Os Documentos 2 não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!\n"
        "OS outros Documentos Selecionados foram impressos!")))
        << mensagens().join(QLatin1Char('|')).toStdString();
}

// Authorised notes without items, stubs, titles or vouchers: the receipts and the documents say
// that there is nothing to print instead of ending without a word.
TEST_F(ImpressaoGerenciadorTest, ComprovantesEDocumentosSemNadaAImprimirDizemPorque)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 9002"));
    exec(QStringLiteral("DELETE FROM MERVA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL IN (9001, 9002)"));
    noRomaneio([this] {
        modals.answer([](QDialog& d) {
            auto& escolha = static_cast<TF_eDoc_Impressao_Comprovantes&>(d);
            escolha.cbxComprovanteEntrega->setChecked(true);
            escolha.cbxRelacaoCanhotos->setChecked(true);
            escolha.B_VisualizaClick(nullptr);
            return escolha.result();
        });
        dialogs.answer(ui::Button::Ok);
        gerenciador().findChild<QAbstractButton*>(QStringLiteral("btnComprovante"))->click();
    });

    // Notes of no outgoing record (as the demo's note 3501): no title, duplicate or voucher.
    exec(QStringLiteral("DELETE FROM MERVA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL IN (9001, 9002)"));
    db::Query notas;
    notas.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO FROM "
                                    "MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (9001, 9002)"));
    notas.open();
    edoc::ServicosVizinhos servicos;
    servicos.tipoRemessaBoleto = [] { return QStringLiteral("SM"); };
    dialogs.answer(ui::Button::Ok);
    edoc::imprimirDocumentosNotas(notas, servicos, nullptr);

    EXPECT_TRUE(impressos.empty());
    EXPECT_EQ(mensagens(), (QStringList{
                               QStringLiteral("informação: Nenhum comprovante a imprimir para a(s) nota(s) "
                                              "selecionada(s): não há comprovantes de entrega nem canhotos das notas "
                                              "escolhidas."),
                               QStringLiteral("informação: Nenhum documento a imprimir para a(s) nota(s) "
                                              "selecionada(s): não há duplicatas, boletos nem vales gerados para "
                                              "ela(s)."),
                           }));
}

TEST_F(ImpressaoGerenciadorTest, CartaFreteSemConhecimentoSelecionadoAvisa)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(g.imprimeCartaFrete(false), platform::Abort);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Nenhum Documento Selecionado para ser Impresso!")});
    EXPECT_FALSE(g.operacaoEmAndamento());
}

// The demo's trip 520 with its CT-e 501 to 503 in typing.
TEST_F(ImpressaoGerenciadorTest, ObservacoesDaViagemSoDeConhecimentosEmDigitacao)
{
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 502"));
    TF_eDoc_Nativo& g = criaGerenciador();
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 520);
    modals.answer([&](QDialog&) {
        auto& viagem = static_cast<edoc::PaginaViagem&>(g.pagina(TipoPagina::Viagem));
        clica(g, "b_DesmarcarTodos");
        dialogs.answer(ui::Button::Ok);
        viagem.btnObservacoesViagem->click();
        clica(g, "b_SelecionarTodos");
        dialogs.answer(ui::Button::Ok);
        viagem.btnObservacoesViagem->click();
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = 502"));
        modals.answer([](QDialog&) { return int(QDialog::Rejected); });
        viagem.btnObservacoesViagem->click();
        return int(QDialog::Accepted);
    });
    g.gerenciarViagem();
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("aviso: Selecione um conhecimento para prosseguir!"),
                                        QStringLiteral("aviso: Somente é permitido alterar observações de conhecimento "
                                                       "de transporte em digitaçao!")}));
    ASSERT_EQ(modals.records().size(), 2u);
    EXPECT_EQ(modals.records().back().className, QStringLiteral("TF_eDocObservacao"));
}

TEST_F(ImpressaoGerenciadorTest, PerguntaDeReimpressaoComModoRascunhoMarcadoAoAbrir)
{
    const struct
    {
        int resultado;
        bool desmarcar;
        bool sim, rascunho;
    } casos[] = {{QDialog::Accepted, false, true, true}, {QDialog::Accepted, true, true, false},
                 {QDialog::Rejected, false, false, true}};
    for (const auto& caso : casos) {
        modals.answer([&caso](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Reimpressão de Carta frete"));
            auto* rascunho = d.findChild<QCheckBox*>(QStringLiteral("cbxModoRascunho"));
            EXPECT_TRUE(rascunho && rascunho->isChecked() && rascunho->text() == QStringLiteral("Modo Rascunho."));
            if (caso.desmarcar)
                rascunho->setChecked(false);
            return caso.resultado;
        });
        const RespostaReimpressao resposta =
            edoc::perguntarReimpressaoCartaFrete(QStringLiteral("Carta Frete  Nº [10305] já impressa.\nDeseja reimprimir?"));
        EXPECT_EQ(resposta.sim, caso.sim);
        EXPECT_EQ(resposta.rascunho, caso.rascunho);
    }
}

// The company's own print settings decide: a cancelled note is printed as the conference copy only
// with the stripe set, and PDF mode exports the DANFE rather than printing it.
TEST_F(ImpressaoGerenciadorTest, NotaCanceladaSaiComoConferenciaSoComATarjaDaEmpresa)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 9001"));
    exec(QStringLiteral("DELETE FROM MERVA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = 9002"));
    for (const int tarja : {0, 1}) {
        SCOPED_TRACE(tarja);
        impressos.clear();
        textosImpressos.clear();
        exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = :T WHERE CODIGO_EMPRESA = 1"),
             {{"T", tarja}});
        InsereClausulaIn(14, 900); // the page empties the list when it closes
        noRomaneio([this, tarja] {
            db::Query* selecao = gerenciador().selecionarNFe();
            EXPECT_EQ(selecao->fieldByName(QStringLiteral("NFE_TARJA_CANCELADA")).asInteger(), tarja);
            EXPECT_TRUE(controle<QPushButton>(gerenciador(), "btnImprime")->isEnabled());
            // The note not printed, or the conference copy printed: the user is told either way.
            dialogs.answer(ui::Button::Ok);
            clica(gerenciador(), "btnImprime");
        });
        EXPECT_EQ(impressos.size(), std::size_t(tarja));
        EXPECT_EQ(textosImpressos.contains(QStringLiteral("Cancelado")), tarja == 1);
    }
}

TEST_F(ImpressaoGerenciadorTest, ModoPdfDaEmpresaLidoNaSelecao)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1 WHERE CODIGO_EMPRESA = 1"));
    noRomaneio([this] {
        db::Query* selecao = gerenciador().selecionarNFe();
        EXPECT_EQ(selecao->fieldByName(QStringLiteral("IMPRIME_DOCUMENTO_PDF")).asInteger(), 1);
    });
}

// "Termo Compromisso" previews the company's commitment-term template for the load lists of the
// ticked notes, one per line; without a template configured it only says so.
TEST_F(ImpressaoGerenciadorTest, TermoDeCompromissoDosRomaneiosDasNotasMarcadas)
{
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA) VALUES (901, SYSDATE)"));
    exec(QStringLiteral("UPDATE MERVA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 901 WHERE ID_NOTA_FISCAL = 9002"));
    QList<std::pair<double, QString>> termos;
    servicos.visualizarDocumentoSemTela = [&termos](double id, const db::Params& parametros) {
        for (const db::Param& p : parametros)
            if (p.name() == QLatin1String("SEQUENCIAL_ROMANEIO"))
                termos.append({id, p.asString()});
    };
    for (const QVariant& documento : {QVariant(), QVariant(77)}) {
        exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = :D WHERE CODIGO_EMPRESA = 1"),
             {{"D", documento}});
        // The page empties the list when it closes.
        InsereClausulaIn(14, 900);
        InsereClausulaIn(14, 901);
        noRomaneio([this, documento] {
            EXPECT_TRUE(mostrado(controle<QPushButton>(gerenciador(), "btnTermoCompromisso")));
            EXPECT_TRUE(controle<QPushButton>(gerenciador(), "btnTermoCompromisso")->isEnabled());
            if (documento.isNull())
                dialogs.answer(ui::Button::Ok);
            clica(gerenciador(), "btnTermoCompromisso");
        });
    }
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: É necessário parametrizar o documento referente ao Termo "
                                                      "de Compromisso nos Parâmetros Comerciais aba Faturamento. Verifique!")});
    ASSERT_EQ(termos.size(), 1) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(termos.first().first, 77);
    EXPECT_EQ(termos.first().second, QStringLiteral("900\r\n901"));
}

TEST_F(ImpressaoGerenciadorTest, NumeroDaNotaLidoDeNovoNaLinhaDaPaginaENaSelecao)
{
    noRomaneio([this] {
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = 777, CHAVE_ACESSO = 'CHAVE777' "
                            "WHERE ID_NOTA_FISCAL = 9001"));
        db::Query* selecao = gerenciador().selecionarNFe();
        ASSERT_TRUE(selecao->locate(QStringLiteral("ID_NOTA_FISCAL"), 9001));
        gerenciador().atualizarNumeroNota(*selecao);
        EXPECT_EQ(selecao->fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asInteger(), 777);
        db::DataSet* lista = gerenciador().retornaQueryPagina();
        ASSERT_TRUE(lista->locate(QStringLiteral("ID_NOTA_FISCAL"), 9001));
        EXPECT_EQ(lista->fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asInteger(), 777);
    });
}

// The demo's trip 520, its CT-e authorised; CT-e 501 has freight letter 901.
TEST_F(ImpressaoGerenciadorTest, CartaFreteDaViagemImpressaReimpressaEAgendadaComoNotaDeEntradaUmaVez)
{
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A', FORMA_EMISSAO = 1 WHERE ID_CTE IN (501, 502, 503)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_CARTA_FRETE (ID_CTE_CARTA_FRETE, ID_CTE, TOTAL_SUBCONTRATACAO) "
                        "VALUES (901, 501, 1500)"));
    // The demo may already give the user the right.
    exec(QStringLiteral("DELETE FROM MERVA_FIS.PARAMETROS_USUARIO_2VIA WHERE USUARIO = USER"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) VALUES (USER)"));
    TF_eDoc_Nativo& g = criaGerenciador();
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 520);
    modals.answer([&](QDialog&) {
        clica(g, "b_SelecionarTodos");
        g.imprimeCartaFrete(true);
        g.geraNotaEntradaCartaFrete();
        // Printed before: the listed user clears "Modo Rascunho." and gets a valid, recorded copy.
        modals.answer([](QDialog& d) {
            d.findChild<QCheckBox*>(QStringLiteral("cbxModoRascunho"))->setChecked(false);
            return int(QDialog::Accepted);
        });
        g.imprimeCartaFrete(true);
        g.geraNotaEntradaCartaFrete();
        return int(QDialog::Accepted);
    });
    g.gerenciarViagem();
    EXPECT_EQ(impressos, (std::vector<int>{1, 1}));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = 901"))
                  .toInt(),
              2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = 901")).toInt(),
              1);
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('|')).toStdString();
}
