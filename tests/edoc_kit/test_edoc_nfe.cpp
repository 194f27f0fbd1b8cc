#include "edoc_companions/U_eDocObservacao.h"
#include "edoc_companions/relatorio_certificado_sanitario.h"
#include "edoc_core/impressao_boleto.h"
#include "edoc_fixture.h"
#include "edoc_frame/pagina_dfe.h"
#include "edoc_frame/pagina_viagem.h"
#include "edoc_kit/edoc_pagina_nfe.h"
#include "edoc_kit/edoc_pagina_ordem_compra.h"
#include "edoc_kit/edoc_pagina_romaneio.h"
#include "edoc_kit/edoc_selecao_nfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/session_context.h"
#include "platform/desktop/shell.h"
#include "platform/kit/identificacao.h"
#include "platform/report/preview.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_grid.h"
#include "support/boletos_gravados.h"
#include "support/controles_janela.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using edoc::TipoPagina;

namespace {

template <typename T>
T& paginaDe(TF_eDoc_Nativo& g, TipoPagina tipo)
{
    return *qobject_cast<T*>(&g.pagina(tipo));
}

} // namespace

// The NF-e rooms of the kit-mode manager on the demo database (notes 3501 to 3508 of its NF-e
// builder, company 1's in typing).
class NFePaginasTest : public EdocTest
{
protected:
    // `quantidade` notes in typing of company 1 on load list 900 (ids from 9001, numbers from 1),
    // the load list in key list 14.
    void notasNoRomaneio(int quantidade, int serieDuplicada = 0)
    {
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA) VALUES (900, SYSDATE)"));
        for (int i = 1; i <= quantidade; ++i) {
            const int id = 9000 + i;
            exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, SERIE, "
                                "NUMERO_DOCUMENTO, CODIGO_EMPRESA, FORMA_EMISSAO, VALOR_TOTAL) "
                                "VALUES (:ID, 1, 'D', :SERIE, :NUMERO, 1, 1, 100)"),
                 {{"ID", id}, {"SERIE", i <= serieDuplicada ? 2 : 1}, {"NUMERO", i <= serieDuplicada ? i : i}});
            exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
                                "ID_NOTA_FISCAL) VALUES (:ID, 900, :ID)"),
                 {{"ID", id}});
        }
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 900);
    }

    edoc::PaginaRomaneio& romaneio() { return paginaDe<edoc::PaginaRomaneio>(gerenciador(), TipoPagina::Romaneio); }

    QList<double> marcados() { return romaneio().idsMarcados(); }

    // Demo note 3501's key and dates as the authority's stand-in judges them (issued in Paraná on
    // 2024-03-05, a few minutes before its clock); receipts asked without a pause.
    void nota3501ParaAutorizar()
    {
        const QString base = QStringLiteral("41240347382915000172550010000035011") + QStringLiteral("10003501");
        const QString chave = base + QString::number(kit::digitoChave(base));
        const QDateTime emissao = QDateTime::fromString(QStringLiteral("2024-03-05T14:00:00-03:00"), Qt::ISODate);
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :CHAVE, DATA_EMISSAO = :DATA "
                            "WHERE ID_NOTA_FISCAL = 3501"),
             {{"CHAVE", chave}, {"DATA", emissao.toLocalTime()}});
        sefaz.roteiro().relogio(QDateTime::fromString(QStringLiteral("2024-03-05T14:07:09-03:00"), Qt::ISODate));
        db::ServerClock::setOffsetSeconds(QDateTime::currentDateTimeUtc().secsTo(
            QDateTime::fromString(QStringLiteral("2024-03-05T14:08:00-03:00"), Qt::ISODate)));
        QSettings(caminho(QStringLiteral("nfeConfig.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("NFe/IntervaloConsulta"), 0);
    }
};

TEST_F(NFePaginasTest, AnOwnNoteIsManagedAndItsStateGoesBackToTheHost)
{
    criaGerenciador();
    modals.answer([this](QDialog&) {
        EXPECT_TRUE(gerenciador().paginaAtiva(TipoPagina::NFe));
        EXPECT_FALSE(mostrado(controle<QFrame>(gerenciador(), "Panel4")));
        EXPECT_TRUE(mostrado(controle<QPushButton>(gerenciador(), "btnComprovante")));
        EXPECT_EQ(controle<QLabel>(gerenciador(), "LblDanfeDacte")->text(), QStringLiteral("DANFE"));
        db::Query* selecao = gerenciador().selecionarNFe();
        EXPECT_EQ(selecao->recordCount(), 1);
        EXPECT_EQ(selecao->fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asInteger(), 3501);
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 3501"));
        return int(QDialog::Accepted);
    });
    const TNFe nota = gerenciador().gerenciarNFe(3501);
    EXPECT_EQ(nota.id_nota, 3501);
    EXPECT_EQ(nota.situacao, QStringLiteral("A"));
    EXPECT_EQ(nota.descricao_situacao, QStringLiteral("Autorizada"));
    EXPECT_TRUE(nota.NFe.isEmpty());
}

// The selection carries the digitable line of the note's slip, which says whether its slips are
// sent for the first time or again.
TEST_F(NFePaginasTest, TheSelectionCarriesTheDigitableLineOfTheNotesSlip)
{
    const QString linha = QStringLiteral("34191.09008 00000.000003 00000.000000 1 10160000123456");
    exec(QStringLiteral("INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, "
                        "LINHA_DIGITAVEL_BOLETO) VALUES (93501, 100, NULL)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, "
                        "LINHA_DIGITAVEL_BOLETO) VALUES (93502, 100, :L)"),
         {{"L", linha}});
    for (const int titulo : {93501, 93502})
        exec(QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                            "SEQUENCIAL_NOTA_SAIDA) VALUES (%1, 3501)")
                 .arg(titulo));
    criaGerenciador();
    modals.answer([&](QDialog&) {
        db::Query* selecao = gerenciador().selecionarNFe();
        EXPECT_EQ(selecao->fieldByName(QStringLiteral("LINHA_DIGITAVEL")).asString(), linha);
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarNFe(3501);
}

TEST_F(NFePaginasTest, AHiddenNoteIsShownOnlyToCompaniesInParaguay)
{
    criaGerenciador();
    int mostras = 0;
    modals.answer([&mostras](QDialog&) {
        ++mostras;
        return int(QDialog::Accepted);
    });
    dialogs.answer(ui::Button::Ok);
    const TNFe nenhuma = gerenciador().gerenciarNFe(3507);
    EXPECT_EQ(nenhuma.id_nota, 0);
    EXPECT_EQ(mostras, 0);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Nenhum documento eletrônico (Próprio) a ser gerenciado")});
    exec(QStringLiteral("UPDATE MERVA.CONFIG_MERVA SET CODIGO_PAIS_EMPRESA = 5860"));
    EXPECT_EQ(gerenciador().gerenciarNFe(3507).id_nota, 3507);
    EXPECT_EQ(mostras, 1);
}

TEST_F(NFePaginasTest, AnImportedNoteOpensOnTheReceivedDocumentsPage)
{
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_FISCAL, IMPORTADA, "
                        "ESPECIE, SITUACAO_IMPORTACAO) VALUES (77, 3504, 1, 'nfe', 'O')"));
    criaGerenciador();
    gerenciador().fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    modals.answer([this](QDialog&) {
        EXPECT_TRUE(gerenciador().paginaAtiva(TipoPagina::DFe));
        EXPECT_FALSE(mostrado(controle<QPushButton>(gerenciador(), "btnEnvia")));
        EXPECT_TRUE(mostrado(controle<QPushButton>(gerenciador(), "btnImprime")));
        EXPECT_TRUE(mostrado(controle<QPushButton>(gerenciador(), "btnExporta")));
        return int(QDialog::Accepted);
    });
    const TNFe nota = gerenciador().gerenciarNFe(3504);
    EXPECT_EQ(nota.id_nota, 3504);
    EXPECT_EQ(nota.descricao_situacao, QStringLiteral("Ag. Análise"));
}

