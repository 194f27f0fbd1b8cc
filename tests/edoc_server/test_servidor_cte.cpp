// The server-mode manager's CT-e and trip pages over the fiscal-document server's stand-in: the
// send in its two paths, the tag checks before it, the cancellation at the server, and the
// readers of the server's CT-e replies.
#include "edoc_companions/U_eDocCancelamento.h"
#include "edoc_companions/U_eDocObservacao.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/cte/averbacao_cte_manager.h"
#include "edoc_core/cte/ciclo_cte_servidor.h"
#include "edoc_frame/pagina_viagem.h"
#include "frame/U_MERVA.h"
#include "platform/db/query.h"
#include "platform/net/form_encoding.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

constexpr int kComEmail = 2601; // its payer has a billing address
constexpr int kSemEmail = 2602; // its payer has none
const QString kChave2601 = QStringLiteral("35261247382915000253570020000026011260100170");

QStringList linhasTx2(const standin::RequisicaoGravada& envio)
{
    return envio.valorCorpo(QStringLiteral("arquivo")).split(QStringLiteral("\r\n"));
}

class CTeServidorTest : public ServidorTest
{
protected:
    void abreCTe(const QList<int>& ids, const std::function<void()>& passo)
    {
        LimpaClausulaIn(15);
        for (const int id : ids)
            InsereClausulaIn(15, id);
        modals.answer([passo](QDialog&) {
            passo();
            return int(QDialog::Accepted);
        });
        gerenciador().gerenciarCTe();
    }
    QVariant colunaCTe(const char* nome, int id)
    {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_FIS.CTE WHERE ID_CTE = :ID").arg(QLatin1String(nome)),
                     {{"ID", id}});
    }
    QString situacao(int id) { return colunaCTe("SITUACAO", id).toString(); }
    QString log() const { return linhasLog().join(QLatin1Char('\n')); }
    // Answers the question and the cancellation dialog with `justificativa`.
    void respondeCancelamento(const QString& justificativa)
    {
        dialogs.answer(ui::Button::Yes);
        modals.answer([justificativa](QDialog& d) {
            auto& dialogo = dynamic_cast<TF_eDocNFeCancelamento&>(d);
            dialogo.MemoJustificativaCancelamento->setPlainText(justificativa);
            dialogo.B_Sair->click();
            return int(QDialog::Accepted);
        });
    }
};

} // namespace

TEST_F(CTeServidorTest, Layout400SendsOneRequestPerCTeClosedByThePayersAddresses)
{
    abreCTe({kComEmail, kSemEmail}, [&] { clica(gerenciador(), "btnEnvia"); });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
    for (const int id : {kComEmail, kSemEmail}) {
        EXPECT_EQ(situacao(id), QStringLiteral("A")) << id << "\n" << log().toStdString();
        EXPECT_FALSE(colunaCTe("NUMERO_PROTOCOLO", id).toString().isEmpty()) << id;
        EXPECT_TRUE(colunaCTe("ARQUIVO_CTE", id).toString().contains(QLatin1String("<cteProc"))) << id;
        // On the clock of the emitter's state, as the kit keeps it.
        EXPECT_EQ(colunaCTe("DATA_AUTORIZACAO", id).toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                  autorizacaoNoEstado(colunaCTe("ARQUIVO_CTE", id).toString(), colunaCTe("CHAVE_ACESSO", id).toString()))
            << id;
    }
    const auto envios = pedidos(QStringLiteral("cte/envia"));
    ASSERT_EQ(envios.size(), 2);
    const QStringList primeiro = linhasTx2(envios.at(0));
    const QStringList segundo = linhasTx2(envios.at(1));
    // No lot header: one CT-e per request, in the grid's order.
    EXPECT_EQ(primeiro.first(), QStringLiteral("Formato=tx2"));
    EXPECT_FALSE(primeiro.contains(QStringLiteral("incluirenviCTe")));
    EXPECT_EQ(primeiro.count(QStringLiteral("incluirCTe")), 1);
    EXPECT_TRUE(primeiro.contains(QStringLiteral("ID_3=CTe") + kChave2601));
    EXPECT_EQ(primeiro.last(), QStringLiteral("emaildestinatario=nfe@graospaulista.com.br"));
    // The payer without a billing address: the line goes out empty and the log says whom to fix.
    EXPECT_EQ(segundo.last(), QStringLiteral("emaildestinatario="));
    const QStringList linhas = linhasLog();
    const qsizetype i = linhas.indexOf(QStringLiteral("#ff0000|Email não enviado ao Remetente"));
    ASSERT_GE(i, 0) << log().toStdString();
    EXPECT_EQ(linhas.at(i + 1),
              QStringLiteral("#ff0000|Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\""));
    EXPECT_EQ(linhas.at(i + 2), QStringLiteral("#ff0000|Remetente: 530 - Cooperativa Agrícola Campos Gerais"));
    // The text sent is the one kept on the row.
    EXPECT_TRUE(colunaCTe("ARQUIVO_TX2", kSemEmail).toString().endsWith(QLatin1String("emaildestinatario=")));
}

