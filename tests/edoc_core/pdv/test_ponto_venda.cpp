#include "platform/core/private_temp.h"
#include "platform/kit/identificacao.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/pdv/ponto_venda.h"
#include "edoc_core/pdv/status_pdv.h"
#include "platform/db/database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include "manager_fixture.h"
#include "painel_gravado.h"
#include "platform/desktop/shell.h"
#include "platform/net/form_encoding.h"

#include <QFile>

namespace {

using standin::RequisicaoGravada;

const QString kChave3 = QStringLiteral("41261247382915000172650010000003011528173640");
const QString kChave4 = QStringLiteral("41261247382915000172650010000003021739205183");

class PontoVendaTest : public ManagerTest
{
protected:
    PontoVendaTest()
    {
        exec(QStringLiteral("UPDATE MERVA_PDV.PDV SET FORMA_IMPRESSAO = 'E'"));
        cliente.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    }
    QString coluna(const char* nome, int cupom)
    {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = :i").arg(QLatin1String(nome)),
                     {{"i", cupom}})
            .toString();
    }
    QList<RequisicaoGravada> requisicoes(const QString& caminho)
    {
        QList<RequisicaoGravada> lista;
        for (const RequisicaoGravada& r : servidor().http().requisicoes())
            if (r.caminho().endsWith(caminho, Qt::CaseInsensitive))
                lista << r;
        return lista;
    }
    void noServidor(const QString& chave, const QString& situacao)
    {
        standin::DocumentoManager d;
        d.tipo = QStringLiteral("nfce");
        d.chave = chave;
        d.cnpj = QStringLiteral("47382915000172");
        d.situacao = situacao;
        d.protocolo = QStringLiteral("141260000000077");
        d.dtAutorizacao = QStringLiteral("10/12/2026 10:00:00");
        d.dtCancelamento = QStringLiteral("11/12/2026 11:00:00");
        d.motivo = QStringLiteral("Situacao de teste");
        servidor().adicionarDocumento(d);
    }
    static TFormaEmissaoPDV normal()
    {
        TFormaEmissaoPDV f;
        f.codigo = 1;
        f.descricao = QStringLiteral("Normal");
        return f;
    }

    ClienteManagerEdoc cliente;
    PontoVendaEdoc pdv{cliente};
    PainelGravado fita;
};

TEST_F(PontoVendaTest, ACouponSentIsAuthorisedWithItsBatchXmlAndLog)
{
    EXPECT_TRUE(pdv.EnviarNFCe(3, &fita, normal(), TTipoEnvioNFCe::TeNFCE));

    const QList<RequisicaoGravada> envios = requisicoes(QStringLiteral("/nfce/envia"));
    ASSERT_EQ(envios.size(), 1);
    const QStringList tx2 = envios.first().valorCorpo(QStringLiteral("arquivo")).split(QStringLiteral("\r\n"));
    EXPECT_EQ(tx2.mid(0, 3), (QStringList{"Formato=tx2", "NumLote=1", "INCLUIR"}));
    EXPECT_FALSE(tx2.contains(QStringLiteral("ignorarmodo=true")));
    const QList<RequisicaoGravada> consultas = requisicoes(QStringLiteral("/nfce/consulta"));
    ASSERT_EQ(consultas.size(), 1);
    EXPECT_EQ(consultas.first().valorConsulta(QStringLiteral("Ordem")), QStringLiteral("handle desc"));
    EXPECT_EQ(consultas.first().valorConsulta(QStringLiteral("Filtro")), QStringLiteral("chave=") + kChave3);

    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("A"));
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", 3), servidor().documento(kChave3)->protocolo);
    EXPECT_TRUE(coluna("XML_SEFAZ", 3).startsWith(QLatin1String("<nfeProc"))) << coluna("XML_SEFAZ", 3).left(40).toStdString();
    EXPECT_TRUE(coluna("TXT2", 3).startsWith(QLatin1String("Formato=tx2\r\nNumLote=1")));
    EXPECT_TRUE(fita.log.contains(QStringLiteral("#008000:    Autorizado o uso da NFCe")));

    // The next batch has a number of its own; a coupon no longer in typing is refused.
    EXPECT_EQ(pdv.GerarNFCeNumeroLote(TTipoEnvioNFCe::TeNFCE), 2);
    EXPECT_EQ(pdv.GerarNFCeNumeroLote(TTipoEnvioNFCe::TeNFE), 1);
    EXPECT_EQ(pdv.GerarNFCeNumeroLote(TTipoEnvioNFCe::TeNFE), 2);
    dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(pdv.EnviarNFCe(3, &fita, normal(), TTipoEnvioNFCe::TeNFCE));
    EXPECT_EQ(requisicoes(QStringLiteral("/nfce/envia")).size(), 1);
}