TEST_F(NFePaginasTest, FiftyNotesMaySendFiftyOneMayNotAndNothingReachesTheKit)
{
    notasNoRomaneio(51);
    criaGerenciador();
    modals.answer([this](QDialog&) {
        // More than 50 rows: the user may take the first 50 only; here he takes them all.
        dialogs.answer(ui::Button::No);
        dialogs.answer(ui::Button::Ok);
        dialogs.answer(ui::Button::Ok);
        clica(gerenciador(), "b_SelecionarTodos");
        EXPECT_EQ(marcados().size(), 51);
        const int chamadas = int(diarioKit.diario().size());
        gerenciador().selecionarNFe();
        EXPECT_FALSE(romaneio().verificaSelecaoEnvio(QStringLiteral("E")));
        EXPECT_EQ(int(diarioKit.diario().size()), chamadas);
        // Resolve has no limit: it only wants notes in process.
        EXPECT_FALSE(romaneio().verificaSelecaoEnvio(QStringLiteral("R")));

        dialogs.answer(ui::Button::Yes);
        clica(gerenciador(), "b_SelecionarTodos");
        QList<double> primeiras;
        for (int i = 1; i <= 50; ++i)
            primeiras.append(9000 + i);
        EXPECT_EQ(marcados(), primeiras);
        gerenciador().selecionarNFe();
        EXPECT_TRUE(romaneio().verificaSelecaoEnvio(QStringLiteral("E")));
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    const QStringList avisos = mensagens();
    EXPECT_EQ(avisos.count(QStringLiteral("confirmação: Deseja selecionar apenas as 50 primeiras NFe´s ?")), 2);
    EXPECT_TRUE(avisos.contains(QStringLiteral("aviso: Atenção! Envio não permitido, selecione no máximo 50 NFe´s")));
    EXPECT_TRUE(avisos.contains(QStringLiteral("aviso: Atenção! Somente é permitido resolver NFe em Processamento!\n"
                                               "Utilize o botão enviar caso tenha NFe em Digitação.")));
    // The load lists handed over are forgotten once the page closes.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(1) FROM MERVA.CLAUSULA_IN WHERE CHAVE = 14")).toInt(), 0);
}

TEST_F(NFePaginasTest, TicksFollowTheNotesIdsWhereNumbersRepeatAcrossSeries)
{
    // Notes 9001-9002 (series 2) and 9003-9004 (series 1) hold numbers 1, 2, 3, 4; 9001 and 9003 share
    // nothing but 9001/9002 repeat the numbers of other series' notes.
    notasNoRomaneio(4, 2);
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = NUMERO_DOCUMENTO - 2 "
                        "WHERE ID_NOTA_FISCAL IN (9003, 9004)"));
    criaGerenciador();
    modals.answer([this](QDialog&) {
        clica(gerenciador(), "b_DesmarcarTodos");
        EXPECT_TRUE(marcados().isEmpty());
        clica(gerenciador(), "b_InverterSelecao");
        EXPECT_EQ(marcados().size(), 4);
        clica(gerenciador(), "b_InverterSelecao");
        EXPECT_TRUE(marcados().isEmpty());
        clica(gerenciador(), "b_SelecionarTodos");
        EXPECT_EQ(marcados().size(), 4);
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
}

TEST_F(NFePaginasTest, AnEmptySelectionWarnsOnceAndStops)
{
    notasNoRomaneio(2);
    criaGerenciador();
    modals.answer([this](QDialog&) {
        clica(gerenciador(), "b_DesmarcarTodos");
        gerenciador().selecionarNFe();
        dialogs.answer(ui::Button::Ok);
        EXPECT_FALSE(romaneio().verificaSelecaoEnvio(QStringLiteral("E")));
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Atenção! Selecione uma nota para prosseguir! ")});
}

TEST_F(NFePaginasTest, APurchaseOrderListsTheNotesOfItsClosedSettlements)
{
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, SITUACAO) VALUES (1, 70, 'A')"));
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, ID_NOTA_FISCAL, TIPO) VALUES (1, 3502, 'P')"));
    criaGerenciador();
    int mostras = 0;
    modals.answer([&](QDialog&) {
        ++mostras;
        auto& ordem = paginaDe<edoc::PaginaOrdemCompra>(gerenciador(), TipoPagina::OrdemCompra);
        EXPECT_EQ(ordem.idsMarcados(), QList<double>{3502});
        EXPECT_EQ(gerenciador().selecionarNFe()->recordCount(), 1);
        return int(QDialog::Accepted);
    });
    // An open settlement whose notes are all in typing has nothing to manage.
    dialogs.answer(ui::Button::Ok);
    gerenciador().gerenciarOrdemCompra(70);
    EXPECT_EQ(mostras, 0);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Nenhum documento eletrônico (Próprio) a ser gerenciado")});
    exec(QStringLiteral("UPDATE MERVA_PEC.ACERTO SET SITUACAO = 'F'"));
    gerenciador().gerenciarOrdemCompra(70);
    EXPECT_EQ(mostras, 1);
}

struct CasoImpressao
{
    const char* situacao;
    int forma;
    bool permitido;
};

TEST_F(NFePaginasTest, DocumentsPrintOnlyForAuthorisedOrContingencyNotes)
{
    const CasoImpressao casos[] = {{"A", 1, true}, {"D", 5, true}, {"P", 4, true}, {"D", 1, false},
                                   {"C", 1, false}, {"G", 5, false}};
    for (const CasoImpressao& caso : casos) {
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = :S, FORMA_EMISSAO = :F "
                            "WHERE ID_NOTA_FISCAL = 3501"),
             {{"S", QString::fromLatin1(caso.situacao)}, {"F", caso.forma}});
        edoc::SelecaoNFe selecao(nullptr);
        db::Query* notas = selecao.selecionar({3501});
        notas->first();
        bool abortou = false;
        if (!caso.permitido)
            dialogs.answer(ui::Button::Ok);
        try {
            edoc::verificaSelecaoAutorizada(*notas);
        } catch (const platform::Abort&) {
            abortou = true;
        }
        EXPECT_EQ(abortou, !caso.permitido) << caso.situacao << caso.forma;
    }
    EXPECT_TRUE(mensagens().last().startsWith(QStringLiteral("aviso: Não é permitido a impressão dos Documentos "
                                                             "da(s) nota(s) 3501 pois")));
}