TEST_F(CTeServidorTest, OtherLayoutsSendOneLotWithAnIntegerNumberAndItsHeader)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '3.00' WHERE CODIGO_EMPRESA = 2"));
    abreCTe({kComEmail, kSemEmail}, [&] { clica(gerenciador(), "btnEnvia"); });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    const auto envios = pedidos(QStringLiteral("cte/envia"));
    ASSERT_EQ(envios.size(), 1);
    const QStringList tx2 = linhasTx2(envios.first());
    ASSERT_GE(tx2.size(), 5);
    EXPECT_EQ(tx2.at(0), QStringLiteral("incluirenviCTe"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^idLote=[0-9]+$")).match(tx2.at(1)).hasMatch()) << tx2.at(1).toStdString();
    EXPECT_EQ(tx2.at(2), QStringLiteral("versao=3.00"));
    EXPECT_EQ(tx2.at(3), QStringLiteral("salvarenviCTe"));
    EXPECT_EQ(tx2.at(4), QStringLiteral("Formato=tx2"));
    EXPECT_EQ(tx2.count(QStringLiteral("incluirCTe")), 2);
    // The lot is read back by its number.
    const auto consultas = pedidos(QStringLiteral("cte/consulta"));
    const QString lote = tx2.at(1).mid(7);
    EXPECT_TRUE(std::any_of(consultas.cbegin(), consultas.cend(), [&](const standin::RequisicaoGravada& r) {
        return r.valorConsulta(QStringLiteral("Filtro")) == QStringLiteral("lote=") + lote;
    }));
    for (const int id : {kComEmail, kSemEmail})
        EXPECT_EQ(situacao(id), QStringLiteral("A")) << id << "\n" << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("CTe 2601 adicionado ao lote.")));
}

TEST_F(CTeServidorTest, ALotConsultThatNamesNoneOfItsCTeIsToldAndDecidesNothing)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '3.00' WHERE CODIGO_EMPRESA = 2"));
    servidor().http().roteirizar({.metodo = "GET",
                                  .caminho = QStringLiteral("/ManagerAPIWeb/cte/consulta"),
                                  .resposta = standin::RespostaHttp::binario("<html>manutenção</html>", "text/html")});
    abreCTe({kComEmail, kSemEmail},
            [&] { gerenciador().findChild<QAbstractButton*>(QStringLiteral("btnEnvia"))->click(); });
    ASSERT_EQ(pedidos(QStringLiteral("cte/envia")).size(), 1);
    for (const char* numero : {"2601", "2602"})
        EXPECT_TRUE(log().contains(QStringLiteral("CTe %1: o servidor não informou o resultado do envio (resposta recebida: "
                                                  "\"<html>manutenção</html>\"). Utilize o Resolve para conferir a situação.")
                                       .arg(QLatin1String(numero))))
            << log().toStdString();
    // Sent, its result unknown: in process for "Resolve", never authorised.
    for (const int id : {kComEmail, kSemEmail})
        EXPECT_EQ(situacao(id), QStringLiteral("P")) << id;
}

TEST_F(CTeServidorTest, NothingIsPostedWhenNoCTePassesTheTagChecks)
{
    for (const char* versao : {"4.00", "3.00"}) {
        servidor().http().limparRequisicoes();
        exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = :V WHERE CODIGO_EMPRESA = 2"),
             {{"V", QString::fromLatin1(versao)}});
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE_VEICULO SET UF = 'XX' WHERE ID_CTE IN (2601, 2602)"));
        abreCTe({kComEmail, kSemEmail}, [&] { clica(gerenciador(), "btnEnvia"); });
        EXPECT_TRUE(pedidos(QStringLiteral("cte/envia")).isEmpty()) << versao;
        for (const int id : {kComEmail, kSemEmail})
            EXPECT_EQ(situacao(id), QStringLiteral("D")) << versao << " " << id;
        EXPECT_TRUE(log().contains(QStringLiteral("está incorreto."))) << log().toStdString();
    }
}

