// The MDF-e page of the kit-mode manager: its opening for the manifests the list hands over, the
// ticks that become the working selection, the checks before a send, the send through the
// simulated authority, the observation of the selected manifests, and the romaneio and trip links.
#include "edoc_companions/U_eDocObservacao.h"
#include "edoc_core/cores_log.h"
#include "mdfe_pagina_fixture.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "support/controles_janela.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using edoc::TipoPagina;
using standin::sefaz::Resultado;

namespace {

// The tests compare whole message strings through mensagens(), so the trailing space is part of
// the expectation and must stay. The "aviso: " prefix stands at the head of the expected messages
// in this file, ahead of the text itself.
const QString kSelecione = QStringLiteral("aviso: Atenção! Selecione um MDFe para prosseguir! ");
// A lone carriage return, without a line feed, separates the two sentences; the comparison is
// exact, so writing it as a newline would fail the send check.
const QString kSomenteDigitacao =
    QStringLiteral("aviso: Atenção! Somente é permitido enviar MDFe em Digitação!\r"
                   "Utilize o botão resolver caso tenha MDFe em Processamento.");

} // namespace

// Hands four manifests to the page and checks everything it shows at the start: rows, ticks, tabs,
// column titles, field texts and buttons. The checks sit in the lambda because they need the page
// open. An ASSERT that fails in there leaves the lambda only, so the expectations after abreMDFe
// still run.
TEST_F(MDFePaginaTest, AberturaListaOsManifestosLiberadosDaListaComOsBotoesDoMDFe)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // 8 is still open: handed over, not listed.
    abreMDFe({8, kManifestoDemo, 2, 6}, [&] {
        // The manifests are given as 8, 7, 2, 6 (kManifestoDemo is 7) and listed as 2, 6, 7, so
        // the order comes from the list and not from the order of the hand-over. The rows start
        // out ticked.
        EXPECT_EQ(listados(), QList<int>({2, 6, kManifestoDemo}));
        EXPECT_EQ(marcados(), listados());
        EXPECT_TRUE(g.paginaMDFeAtiva());
        for (TipoPagina outra : {TipoPagina::NFe, TipoPagina::CTe, TipoPagina::Romaneio, TipoPagina::Viagem})
            EXPECT_FALSE(g.abaVisivel(outra));

        QStringList titulos;
        // The loop starts at 1, which leaves column 0 out of the comparison. The titles are
        // compared in display order, so moving a column breaks this test as surely as renaming it.
        const ui::DataSetModel& modelo = *pagina().cxGridDBTVMDFe->dataModel();
        for (int c = 1; c < modelo.columnCount(); ++c)
            titulos << modelo.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(titulos, (QStringList{"Mod", "Esp", "Série", "Documento", "MDFe", "Situação", "Protocolo",
                                        "Autorização", "Modo",
                                        "Tipo MDFe", "Id Emitente", "Emitente", "Placa", "Emissão",
                                        "Valor Carga", "Usuário Criação", "Qtd Doc.", "Usuário Cancelamento",
                                        "Data Cancelamento", "Chave Acesso"}));
        db::Query& lista = *pagina().Q_MDFe;
        // The fields below are read from the query's current row, so the locate has to succeed
        // first; otherwise they would describe whichever row the cursor was on.
        ASSERT_TRUE(lista.locate(QStringLiteral("ID_MDFE"), kManifestoDemo));
        // displayText() gives the formatted value, with a dot for thousands and a comma for
        // decimals: 130.000,00 is one hundred and thirty thousand.
        EXPECT_EQ(lista.fieldByName(QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP")).displayText(),
                  QStringLiteral("130.000,00"));
        EXPECT_EQ(lista.fieldByName(QStringLiteral("TOTAL_QUANTIDADE_DOC")).displayText(),
                  QStringLiteral("3"));
        // Named as the manifest list names it.
        EXPECT_EQ(lista.fieldByName(QStringLiteral("DESCRICAO_SITUACAO")).asString(),
                  QStringLiteral("Aberto"));
        EXPECT_EQ(lista.fieldByName(QStringLiteral("MODO")).asString(), QStringLiteral("Normal"));
        EXPECT_EQ(lista.fieldByName(QStringLiteral("ESPECIE")).asString(), QStringLiteral("MDF"));
        EXPECT_EQ(lista.fieldByName(QStringLiteral("VEICULO1_PLACA")).asString(), QStringLiteral("ABC1D23"));

        EXPECT_EQ(itens(controle<QComboBox>(g, "comboModo")),
                  (QStringList{QStringLiteral("Normal"), QStringLiteral("Contingência")}));
        EXPECT_EQ(controle<QComboBox>(g, "comboModo")->currentIndex(), 0);
        // The three reasons are already loaded, yet their group stays hidden while the mode is at
        // index 0, "Normal".
        EXPECT_EQ(controle<QComboBox>(g, "ComboBoxMotivoContingencia")->count(), 3);
        EXPECT_FALSE(mostrado(controle<QGroupBox>(g, "GroupBoxMotivoContingencia")));
        EXPECT_EQ(controle<QLabel>(g, "lblAmbiente")->text(), QStringLiteral("Homologação"));
        EXPECT_EQ(controle<QLabel>(g, "lblSefaz")->text(), QStringLiteral("Serviço em operação"));
        EXPECT_EQ(controle<QLabel>(g, "LblDanfeDacte")->text(), QStringLiteral("DAMDFE"));
        // The casts give the braced list a single element type; without them the mixed pointer
        // types could not be deduced into one list. A failure prints the object name, which tells
        // which widget of the loop was wrong.
        for (QWidget* w : {static_cast<QWidget*>(controle<QPushButton>(g, "btnEncerra")),
                           static_cast<QWidget*>(controle<QPushButton>(g, "btnPreview")),
                           static_cast<QWidget*>(controle<QPushButton>(g, "btnExporta")),
                           static_cast<QWidget*>(controle<QFrame>(g, "Panel4")),
                           static_cast<QWidget*>(pagina().btnObservacaoMDFe)})
            EXPECT_TRUE(mostrado(w)) << w->objectName().toStdString();
        for (QWidget* w : {static_cast<QWidget*>(controle<QPushButton>(g, "btnInutiliza")),
                           static_cast<QWidget*>(controle<QPushButton>(g, "btnDocumentos")),
                           static_cast<QWidget*>(controle<QPushButton>(g, "btnTermoCompromisso")),
                           static_cast<QWidget*>(controle<QPushButton>(g, "BtnCertificados")),
                           static_cast<QWidget*>(controle<QPushButton>(g, "btnComprovante"))})
            EXPECT_FALSE(mostrado(w)) << w->objectName().toStdString();

        // Coming back to the tab reads the list again (every tick back) without "Preview".
        marca(2, false);
        auto* abas = controle<QTabWidget>(g, "PageControl1");
        // The signal is emitted by hand with the index that is already current, because QTabWidget
        // emits nothing when asked to select the tab it already shows. Manifest 2 was unticked
        // just before, so the full set of ticks proves that the list was read again.
        Q_EMIT abas->currentChanged(abas->currentIndex());
        EXPECT_EQ(marcados(), listados());
        EXPECT_FALSE(mostrado(controle<QPushButton>(g, "btnPreview")));
        EXPECT_TRUE(mostrado(controle<QPushButton>(g, "btnEncerra")));
    });
    // One record means that the manager was the only modal window of the whole run.
    EXPECT_EQ(modals.records().size(), 1u);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MDFePaginaTest, AEmissaoDaListaNoRelogioDoEstadoDoEmitenteComoAAutorizacao)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // The issue is a DATE on the machine's clock; whatever zone the machine runs in, the list reads
    // it on the clock of the emitter's state, as the authority wrote the authorisation.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET DATA_EMISSAO = TO_DATE('05/03/2024 14:07:09', "
                        "'DD/MM/YYYY HH24:MI:SS') WHERE ID_MDFE = 2"));
    // The zone comes from the database, through the state of the manifest's emitter, so the
    // expected time follows the test data and not a constant written here.
    const QString fuso = valor(QStringLiteral("SELECT ES.FUSO_HORARIO FROM MERVA_FIS.V_MDFE M JOIN MERVA_MAT.ESTADO ES "
                                              "ON ES.UF = M.EMITENTE_UF WHERE M.ID_MDFE = 2"))
                             .toString();
    // The text has its sign at position 0, hours at 1 and 2, minutes at 4 and 5. A value of
    // "-04:00" gives 4 * 3600 + 0 = 14400 seconds; the sign is applied further down.
    const int segundos = fuso.mid(1, 2).toInt() * 3600 + fuso.mid(4, 2).toInt() * 60;
    // A zero offset would weaken the comparison with UTC, and toInt() also gives 0 for text it
    // cannot read, so a missing or malformed zone stops the test here.
    ASSERT_NE(segundos, 0) << fuso.toStdString();
    // A QDateTime built without a zone is local time, and toOffsetFromUtc keeps the instant while
    // changing the clock. With "-04:00", 14:07:09 on a machine in UTC becomes 10:07:09, and on a
    // machine at -03:00 it becomes 13:07:09. That is why the expectation holds wherever the test
    // runs.
    const QDateTime noEstado = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))
                                   .toOffsetFromUtc(fuso.startsWith(QLatin1Char('-')) ? -segundos : segundos);
    abreMDFe({2, kManifestoDemo}, [&] {
        auto* grade = g.findChild<ui::DBGrid*>(QStringLiteral("cxGridDBTVMDFe"));
        ASSERT_NE(grade, nullptr);
        const ui::DataSetModel& modelo = *grade->dataModel();
        const int id = modelo.columnNamed(QStringLiteral("cxGridDBTVMDFeID_MDFE"));
        const int emissao = modelo.columnNamed(QStringLiteral("cxGridDBTVMDFeDATA_EMISSAO"));
        // Searches for the row whose displayed id is 2. When there is none, linha ends equal to
        // rowCount() and the assertion below stops before an invalid index is read.
        int linha = 0;
        while (linha < modelo.rowCount() && modelo.data(modelo.index(linha, id), Qt::DisplayRole).toString() != "2")
            ++linha;
        ASSERT_LT(linha, modelo.rowCount());
        // DisplayRole carries the shifted text and EditRole the unshifted moment. Testing both
        // keeps the conversion in the display, so that nothing which reads the value gets the
        // moved hour.
        EXPECT_EQ(modelo.data(modelo.index(linha, emissao), Qt::DisplayRole).toString(),
                  noEstado.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        // Only what is shown: the stored value is the database's.
        EXPECT_EQ(modelo.data(modelo.index(linha, emissao), Qt::EditRole).toDateTime(),
                  QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Calls gerenciarMDFe() directly, since no page is expected to open. Manifest 8 is put alone into
// set 16, and being still open it leaves nothing to list. The result must be one warning, no modal
// window and no call to the kit.
TEST_F(MDFePaginaTest, SemManifestoLiberadoOGerenciadorNaoAbre)
{
    criaGerenciador();
    // The answer is queued before the call because the warning appears inside it; by the time
    // gerenciarMDFe() returns it has already been dealt with.
    dialogs.answer(ui::Button::Ok);
    LimpaClausulaIn(16);
    InsereClausulaIn(16, 8);
    gerenciador().gerenciarMDFe();
    EXPECT_EQ(mensagens(),
              QStringList{QStringLiteral("aviso: Nenhum documento eletrônico (Próprio) a ser gerenciado")});
    EXPECT_TRUE(modals.records().empty());
    EXPECT_TRUE(chamadasEnvio().isEmpty());
}

TEST_F(MDFePaginaTest, OsBotoesDeSelecaoEAChaveDaSelecaoDeTrabalho)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET DATA_AUTORIZACAO = TO_DATE('05/03/2024 14:07:09', "
                        "'DD/MM/YYYY HH24:MI:SS'), NUMERO_PROTOCOLO = '941240000000102' WHERE ID_MDFE = 2"));
    abreMDFe({2, 6, kManifestoDemo}, [&] {
        // Collects the ids of the working selection by walking the query that selecionarMDFe()
        // returns, from the first row to the end. The walk leaves that cursor past the last row,
        // so code that reads fields afterwards must position it again, as the locate below does.
        const auto chave1 = [&] {
            QList<int> ids;
            db::Query* selecao = g.selecionarMDFe();
            for (selecao->first(); !selecao->eof(); selecao->next())
                ids << selecao->fieldByName(QStringLiteral("ID_MDFE")).asInteger();
            return ids;
        };
        marca(6, false);
        // Manifest 6 was unticked, so 2 and 7 remain. This call also comes before the fields of
        // Q_MDFeSelecionado are read, after the ticks have changed.
        EXPECT_EQ(chave1(), QList<int>({2, kManifestoDemo}));
        db::Query& selecao = *pagina().Q_MDFeSelecionado;
        ASSERT_TRUE(selecao.locate(QStringLiteral("ID_MDFE"), 2));
        EXPECT_EQ(selecao.fieldByName(QStringLiteral("NUMERO_PROTOCOLO")).asString(),
                  QStringLiteral("941240000000102"));
        // The DATE written at the start of the test comes out as ISO text with a "T" and with the
        // same hour, 14:07:09: the event time is not shifted here.
        EXPECT_EQ(selecao.fieldByName(QStringLiteral("DATA_HORA_EVENTO")).asString(),
                  QStringLiteral("2024-03-05T14:07:09"));

        clica(g, "b_InverterSelecao");
        // The ticks were on 2 and 7 of the three rows, so inverting them leaves 6 alone.
        EXPECT_EQ(marcados(), QList<int>{6});
        // Unticked by hand and ticked again, every row still ends unticked.
        marca(2, true);
        marca(2, false);
        marca(2, true);
        clica(g, "b_DesmarcarTodos");
        EXPECT_EQ(marcados(), QList<int>());
        EXPECT_EQ(chave1(), QList<int>());
        clica(g, "b_SelecionarTodos");
        EXPECT_EQ(marcados(), listados());
        // Ticks never reach the database.
        EXPECT_EQ(situacao(6), QStringLiteral("P"));
    });
}

// Runs through four refused sends in one opening of the page. Each step queues one Ok and clicks
// once, and the four warnings are compared at the end in the order of the clicks, so a step added
// or moved here must be matched in that list.
TEST_F(MDFePaginaTest, AsVerificacoesDoEnvioAvisamSemChamarOKit)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // Ties manifest 7 to romaneio 501, which gives the later check on the romaneio's notes
    // something to examine.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SEQUENCIAL_ROMANEIO = 501 WHERE ID_MDFE = 7"));
    abreMDFe({6, kManifestoDemo}, [&] {
        g.exibirLog(QStringLiteral("linha anterior"));
        // A manifest in process among the ticked ones.
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnEnvia");
        // Nothing ticked: that warning alone.
        clica(g, "b_DesmarcarTodos");
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnEnvia");
        // A note of the romaneio still in process.
        marca(kManifestoDemo, true);
        // The note changes while the page is already open, so the warning expected for this click
        // depends on the check reading the database at the moment of the send.
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 604"));
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnEnvia");
        // Contingency without its reason.
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 604"));
        // Index 1 is "Contingência". The note was set back to 'A' first; otherwise its own warning
        // could appear in place of the one about the missing reason.
        controle<QComboBox>(g, "comboModo")->setCurrentIndex(1);
        dialogs.answer(ui::Button::Ok);
        clica(g, "btnEnvia");
        EXPECT_TRUE(controle<QPushButton>(g, "btnEnvia")->isEnabled());
    });
    // The warning about the notes names the manifest by its document number, 107, and not by its
    // id, 7.
    EXPECT_EQ(mensagens(),
              (QStringList{kSomenteDigitacao, kSelecione,
                           QStringLiteral("aviso: Atenção! Não foi possível transmitir MDFe: Documento "
                                          "107\rPossui nota(s) em que a situação não está Autorizada, "
                                          "Cancelada ou Contingência."),
                           QStringLiteral("aviso: Atenção! Informe o motivo da Contingência para "
                                          "prosseguir! ")}));
    // None of the four attempts may reach the kit, and the two manifests must keep the states they
    // had on opening, 'D' for 7 and 'P' for 6.
    EXPECT_TRUE(chamadasEnvio().isEmpty());
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("D"));
    EXPECT_EQ(situacao(6), QStringLiteral("P"));
    // The log is cleared only by a send that starts.
    EXPECT_EQ(linhasLog(), QStringList{QStringLiteral("#000000|normal|linha anterior")});
}