TEST_F(NFePaginasTest, TheCarriersEmailAndTheExportWorkOnTheRomaneioGrid)
{
    // Load list 502 carries notes 601 and 602, both authorised; only 601 is ticked.
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 502);
    criaGerenciador();
    QTemporaryDir pasta;
    const QString planilha = pasta.filePath(QStringLiteral("romaneio.xlsx"));
    modals.answer([&](QDialog&) {
        ui::DataSetModel& modelo = *romaneio().grade_()->dataModel();
        const int linha = int(romaneio().idsExibidos().indexOf(601));
        EXPECT_TRUE(modelo.setData(modelo.index(linha, 0), Qt::Checked, Qt::CheckStateRole));
        EXPECT_EQ(marcados(), QList<double>{601});
        gerenciador().pagina(TipoPagina::Romaneio).EnviarEmailTransportadora();

        modals.answer([&](QDialog& dialogo) {
            auto& arquivos = dynamic_cast<QFileDialog&>(dialogo);
            arquivos.selectFile(planilha);
            return int(QDialog::Accepted);
        });
        dialogs.answer(ui::Button::Ok);
        clica(gerenciador(), "btnExportaRomaneioExcel");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    const QString mensagem =
        valor(QStringLiteral("SELECT MENSAGEM FROM MERVA.NOTIFICACAO WHERE DESTINATARIO = 'documentos@transportesdemo.com.br'"))
            .toString();
    EXPECT_TRUE(mensagem.contains(QStringLiteral("     Nota: 1234\r\n"))) << mensagem.toStdString();
    EXPECT_FALSE(mensagem.contains(QStringLiteral("Nota: 1235")));
    QFile arquivo(planilha);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.read(4), QByteArray("PK\x03\x04", 4));
    EXPECT_TRUE(mensagens().contains(QStringLiteral("informação: Exportação do grid concluída.")));
}

