#include "edoc_companions/U_eDocValidaNumeroNota.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/relatorios/carta_frete_banco.h"
#include "edoc_core/relatorios/cartas_frete_servidor.h"
#include "edoc_core/relatorios/comprovante_entrega.h"
#include "edoc_core/relatorios/comprovantes_servidor.h"
#include "edoc_core/relatorios/impressao_documentos_servidor.h"
#include "edoc_core/relatorios/preferencias_impressao.h"
#include "edoc_core/relatorios/relatorios_conferencia.h"
#include "edoc_frame/painel_impressao.h"
#include "edoc_frame/pergunta_reimpressao.h"
#include "edoc_server/edoc_servidor_pagina_notas.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/desktop/shell.h"
#include "platform/report/document.h"
#include "platform/report/output.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"
#include "support/fixture_helpers.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

struct LogGravado : IExibirLog
{
    QStringList linhas;
    void exibirLog(const QString& texto, const QColor& cor) override { linhas << cor.name() + QLatin1Char('|') + texto; }
};

const QString kChave821 = QStringLiteral("35261247382915000253550020000021011382915009");
const QString kChave824 = QStringLiteral("35261247382915000253550020000021041382915004");

QString textoPdf(const report::Document& documento, int* paginas = nullptr)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("r.pdf"));
    report::writePdf(documento, pdf);
    QProcess processo;
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    processo.waitForFinished(60000);
    const QString texto = QString::fromUtf8(processo.readAllStandardOutput());
    if (paginas) {
        QStringList partes = texto.split(QLatin1Char('\f'));
        partes.removeAll(QString());
        *paginas = int(partes.size());
    }
    return texto;
}

} // namespace

// Company 2's romaneio notes: 821 and 824 authorised (both known to the server), 822 in typing.
class ImpressaoServidorTest : public ServidorTest
{
protected:
    ImpressaoServidorTest()
    {
        exec(QStringLiteral(
            "INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, SEQUENCIAL_NOTA, TIPO_DOCUMENTO, SITUACAO, SERIE, "
            "NUMERO_DOCUMENTO, DATA_EMISSAO, CHAVE_ACESSO, NOME_DEST, MUNICIPIO_DEST, VALOR_TOTAL, CODIGO_EMPRESA, "
            "FORMA_EMISSAO) VALUES (824, 9824, 1, 'A', 2, 2104, SYSDATE, :CHAVE, 'Cliente Quatro', 'Santos', 100, 2, 1)"),
             {{"CHAVE", kChave824}});
        for (const QString& chave : {kChave821, kChave824}) {
            standin::DocumentoManager d;
            d.tipo = QStringLiteral("nfe");
            d.chave = chave;
            d.handle = chave.right(6);
            d.cnpj = kCnpj;
            d.situacao = QStringLiteral("AUTORIZADA");
            servidor().adicionarDocumento(d);
        }
        QString erro;
        EXPECT_TRUE(cliente.configurarConexaoManager(2, QVariant(), &erro)) << erro.toStdString();
        // The server prints only on the printers it has.
        servidor().adicionarImpressora(QStringLiteral("Expedição 2º andar"));
        impressao.impressora = QStringLiteral("Expedição 2º andar");
        impressao.visualizar = [this](const report::Document& d) { vistos.push_back(d); };
        impressao.habilitarBotoes = [this](bool h) { botoes << h; };
    }

    // The demo's note with its items taken away, for the cases about a note's own item count.
    void semItens(int id)
    {
        exec(QStringLiteral("DELETE FROM MERVA_NFE.ITEM_NOTA_NFE WHERE ID_ITEM_NOTA IN "
                            "(SELECT ID_ITEM_NOTA FROM MERVA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :ID)"),
             {{"ID", id}});
        exec(QStringLiteral("DELETE FROM MERVA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :ID"), {{"ID", id}});
    }

    void seleciona(std::initializer_list<int> ids)
    {
        LimpaClausulaIn(1);
        for (int id : ids)
            InsereClausulaIn(1, id);
    }

    ClienteManagerEdoc cliente;
    LogGravado log;
    ImpressaoDocumentosServidor impressao{cliente, log};
    std::vector<report::Document> vistos;
    QList<bool> botoes;
    desktop::RecordingShell shell;
};