// Two desktops sending one coupon: the one that finds it no longer in typing when it claims it
// (the other claimed it after this one read it) is told and sends nothing.
TEST_F(PontoVendaTest, ACouponClaimedByAnotherDesktopIsNotSent)
{
    ASSERT_TRUE(QSqlQuery(QSqlDatabase::database(database.connectionName()))
                    .exec(QStringLiteral("CREATE TRIGGER OUTRO_DESKTOP AFTER UPDATE OF TIPO_EMISSAO_NFCE ON "
                                         "MERVA_PDV__CUPOM BEGIN UPDATE MERVA_PDV__CUPOM SET SITUACAO = 'P' "
                                         "WHERE ID_CUPOM = NEW.ID_CUPOM; END")));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET TIPO_EMISSAO_NFCE = 9 WHERE ID_CUPOM = 3"));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 3"));
    dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(pdv.EnviarNFCe(3, &fita, normal(), TTipoEnvioNFCe::TeNFCE));
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_TRUE(dialogs.records()[0].text.contains(QStringLiteral("não está mais em Digitação")));
    EXPECT_TRUE(requisicoes(QStringLiteral("/nfce/envia")).isEmpty());
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("P"));
}

TEST_F(PontoVendaTest, APointOfSaleNFeGoesToTheNFePathsAndItsPdfIsOpened)
{
    desktop::RecordingShell shell;
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET NUMERO_DOCUMENTO = 7001 WHERE ID_CUPOM = 4"));
    // The manager's log is emptied before a point-of-sale NF-e is sent.
    struct LogGerente : IExibirLog
    {
        void exibirLog(const QString& texto, const QColor&) override { linhas << texto; }
        void limparLog() override { linhas.clear(); }
        QStringList linhas{QStringLiteral("linha de outra operação")};
    } gerente;
    pdv.setLogGerenciador(&gerente);
    EXPECT_TRUE(pdv.EnviarNFCe(4, &fita, normal(), TTipoEnvioNFCe::TeNFE));
    pdv.setLogGerenciador(nullptr);
    EXPECT_TRUE(gerente.linhas.isEmpty());
    const QList<RequisicaoGravada> envios = requisicoes(QStringLiteral("/nfe/envia"));
    ASSERT_EQ(envios.size(), 1);
    const QStringList tx2 = envios.first().valorCorpo(QStringLiteral("arquivo")).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(tx2.contains(QStringLiteral("ID_A03=NFE") + kChave4));
    EXPECT_TRUE(tx2.contains(QStringLiteral("NNF_B08=7001")));
    EXPECT_TRUE(tx2.contains(QStringLiteral("Assunto= Você recebeu uma NF-e!")));
    EXPECT_EQ(requisicoes(QStringLiteral("/nfe/consulta")).first().valorConsulta(QStringLiteral("Visao")),
              QStringLiteral("TspdNFe"));
    EXPECT_EQ(coluna("SITUACAO", 4), QStringLiteral("A"));
    EXPECT_TRUE(fita.log.contains(QStringLiteral("#008000:    Autorizado o uso da NFe")));
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls().front().kind, desktop::RecordingShell::Kind::Open);
    EXPECT_TRUE(shell.calls().front().file.endsWith(kChave4 + QStringLiteral(".pdf")));
}

TEST_F(PontoVendaTest, ARejectedCouponIsDiscardedAndBackInTypingAndAnOfflineKeyIgnoresTheMode)
{
    servidor().definirDesfecho(kChave4, {QStringLiteral("REJEITADA"), QStringLiteral("225"),
                                         QStringLiteral("Rejeicao: Falha no Schema XML")});
    EXPECT_FALSE(pdv.EnviarNFCe(4, &fita, normal(), TTipoEnvioNFCe::TeNFCE));
    EXPECT_EQ(coluna("SITUACAO", 4), QStringLiteral("D"));
    EXPECT_EQ(requisicoes(QStringLiteral("/nfce/descarta")).size(), 1);
    EXPECT_FALSE(servidor().documento(kChave4).has_value());
    EXPECT_TRUE(fita.log.contains(QStringLiteral("#ff0000:    Rejeicao: Falha no Schema XML")));

    // A key issued offline (issue type 9) sent again in normal mode carries "ignorarmodo=true".
    QString offline = kChave4;
    offline[34] = QLatin1Char('9');
    offline = offline.left(43) + QString::number(kit::digitoChave(offline.left(43)));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET CHAVE_ACESSO = :c WHERE ID_CUPOM = 4"), {{"c", offline}});
    EXPECT_TRUE(pdv.EnviarNFCe(4, &fita, normal(), TTipoEnvioNFCe::TeNFCE));
    EXPECT_EQ(requisicoes(QStringLiteral("/nfce/envia")).last().valorCorpo(QStringLiteral("arquivo")).split("\r\n").last(),
              QStringLiteral("ignorarmodo=true"));
}

// A reply that is not the server's says so and decides nothing: the coupon stays in process.
TEST_F(PontoVendaTest, AnUnreadableConsultReplyIsSaidAndTheCouponStaysInProcess)
{
    standin::Roteiro lixo;
    lixo.metodo = "GET";
    lixo.caminho = QStringLiteral("/ManagerAPIWeb/nfce/consulta");
    lixo.resposta = standin::RespostaHttp::texto(QStringLiteral("<html><body>502 Bad Gateway</body></html>"));
    servidor().http().roteirizar(lixo);
    EXPECT_FALSE(pdv.EnviarNFCe(3, &fita, normal(), TTipoEnvioNFCe::TeNFCE));
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("P"));
    EXPECT_TRUE(coluna("RETORNO_SEFAZ", 3).isEmpty());
    EXPECT_TRUE(requisicoes(QStringLiteral("/nfce/descarta")).isEmpty());
    EXPECT_EQ(fita.log.filter(QStringLiteral("#ff0000:    Atenção! O retorno do Manager eDoc não pôde ser lido: "
                                             "<html><body>502 Bad Gateway</body></html>"))
                  .size(),
              1)
        << fita.log.join('\n').toStdString();

    // Nor does a resend take it for a coupon the server does not know.
    servidor().http().roteirizar(lixo);
    EXPECT_THROW(pdv.ReenviarNFCe(3, &fita, normal(), QStringLiteral("CAIXA1"), TTipoEnvioNFCe::TeNFCE, 0),
                 platform::Error);
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("P"));
    EXPECT_EQ(requisicoes(QStringLiteral("/nfce/envia")).size(), 1);
}