TEST_F(NFePaginasTest, ASendInContingencyNeedsItsReasonAndAResolveNotesInProcess)
{
    edoc::SelecaoNFe selecao(nullptr);
    selecao.selecionar({3501, 3502});
    TFormaEmissao fsda;
    fsda.codigo = 5;
    dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(selecao.verificaSelecaoEnvio(QStringLiteral("E"), fsda, QStringLiteral("  ")));
    EXPECT_TRUE(selecao.verificaSelecaoEnvio(QStringLiteral("E"), fsda, QStringLiteral("Falha de comunicação")));
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Atenção! Informe o motivo da Contingência para prosseguir! ")});

    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL IN (3501, 3502)"));
    selecao.selecionar({3501, 3502});
    TFormaEmissao normal;
    normal.codigo = 1;
    EXPECT_TRUE(selecao.verificaSelecaoEnvio(QStringLiteral("R"), normal, QString()));
}

TEST_F(NFePaginasTest, TickedRedeliveriesAreCounted)
{
    notasNoRomaneio(3);
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, REENTREGA) VALUES (77, 1, 'S')"));
    exec(QStringLiteral("UPDATE MERVA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 77 WHERE ID_NOTA_FISCAL IN (9001, 9002)"));
    criaGerenciador();
    modals.answer([this](QDialog&) {
        ui::DataSetModel& modelo = *romaneio().grade_()->dataModel();
        EXPECT_TRUE(modelo.setData(modelo.index(int(romaneio().idsExibidos().indexOf(9001)), 0), Qt::Unchecked,
                                   Qt::CheckStateRole));
        EXPECT_EQ(gerenciador().selecionarNFe()->recordCount(), 2);
        EXPECT_EQ(romaneio().V_QtdeReentradaSelecionado, 1);
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
}

TEST_F(NFePaginasTest, EnviaOnTheNFePageAuthorisesTheNoteAndStoresItsNfeProc)
{
    nota3501ParaAutorizar();
    // The database numbers the note as its send begins: the batch's log names the new number.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = NULL WHERE ID_NOTA_FISCAL = 3501"));
    QSqlQuery(QSqlDatabase::database(database.connectionName()))
        .exec(QStringLiteral("CREATE TRIGGER NUMERA_3501 AFTER UPDATE OF SITUACAO ON MERVA_NFE__NOTA_FISCAL "
                             "WHEN NEW.SITUACAO = 'P' AND NEW.NUMERO_DOCUMENTO IS NULL BEGIN "
                             "UPDATE MERVA_NFE__NOTA_FISCAL SET NUMERO_DOCUMENTO = 3501 "
                             "WHERE ID_NOTA_FISCAL = NEW.ID_NOTA_FISCAL; END"));
    criaGerenciador();
    QString situacaoMostrada, protocoloMostrado;
    modals.answer([&](QDialog&) {
        clica(gerenciador(), "btnEnvia");
        // The page shows what the send wrote.
        const db::DataSet& pagina = *gerenciador().pagina(TipoPagina::NFe).queryPrincipal();
        situacaoMostrada = pagina.fieldByName(QStringLiteral("SITUACAO_NOTA")).asString();
        protocoloMostrado = pagina.fieldByName(QStringLiteral("PROTOCOLO")).asString();
        return int(QDialog::Accepted);
    });
    const TNFe nota = gerenciador().gerenciarNFe(3501);
    db::ServerClock::setOffsetSeconds(0);
    const QString protocolo =
        valor(QStringLiteral("SELECT NUMERO_PROTOCOLO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3501")).toString();
    EXPECT_FALSE(protocolo.isEmpty());
    EXPECT_EQ(situacaoMostrada, nota.descricao_situacao);
    EXPECT_TRUE(protocoloMostrado.startsWith(protocolo + QStringLiteral(" - "))) << protocoloMostrado.toStdString();
    EXPECT_EQ(nota.situacao, QStringLiteral("A")) << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sefaz.inspecao().atendimentos(QStringLiteral("NFeRetAutorizacao4")).size(), 1);
    EXPECT_TRUE(linhasLog().contains(QStringLiteral("#000000|normal|NFe 3501 adicionado ao lote.")))
        << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(valor(QStringLiteral("SELECT ARQUIVO_NFE FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3501"))
                    .toString()
                    .contains(QStringLiteral("<nfeProc")));
}