TEST_F(CTeServidorTest, EachPathStoresEveryResultADeniedCTeNeverStaysInProcess)
{
    for (const char* versao : {"4.00", "3.00"}) {
        exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = :V WHERE CODIGO_EMPRESA = 2"),
             {{"V", QString::fromLatin1(versao)}});
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'D', CANCELAMENTOS_ERP = 0 WHERE ID_CTE IN (2601, 2602)"));
        servidor().limpar();
        servidor().definirDesfecho(kChave2601, {QStringLiteral("DENEGADA"), QStringLiteral("301"), {}});
        abreCTe({kComEmail, kSemEmail}, [&] { clica(gerenciador(), "btnEnvia"); });
        EXPECT_EQ(situacao(kComEmail), QStringLiteral("G")) << versao << "\n" << log().toStdString();
        // The ERP undid what the denied CT-e had produced, once.
        EXPECT_EQ(colunaCTe("CANCELAMENTOS_ERP", kComEmail).toInt(), 1) << versao;
        EXPECT_EQ(situacao(kSemEmail), QStringLiteral("A")) << versao;
    }
}

TEST_F(CTeServidorTest, ACancellationIsCommittedOnlyWhenTheServerAcceptsIt)
{
    abreCTe({kComEmail}, [&] {
        clica(gerenciador(), "btnEnvia");
        ASSERT_EQ(situacao(kComEmail), QStringLiteral("A")) << log().toStdString();

        // 220: the ERP's cancellation is rolled back and the error box shown.
        servidor().http().roteirizar({QByteArray("POST"), QStringLiteral("/ManagerAPIWeb/cte/cancela"), {},
                                      standin::RespostaHttp::texto(QStringLiteral(
                                          "|220|Rejeicao: Prazo de Cancelamento superior ao previsto na Legislacao"))});
        respondeCancelamento(QStringLiteral("Frete cobrado em duplicidade & valor errado"));
        dialogs.answer(ui::Button::Ok);
        clica(gerenciador(), "btnCancela");
        EXPECT_EQ(situacao(kComEmail), QStringLiteral("P"));
        EXPECT_EQ(colunaCTe("CANCELAMENTOS_ERP", kComEmail).toInt(), 0);
        EXPECT_TRUE(colunaCTe("NUMERO_PROTOCOLO_CANCELAMENTO", kComEmail).isNull());
        EXPECT_EQ(mensagens().last(), QStringLiteral("erro: Ocorreu um erro durante o cancelamento da CTe.\rVerifique a "
                                                     "mensagem destacada em vermelho no campo \"Progresso\" !"));
        EXPECT_TRUE(log().contains(QStringLiteral("#ff0000|Rejeicao: Prazo de Cancelamento superior"))) << log().toStdString();

        // Back to authorised as a resolve would; 135: committed with the event.
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 2601"));
        respondeCancelamento(QStringLiteral("Frete cobrado em duplicidade & valor errado"));
        clica(gerenciador(), "btnCancela");
    });
    EXPECT_EQ(situacao(kComEmail), QStringLiteral("C")) << log().toStdString();
    EXPECT_EQ(colunaCTe("CANCELAMENTOS_ERP", kComEmail).toInt(), 1);
    EXPECT_FALSE(colunaCTe("NUMERO_PROTOCOLO_CANCELAMENTO", kComEmail).toString().isEmpty());
    EXPECT_TRUE(colunaCTe("XML_CANCELAMENTO", kComEmail).toString().contains(QLatin1String("</procEventoCTe>")));
    const auto cancelamentos = pedidos(QStringLiteral("cte/cancela"));
    ASSERT_EQ(cancelamentos.size(), 2);
    // The justification is one encoded field: its "&" adds none.
    EXPECT_EQ(cancelamentos.last().valorCorpo(QStringLiteral("Justificativa")),
              QStringLiteral("Frete cobrado em duplicidade & valor errado"));
    EXPECT_EQ(cancelamentos.last().valorCorpo(QStringLiteral("ChaveNota")), kChave2601);
    EXPECT_EQ(cancelamentos.last().valorCorpo(QStringLiteral("CNPJ")), kCnpj);
    EXPECT_EQ(cancelamentos.last().valorCorpo(QStringLiteral("Grupo")), QStringLiteral("demo"));
}

TEST_F(CTeServidorTest, ACTeIssuedOutsideTheSystemIsCancelledInTheERPAndCommitted)
{
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL, "
                        "DOCUMENTO_EMITIDO_FORA_SISTEMA) VALUES (59, 'CT-E EXTERNO', 0, 1)"));
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET ID_CATEGORIA_CTE = 59, SITUACAO = 'A' WHERE ID_CTE = 2601"));
    abreCTe({kComEmail}, [&] {
        clica(gerenciador(), "b_SelecionarTodos");
        respondeCancelamento(QStringLiteral("Documento emitido em outro sistema"));
        clica(gerenciador(), "btnCancela");
    });
    EXPECT_TRUE(pedidos(QStringLiteral("cte/cancela")).isEmpty());
    EXPECT_EQ(situacao(kComEmail), QStringLiteral("C")) << log().toStdString();
    EXPECT_EQ(colunaCTe("CANCELAMENTOS_ERP", kComEmail).toInt(), 1);
}