TEST_F(ImpressaoServidorTest, ModoImpressoraPedeAoServidorCadaNotaEmitidaNaImpressoraEscolhida)
{
    seleciona({821, 822, 824});
    dialogs.answer(ui::Button::Ok);
    impressao.imprimirNotas(lerNotasImpressao(), false);

    const auto pedidosImpressao = pedidos(QStringLiteral("nfe/imprime"));
    ASSERT_EQ(pedidosImpressao.size(), 2);
    for (const auto& p : pedidosImpressao) {
        EXPECT_TRUE(p.alvo.contains("Impressora=Expedi%C3%A7%C3%A3o+2%C2%BA+andar")) << p.alvo.toStdString();
        EXPECT_TRUE(p.alvo.contains("ModoImpressao=Impressora&quantidade=1&Url=0")) << p.alvo.toStdString();
    }
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].text,
              QStringLiteral("Os Documentos 2102 não serão impressos pois não se encontram Autorizados, Cancelados ou "
                             "Denegados!\rOS outros Documentos Selecionados foram impressos!"));
    EXPECT_EQ(botoes, (QList<bool>{false, true}));
}

// The server shows the taxable unit on the DANFE only when a selected note sells in another unit.
TEST_F(ImpressaoServidorTest, AUnidadeTributavelDaImpressaoSegueOsItensDasNotasSelecionadas)
{
    const auto chaves = [this] {
        QStringList valores;
        for (const auto& p : pedidos(QStringLiteral("nfe/modo")))
            valores << p.valorConsulta(QStringLiteral("ImprimirUnidadeTributada"));
        return valores;
    };
    exec(QStringLiteral("INSERT INTO MERVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, UNIDADE, UNIDADE_TRIBUTAVEL) "
                        "VALUES (82401, 824, 'CX', NULL)"));
    seleciona({821, 824});
    dialogs.answer(ui::Button::Ok);
    impressao.imprimirNotas(lerNotasImpressao(), false);
    exec(QStringLiteral("UPDATE MERVA_NFE.ITEM_NOTA SET UNIDADE_TRIBUTAVEL = 'KG' WHERE ID_ITEM_NOTA = 82401"));
    dialogs.answer(ui::Button::Ok);
    impressao.imprimirNotas(lerNotasImpressao(), false);
    impressao.previewNotas(lerNotasImpressao(), false);
    // A note outside the selection does not count.
    seleciona({821});
    dialogs.answer(ui::Button::Ok);
    impressao.imprimirNotas(lerNotasImpressao(), false);
    EXPECT_EQ(chaves(), (QStringList{"0", "1", "1", "0"}));
    // The installation named for it prints the taxable unit whatever the notes sell in; another
    // installation's name changes nothing.
    for (const char* nome : {"Outra instalação", "Demonstração"}) {
        qputenv("MDFE_NFE_INSTALACAO_UNIDADE_TRIBUTAVEL", nome);
        dialogs.answer(ui::Button::Ok);
        impressao.imprimirNotas(lerNotasImpressao(), false);
    }
    qunsetenv("MDFE_NFE_INSTALACAO_UNIDADE_TRIBUTAVEL");
    EXPECT_EQ(chaves(), (QStringList{"0", "1", "1", "0", "0", "1"}));

    // A refusal of the server stops the print before any note goes.
    servidor().http().roteirizar({QByteArray("GET"), QStringLiteral("/ManagerAPIWeb/nfe/modo"), {},
                                  standin::RespostaHttp::texto(QStringLiteral("EXCEPTION|EspdManException|Falha"))});
    const auto antes = pedidos(QStringLiteral("nfe/imprime")).size();
    EXPECT_THROW(impressao.imprimirNotas(lerNotasImpressao(), false), std::exception);
    EXPECT_EQ(pedidos(QStringLiteral("nfe/imprime")).size(), antes);
}