// The demo's company 1 prints its notes as PDFs and its cancelled notes with the stripe: an
// authorised note goes into one merged PDF for the desktop's printing, and the demo's cancelled
// note 1238 shows as the conference copy marked "Cancelado".
TEST_F(NFePaginasTest, TheDemoCompanyPrintsItsNotesAsOnePdfAndItsCancelledNoteWithTheStripe)
{
    nota3501ParaAutorizar();
    criaGerenciador();
    modals.answer([this](QDialog&) {
        clica(gerenciador(), "btnEnvia");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarNFe(3501);
    db::ServerClock::setOffsetSeconds(0);
    ASSERT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3501")).toString(),
              QStringLiteral("A"))
        << linhasLog().join(QLatin1Char('\n')).toStdString();

    // The authorised note and the cancelled one on load list 900.
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA) VALUES (900, SYSDATE)"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL) "
                        "VALUES (9501, 900, 3501)"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL) "
                        "VALUES (9605, 900, 605)"));
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 900);
    desktop::RecordingShell shell;
    QStringList conferencia;
    criaGerenciador();
    modals.answer([&](QDialog&) {
        clica(gerenciador(), "b_SelecionarTodos");
        dialogs.answer(ui::Button::Ok);
        clica(gerenciador(), "btnImprime");

        // Only the cancelled note, previewed.
        ui::DataSetModel& modelo = *romaneio().grade_()->dataModel();
        EXPECT_TRUE(modelo.setData(modelo.index(int(romaneio().idsExibidos().indexOf(3501)), 0), Qt::Unchecked,
                                   Qt::CheckStateRole));
        modals.answer([&](QDialog& janela) {
            const report::Document& copia = dynamic_cast<report::PreviewWindow&>(janela).view()->document();
            for (int i = 0; i < copia.pageCount(); ++i)
                conferencia += copia.page(i).texts();
            return int(QDialog::Accepted);
        });
        clica(gerenciador(), "btnPreview");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();

    ASSERT_EQ(shell.calls().size(), 1u) << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shell.calls().front().kind, desktop::RecordingShell::Kind::Print);
    EXPECT_TRUE(QFileInfo(shell.calls().front().file).fileName().startsWith(QLatin1String("Danfe")));
    QFile mesclado(shell.calls().front().file);
    ASSERT_TRUE(mesclado.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mesclado.read(5) == "%PDF-");
    EXPECT_TRUE(mensagens().join(QLatin1Char('\n')).contains(QLatin1String("1238"))) << mensagens().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(conferencia.contains(QStringLiteral("Cancelado"))) << conferencia.join(QLatin1Char('|')).toStdString();
}