TEST_F(PontoVendaTest, AContingencyIssueRegisteredAtTheServerIsPrintedAndBackInTyping)
{
    standin::ConfigManager config = servidor().config(QStringLiteral("nfce"));
    config.modo = QStringLiteral("FSDA");
    servidor().setConfig(QStringLiteral("nfce"), config);
    exec(QStringLiteral("UPDATE MERVA_PDV.PDV SET FORMA_IMPRESSAO = 'L'"));
    desktop::RecordingShell shell;
    TFormaEmissaoPDV fsda;
    fsda.codigo = 5;
    fsda.descricao = QStringLiteral("FS-DA");
    // Without a reason the contingency is refused.
    dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(pdv.EnviarNFCe(3, &fita, fsda, TTipoEnvioNFCe::TeNFCE));
    fsda.MotivoContingencia = QStringLiteral("Sem internet");
    EXPECT_TRUE(pdv.EnviarNFCe(3, &fita, fsda, TTipoEnvioNFCe::TeNFCE));
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("D"));
    EXPECT_EQ(coluna("TIPO_EMISSAO_NFCE", 3), QStringLiteral("5"));
    EXPECT_TRUE(fita.log.contains(QStringLiteral("#008000:    NFCe emitida em Contingência FS-DA")));
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_TRUE(shell.calls().front().file.endsWith(kChave3 + QStringLiteral(".pdf")));
}

TEST_F(PontoVendaTest, ResolveAndResendBringTheCouponInLineWithTheServer)
{
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM IN (3, 4)"));
    noServidor(kChave3, QStringLiteral("RECEBIDA"));
    pdv.ResolverNFCe(3, kChave3, &fita, TTipoEnvioNFCe::TeNFCE);
    EXPECT_EQ(requisicoes(QStringLiteral("/nfce/resolve")).first().corpo, "chaveNota=" + kChave3.toUtf8());
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("A"));

    // A resolve that does not get through leaves the coupon as it was.
    standin::Roteiro queda;
    queda.caminho = QStringLiteral("/ManagerAPIWeb/nfce/resolve");
    queda.resposta = standin::RespostaHttp::texto(QStringLiteral("falha"), 500);
    servidor().http().roteirizar(queda);
    noServidor(kChave4, QStringLiteral("RECEBIDA"));
    pdv.ResolverNFCe(4, kChave4, &fita, TTipoEnvioNFCe::TeNFCE);
    EXPECT_EQ(coluna("SITUACAO", 4), QStringLiteral("P"));
    EXPECT_TRUE(servidor().documento(kChave4).has_value());

    // Cancelled at the server, authorised here: the cancellation is recorded and the answer is false.
    servidor().limpar();
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'A' WHERE ID_CUPOM = 3"));
    noServidor(kChave3, QStringLiteral("CANCELADA"));
    EXPECT_FALSE(pdv.ReenviarNFCe(3, &fita, normal(), QStringLiteral("CAIXA1"), TTipoEnvioNFCe::TeNFCE, 0));
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("C"));
    EXPECT_EQ(coluna("CANCELAMENTO_USER", 3), QStringLiteral("CAIXA1"));
    // Unknown at the server and in process here: back to typing and sent again.
    EXPECT_TRUE(pdv.ReenviarNFCe(4, &fita, normal(), QStringLiteral("CAIXA1"), TTipoEnvioNFCe::TeNFCE, 0));
    EXPECT_EQ(coluna("SITUACAO", 4), QStringLiteral("A"));
    // The point of sale's origin keeps the tape on the coupon.
    EXPECT_TRUE(coluna("LOG_OPERACAO_VENDA", 3).contains(QStringLiteral("O Cupom está CANCELADO na SEFAZ")))
        << coluna("LOG_OPERACAO_VENDA", 3).toStdString();
}