TEST_F(ImpressaoServidorTest, ModoPdfJuntaOsDanfesEmUmArquivoImpressoEDeixaANotaEmDigitacaoNaLista5)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1 WHERE CODIGO_EMPRESA = 2"));
    seleciona({821, 822, 824});
    dialogs.answer(ui::Button::Ok);
    impressao.imprimirNotas(lerNotasImpressao(), false);

    EXPECT_EQ(pedidos(QStringLiteral("nfe/imprime")).size(), 2);
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls()[0].kind, desktop::RecordingShell::Kind::Print);
    EXPECT_TRUE(QFileInfo(shell.calls()[0].file).fileName().startsWith(QLatin1String("Danfe")));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.CLAUSULA_IN WHERE CHAVE = 5")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 5")).toInt(), 822);
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("Documentos impressos na impressora padrão!"));
}

TEST_F(ImpressaoServidorTest, FalhaDeUmDownloadFicaNoLogEOsOutrosSeguem)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1 WHERE CODIGO_EMPRESA = 2"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = '35261247382915000253550020000021099999999999' "
                        "WHERE ID_NOTA_FISCAL = 824"));
    seleciona({821, 824});
    dialogs.answer(ui::Button::Ok);
    impressao.imprimirNotas(lerNotasImpressao(), false);
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(log.linhas.filter(QStringLiteral("#ff0000|Não foi possível obter o PDF do documento 2104")).size(), 1);
}

TEST_F(ImpressaoServidorTest, PreviewDeNotaCanceladaSemTarjaRecusaAConferencia)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 822"));
    seleciona({822});
    dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(impressao.previewNotas(lerNotasImpressao(), false), platform::Abort);
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].text,
              QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"));
    EXPECT_TRUE(vistos.empty());

    // With the stamp the same note shows as a cancelled copy; a typing note beside it as a
    // conference copy, each with its own words.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = 1 WHERE CODIGO_EMPRESA = 2"));
    seleciona({822, 823});
    impressao.previewNotas(lerNotasImpressao(), false);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].title, QStringLiteral("Relatorio"));
    int paginas = 0;
    const QString texto = textoPdf(vistos[0], &paginas);
    EXPECT_EQ(paginas, 2);
    EXPECT_TRUE(texto.contains(QStringLiteral("Cancelado")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Conferência")));
    EXPECT_TRUE(texto.contains(QStringLiteral("2103")));
}

TEST_F(ImpressaoServidorTest, PreviewDeCTeDigitadoAMaoMostraSoOppRCT)
{
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL) "
                        "VALUES (9901, 'MANUAL', 1)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE (ID_CTE, SERIE, NUMERO_DOCUMENTO, DATA_EMISSAO, SITUACAO, "
                        "EMITENTE_RAZAO_SOCIAL, ID_CATEGORIA_CTE, FORMA_EMISSAO) "
                        "VALUES (99001, 1, 777, SYSDATE, 'D', 'Transportes Demo', 9901, 1)"));
    LimpaClausulaIn(1);
    InsereClausulaIn(1, 99001);
    impressao.previewCTe(lerCTesImpressao());

    EXPECT_TRUE(pedidos(QStringLiteral("cte/imprime")).isEmpty());
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].title, QStringLiteral("ppRCT"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.CLAUSULA_IN WHERE CHAVE = 25 AND NUMERO = 99001")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.CLAUSULA_IN WHERE CHAVE = 5")).toInt(), 0);
    EXPECT_EQ(botoes.last(), true);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext ausente";
    const QString texto = textoPdf(vistos[0]);
    EXPECT_TRUE(texto.contains(QStringLiteral("1/1")));
    EXPECT_TRUE(texto.contains(QStringLiteral("777")));
}