TEST_F(NFePaginasTest, EnviaOnTheRomaneioPagePassesTheNoteToSupplierPayAroundTheBatchAndTicksItAgain)
{
    nota3501ParaAutorizar();
    // The note on load list 900, sold to a customer whose credit Supplier Pay analyses.
    const QVariant cliente = valor(QStringLiteral("SELECT MIN(CODIGO_CLIENTE) FROM MERVA_FIN.CLIENTE"));
    exec(QStringLiteral("UPDATE MERVA_FIN.CLIENTE SET FORMA_ANALISE_CREDITO = 2 WHERE CODIGO_CLIENTE = :C"), {{"C", cliente}});
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA) VALUES (900, SYSDATE)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE) VALUES (81, 1, :C)"),
         {{"C", cliente}});
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, "
                        "SEQUENCIAL_PEDIDO, CODIGO_CLIENTE) VALUES (9501, 900, 3501, 81, :C)"),
         {{"C", cliente}});
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 900);
    criaGerenciador();
    modals.answer([this](QDialog&) {
        EXPECT_EQ(marcados(), QList<double>{3501});
        // The page's send itself; the button adds the expedition files, built elsewhere.
        romaneio().enviar();
        EXPECT_EQ(marcados(), QList<double>{3501});
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    db::ServerClock::setOffsetSeconds(0);
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3501")).toString(),
              QStringLiteral("A"))
        << linhasLog().join(QLatin1Char('\n')).toStdString();
    QStringList chamadas;
    for (const char* rotina : {"REVALIDARPREAUTORIZACAO", "ENVIARFATURAMENTO", "SOLICITARBOLETOS"})
        chamadas << QLatin1String(rotina) + QLatin1Char(' ') +
                        valor(QStringLiteral("SELECT MIN(ID_CHAMADA) FROM MERVA_VEN.SUPPLIER_PAY_CHAMADA WHERE ROTINA = :R "
                                             "AND ID_NOTA_FISCAL = 3501"),
                              {{"R", rotina}})
                            .toString();
    EXPECT_EQ(chamadas, (QStringList{"REVALIDARPREAUTORIZACAO 1", "ENVIARFATURAMENTO 2", "SOLICITARBOLETOS 3"}));
    EXPECT_TRUE(linhasLog().contains(QStringLiteral("#008000|negrito|Supplier Pay - Faturamento OK")))
        << linhasLog().join(QLatin1Char('\n')).toStdString();
}

// Moving to another load list of the romaneio page shows its trip CT-e and its manifests; the trip
// query stays open for the CT-e send's check.
TEST_F(NFePaginasTest, MovingToAnotherLoadListShowsItsTripAndManifests)
{
    notasNoRomaneio(1);
    exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, SERIE, "
                        "NUMERO_DOCUMENTO, CODIGO_EMPRESA, FORMA_EMISSAO, VALOR_TOTAL) VALUES (9002, 1, 'D', 1, 2, 1, 1, 100)"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, "
                        "SEQUENCIAL_PEDIDO) VALUES (9002, 502, 9002, 81)"));
    // The demo's trip 520: its CT-e 501 carries order 81; romaneio 502 has the demo's manifest.
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                        "SEQUENCIAL_PEDIDO) VALUES (950, 520, 501, 81)"));
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET ID_CTE_VIAGEM_PEDIDO = 950 WHERE ID_CTE = 501"));
    InsereClausulaIn(14, 502);
    TF_eDoc_Nativo& g = criaGerenciador();
    const int abaViagem =
        controle<QTabWidget>(g, "PageControl1")->indexOf(controle<QWidget>(g, "TabSheetViagem"));
    const int abaMDFe =
        controle<QTabWidget>(g, "PageControl1")->indexOf(controle<QWidget>(g, "TabSheetMDFe"));
    modals.answer([&](QDialog&) {
        auto& viagem = paginaDe<edoc::PaginaViagem>(g, TipoPagina::Viagem);
        db::Query& lista = *romaneio().Q_Romaneio();
        EXPECT_TRUE(lista.locate(QStringLiteral("ID_NOTA_FISCAL"), 9001));
        EXPECT_EQ(romaneio().v_sequencial_romaneio_selecionado, 900);
        EXPECT_FALSE(controle<QTabWidget>(g, "PageControl1")->isTabVisible(abaViagem));
        EXPECT_FALSE(controle<QTabWidget>(g, "PageControl1")->isTabVisible(abaMDFe));
        EXPECT_TRUE(lista.locate(QStringLiteral("ID_NOTA_FISCAL"), 9002));
        EXPECT_EQ(romaneio().v_sequencial_romaneio_selecionado, 502);
        EXPECT_TRUE(controle<QTabWidget>(g, "PageControl1")->isTabVisible(abaViagem));
        EXPECT_TRUE(controle<QTabWidget>(g, "PageControl1")->isTabVisible(abaMDFe));
        EXPECT_TRUE(viagem.Q_VerificaFat_NFe_CTe->active());
        EXPECT_EQ(viagem.Q_VerificaFat_NFe_CTe->fieldByName(QStringLiteral("ID_CTE_VIAGEM")).asInteger(), 520);
        return int(QDialog::Accepted);
    });
    g.gerenciarRomaneio();
}