TEST_F(PontoVendaTest, CancellingIsCommittedOnlyWhenTheConsultShowsItCancelled)
{
    ASSERT_TRUE(pdv.EnviarNFCe(3, &fita, normal(), TTipoEnvioNFCe::TeNFCE));

    // The server takes the cancellation, but its consult still shows the coupon authorised.
    standin::Roteiro autorizada;
    autorizada.metodo = "GET";
    autorizada.caminho = QStringLiteral("/ManagerAPIWeb/nfce/consulta");
    autorizada.resposta = standin::RespostaHttp::texto(
        QStringLiteral("141|%1|100|Autorizado|AUTORIZADA|N||||301|1||").arg(kChave3));
    servidor().http().roteirizar(autorizada);
    // Inside the caller's transaction: it is neither committed nor rolled back, and holds nothing
    // of the refused cancellation.
    db::Database* conexao = db::Database::find(aliasConexaoPDV());
    ASSERT_NE(conexao, nullptr);
    conexao->startTransaction();
    pdv.CancelarNFCe(3, kChave3, QStringLiteral("Cliente desistiu & pediu outro"), &fita, QStringLiteral("CAIXA1"),
                     TTipoEnvioNFCe::TeNFCE);
    EXPECT_TRUE(conexao->inTransaction());
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("A"));
    conexao->commit();
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("A"));
    const RequisicaoGravada cancela = requisicoes(QStringLiteral("/nfce/cancela")).first();
    EXPECT_EQ(cancela.valorCorpo(QStringLiteral("Justificativa")), QStringLiteral("Cliente desistiu & pediu outro"));
    EXPECT_EQ(cancela.valorCorpo(QStringLiteral("CNPJ")), QStringLiteral("47382915000172"));
    EXPECT_TRUE(fita.log.last().startsWith(QLatin1String("#000000: ---")));

    servidor().limpar();
    noServidor(kChave3, QStringLiteral("AUTORIZADA"));
    pdv.CancelarNFCe(3, kChave3, QStringLiteral("Cliente desistiu"), &fita, QStringLiteral("CAIXA1"),
                     TTipoEnvioNFCe::TeNFCE);
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("C"));
    EXPECT_EQ(coluna("CANCELAMENTO_PROTOCOLO", 3), servidor().documento(kChave3)->protocoloCancelamento);
    EXPECT_TRUE(fita.log.contains(QStringLiteral("#008000:    Evento Registrado e Vinculado a NFCe!")));
}

TEST_F(PontoVendaTest, DiscardDisableEmailPrintAndXmlRecovery)
{
    ASSERT_TRUE(pdv.EnviarNFCe(3, &fita, normal(), TTipoEnvioNFCe::TeNFCE));

    pdv.EnviarEmailNFCe(3, QStringLiteral("a@b.com;c@d.com"), kChave3, &fita, TTipoEnvioNFCe::TeNFCE);
    pdv.EnviarEmailNFCe(3, QString(), kChave3, &fita, TTipoEnvioNFCe::TeNFCE);
    const QList<RequisicaoGravada> emails = requisicoes(QStringLiteral("/nfce/email"));
    ASSERT_EQ(emails.size(), 1);
    EXPECT_EQ(net::formDecode(emails.first().corpo),
              QStringLiteral("EmailDestinatario=a@b.com;c@d.com\r\nChaveNota=") + kChave3);

    // A reprint at the point of sale's printer, second copy; none configured: no printer named.
    pdv.ImprimirNFCe(kChave3, &fita);
    exec(QStringLiteral("UPDATE MERVA_PDV.PDV SET NFCE_IMPRESSORA = NULL"));
    pdv.ImprimirNFCe(kChave3, &fita);
    const QList<RequisicaoGravada> impressoes = requisicoes(QStringLiteral("/nfce/imprime"));
    ASSERT_EQ(impressoes.size(), 2);
    EXPECT_EQ(impressoes.first().valorConsulta(QStringLiteral("Impressora")), QStringLiteral("Bematech Caixa 1"));
    EXPECT_EQ(impressoes.first().valorConsulta(QStringLiteral("TextoLivre")), QStringLiteral("SEGUNDA VIA"));
    EXPECT_TRUE(impressoes.last().valorConsulta(QStringLiteral("Impressora")).isNull());

    desktop::RecordingShell shell;
    dialogs.answer(ui::Button::Yes);
    pdv.RecuperarXMLNFCe(kChave3, &fita, 3, TTipoEnvioNFCe::TeNFCE);
    const QString arquivo = platform::privateTempFile(kChave3 + QStringLiteral(".xml"));
    QFile xml(arquivo);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xml.readAll().startsWith("<nfeProc"));
    EXPECT_EQ(requisicoes(QStringLiteral("/nfce/consulta")).last().valorConsulta(QStringLiteral("Filtro")),
              QStringLiteral("chave=%1 and situacao=AUTORIZADA").arg(kChave3));
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls().front().file, arquivo);
    QFile::remove(arquivo);

    pdv.DescartarNFCe(3, kChave3, &fita, TTipoEnvioNFCe::TeNFCE);
    EXPECT_FALSE(servidor().documento(kChave3).has_value());
    try {
        pdv.DescartarNFCe(3, kChave3, &fita, TTipoEnvioNFCe::TeNFCE);
        FAIL() << "sem exceção";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Problemas ao descartar no Manager e-Doc! ")));
    }

    const TRetornoManager inutilizacao = pdv.InutilizarNFCe(QStringLiteral("1"), QStringLiteral("310"),
                                                            QStringLiteral("315"), QStringLiteral("Falha de sistema"),
                                                            true, TTipoEnvioNFCe::TeNFCE);
    EXPECT_EQ(inutilizacao.codigoRetorno, QStringLiteral("102"));
    const RequisicaoGravada inutiliza = requisicoes(QStringLiteral("/nfce/inutiliza")).first();
    EXPECT_EQ(inutiliza.valorCorpo(QStringLiteral("Ano")), QDate::currentDate().toString(QStringLiteral("yy")));
    EXPECT_EQ(inutiliza.valorCorpo(QStringLiteral("NFIni")), QStringLiteral("310"));
    // The same range again is a rejection, raised when asked to.
    EXPECT_THROW(pdv.InutilizarNFCe(QStringLiteral("1"), QStringLiteral("312"), QStringLiteral("312"),
                                    QStringLiteral("Falha de sistema"), true, TTipoEnvioNFCe::TeNFCE),
                 platform::Error);
}