TEST_F(ImpressaoServidorTest, MDFeECTeVaoAImpressoraDoServidor)
{
    const QString chave = valor(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 12")).toString();
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'A', CHAVE_ACESSO = :C WHERE ID_MDFE = 12"),
         {{"C", chave.isEmpty() ? QStringLiteral("41261247382915000253580020000000021000000125") : chave}});
    standin::DocumentoManager d;
    d.tipo = QStringLiteral("mdfe");
    d.chave = valor(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_FIS.MDFE WHERE ID_MDFE = 12")).toString();
    d.handle = QStringLiteral("12");
    d.cnpj = kCnpj;
    servidor().adicionarDocumento(d);
    LimpaClausulaIn(1);
    InsereClausulaIn(1, 12);
    dialogs.answer(ui::Button::Ok);
    impressao.imprimirMDFe(lerMDFesImpressao());
    const auto p = pedidos(QStringLiteral("mdfe/imprime"));
    ASSERT_EQ(p.size(), 1);
    EXPECT_TRUE(p[0].alvo.contains("Impressora=Expedi")) << p[0].alvo.toStdString();
    EXPECT_EQ(dialogs.records().back().text, QStringLiteral("Documentos impressos na impressora padrão!"));

    // The CT-e always goes to the server's default printer.
    const QString chaveCTe = QStringLiteral("35261247382915000253570020000000121382915013");
    d.tipo = QStringLiteral("cte");
    d.chave = chaveCTe;
    d.handle = QStringLiteral("2301");
    servidor().adicionarDocumento(d);
    seleciona({2301});
    dialogs.answer(ui::Button::Ok);
    impressao.imprimirCTe(lerCTesImpressao());
    const auto c = pedidos(QStringLiteral("cte/imprime"));
    ASSERT_EQ(c.size(), 1);
    EXPECT_TRUE(c[0].alvo.endsWith("ChaveNota=" + chaveCTe.toLatin1() + "&Url=2&Impressora=&ModoImpressao=impressora&quantidade=1"))
        << c[0].alvo.toStdString();
}

// Printer mode: a cancelled note of a company that stamps its cancelled notes gets its cancelled
// copy printed here, and counts as printed.
TEST_F(ImpressaoServidorTest, NotaCanceladaComTarjaTemSuaViaCanceladaImpressa)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = 1 WHERE CODIGO_EMPRESA = 2"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 822"));
    report::PrintCapture impressora;
    seleciona({822, 821});
    dialogs.answer(ui::Button::Ok);
    impressao.imprimirNotas(lerNotasImpressao(), false);
    EXPECT_EQ(pedidos(QStringLiteral("nfe/imprime")).size(), 1);
    EXPECT_EQ(dialogs.records().back().text, QStringLiteral("Documentos impressos na impressora padrão!"));
    ASSERT_EQ(impressora.documents().size(), 1u);
    EXPECT_EQ(impressora.documents()[0].title, QStringLiteral("Relatorio"));
    EXPECT_EQ(impressora.documents()[0].pageCount(), 1);
    EXPECT_TRUE(impressora.documents()[0].page(0).texts().contains(QStringLiteral("Cancelado")));
}

// Letters 12 and 345 printed before, reprinted by a user with the right and by one without.
TEST_F(ImpressaoServidorTest, ReimpressaoDeCartasPerguntaComModoRascunhoMarcado)
{
    CartasFreteSelecionadas cartas;
    for (int numero : {12, 345}) {
        CartaFreteImpressao c;
        c.linha = {{QStringLiteral("SEQUENCIAL_CARTA_FRETE"), 900 + numero},
                   {QStringLiteral("NUMERO_CARTA_FRETE"), QStringLiteral("%1").arg(numero, 13, 10, QLatin1Char('0'))},
                   {QStringLiteral("REGISTRO_CIOT"), QString()}};
        cartas.impressas.push_back(c);
    }
    const auto emissoes = [this] {
        return valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.CTE_CARTA_FRETE_EMISSAO "
                                    "WHERE ID_CTE_CARTA_FRETE IN (912, 1245)"))
            .toInt();
    };
    std::vector<report::Document> impressos;
    const auto saida = [&](const report::Document& d) { impressos.push_back(d); };

    // Without the right: no question, the copies say "Sem Valor", nothing is recorded.
    exec(QStringLiteral("DELETE FROM MERVA_FIS.PARAMETROS_USUARIO_2VIA"));
    imprimirCartasFrete(cartas, saida, edoc::perguntarReimpressaoCartaFrete);
    EXPECT_TRUE(modals.records().empty());
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0].page(0).texts().count(QStringLiteral("Sem Valor")), 3);
    EXPECT_EQ(emissoes(), 0);

    exec(QStringLiteral("INSERT INTO MERVA_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) VALUES (TRIM(USER))"));
    QString texto;
    bool rascunhoAoAbrir = false;
    modals.answer([&](QDialog& d) {
        texto = d.findChild<QLabel*>(QStringLiteral("lblMensagem"))->text();
        auto* rascunho = d.findChild<QCheckBox*>(QStringLiteral("cbxModoRascunho"));
        rascunhoAoAbrir = rascunho->isChecked();
        rascunho->setChecked(false);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Reimpressão de Carta frete"));
        return int(QDialog::Accepted);
    });
    impressos.clear();
    imprimirCartasFrete(cartas, saida, edoc::perguntarReimpressaoCartaFrete);
    EXPECT_EQ(texto, QStringLiteral("Carta Frete  Nº [12, 345] já impressa.\nDeseja reimprimir?"));
    EXPECT_TRUE(rascunhoAoAbrir);
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0].pageCount(), 2);
    EXPECT_FALSE(impressos[0].page(0).texts().contains(QStringLiteral("Sem Valor")));
    EXPECT_EQ(emissoes(), 2);
}