TEST_F(MDFePaginaTest, EnviaAutorizaOManifestoEMantemAsMarcas)
{
    // No party has a billing address: after the send only the mail's DAMDFE is made (the e-mail has
    // tests of its own).
    exec(QStringLiteral("DELETE FROM MERVA_VEN.ENTIDADE_EMAIL"));
    TF_eDoc_Nativo& g = criaGerenciador();
    QStringList log;
    abreMDFe({2, kManifestoDemo}, [&] {
        g.exibirLog(QStringLiteral("linha anterior"));
        // Manifest 2 is already authorised and a send accepts only manifests in typing, so leaving
        // it ticked would end in a warning instead of a send.
        marca(2, false);
        clica(g, "btnEnvia");
        // The log is copied while the page is open and compared after it closes, because the
        // expected result line needs the authority's own xMotivo, which is fetched later.
        log = linhasLog();
        // The list shows the new state with the same ticks.
        EXPECT_EQ(marcados(), QList<int>{kManifestoDemo});
        ASSERT_TRUE(pagina().Q_MDFe->locate(QStringLiteral("ID_MDFE"), kManifestoDemo));
        EXPECT_EQ(pagina().Q_MDFe->fieldByName(QStringLiteral("DESCRICAO_SITUACAO")).asString(),
                  QStringLiteral("Emitido"));
        // With the authority's protocol and the moment it authorised the manifest.
        EXPECT_EQ(pagina().Q_MDFe->fieldByName(QStringLiteral("NUMERO_PROTOCOLO")).asString().size(), 15);
        EXPECT_FALSE(pagina().Q_MDFe->fieldByName(QStringLiteral("DATA_AUTORIZACAO")).isNull());
        EXPECT_TRUE(controle<QPushButton>(g, "btnEnvia")->isEnabled());
    });
    const QString chave = coluna("CHAVE_ACESSO", kManifestoDemo).toString();
    const standin::sefaz::EstadoDocumento autoridade = sefaz.inspecao().estado(chave);
    // Stops here unless the authority holds the document as authorised, since the protocol and
    // reason compared below come from this same record.
    ASSERT_EQ(autoridade.situacao, QStringLiteral("AUTORIZADO"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    EXPECT_EQ(situacao(2), QStringLiteral("A"));
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString(), autoridade.nProt);
    EXPECT_FALSE(coluna("DATA_AUTORIZACAO", kManifestoDemo).isNull());
    EXPECT_TRUE(coluna("ARQUIVO_MDFE", kManifestoDemo).toString().contains(QStringLiteral("<Signature")));
    // The order is part of the expectation: convert, sign, send, then export once. An extra export
    // or a repeated send would show up as a longer list.
    EXPECT_EQ(chamadasEnvio(),
              (QStringList{QStringLiteral("ConverterTx2ParaXml"), QStringLiteral("AssinarMDFe"),
                           QStringLiteral("EnviarMDFeSincrono"), QStringLiteral("ExportarMDFe")}));
    // The earlier line "linha anterior" is gone, which shows that a send that starts clears the
    // log. The number is plain in the batch line, 107, and padded to nine digits in the result
    // line, 000000107. Authorisation is written in bold green, and an empty line closes the log.
    EXPECT_EQ(log, (QStringList{QStringLiteral("#000000|normal|Montando lote de envio MDFe..."),
                                QStringLiteral("#000000|normal|MDFe 107 adicionado ao lote."),
                                QStringLiteral("#000000|normal|Enviando Lote...aguardando retorno da SEFAZ"),
                                QStringLiteral("#008000|negrito|MDFe: 000000107 : Resultado: 100  ") +
                                    autoridade.xMotivo,
                                QStringLiteral("#000000|normal|")}));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Sends the same manifest under two scripted failures, an answer with a rejection code and a SOAP
// fault. Both must leave it in 'P' without a protocol, with its tick kept, the send button enabled
// again and a bold red line in the log.
TEST_F(MDFePaginaTest, UmaRejeicaoOuUmaFalhaDoKitDeixamOManifestoEmProcessamento)
{
    const struct
    {
        const char* nome;
        Resultado::Tipo tipo;
        QString cStat;
        QString texto;
        QString linha;
    } casos[] = {
        {"rejection 539", Resultado::Rejeitar, QStringLiteral("539"), QStringLiteral("Rejeicao: X"),
         QStringLiteral("#ff0000|negrito|MDFe: 000000107 : Resultado: 539  Rejeicao: X")},
        // Without the server's delimiter the kit's exception text stays whole.
        {"kit exception",
         Resultado::FalhaSoap,
         {},
         QStringLiteral("Falha no transmissor"),
         QStringLiteral("#ff0000|negrito| EXCEPTION|ErroComunicacao|SEFAZ (MDFeRecepcaoSinc): o serviço respondeu com "
                        "uma falha SOAP: Falha no transmissor")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The previous case leaves the manifest in 'P', which the send refuses, so each pass puts
        // it back in typing before opening the page.
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = 7"));
        TF_eDoc_Nativo& g = criaGerenciador();
        // The authority's answer has to be scripted before the click, because the whole send takes
        // place inside it.
        roteirizaEnvio(caso.tipo, caso.cStat, caso.texto);
        QStringList log;
        abreMDFe({kManifestoDemo}, [&] {
            clica(g, "btnEnvia");
            log = linhasLog();
            EXPECT_EQ(marcados(), QList<int>{kManifestoDemo});
            EXPECT_TRUE(controle<QPushButton>(g, "btnEnvia")->isEnabled());
        });
        EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("P"));
        EXPECT_TRUE(coluna("NUMERO_PROTOCOLO", kManifestoDemo).isNull());
        ASSERT_FALSE(log.isEmpty());
        // Only the result line differs between the cases, so the log is searched for it rather
        // than compared whole.
        EXPECT_TRUE(log.contains(caso.linha)) << log.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Asks about one document at a time: each row fills either the CT-e or the note and leaves the
// other at 0. Manifests that are closed, in process or authorised make the answer true; those in
// typing, or no manifest at all, make it false. CT-e 308 would be answered wrongly by a search
// that stopped at its cancelled manifest.
TEST_F(MDFePaginaTest, DocumentoEmMDFeAtivoOlhaTodosOsManifestosDoDocumento)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // CT-e 308 of cancelled manifest 4 is also carried by authorised manifest 2, listed after it.
    exec(QStringLiteral(
        "INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, ID_CTE) "
        "VALUES (90, 2, 1, 308)"));
    const struct
    {
        double cte, nota;
        bool ativo;
    } casos[] = {
        {301, 0, true},  // closed manifest 1
        {310, 0, true},  // manifest 6 in process
        {311, 0, false}, // manifest 7 in typing
        {308, 0, true},  // cancelled 4 and authorised 2
        {312, 0, false}, // open manifest 8, in typing
        {0, 601, true},  // NF-e of authorised manifest 3
        {0, 603, false}, // in no manifest
        {999, 0, false},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(g.documentoEmMDFeAtivo(caso.cte, caso.nota), caso.ativo) << caso.cte << " " << caso.nota;
}

TEST_F(MDFePaginaTest, RomaneioEViagemMostramSeusManifestos)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    // Romaneio 503 is a transhipment whose master is 502. Its case below expects manifest 3, the
    // one listed for 502, so the lookup has to go through the master.
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, TRANSBORDO_CARGA, "
                        "SEQUENCIAL_ROMANEIO_MESTRE) VALUES (503, SYSDATE, 1, 502)"));
    const int aba = controle<QTabWidget>(g, "PageControl1")->indexOf(controle<QWidget>(g, "TabSheetMDFe"));
    const struct
    {
        const char* nome;
        int romaneio, viagem;
        QList<int> manifestos;
    } casos[] = {
        {"romaneio 502", 502, 0, {3}},
        {"transhipment 503 of romaneio 502", 503, 0, {3}},
        {"trip 402", 0, 402, {1}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The tab is hidden before each case, so finding it visible afterwards proves that this
        // call showed it.
        controle<QTabWidget>(g, "PageControl1")->setTabVisible(aba, false);
        g.exibirMDFeRomaneioViagem(caso.romaneio, caso.viagem);
        EXPECT_EQ(listados(), caso.manifestos);
        // Unlike the opening from the manifest list, this route starts with no row ticked.
        EXPECT_EQ(marcados(), QList<int>());
        EXPECT_TRUE(controle<QTabWidget>(g, "PageControl1")->isTabVisible(aba));
    }
    // A romaneio without manifests leaves the page as it was.
    controle<QTabWidget>(g, "PageControl1")->setTabVisible(aba, false);
    g.exibirMDFeRomaneioViagem(501, 0);
    // Manifest 1 is left over from the trip 402 case, the last of the loop. Reordering or adding
    // cases there changes what this line must expect.
    EXPECT_EQ(listados(), QList<int>{1});
    EXPECT_FALSE(controle<QTabWidget>(g, "PageControl1")->isTabVisible(aba));

    // The trip page's rows: each new trip once, and none while the romaneio page is in use.
    db::Query viagens;
    viagens.setSqlText(
        QStringLiteral("SELECT ID_CTE_VIAGEM FROM MERVA_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = 402"));
    viagens.open();
    controle<QTabWidget>(g, "PageControl1")
        ->setTabVisible(
            controle<QTabWidget>(g, "PageControl1")->indexOf(controle<QWidget>(g, "TabSheetRomaneio")),
            false);
    // With the query closed first, the row found next can only have been read by the scroll
    // handler.
    pagina().Q_MDFe->close();
    pagina().Q_ViagemAfterScroll(viagens);
    EXPECT_EQ(listados(), QList<int>{1});
    // The tick serves as a marker: reading the list again would start without ticks, so its
    // survival shows that the second scroll over trip 402 did nothing.
    marca(1, true);
    pagina().Q_ViagemAfterScroll(viagens);
    EXPECT_EQ(marcados(), QList<int>{1}) << "the same trip does not read the list again";
    pagina().Q_MDFe->close();
    controle<QTabWidget>(g, "PageControl1")
        ->setTabVisible(
            controle<QTabWidget>(g, "PageControl1")->indexOf(controle<QWidget>(g, "TabSheetRomaneio")), true);
    // Trip 401 differs from the 402 already shown, so the rule about repeated trips cannot explain
    // the query staying closed; the visible romaneio tab is what holds the handler back.
    viagens.setSqlText(QStringLiteral("SELECT 401 ID_CTE_VIAGEM FROM DUAL"));
    viagens.open();
    pagina().Q_ViagemAfterScroll(viagens);
    EXPECT_FALSE(pagina().Q_MDFe->active());
}

// Tries the observation button three times: with an authorised manifest ticked, with nothing
// ticked, and with only manifest 7 ticked. The first two must end in a warning, and the third must
// open the dialog and save its text.
TEST_F(MDFePaginaTest, ObservacaoDosManifestosEmDigitacao)
{
    TF_eDoc_Nativo& g = criaGerenciador();
    exec(QStringLiteral(
        "UPDATE MERVA_FIS.MDFE SET INFORMACAO_COMPLEMENTAR = 'Carga de soja' WHERE ID_MDFE = 7"));
    QString textoMostrado;
    abreMDFe({2, kManifestoDemo}, [&] {
        // An authorised manifest among the ticked ones.
        dialogs.answer(ui::Button::Ok);
        pagina().btnObservacaoMDFe->click();
        clica(g, "b_DesmarcarTodos");
        dialogs.answer(ui::Button::Ok);
        pagina().btnObservacaoMDFe->click();
        // The single record is the manager itself, so neither refused click opened the observation
        // dialog.
        EXPECT_TRUE(modals.records().size() == 1);

        marca(kManifestoDemo, true);
        // The handler is set before the click because the dialog runs inside it. The dynamic_cast
        // to a reference throws if some other form opens, so the wrong window cannot pass
        // unnoticed.
        modals.answer([&](QDialog& form) {
            auto& dialogo = dynamic_cast<TF_eDocObservacao&>(form);
            EXPECT_EQ(dialogo.parent(), &g);
            textoMostrado = dialogo.DBMemo1->toPlainText();
            EXPECT_FALSE(dialogo.DBMemo1->isReadOnly());
            dialogo.DBMemo1->setPlainText(QStringLiteral("Carga de soja\nEntrega no terminal 2"));
            // The button is clicked for its effect on the database, which is checked after the
            // page closes; the value returned below only stands for the dialog's result.
            dialogo.B_Grava->click();
            return int(QDialog::Accepted);
        });
        pagina().btnObservacaoMDFe->click();
    });
    EXPECT_EQ(
        mensagens(),
        (QStringList{QStringLiteral("aviso: Somente é permitido alterar observações de MDFe em digitaçao!"),
                     QStringLiteral("aviso: Selecione um mdfe para prosseguir!")}));
    EXPECT_EQ(textoMostrado, QStringLiteral("Carga de soja"));
    EXPECT_EQ(coluna("INFORMACAO_COMPLEMENTAR", kManifestoDemo).toString(),
              QStringLiteral("Carga de soja\nEntrega no terminal 2"));
    // Manifest 2 was in the list but not ticked at the time of the edit, so the new text must not
    // reach it.
    EXPECT_NE(coluna("INFORMACAO_COMPLEMENTAR", 2).toString(),
              QStringLiteral("Carga de soja\nEntrega no terminal 2"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}