TEST_F(PontoVendaTest, ThePrintFormsAndTheManagersTapeKeptOnGravar)
{
    ASSERT_TRUE(pdv.EnviarNFCe(3, &fita, normal(), TTipoEnvioNFCe::TeNFCE));
    // A first printing by the server's printer or print manager is the point of sale's own.
    for (const char* forma : {"E", "P"}) {
        exec(QStringLiteral("UPDATE MERVA_PDV.PDV SET FORMA_IMPRESSAO = :f"), {{"f", QString::fromLatin1(forma)}});
        EXPECT_TRUE(pdv.ImprimirNFe_NFCeManagerEdoc(QStringLiteral("3"), kChave3, TTipoEnvioNFCe::TeNFCE,
                                                    QStringLiteral("I"))
                        .isEmpty());
    }
    EXPECT_TRUE(requisicoes(QStringLiteral("/nfce/imprime")).isEmpty());
    EXPECT_TRUE(requisicoes(QStringLiteral("/printmanager")).isEmpty());
    // A reprint through the print manager names the document's view, the CNPJ and the group.
    pdv.ImprimirNFCe(kChave3, &fita);
    const QList<RequisicaoGravada> gerenciador = requisicoes(QStringLiteral("/ManagerAPIWeb/printmanager"));
    ASSERT_EQ(gerenciador.size(), 1);
    EXPECT_EQ(gerenciador.first().corpo,
              "chave=" + kChave3.toUtf8() + "&Visao=TspdNFCe&sincronizadopm=0&cnpj=47382915000172&grupo=demo");

    // From the manager, ordinary lines stay on the tape; "Gravar" adds the tape to the sale's log.
    ClienteManagerEdoc doGerenciador;
    doGerenciador.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oeGerenciadoreDOC);
    PontoVendaEdoc manager(doGerenciador);
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET LOG_OPERACAO_VENDA = 'venda;' WHERE ID_CUPOM = 4"));
    manager.RegistrarLogNFCe(QStringLiteral("Linha do gerenciador"), &fita, 4);
    EXPECT_EQ(coluna("LOG_OPERACAO_VENDA", 4), QStringLiteral("venda;"));
    manager.RegistrarLogNFCe(QStringLiteral("Gravar"), &fita, 4);
    EXPECT_EQ(coluna("LOG_OPERACAO_VENDA", 4), QStringLiteral("venda;   Linha do gerenciador\n"));
    EXPECT_EQ(fita.log.last(), QStringLiteral("#000000:    Linha do gerenciador"));
}

TEST(StatusPDV, TheStatusReplyIsReadBetweenItsMarkers)
{
    const QString resposta = QStringLiteral("AMBIENTE=Homologacao|\r\nMODOATUAL=%1|\r\nSCAN=107|Servico em Operacao\r\n"
                                            "NORMAL=107|Servico em Operacao\r\n[Estatística]\r\nTempo medio=1");
    TStatusNFCe anterior;
    anterior.Modo = 7;
    const struct
    {
        const char* modo;
        int nfce;
        int nfe;
    } casos[] = {{"Normal", 0, 0}, {"FS", 1, 1}, {"DPEC", 2, 2}, {"SCAN", 3, 3}, {"EPEC", 7, 4}, {"SVCAN", 7, 4}, {"SVCRS", 7, 5}};
    for (const auto& c : casos) {
        const QString texto = resposta.arg(QLatin1String(c.modo));
        EXPECT_EQ(ValidarStatusNFCe(texto, anterior).Modo, c.nfce) << c.modo;
        EXPECT_EQ(ValidarStatusNFeParametros(texto, anterior).Modo, c.nfe) << c.modo;
    }
    const TStatusNFCe s = ValidarStatusNFCe(resposta.arg(QStringLiteral("Normal")));
    EXPECT_EQ(s.Ambiente, QStringLiteral("Homologacao"));
    EXPECT_EQ(s.SitScan, QStringLiteral("Servico em Operacao"));
    EXPECT_EQ(s.SitSefaz, QStringLiteral("Servico em Operacao"));
    EXPECT_TRUE(ValidarStatusNFCe(QStringLiteral("AMBIENTE=Producao|MODOATUAL=Normal|SCAN=107|x NORMAL=107|y")).SitSefaz.isEmpty());
}