TEST_F(CTeServidorTest, TheTripPageListsTheTripsCTeAndSendsThem)
{
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 2600);
    modals.answer([&](QDialog&) {
        auto& viagem = static_cast<edoc::PaginaViagem&>(gerenciador().paginaAtiva());
        EXPECT_EQ(viagem.ordemExibicao(), (QList<int>{kComEmail, kSemEmail}));
        clica(gerenciador(), "btnEnvia");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarViagem();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pedidos(QStringLiteral("cte/envia")).size(), 2);
    EXPECT_EQ(situacao(kComEmail), QStringLiteral("A")) << log().toStdString();
}

namespace {

// The insurer's side, recorded: what was asked and what to answer, per CT-e.
class SeguroGravado : public IAverbacaoSeguro
{
public:
    QList<QPair<int, int>> pedidos; // kind, CT-e
    QHash<int, TXMLAverbacao> respostas;
    TXMLAverbacao AverbarCTe(int tipo, double idCte) override
    {
        pedidos.append({tipo, int(idCte)});
        return respostas.value(int(idCte));
    }
};

class LogGravadoCTe : public IExibirLog
{
public:
    QStringList linhas;
    void exibirLog(const QString& texto, const QColor&) override { linhas << texto; }
};

} // namespace

TEST_F(CTeServidorTest, EndorsementGoesOnlyForAuthorisedOrCancelledCTe)
{
    exec(QStringLiteral("INSERT INTO MERVA_FIS.SEGURADORA (ID_SEGURADORA, NOME_SEGURADORA) VALUES (91, 'Seguradora Demo')"));
    for (const int id : {2601, 2602, 501, 502})
        exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, ID_SEGURADORA, RESPONSAVEL_SEGURO) "
                            "VALUES (:S, :ID, 91, 4)"),
             {{"S", 9000 + id}, {"ID", id}});
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 2601"));
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = 2602"));
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 501"));
    LimpaClausulaIn(1);
    for (const int id : {2601, 2602, 501, 502})
        InsereClausulaIn(1, id);
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_CTE, SITUACAO, NUMERO_DOCUMENTO FROM MERVA_FIS.CTE "
                                      "WHERE ID_CTE IN (SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 1) ORDER BY ID_CTE"));
    selecao.open();

    SeguroGravado seguro;
    TXMLAverbacao averbado;
    averbado.tipoRetorno = TTipoRetorno::trAverbado;
    averbado.NumDoc = QStringLiteral("2601");
    averbado.ProtocoloAverbacao = QStringLiteral("AVB-1");
    averbado.DataAverbacao = QStringLiteral("17/12/2026");
    averbado.HoraAverbacao = QStringLiteral("10:00:00");
    averbado.XML = QStringLiteral("<Resposta><AVERBADO/></Resposta>");
    seguro.respostas.insert(2601, averbado);
    TXMLAverbacao erro;
    erro.tipoRetorno = TTipoRetorno::trErroAverbacao;
    erro.CodigoErro = QStringLiteral("900");
    erro.DescCompletaErro = QStringLiteral("Apólice vencida");
    seguro.respostas.insert(2602, erro);
    LogGravadoCTe log;
    averbarCTes(seguro, selecao, log);

    // Not 501 (in process) nor 502 (in typing).
    EXPECT_EQ(seguro.pedidos, (QList<QPair<int, int>>{{0, 2601}, {1, 2602}}));
    const auto seguroDe = [&](const char* coluna, int id) {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_FIS.CTE_SEGURO WHERE ID_CTE = :ID").arg(QLatin1String(coluna)),
                     {{"ID", id}});
    };
    EXPECT_EQ(seguroDe("SITUACAO_AVERBACAO", 2601).toString(), QStringLiteral("A"));
    EXPECT_EQ(seguroDe("NUMERO_AVERBACAO", 2601).toString(), QStringLiteral("AVB-1"));
    EXPECT_EQ(seguroDe("ORIGEM_AVERBACAO", 2601).toString(), QStringLiteral("A"));
    EXPECT_EQ(seguroDe("SITUACAO_AVERBACAO", 2602).toString(), QStringLiteral("P"));
    EXPECT_TRUE(log.linhas.contains(
        QStringLiteral("Averbação Seguro. CTe 2601 Averbado com Sucesso! Protocolo Averbação: AVB-1")));
    EXPECT_TRUE(log.linhas.contains(QStringLiteral("Averbação Seguro. CTe 2602. Erro: 900 | Apólice vencida")));

    // "001" (already endorsed) stores nothing; an insurer without the web service is silent.
    seguro.pedidos.clear();
    log.linhas.clear();
    erro.CodigoErro = QStringLiteral("001");
    erro.NumDoc = QStringLiteral("2602");
    seguro.respostas.insert(2602, erro);
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = NULL WHERE ID_CTE = 2602"));
    TXMLAverbacao semServico;
    semServico.tipoRetorno = TTipoRetorno::trNaoUtilizaWebService;
    seguro.respostas.insert(2601, semServico);
    averbarCTes(seguro, selecao, log);
    EXPECT_TRUE(seguroDe("SITUACAO_AVERBACAO", 2602).isNull());
    EXPECT_EQ(log.linhas, (QStringList{QString(), QStringLiteral("Averbação Seguro. CTe 2602. Erro: 001 | Apólice vencida")}));
}