TEST_F(NFePaginasTest, ObservationsOfTheRomaneioReachEveryTickedNoteAndACancelledOneRefuses)
{
    notasNoRomaneio(2);
    criaGerenciador();
    modals.answer([&](QDialog&) {
        auto* botao = gerenciador().findChild<QPushButton*>(QStringLiteral("btnObservacoesRomaneio"));
        EXPECT_EQ(gerenciador().pagina(TipoPagina::Romaneio).botaoObservacao(), botao);
        modals.answer([&](QDialog& form) {
            auto& dialogo = dynamic_cast<TF_eDocObservacao&>(form);
            EXPECT_FALSE(dialogo.DBMemo1->isReadOnly());
            dialogo.DBMemo1->setPlainText(QStringLiteral("Entregar pela doca 3"));
            dialogs.answer(ui::Button::Yes);
            dialogo.B_Grava->click();
            return int(QDialog::Accepted);
        });
        botao->click();
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 9002"));
        dialogs.answer(ui::Button::Ok);
        botao->click();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL IN (9001, 9002) "
                                   "AND OBSERVACOES_CORPO = 'Entregar pela doca 3'"))
                  .toInt(),
              2);
    // The manager and one dialog: the cancelled note kept the second one closed.
    EXPECT_EQ(modals.records().size(), 2u);
    ASSERT_FALSE(mensagens().isEmpty());
    EXPECT_EQ(mensagens().last(),
              QStringLiteral("aviso: Somente é permitido alterar observações de notas fiscais em digitaçao!"));
}

struct CasoRecusaCancelamento
{
    const char* preparo;
    bool abateFechado;
    bool guia;
    QStringList mensagens;
};

TEST_F(NFePaginasTest, ACancellationRefusedByItsChecksSendsNothing)
{
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, SITUACAO) VALUES (1, 70, 'F')"));
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, ID_NOTA_FISCAL, TIPO) VALUES (1, 3502, 'P')"));
    const QString selecione = QStringLiteral("aviso: Atenção! Selecione uma nota para prosseguir! ");
    const CasoRecusaCancelamento casos[] = {
        {"UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D'", false, false,
         {QStringLiteral("aviso: Não é permitido o cancelamento da(s) nota(s) 3502 pois somente é permitido o "
                         "cancelamento de notas fiscais Autorizadas! ")}},
        {"INSERT INTO MERVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, SEQUENCIAL_PEDIDO) "
         "VALUES (1, 88)",
         false, false,
         {QStringLiteral("informação: Nota fiscal [00003502] \ncontem Ocorrencia de Devolução não podendo ser "
                         "cancelada!"),
          selecione}},
        {"UPDATE MERVA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 3", false, false,
         {QStringLiteral("aviso: Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe "
                         "selecionada transmitida em Contigência SCAN ")}},
        {nullptr, true, false,
         {QStringLiteral("aviso: Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de "
                         "Abate SIGSIF. Caso seja necessário reabra a apuração.!")}},
        {nullptr, false, true,
         {QStringLiteral("aviso: Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) "
                         "possui(em) Guia(s) de Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia "
                         "Recolhimento ICMS Antes de prosseguir com o cancelamento.")}},
    };
    criaGerenciador();
    for (const CasoRecusaCancelamento& caso : casos) {
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', FORMA_EMISSAO = 1 "
                            "WHERE ID_NOTA_FISCAL = 3502"));
        exec(QStringLiteral("DELETE FROM MERVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM"));
        exec(QStringLiteral("DELETE FROM MERVA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = 3502"));
        exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                            "SEQUENCIAL_PEDIDO) VALUES (3502, 3502, 88)"));
        if (caso.preparo)
            exec(QString::fromUtf8(caso.preparo) + (QByteArray(caso.preparo).startsWith("UPDATE")
                                                        ? QStringLiteral(" WHERE ID_NOTA_FISCAL = 3502")
                                                        : QString()));
        const qsizetype antes = mensagens().size();
        modals.answer([&](QDialog&) {
            auto& ordem = paginaDe<edoc::PaginaOrdemCompra>(gerenciador(), TipoPagina::OrdemCompra);
            ordem.V_ValidaSigSifApuracaoFechamentoAbate = caso.abateFechado ? 1 : 0;
            ordem.V_ExistGuiaRecolhimento = caso.guia ? 1 : 0;
            ordem.selecionarTodos();
            for (qsizetype i = 0; i < caso.mensagens.size(); ++i)
                dialogs.answer(ui::Button::Ok);
            EXPECT_THROW(ordem.cancelar(), platform::Abort);
            return int(QDialog::Accepted);
        });
        gerenciador().gerenciarOrdemCompra(70);
        EXPECT_EQ(mensagens().mid(antes), caso.mensagens);
        for (const kit::Chamada& chamada : diarioKit.diario())
            EXPECT_NE(chamada.operacao, QStringLiteral("CancelarNFeEvento"));
        EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3502")),
                  caso.preparo && QByteArray(caso.preparo).contains("'D'") ? QVariant(QStringLiteral("D"))
                                                                           : QVariant(QStringLiteral("A")));
    }
}