TEST(PreferenciaImpressao, ListaDeImpressorasIgnoraEntradasEmBrancoESelecionaAGravada)
{
    const ListaImpressorasEdoc lista = carregarImpressorasEdoc(QStringLiteral(" Expedição ; ;Faturamento;"),
                                                              QStringLiteral("Faturamento"));
    EXPECT_EQ(lista.nomes, (QStringList{QStringLiteral("Expedição"), QStringLiteral("Faturamento")}));
    EXPECT_EQ(lista.selecionada, 1);
    EXPECT_EQ(carregarImpressorasEdoc(QStringLiteral("A;B"), QStringLiteral("Z")).selecionada, 0);
    EXPECT_EQ(carregarImpressorasEdoc(QStringLiteral(" ; "), QStringLiteral("Z")).selecionada, -1);
}

TEST_F(ImpressaoServidorTest, PreferenciaDeUmUsuarioSemLinhaEInseridaAoFechar)
{
    exec(QStringLiteral("DELETE FROM MERVA.USUARIO_PREFERENCIAS"));
    EXPECT_FALSE(lerPreferenciaImpressao().utilizaImpressaoEdoc);
    gravarPreferenciaImpressao({true, QStringLiteral("Faturamento")});
    gravarPreferenciaImpressao({true, QStringLiteral("Expedição")});
    const PreferenciaImpressao lida = lerPreferenciaImpressao();
    EXPECT_TRUE(lida.utilizaImpressaoEdoc);
    EXPECT_EQ(lida.impressora, QStringLiteral("Expedição"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.USUARIO_PREFERENCIAS")).toInt(), 1);
}

// The romaneio page's "Imprime": the authorised note printed at the server on the printer the user
// keeps in the preference; the first printer of the list stands for the server's default.
TEST_F(ImpressaoServidorTest, ImprimeDoRomaneioUsaAImpressoraDaPreferencia)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Padrão; ;Expedição' WHERE CODIGO_EMPRESA = 2"));
    exec(QStringLiteral("DELETE FROM MERVA.USUARIO_PREFERENCIAS"));
    gravarPreferenciaImpressao({true, QStringLiteral("Expedição")});
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 821);
    dialogs.answer(ui::Button::Ok);
    dialogs.answer(ui::Button::Ok);
    modals.answer([&](QDialog&) {
        QComboBox* impressoras = gerenciador().findChild<QComboBox*>(QStringLiteral("ComboBoxImpressoras"));
        EXPECT_TRUE(gerenciador().findChild<QCheckBox*>(QStringLiteral("CheckUtilizaImpressaoEdoc"))->isChecked());
        EXPECT_EQ(impressoras->count(), 2);
        EXPECT_EQ(impressoras->currentText(), QStringLiteral("Expedição"));
        clica(gerenciador(), "b_InverterSelecao"); // 821 only
        clica(gerenciador(), "btnImprime");
        impressoras->setCurrentIndex(0);
        clica(gerenciador(), "btnImprime");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    const auto p = pedidos(QStringLiteral("nfe/imprime"));
    ASSERT_EQ(p.size(), 2);
    EXPECT_TRUE(p[0].alvo.contains("ChaveNota=" + kChave821.toLatin1() + "&Impressora=Expedi%C3%A7%C3%A3o&"))
        << p[0].alvo.toStdString();
    EXPECT_TRUE(p[1].alvo.contains("&Impressora=&")) << p[1].alvo.toStdString();
    EXPECT_EQ(mensagens().filter(QStringLiteral("Documentos impressos na impressora padrão!")).size(), 2);
}

// Receipts of note 821 with 27 items in parts of 13 lines; a note in typing stops the whole print.
TEST_F(ImpressaoServidorTest, ComprovantesEmPartesDeTrezeLinhasEUmaNotaEmDigitacaoImpedeTudo)
{
    semItens(821);
    for (int i = 1; i <= 27; ++i)
        exec(QStringLiteral("INSERT INTO MERVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, UNIDADE, QUANTIDADE, "
                            "VALOR_UNITARIO, VOLUMES) VALUES (:ID, 821, :D, 'UN', 2, 10, 3)"),
             {{"ID", 880000 + i}, {"D", QStringLiteral("Item %1").arg(i)}});
    seleciona({821});
    const std::vector<ReciboComprovante> recibos = lerRecibosComprovante(13);
    ASSERT_EQ(recibos.size(), 3u);
    const int esperado[3][3] = {{1, 13, 13}, {14, 26, 13}, {27, 39, 1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recibos[size_t(i)].parte.quebra, i + 1);
        EXPECT_EQ(recibos[size_t(i)].parte.quebra_final, 3);
        EXPECT_EQ(recibos[size_t(i)].parte.inicio_selecao, esperado[i][0]);
        EXPECT_EQ(recibos[size_t(i)].parte.fim_selecao, esperado[i][1]);
        ASSERT_EQ(int(recibos[size_t(i)].itens.size()), esperado[i][2]);
        EXPECT_EQ(recibos[size_t(i)].itens.front().value(QStringLiteral("LINHA")).toInt(), esperado[i][0]);
        EXPECT_DOUBLE_EQ(recibos[size_t(i)].itens.front().value(QStringLiteral("VALOR_TOTAL")).toDouble(), 30.0);
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 13")).toInt(), 8821);
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        int paginas = 0;
        const QString texto = textoPdf(documentoComprovantes(recibos, 13), &paginas);
        EXPECT_EQ(paginas, 2);
        EXPECT_TRUE(texto.contains(QStringLiteral("Parte 3 de 3")));
    }

    // On the romaneio page with the typing notes ticked: the warning names them; nothing is asked.
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 821);
    dialogs.answer(ui::Button::Ok);
    modals.answer([&](QDialog&) {
        clica(gerenciador(), "btnComprovante");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    EXPECT_EQ(modals.pending(), 0);
    ASSERT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(dialogs.records().back().text,
              QStringLiteral("Os Documentos 2102, 2103 não serão impressos pois não se encontram Autorizados, Cancelados "
                             "ou Denegados!"));
}

// The load list's page offers its spreadsheet export, as the kit mode's does.
TEST_F(ImpressaoServidorTest, RomaneioOfereceExportarParaExcel)
{
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 821);
    bool visivel = false;
    modals.answer([&](QDialog&) {
        visivel = gerenciador().findChild<QPushButton*>(QStringLiteral("btnExportaRomaneioExcel"))->isVisible();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    EXPECT_TRUE(visivel);
}

// With only the authorised note ticked, the receipts dialog's choice prints both reports.
TEST_F(ImpressaoServidorTest, ComprovanteEscolhidoNoDialogoEImpresso)
{
    semItens(821);
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 821);
    report::PrintCapture impressora;
    modals.answer([&](QDialog&) {
        clica(gerenciador(), "b_InverterSelecao"); // 821 only
        modals.answer([](QDialog& escolha) {
            EXPECT_EQ(QString::fromLatin1(escolha.metaObject()->className()), QStringLiteral("TF_eDoc_Impressao_Comprovantes"));
            return int(QDialog::Accepted);
        });
        clica(gerenciador(), "btnComprovante");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    // The note has no items: no receipt; its stub is listed.
    ASSERT_EQ(impressora.documents().size(), 1u);
    EXPECT_EQ(impressora.documents()[0].title, QStringLiteral("Relação de Canhotos"));
    EXPECT_TRUE(impressora.documents()[0].page(0).texts().contains(QStringLiteral("2101")));
}

// The selected CT-e's letters: a new one, one printed before, and a CT-e in typing announced and
// left out (one in contingency would print whatever its status).
TEST_F(ImpressaoServidorTest, CartasFreteSeparadasEmNovasEJaImpressas)
{
    const int ctes[][3] = {{99101, 'A', 1}, {99102, 'A', 1}, {99103, 'D', 1}, {99104, 'D', 5}};
    for (const auto& c : ctes) {
        exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE (ID_CTE, SERIE, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, "
                            "ID_CTE_VIAGEM_PEDIDO) VALUES (:ID, 1, :NUMERO, :SITUACAO, :FORMA, :ID)"),
             {{"ID", c[0]}, {"NUMERO", c[0] - 99000}, {"SITUACAO", QString(QChar(c[1]))}, {"FORMA", c[2]}});
        exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) "
                            "VALUES (:ID, 2310, :ID)"),
             {{"ID", c[0]}});
        exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_CARTA_FRETE (ID_CTE_CARTA_FRETE, ID_CTE) VALUES (:ID, :CTE)"),
             {{"ID", c[0] - 98000}, {"CTE", c[0]}});
    }
    registrarEmissaoCartaFrete(1102);
    seleciona({99101, 99102, 99103, 99104});
    dialogs.answer(ui::Button::Ok);
    CartasFreteSelecionadas cartas;
    ASSERT_TRUE(lerCartasFreteSelecionadas(cartas));
    EXPECT_EQ(dialogs.records().back().text, QStringLiteral("O CT-e 103 Não esta com situação Autorizada! Por favor Verifique."));
    ASSERT_EQ(cartas.novas.size(), 2u);
    EXPECT_EQ(cartas.novas[0].linha.value(QStringLiteral("NUMERO_CARTA_FRETE")).toString(), QStringLiteral("0000000001101"));
    EXPECT_EQ(cartas.novas[1].linha.value(QStringLiteral("ID_CTE")).toInt(), 99104);
    ASSERT_EQ(cartas.impressas.size(), 1u);
    EXPECT_EQ(cartas.impressas[0].linha.value(QStringLiteral("SEQUENCIAL_CARTA_FRETE")).toInt(), 1102);
}