TEST(CTeServidorRespostas, StatusPauseAndEventReaders)
{
    const StatusServidor s = lerStatusCTe(QStringLiteral("AMBIENTE=Homologacao|\r\nMODOATUAL=SVCSP|\r\nSCAN=107|Servico "
                                                         "em Operacao\r\nNORMAL=108|Servico Paralisado\r\n[Estatística]"));
    EXPECT_EQ(s.ambiente, QStringLiteral("Homologacao"));
    EXPECT_EQ(s.modo, QStringLiteral("SVCSP"));
    EXPECT_EQ(s.indiceModo, 3);
    EXPECT_EQ(s.situacaoScan, QStringLiteral("Servico em Operacao"));
    EXPECT_EQ(s.situacaoSefaz, QStringLiteral("Servico Paralisado"));
    EXPECT_EQ(lerStatusCTe(QStringLiteral("AMBIENTE=P|MODOATUAL=Normal|")).indiceModo, 0);
    EXPECT_EQ(lerStatusCTe(QStringLiteral("AMBIENTE=P|MODOATUAL=EPEC|")).indiceModo, -1);

    struct Caso
    {
        const char* resposta;
        bool paralisado;
        const char* linha;
    };
    const Caso casos[] = {
        {"108|Servico Paralisado Momentaneamente", true, "SEFAZ: Serviço paralizado Momentaneamente"},
        {"109|servico paralisado sem previsao", true, "SEFAZ: Serviço paralizado sem Previsão"},
        {"108|109|Paralisado", true, "SEFAZ: Serviço paralizado Momentaneamente"},
        {"107|Servico em Operacao", false, ""},
        {"OK|Documento resolvido", false, ""},
    };
    for (const Caso& c : casos) {
        LogGravadoCTe log;
        EXPECT_EQ(verificaServicoParalisado(QString::fromUtf8(c.resposta), log), c.paralisado) << c.resposta;
        EXPECT_EQ(log.linhas.value(0), QString::fromUtf8(c.linha)) << c.resposta;
    }

    EXPECT_EQ(extrairXmlEventoCTe(QStringLiteral("<![CDATA[<procEventoCTe><a/></procEventoCTe>]]>")),
              QStringLiteral("<procEventoCTe><a/></procEventoCTe>"));
    EXPECT_EQ(extrairXmlEventoCTe(QStringLiteral("<![CDATA[<outro/>]]>")), QString());
}