// The NF-e status as the server gave it: the reply itself; with an expired certificate the notice
// and nothing; an error reply raised, the caller still holding what the server said.
TEST_F(PontoVendaTest, TheNFeStatusReplyIsReturnedAsItCame)
{
    QString recebido;
    const QString resposta = ConsultarStatusNFeParametros(cliente, &recebido);
    EXPECT_TRUE(resposta.startsWith(QStringLiteral("AMBIENTE=Homologacao|\r\nMODOATUAL=Normal|"))) << resposta.toStdString();
    EXPECT_EQ(recebido, resposta);
    EXPECT_EQ(requisicoes(QStringLiteral("/nfe/status")).size(), 1);

    standin::ConfigManager nfe = servidor().config(QStringLiteral("nfe"));
    nfe.falhaStatus = QStringLiteral("Certificado vencido em 01/12/2026 as 10:00:00 - renove-o");
    servidor().setConfig(QStringLiteral("nfe"), nfe);
    dialogs.answer(ui::Button::Ok);
    EXPECT_TRUE(ConsultarStatusNFeParametros(cliente, &recebido).isEmpty());
    EXPECT_TRUE(recebido.isEmpty());
    EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Atenção! Certificado vencido em 01/12/2026 as 10:00:"));

    const QString falha = QStringLiteral("EXCEPTION|EspdManStatusException|Serviço de status indisponível");
    standin::Roteiro status;
    status.metodo = "GET";
    status.caminho = QStringLiteral("/ManagerAPIWeb/nfe/status");
    status.resposta = standin::RespostaHttp::texto(falha);
    servidor().http().roteirizar(status);
    try {
        ConsultarStatusNFeParametros(cliente, &recebido);
        ADD_FAILURE() << "an error reply was taken";
    } catch (const std::exception& e) {
        EXPECT_TRUE(platform::messageOf(e).contains(QStringLiteral("Serviço de status indisponível")))
            << platform::messageOf(e).toStdString();
    }
    EXPECT_EQ(recebido, falha);
}

TEST_F(PontoVendaTest, ModesAndTheEmissionTypeOfThePointsOfSale)
{
    dialogs.answer(ui::Button::Ok);
    AlterarModoNFeParametros(cliente, QStringLiteral("FS-DA"));
    EXPECT_EQ(requisicoes(QStringLiteral("/nfe/modo")).last().valorConsulta(QStringLiteral("Modo")), QStringLiteral("FSDA"));
    dialogs.answer(ui::Button::Ok);
    AlterarModoNFeParametros(cliente, QStringLiteral("XPTO"));
    EXPECT_EQ(mensagens(), (QStringList{"informação: Modo de Emissão alterado com sucesso para Contingência FS-DA\r",
                                        "erro: Problemas ao alterar Modo!\rEspdManModoException Modo inválido: XPTO"}));
    // The point of sale's issue types: offline (9) is the server's mode 10; one without a mode is
    // refused before any request.
    SetarModoManagerNFCe(cliente, QStringLiteral("9"));
    EXPECT_EQ(requisicoes(QStringLiteral("/nfce/modo")).last().valorConsulta(QStringLiteral("modo")), QStringLiteral("10"));
    const qsizetype pedidosModo = requisicoes(QStringLiteral("/nfce/modo")).size();
    dialogs.answer(ui::Button::Ok);
    SetarModoManagerNFCe(cliente, QStringLiteral("4"));
    EXPECT_EQ(requisicoes(QStringLiteral("/nfce/modo")).size(), pedidosModo);
    EXPECT_EQ(mensagens().last(), QStringLiteral("erro: Problemas ao alterar Modo!\rO tipo de emissão 4 não tem modo "
                                                 "correspondente no Manager e-Doc."));
    // A point of sale whose only blank setting is the delimiter is refused, naming it.
    exec(QStringLiteral("UPDATE MERVA_PDV.PARAMETROS SET EDOC_DELIMITADOR = '  '"));
    try {
        cliente.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
        ADD_FAILURE() << "a blank delimiter was accepted";
    } catch (const std::exception& e) {
        EXPECT_EQ(platform::messageOf(e), QStringLiteral("Atenção! Delimitador não configurado!"));
    }

    exec(QStringLiteral("INSERT INTO MERVA_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, ATIVO, MODO_INTEGRACAO) "
                        "VALUES (2, 1, 1, 'OFFLINE')"));
    AtualizarTipoEmissaoPDVs(QStringLiteral("9"), true, 1, QStringLiteral("Sem internet"),
                             QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    InserirLogTipoEmissao(1, 9, 7, 1, QStringLiteral("Sem internet"), QStringLiteral("CAIXA1"), QStringLiteral("A"), true);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_PDV.PDV WHERE TIPO_EMISSAO = 9")).toInt(), 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_PDV.PDV_LOG_TIPO_EMISSAO")).toInt(), 1);
    EXPECT_EQ(CarregarMotivosContingenciaNFCe(1), (QStringList{"Sem internet", "Servidor da SEFAZ fora do ar"}));
}