// The demo's letter 12 read and drawn by the server-mode manager as by the kit mode: its amounts,
// parties and driver, and the header of a contract kept although its company takes the header off
// letters without a CIOT; the same letter without its CIOT loses the header.
TEST_F(ImpressaoServidorTest, CartaFreteDaDemonstracaoComValoresMotoristaECabecalhoPorCiot)
{
    seleciona({2301});
    CartasFreteSelecionadas cartas;
    ASSERT_TRUE(lerCartasFreteSelecionadas(cartas));
    ASSERT_EQ(cartas.novas.size(), 1u);
    const CartaFreteImpressao& carta = cartas.novas[0];
    EXPECT_TRUE(carta.retirarCabecalho);
    EXPECT_DOUBLE_EQ(carta.linha.value(QStringLiteral("SALDO_RECEBER")).toDouble(), 549.05);
    QStringList textos = documentoCartasFrete(cartas.novas, false).page(0).texts();
    const QString pagina = textos.join(QLatin1Char('\n'));
    EXPECT_EQ(pagina.count(QStringLiteral("1.450,00")), 6); // agreed and total
    for (const char* texto : {"549,05", "32.000 KG", "600,00", "159,50", "Rodrigo Alves de Oliveira", "34.215.876-9",
                              "João Carlos Pereira", "8.456.123-0", "04512378960", "120.54783.21-9",
                              "ABC1D23 - SCANIA - CURITIBA/PR", "Transportes Demonstração Ltda - Filial Santos"})
        EXPECT_EQ(pagina.count(QString::fromUtf8(texto)), 3) << texto;
    EXPECT_FALSE(pagina.contains(QStringLiteral("CONTRATO DE TRANSPORTES")));
    // Nothing of the letter is cut off: every text fits the room it is given.
    const report::Document inteira = documentoCartasFrete(cartas.novas, false);
    for (const report::Page::Item& item : inteira.page(0).items())
        if (item.kind == report::Page::Kind::Text && !item.style.wrap)
            EXPECT_LE(report::textWidth(item.text, item.style), item.rect.width() + 0.5) << qPrintable(item.text);

    exec(QStringLiteral("UPDATE MERVA_FIS.CTE_VIAGEM_PEDIDO SET REGISTRO_CIOT = NULL WHERE ID_CTE_VIAGEM_PEDIDO = 2311"));
    ASSERT_TRUE(lerCartasFreteSelecionadas(cartas));
    ASSERT_EQ(cartas.novas.size(), 1u);
    textos = documentoCartasFrete(cartas.novas, false).page(0).texts();
    EXPECT_FALSE(textos.join(QLatin1Char('\n')).contains(QStringLiteral("Filial Santos")));
    EXPECT_FALSE(textos.join(QLatin1Char('\n')).contains(QStringLiteral("CARTA FRETE")));
}