TEST_F(CTeServidorTest, ExportOnlyOfAuthorisedOrCancelledCTe)
{
    QString pasta;
    abreCTe({kComEmail}, [&] { pasta = exportaAntesEDepoisDoEnvio(QStringLiteral("exportados")); });
    EXPECT_TRUE(mensagens().contains(QStringLiteral("aviso: A(s) CTe(s) 2601 selecionada(s) não podem ser exportadas! "
                                                    "Somente é permitido exportar XML de CTes Autorizadas ou "
                                                    "Canceladas! ")))
        << mensagens().join(QLatin1Char('\n')).toStdString();
    const auto pedidosXml = pedidos(QStringLiteral("cte/xml"));
    ASSERT_FALSE(pedidosXml.isEmpty());
    EXPECT_EQ(pedidosXml.last().valorConsulta(QStringLiteral("Grupo")), QStringLiteral("demo"));
    QFile arquivo(QDir(pasta).filePath(kChave2601 + QStringLiteral(".xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(arquivo.readAll().contains("<cteProc"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CTeServidorTest, ResolveSettlesCTeLeftInProcess)
{
    // 2601 rejected at the server: discarded there and back to typing for a correction; 2602
    // unknown to the server: its resolve fails, and it is back to typing without a discard.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE IN (2601, 2602)"));
    standin::DocumentoManager rejeitado;
    rejeitado.tipo = QStringLiteral("cte");
    rejeitado.chave = kChave2601;
    rejeitado.handle = QStringLiteral("77");
    rejeitado.cnpj = kCnpj;
    rejeitado.situacao = QStringLiteral("REJEITADA");
    rejeitado.cstat = QStringLiteral("539");
    servidor().adicionarDocumento(rejeitado);
    abreCTe({kComEmail, kSemEmail}, [&] { clica(gerenciador(), "btnResolve"); });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pedidos(QStringLiteral("cte/resolve")).size(), 1);
    EXPECT_EQ(situacao(kComEmail), QStringLiteral("D")) << log().toStdString();
    EXPECT_EQ(situacao(kSemEmail), QStringLiteral("D")) << log().toStdString();
    const auto descartes = pedidos(QStringLiteral("cte/descarta"));
    ASSERT_EQ(descartes.size(), 1);
    EXPECT_EQ(descartes.first().valorCorpo(QStringLiteral("chaveNota")), kChave2601);
    EXPECT_FALSE(servidor().documento(kChave2601).has_value());
    EXPECT_TRUE(log().contains(QStringLiteral("EspdManCTeHandleNotFoundException"))) << log().toStdString();
}

// CT-e 2601 as the server mode builds it in each layout (issue date fixed, homologation, CST 00,
// one NF-e, one vehicle and one driver, a payer with a billing address), against the reviewed text
// in tests/edoc_server/dados.
TEST_F(CTeServidorTest, GoldenTX2PerLayout)
{
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET DATA_EMISSAO = TO_DATE('10/12/2026 14:00:00', 'DD/MM/YYYY HH24:MI:SS') "
                        "WHERE ID_CTE = 2601"));
    for (const char* versao : {"4.00", "3.00", "2.00"}) {
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET VERSAO_MODAL = :V WHERE ID_CTE = 2601"),
             {{"V", QString::fromLatin1(versao)}});
        TCTe cte;
        cte.id_cte = kComEmail;
        cte.chave_acesso = kChave2601;
        LogGravadoCTe log;
        CicloCTeServidor::gerarTX2CTe(cte, log);
        QFile dourado(QStringLiteral(CTE_TX2_DOURADOS) + QStringLiteral("/cte_2601_") + QLatin1String(versao) +
                      QStringLiteral(".tx2"));
        if (qEnvironmentVariableIsSet("ATUALIZAR_DOURADOS") && dourado.open(QIODevice::WriteOnly)) {
            dourado.write((cte.CTe.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            continue;
        }
        ASSERT_TRUE(dourado.open(QIODevice::ReadOnly)) << dourado.fileName().toStdString();
        const QStringList esperado = QString::fromUtf8(dourado.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(cte.CTe, esperado) << versao;
        EXPECT_TRUE(log.linhas.isEmpty()) << versao;
    }
}

TEST_F(CTeServidorTest, TripObservationsGoToEveryTickedCTeInTyping)
{
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 2600);
    modals.answer([&](QDialog&) {
        auto* botao = gerenciador().findChild<QPushButton*>(QStringLiteral("btnObservacoesViagem"));
        EXPECT_EQ(gerenciador().pagina(edoc::TipoPagina::Viagem).botaoObservacao(), botao);
        modals.answer([&](QDialog& form) {
            auto& dialogo = dynamic_cast<TF_eDocObservacao&>(form);
            dialogo.DBMemo1->setPlainText(QStringLiteral("Carga com lona"));
            dialogs.answer(ui::Button::Yes);
            dialogo.B_Grava->click();
            return int(QDialog::Accepted);
        });
        botao->click();
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 2602"));
        dialogs.answer(ui::Button::Ok);
        botao->click();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarViagem();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.CTE WHERE ID_CTE IN (2601, 2602) "
                                   "AND OBSERVACOES_GERAIS = 'Carga com lona'"))
                  .toInt(),
              2);
    EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: Somente é permitido alterar observações de conhecimento de "
                                                 "transporte em digitaçao!"));
}