// The server in stand-by refuses the send: the point of sale is told through the flag, the send
// answers false; a later failure of another kind clears the flag.
TEST_F(PontoVendaTest, AStandByRefusalOfTheSendIsFlaggedAndTheSendFails)
{
    const auto recusar = [&](const QString& resposta) {
        standin::Roteiro envia;
        envia.metodo = "POST";
        envia.caminho = QStringLiteral("/ManagerAPIWeb/nfce/envia");
        envia.resposta = standin::RespostaHttp::texto(resposta);
        servidor().http().roteirizar(envia);
    };
    recusar(QStringLiteral("EXCEPTION|EspdManNFCeStandByException|Servidor em stand-by, aguarde"));
    EXPECT_FALSE(pdv.EnviarNFCe(3, &fita, normal(), TTipoEnvioNFCe::TeNFCE));
    EXPECT_TRUE(pdv.exceptionStandBy);
    EXPECT_EQ(fita.log.filter(QStringLiteral("#ff0000:    EspdManNFCeStandByException")).size(), 1)
        << fita.log.join('\n').toStdString();
    EXPECT_EQ(fita.log.last(), QStringLiteral("#000000: ") + QString(40, QLatin1Char('-')));
    // The server kept nothing: the coupon is back in typing, to be sent again.
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("D"));
    EXPECT_FALSE(servidor().documento(kChave3).has_value());

    recusar(QStringLiteral("EXCEPTION|EspdManNFCeSchemaException|Campo inválido"));
    EXPECT_FALSE(pdv.EnviarNFCe(3, &fita, normal(), TTipoEnvioNFCe::TeNFCE));
    EXPECT_FALSE(pdv.exceptionStandBy);
    EXPECT_EQ(requisicoes(QStringLiteral("/nfce/envia")).size(), 2);
}

// A coupon already transmitted keeps the issue type it went with; one never transmitted takes the
// type chosen now.
TEST_F(PontoVendaTest, TheStoredIssueTypeIsKeptOnceTheCouponWasTransmitted)
{
    const struct
    {
        QVariant transmitido;
        const char* esperado;
    } casos[] = {{QVariant(), "1"}, {0, "1"}, {1, "9"}};
    for (const auto& c : casos) {
        servidor().limpar();
        exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'D', TIPO_EMISSAO_NFCE = 9, "
                            "ID_TRANSMITIDO = :t WHERE ID_CUPOM = 3"),
             {{"t", c.transmitido}});
        EXPECT_TRUE(pdv.EnviarNFCe(3, &fita, normal(), TTipoEnvioNFCe::TeNFCE)) << c.transmitido.toString().toStdString();
        EXPECT_EQ(coluna("TIPO_EMISSAO_NFCE", 3), QLatin1String(c.esperado)) << c.transmitido.toString().toStdString();
        EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("A"));
    }
}

// A coupon the server does not know: one the sale ignored ("N", letter I) is annulled, never
// sent; one in process goes back to typing and is sent; any other goes to the send, which refuses
// what is not in typing.
TEST_F(PontoVendaTest, AResendOfACouponTheServerDoesNotKnow)
{
    const struct
    {
        const char* situacao;
        const char* ignorado;
        bool resultado;
        const char* depois;
        int envios;
    } casos[] = {{"I", "N", false, "B", 0}, {"P", "N", true, "A", 1}, {"I", "S", false, "I", 0}};
    for (const auto& c : casos) {
        const QString rotulo = QStringLiteral("%1/%2").arg(QLatin1String(c.situacao), QLatin1String(c.ignorado));
        servidor().limpar();
        fita.log.clear();
        exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SITUACAO = :s, SITUACAO_CUPOM_IGNORADO = :i WHERE ID_CUPOM = 3"),
             {{"s", QString::fromLatin1(c.situacao)}, {"i", QString::fromLatin1(c.ignorado)}});
        if (QLatin1String(c.depois) == QLatin1String(c.situacao))
            dialogs.answer(ui::Button::Ok);
        EXPECT_EQ(pdv.ReenviarNFCe(3, &fita, normal(), QStringLiteral("CAIXA1"), TTipoEnvioNFCe::TeNFCE, 0), c.resultado)
            << rotulo.toStdString();
        EXPECT_EQ(coluna("SITUACAO", 3), QLatin1String(c.depois)) << rotulo.toStdString();
        EXPECT_EQ(requisicoes(QStringLiteral("/nfce/envia")).size(), c.envios) << rotulo.toStdString();
        EXPECT_EQ(fita.log.contains(QStringLiteral("#000000:    Documento Não encontrado. Cupom foi ANULADA")),
                  QLatin1String(c.depois) == QLatin1String("B"))
            << rotulo.toStdString();
    }
}