// A received note: "Visualizar" opens its merged PDF; a key the server does not know is a red line.
TEST_F(ImpressaoServidorTest, DocumentoImportadoVisualizadoOuRecusadoNoLog)
{
    impressao.processarDocumentoImportado(QStringLiteral("Visualizar"), QStringLiteral("nfe"), kChave821,
                                          QStringLiteral("2101"));
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls()[0].kind, desktop::RecordingShell::Kind::Open);
    EXPECT_TRUE(QFileInfo(shell.calls()[0].file).fileName().startsWith(QLatin1String("Danfe")));
    EXPECT_TRUE(log.linhas.contains(QStringLiteral("#000000|Realizando download da NF-e 2101 ...")));

    log.linhas.clear();
    EXPECT_THROW(impressao.processarDocumentoImportado(QStringLiteral("Imprimir"), QStringLiteral("CTE"),
                                                       QStringLiteral("35261247382915000253570010000000011000000010"),
                                                       QStringLiteral("1")),
                 platform::Abort);
    EXPECT_EQ(log.linhas.filter(QStringLiteral("#ff0000|")).size(), 1);
    EXPECT_TRUE(dialogs.records().empty());
}

// A company that prints its notes: note 822 printed from the saved layout on an 18 x 18 cm form
// after its number is confirmed, then marked 'A'; the list ticks it again.
TEST_F(ImpressaoServidorTest, NotaImpressaDoLayoutGravadoEMarcadaComoImpressa)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CATEGORIA = 9950 WHERE ID_NOTA_FISCAL = 822"));
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 821);
    report::PrintCapture impressora;
    double numeroEsperado = 0;
    modals.answer([&](QDialog&) {
        auto& romaneio = dynamic_cast<edoc::PaginaNotasServidor&>(gerenciador().pagina(edoc::TipoPagina::Romaneio));
        db::Query& lista = *romaneio.Q_Lista;
        for (lista.first(); !lista.eof(); lista.next()) {
            lista.edit();
            lista.fieldByName(QStringLiteral("SEL"))
                .setAsInteger(lista.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asInteger() == 822 ? 1 : 0);
            lista.post();
        }
        modals.answer([&](QDialog& confirmacao) {
            numeroEsperado = dynamic_cast<TF_eDocValidaNumeroNota&>(confirmacao).v_numero_nota;
            return int(QDialog::Accepted);
        });
        clica(*controle<edoc::PainelImpressao>(gerenciador(), "Pnl_Impressao"), "btnImprimeNota");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(numeroEsperado, 2102);
    ASSERT_EQ(impressora.documents().size(), 1u);
    const QSizeF papel = impressora.documents()[0].pageLayout().pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(papel.width(), 180, 0.5);
    EXPECT_NEAR(papel.height(), 180, 0.5);
    EXPECT_TRUE(impressora.documents()[0].page(0).texts().contains(QStringLiteral("Terminal Portuário Demonstração S.A.")));
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 822")).toString(),
              QStringLiteral("A"));
}

TEST_F(ImpressaoServidorTest, AConferenciaDaNFSeLevaOLogotipoDaEmpresa)
{
    exec(QStringLiteral("UPDATE MERVA_FIS.EMPRESA SET LOGOTIPO = :L"), {{"L", logotipoPng()}});
    NotaConferencia nota;
    nota.nota.insert(QStringLiteral("NUMERO_DOCUMENTO"), 851);
    const auto imagens = [](const report::Document& documento) {
        const auto& itens = documento.page(0).items();
        return std::count_if(itens.begin(), itens.end(),
                             [](const report::Page::Item& i) { return i.kind == report::Page::Kind::Image; });
    };
    EXPECT_EQ(imagens(relatorioDanfeConferencia({nota}, true)), 1);
    EXPECT_EQ(imagens(relatorioDanfeConferencia({nota}, false)), 0);
}