TEST_F(CTeServidorTest, InutilizaOnTheTripPageOpensTheCTeNumberDisabling)
{
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 2600);
    QString aberto;
    modals.answer([&](QDialog&) {
        modals.answer([&](QDialog& dialogo) {
            aberto = QString::fromLatin1(dialogo.metaObject()->className());
            return int(QDialog::Rejected);
        });
        gerenciador().findChild<QPushButton*>(QStringLiteral("btnInutiliza"))->click();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarViagem();
    EXPECT_EQ(aberto, QStringLiteral("TF_Inutilizacao_CTe"));
}

TEST_F(CTeServidorTest, EmailResendGoesOnlyForAuthorisedOrCancelledCTeToThePartyOfItsRole)
{
    const QString endereco = valor(QStringLiteral("SELECT EMAIL FROM MERVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 533 "
                                                  "AND TIPO_MAIL = 'FA' ORDER BY ID_ENTIDADE_EMAIL"))
                                 .toString();
    const int enderecos =
        valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 533 AND TIPO_MAIL = 'FA'"))
            .toInt();
    ASSERT_GE(enderecos, 1);
    abreCTe({kComEmail, kSemEmail}, [&] {
        // In typing: refused before anything is asked.
        dialogs.answer(ui::Button::Ok);
        clica(gerenciador(), "btnReenvia");
        clica(gerenciador(), "btnEnvia");
        // 2602's role is none of the five: no entity, so the no-address line with an empty name.
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET TOMADOR_PAPEL = 9 WHERE ID_CTE = 2602"));
        // Declined: nothing is sent.
        dialogs.answer(ui::Button::No);
        clica(gerenciador(), "btnReenvia");
        EXPECT_TRUE(pedidos(QStringLiteral("cte/email")).isEmpty());
        dialogs.answer(ui::Button::Yes);
        clica(gerenciador(), "btnReenvia");
    });
    EXPECT_TRUE(mensagens().contains(QStringLiteral(
        "aviso: Para a(s) cte(s) 2601,2602 selecionada(s) não é permitido envio de email! Somente é permitido enviar "
        "e-mail de CTes Autorizadas ou Canceladas! ")))
        << mensagens().join(QLatin1Char('\n')).toStdString();
    const auto emails = pedidos(QStringLiteral("cte/email"));
    ASSERT_EQ(emails.size(), enderecos) << log().toStdString();
    const QStringList linhas = net::formDecode(emails.first().corpo).split(QStringLiteral("\r\n"));
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("EmailDestinatario=") + endereco,
                                   QStringLiteral("ChaveNota=") + kChave2601, QStringLiteral("EmailCCo="),
                                   QStringLiteral("EmailCC="),
                                   QStringLiteral("Assunto=Envio de Conhecimento Transporte Eletrônico CT-e: 2601"),
                                   QStringLiteral("Texto=Segue em anexo o XML e o PDF do Conhecimento Transporte "
                                                  "Eletrônico"),
                                   QStringLiteral("AnexaPDF=1")}));
    EXPECT_TRUE(log().contains(QStringLiteral("! CTe: 2601 ! Destinatário :Comercial de Grãos Paulista Ltda")))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("#ff0000|Não existe email cadastrado para destinatário: , cte :2602")))
        << log().toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

namespace {

QAbstractButton* botao(QWidget& janela, const char* nome)
{
    auto* b = janela.findChild<QAbstractButton*>(QLatin1String(nome));
    EXPECT_NE(b, nullptr) << nome;
    return b;
}

} // namespace

// A CT-e sent while the server is in FS-DA contingency stores the issue mode (also where the company
// may not choose it: the server is in it), the database's moment and the reason typed; sent in normal mode, a CT-e keeps no contingency data of an earlier
// send.
TEST_F(CTeServidorTest, TheFsdaContingencyIsStoredWithItsMomentAndReason)
{
    standin::ConfigManager fsda = servidor().config(QStringLiteral("cte"));
    fsda.modo = QStringLiteral("FSDA");
    servidor().setConfig(QStringLiteral("cte"), fsda);
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    abreCTe({kComEmail}, [&] {
        auto* modo = gerenciador().findChild<QComboBox*>(QStringLiteral("comboModo"));
        ASSERT_NE(modo, nullptr);
        // The company may not choose FS-DA, but the server is in it: the list shows it so.
        EXPECT_EQ(modo->currentIndex(), 1);
        EXPECT_EQ(modo->currentText(), QStringLiteral("FS-DA (Desabilitado)"));
        auto* motivo = gerenciador().findChild<QComboBox*>(QStringLiteral("ComboBoxMotivoContingencia"));
        ASSERT_NE(motivo, nullptr);
        motivo->addItem(QStringLiteral("Falha de comunicação com a SEFAZ"));
        motivo->setCurrentIndex(motivo->count() - 1);
        botao(gerenciador(), "btnEnvia")->click();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(colunaCTe("FORMA_EMISSAO", kComEmail).toInt(), 5) << log().toStdString();
    EXPECT_EQ(colunaCTe("CONTINGENCIA_JUSTIFICATIVA", kComEmail).toString(),
              QStringLiteral("Falha de comunicação com a SEFAZ"));
    const QDateTime momento = colunaCTe("CONTINGENCIA_DATA", kComEmail).toDateTime();
    EXPECT_TRUE(momento >= antes && momento <= QDateTime::currentDateTime().addSecs(2))
        << momento.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(servidor().documento(kChave2601)->situacao, QStringLiteral("REGISTRADA"));
    // Registered in contingency it is in process, and its line is green.
    EXPECT_EQ(colunaCTe("SITUACAO", kComEmail).toString(), QStringLiteral("P"));
    EXPECT_TRUE(linhasLog().contains(QStringLiteral("#008000|CTe: 2601 : Resultado: CTe emitido em Contingência FS-DA")))
        << log().toStdString();

    // In normal mode an earlier contingency's data is cleared.
    servidor().setConfig(QStringLiteral("cte"), standin::ConfigManager());
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET CONTINGENCIA_DATA = SYSDATE - 1, "
                        "CONTINGENCIA_JUSTIFICATIVA = 'Antiga' WHERE ID_CTE = 2602"));
    abreCTe({kSemEmail}, [&] { botao(gerenciador(), "btnEnvia")->click(); });
    EXPECT_EQ(colunaCTe("FORMA_EMISSAO", kSemEmail).toInt(), 1) << log().toStdString();
    EXPECT_TRUE(colunaCTe("CONTINGENCIA_DATA", kSemEmail).isNull());
    EXPECT_TRUE(colunaCTe("CONTINGENCIA_JUSTIFICATIVA", kSemEmail).isNull());
}