// The point of sale's cash was closed after the coupon was made: the cancellation is refused
// before anything reaches the server; a closing older than the coupon does not stop it.
TEST_F(PontoVendaTest, ACancellationAfterTheCashClosingIsRefused)
{
    ASSERT_TRUE(pdv.EnviarNFCe(3, &fita, normal(), TTipoEnvioNFCe::TeNFCE));
    exec(QStringLiteral("INSERT INTO MERVA_PDV.FECHAMENTO (SEQUENCIAL_PDV, DATA_FECHAMENTO) VALUES (1, SYSDATE - 2)"));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET CRIACAO_DATA = SYSDATE - 1 WHERE ID_CUPOM = 3"));
    exec(QStringLiteral("INSERT INTO MERVA_PDV.FECHAMENTO (SEQUENCIAL_PDV, DATA_FECHAMENTO) VALUES (1, SYSDATE)"));
    dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(pdv.CancelarNFCe(3, kChave3, QStringLiteral("Cliente desistiu da compra"), &fita,
                                  QStringLiteral("CAIXA1"), TTipoEnvioNFCe::TeNFCE),
                 platform::Abort);
    EXPECT_EQ(mensagens().last(),
              QStringLiteral("erro: Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."));
    EXPECT_TRUE(fita.log.contains(QStringLiteral("#ff0000:    Fechamento de caixa já realizado.")));
    EXPECT_TRUE(requisicoes(QStringLiteral("/nfce/cancela")).isEmpty());
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("A"));
    EXPECT_TRUE(coluna("CANCELAMENTO_MOTIVO", 3).isEmpty());
    db::Database* conexao = db::Database::find(aliasConexaoPDV());
    ASSERT_NE(conexao, nullptr);
    EXPECT_FALSE(conexao->inTransaction());

    // Only the closing after the coupon counted.
    exec(QStringLiteral("DELETE FROM MERVA_PDV.FECHAMENTO WHERE DATA_FECHAMENTO > SYSDATE - 1"));
    pdv.CancelarNFCe(3, kChave3, QStringLiteral("Cliente desistiu da compra"), &fita, QStringLiteral("CAIXA1"),
                     TTipoEnvioNFCe::TeNFCE);
    EXPECT_EQ(coluna("SITUACAO", 3), QStringLiteral("C"));
}

// A granted disabling (102) is no refusal, whatever the caller asks; a rejection or an error is
// raised with the server's description when asked, and only then.
TEST_F(PontoVendaTest, TheDisablingReplyIsRaisedOnlyWhenItRefuses)
{
    const struct
    {
        const char* resposta;
        bool mostrar;
        const char* erro; // nullptr: none raised
        const char* codigo;
    } casos[] = {
        {"141260000000123|102|Inutilizacao de numero homologado", true, nullptr, "102"},
        {"|241|Rejeicao: Um numero da faixa ja foi utilizado", true, "Rejeicao: Um numero da faixa ja foi utilizado", "241"},
        {"|241|Rejeição: Um número da faixa já foi utilizado", true, "Rejeição: Um número da faixa já foi utilizado", "241"},
        {"|241|Rejeicao: Um numero da faixa ja foi utilizado", false, nullptr, "241"},
        {"EXCEPTION|EspdManInutilizacaoException|Serie invalida", true, "Serie invalida", "EspdManInutilizacaoException"},
    };
    for (const auto& c : casos) {
        standin::Roteiro inutiliza;
        inutiliza.metodo = "POST";
        inutiliza.caminho = QStringLiteral("/ManagerAPIWeb/nfce/inutiliza");
        inutiliza.resposta = standin::RespostaHttp::texto(QString::fromUtf8(c.resposta));
        servidor().http().roteirizar(inutiliza);
        try {
            const TRetornoManager r = pdv.InutilizarNFCe(QStringLiteral("1"), QStringLiteral("310"), QStringLiteral("315"),
                                                         QStringLiteral("Falha de sistema"), c.mostrar,
                                                         TTipoEnvioNFCe::TeNFCE);
            EXPECT_EQ(c.erro, nullptr) << c.resposta;
            EXPECT_EQ(r.codigoRetorno, QLatin1String(c.codigo)) << c.resposta;
            EXPECT_EQ(r.retorno_completo, QString::fromUtf8(c.resposta));
        } catch (const platform::Error& e) {
            ASSERT_NE(c.erro, nullptr) << c.resposta << ": " << e.message().toStdString();
            EXPECT_EQ(e.message(), QString::fromUtf8(c.erro)) << c.resposta;
        }
    }
}

// An authorisation given late (150) is said as such for the NFC-e; the NF-e has one text for both.
TEST_F(PontoVendaTest, AConsultOfACouponAuthorisedLate)
{
    const struct
    {
        TTipoEnvioNFCe tipo;
        const char* cstat;
        const char* texto;
    } casos[] = {{TTipoEnvioNFCe::TeNFCE, "150", "Autorizado o uso da NFCe, Autorização Fora Do Prazo"},
                 {TTipoEnvioNFCe::TeNFCE, "100", "Autorizado o uso da NFCe"},
                 {TTipoEnvioNFCe::TeNFE, "150", "Autorizado o uso da NFe"}};
    for (const auto& c : casos) {
        standin::Roteiro consulta;
        consulta.metodo = "GET";
        consulta.caminho = QStringLiteral("/ManagerAPIWeb/%1/consulta").arg(caminhoPDV(c.tipo));
        consulta.resposta = standin::RespostaHttp::texto(
            QStringLiteral("141260000000077|%1|%2|Autorizado o uso da NF-e, autorizacao fora de prazo|AUTORIZADA|N|||"
                           "10/12/2026 10:00:00|301|1||")
                .arg(kChave3, QLatin1String(c.cstat)));
        servidor().http().roteirizar(consulta);
        const TRetornoManager r = pdv.ConsultarNFCe(3, kChave3, &fita, c.tipo);
        EXPECT_EQ(r.situacao, QStringLiteral("A")) << c.cstat;
        EXPECT_EQ(r.descricaoRetorno, QString::fromUtf8(c.texto)) << c.cstat;
        EXPECT_EQ(fita.log.at(fita.log.size() - 3), QStringLiteral("#000000:    ") + QString::fromUtf8(c.texto));
    }
}

} // namespace