TEST_F(NFePaginasTest, ReenviaAsksForTheSlipsToo)
{
    QStringList chamadas;
    registrarImpressaoBoleto([&chamadas] { return std::make_unique<BoletosGravados>(chamadas); });
    const auto retira = qScopeGuard([] { registrarImpressaoBoleto({}); });
    exec(QStringLiteral("UPDATE MERVA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1 WHERE CODIGO_EMPRESA = 1"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 3501"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL) VALUES (93501, 3501)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, NUMERO_CONTA, "
                        "DIGITO_CONTA, TIPO_REMESSA) VALUES (93501, 1, '4455', '1', 'SM')"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, ID_ESPECIE_COBRANCA, "
                        "SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA) VALUES (93501, 8300, 93501, 93501, 1)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                        "SEQUENCIAL_NOTA_SAIDA) VALUES (93501, 93501)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA) "
                        "VALUES (93501, 93501)"));
    TF_eDoc_Nativo& g = criaGerenciador();
    modals.answer([&](QDialog&) {
        // "No" to both questions mails nothing and makes no slip.
        dialogs.answer(ui::Button::No);
        dialogs.answer(ui::Button::No);
        clica(g, "btnReenvia");
        EXPECT_TRUE(chamadas.isEmpty());
        EXPECT_TRUE(mensagens().last().endsWith(QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal "
                                                              "eletrônica?")))
            << mensagens().join(QLatin1Char('\n')).toStdString();

        // The slips are re-sent even when the note's own e-mail is not.
        dialogs.answer(ui::Button::No);
        dialogs.answer(ui::Button::Yes);
        clica(g, "btnReenvia");
        EXPECT_EQ(chamadas, QStringList{QStringLiteral("1: 93501")}) << linhasLog().join(QLatin1Char('\n')).toStdString();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarNFe(3501);
}

// The pages the demo reaches through the host's commands: the received supplier's note (`--edoc
// dfe --edoc-ids 3601`), cattle purchase order 41 (`--edoc ordem-compra --edoc-ids 41`) and the
// sanitary certificates of note 3501 once it is authorised (`--edoc nfe --edoc-ids 3501`).
TEST_F(NFePaginasTest, TheDemosReceivedNotePurchaseOrderAndCertificatesAreReachable)
{
    criaGerenciador();
    const QString destino = caminho(QStringLiteral("recebida.xml"));
    gerenciador().fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    modals.answer([&](QDialog&) {
        EXPECT_TRUE(gerenciador().paginaAtiva(TipoPagina::DFe));
        for (const char* botao : {"btnImprime", "btnPreview", "btnExporta"})
            EXPECT_TRUE(mostrado(gerenciador().findChild<QAbstractButton*>(QLatin1String(botao)))) << botao;
        EXPECT_FALSE(mostrado(gerenciador().findChild<QAbstractButton*>(QStringLiteral("btnEnvia"))));
        modals.answer([&](QDialog& d) {
            dynamic_cast<QFileDialog&>(d).selectFile(destino);
            return int(QDialog::Accepted);
        });
        gerenciador().findChild<QAbstractButton*>(QStringLiteral("btnExporta"))->click();
        return int(QDialog::Accepted);
    });
    const TNFe recebida = gerenciador().gerenciarNFe(3601);
    EXPECT_EQ(recebida.id_nota, 3601);
    EXPECT_EQ(recebida.descricao_situacao, QStringLiteral("Fechada"));
    QFile xml(destino);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xml.readAll().contains("<nProt>152260000045218</nProt>"));

    gerenciador().fncSetIdentificador(QString());
    QList<double> daOrdem;
    modals.answer([&](QDialog&) {
        daOrdem = paginaDe<edoc::PaginaOrdemCompra>(gerenciador(), TipoPagina::OrdemCompra).idsMarcados();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarOrdemCompra(41);
    EXPECT_EQ(daOrdem, QList<double>{3502});

    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 3501"));
    double certificadoDa = 0;
    modals.answer([&](QDialog&) {
        auto* certificados = gerenciador().findChild<QAbstractButton*>(QStringLiteral("BtnCertificados"));
        EXPECT_TRUE(mostrado(certificados));
        modals.answer([&](QDialog& d) {
            certificadoDa = dynamic_cast<TF_Rel_Nota_Avulsa_Certificado_Inspecao&>(d).vNumeroNota;
            return int(QDialog::Rejected);
        });
        certificados->click();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarNFe(3501);
    EXPECT_EQ(certificadoDa, 3501);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}