// The server's status naming an expired certificate shows the failure panel on the CT-e page and
// takes the operation buttons away.
TEST_F(CTeServidorTest, AnExpiredCertificateAtTheServerShowsTheFailurePanel)
{
    standin::ConfigManager vencido = servidor().config(QStringLiteral("cte"));
    vencido.falhaStatus = QStringLiteral("Erro: certificado vencido em 10/01/2025 23:59:59 - renove o certificado A1");
    servidor().setConfig(QStringLiteral("cte"), vencido);
    abreCTe({kComEmail}, [&] {
        botao(gerenciador(), "btnAtualizaStatus")->click();
        auto* painel = gerenciador().findChild<QWidget*>(QStringLiteral("pnlStatusComunicacaoManager"));
        auto* mensagem = gerenciador().findChild<QPlainTextEdit*>(QStringLiteral("MemoMensagemFalhaComunicacao"));
        ASSERT_TRUE(painel && mensagem);
        EXPECT_TRUE(painel->isVisibleTo(&gerenciador()));
        EXPECT_EQ(mensagem->toPlainText(), QStringLiteral("\n\nAtenção! certificado vencido em 10/01/2025 23:59:59 "));
        for (const char* nome : {"btnEnvia", "btnResolve", "btnCancela"})
            EXPECT_FALSE(botao(gerenciador(), nome)->isEnabled()) << nome;
    });
    EXPECT_TRUE(pedidos(QStringLiteral("cte/envia")).isEmpty());
}

// A discard the server answers with "não foi encontrado" counts as done: the CT-e rejected at the
// server goes back to typing; any other failure of the discard is said and leaves it in process.
TEST_F(CTeServidorTest, ADiscardOfADocumentTheServerNoLongerHasCountsAsDone)
{
    const struct
    {
        const char* resposta;
        const char* situacao;
        bool mensagem;
    } casos[] = {{"EXCEPTION|EspdManCTeHandleNotFoundException|Documento não foi encontrado no Manager", "D", false},
                 {"EXCEPTION|EspdManException|Falha de acesso ao banco do Manager", "P", true}};
    for (const auto& c : casos) {
        servidor().limpar();
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 2601"));
        standin::DocumentoManager rejeitado;
        rejeitado.tipo = QStringLiteral("cte");
        rejeitado.chave = kChave2601;
        rejeitado.handle = QStringLiteral("77");
        rejeitado.cnpj = kCnpj;
        rejeitado.situacao = QStringLiteral("REJEITADA");
        rejeitado.cstat = QStringLiteral("539");
        servidor().adicionarDocumento(rejeitado);
        servidor().http().roteirizar(respostaPost(QStringLiteral("/ManagerAPIWeb/cte/descarta"),
                                                  QString::fromUtf8(c.resposta)));
        abreCTe({kComEmail}, [&] { botao(gerenciador(), "btnResolve")->click(); });
        EXPECT_EQ(pedidos(QStringLiteral("cte/descarta")).size(), 1) << c.resposta;
        EXPECT_EQ(situacao(kComEmail), QLatin1String(c.situacao)) << c.resposta << "\n" << log().toStdString();
        EXPECT_EQ(log().contains(QStringLiteral("Problemas ao descartar CTe do Manager e-Doc!")), c.mensagem)
            << c.resposta << "\n" << log().toStdString();
    }
}
