// The server-mode manager's MDF-e page over the fiscal-document server's stand-in: the lot send,
// the guards before it, and the resolve.
#include "platform/db/query.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

QStringList linhasTx2(const standin::RequisicaoGravada& envio)
{
    return envio.valorCorpo(QStringLiteral("arquivo")).split(QStringLiteral("\r\n"));
}

} // namespace

TEST_F(ServidorTest, DoisManifestosLiberadosVaoNumLoteESaoAutorizados)
{
    // Manifest 11 back in typing: two released manifests of company 2 to send. A manifest already
    // closed at the authority is handed over too, and not listed.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = 11"));
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'E' WHERE ID_MDFE = 2"));
    abreMDFe({11, kManifesto, 2}, [&] {
        EXPECT_EQ(pagina().ordemExibicao(), (QList<int>{11, kManifesto}));
        clica(gerenciador(), "btnEnvia");
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();

    for (const int id : {11, kManifesto}) {
        EXPECT_EQ(coluna("SITUACAO_MDFE", id).toString(), QStringLiteral("A")) << id;
        EXPECT_FALSE(coluna("NUMERO_PROTOCOLO", id).toString().isEmpty()) << id;
        EXPECT_FALSE(coluna("DATA_AUTORIZACAO", id).isNull()) << id;
        EXPECT_TRUE(coluna("ARQUIVO_MDFE", id).toString().contains(QLatin1String("<mdfeProc"))) << id;
        // The server wrote the authorisation on its machine's clock; the manifest keeps it on the
        // clock of its emitter's state, whatever zone the machine runs in.
        EXPECT_EQ(coluna("DATA_AUTORIZACAO", id).toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                  autorizacaoNoEstado(coluna("ARQUIVO_MDFE", id).toString(), coluna("CHAVE_ACESSO", id).toString()))
            << id;
    }
    const auto envios = pedidos(QStringLiteral("mdfe/envia"));
    ASSERT_EQ(envios.size(), 1);
    const QStringList tx2 = linhasTx2(envios.first());
    EXPECT_EQ(tx2.first(), QStringLiteral("Formato=tx2"));
    EXPECT_EQ(tx2.count(QStringLiteral("Formato=tx2")), 1);
    EXPECT_EQ(tx2.count(QStringLiteral("incluirenviMDFe")), 2);
    const QStringList lotes = tx2.filter(QRegularExpression(QStringLiteral("^idLote=")));
    ASSERT_EQ(lotes.size(), 2);
    EXPECT_EQ(lotes.at(0), lotes.at(1));
    // Each manifest's key was consulted after the send.
    EXPECT_EQ(pedidos(QStringLiteral("mdfe/consulta")).size() >= 2, true);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.LOG_MERVA WHERE FORM = 'F_eDoc' AND ACTION = 'insert' "
                                   "AND OBSERVACAO LIKE 'Retorno MDFE - 2 - %'"))
                  .toInt(),
              1);
    EXPECT_EQ(linhasLog().filter(QRegularExpression(QStringLiteral("^#008000\\|MDFe: [12] : Resultado: 100  Autorizado o uso"))).size(),
              2)
        << linhasLog().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorTest, AsRecusasAntesDoEnvioEDoResolveNadaEnviam)
{
    struct Caso
    {
        const char* nome;
        std::function<void()> preparar;
        bool resolve;
        QString aviso;  // the warning shown, or
        QString linha;  // the red line logged
    };
    const QList<Caso> casos{
        {"numeração automática no servidor",
         [&] {
             standin::ConfigManager c = servidor().config(QStringLiteral("mdfe"));
             c.numeroAutomatico = QStringLiteral("1");
             servidor().setConfig(QStringLiteral("mdfe"), c);
         },
         false,
         {},
         // The message's line breaks start new lines of the log.
         QStringLiteral("#ff0000|      automática ativa no ManagerEdoc.")},
        {"nota do romaneio em processamento",
         [&] {
             exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SEQUENCIAL_ROMANEIO = 501 WHERE ID_MDFE = 12"));
             exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 604"));
         },
         false,
         QStringLiteral(
             "aviso: Atenção! Não foi possível transmitir MDFe: Documento 2\rPossui nota(s) em que a "
             "situação não está Autorizada, Cancelada ou Contingência."),
         {}},
        {"seleção vazia",
         [&] { marcaSomente({}); },
         false,
         QStringLiteral("aviso: Atenção! Selecione um MDFe para prosseguir! "),
         {}},
        {"resolve de manifesto em digitação",
         [] {},
         true,
         QStringLiteral(
             "aviso: Atenção! Somente é permitido resolver MDFe em Processamento!\rUtilize o botão enviar "
             "caso tenha MDFe em Digitação."),
         {}},
        {"resolve em contingência",
         [&] { controle<QComboBox>(gerenciador(), "comboModo")->setCurrentIndex(1); },
         true,
         QStringLiteral("aviso: Atenção! Somente é possível utilizar o Resolve no modo Normal!"),
         {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const qsizetype antes = mensagens().size();
        abreMDFe({kManifesto}, [&] {
            caso.preparar();
            if (!caso.aviso.isEmpty())
                dialogs.answer(ui::Button::Ok);
            (caso.resolve ? controle<QPushButton>(gerenciador(), "btnResolve")
                          : controle<QPushButton>(gerenciador(), "btnEnvia"))
                ->click();
            if (!caso.linha.isEmpty()) {
                EXPECT_TRUE(linhasLog().contains(caso.linha)) << linhasLog().join(QLatin1Char('\n')).toStdString();
            }
        });
        EXPECT_EQ(mensagens().mid(antes), caso.aviso.isEmpty() ? QStringList() : QStringList{caso.aviso});
        EXPECT_TRUE(pedidos(QStringLiteral("mdfe/envia")).isEmpty());
        EXPECT_TRUE(pedidos(QStringLiteral("mdfe/resolve")).isEmpty());
        EXPECT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("D"));
        // The next case starts as the demo left it.
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SEQUENCIAL_ROMANEIO = NULL WHERE ID_MDFE = 12"));
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 604"));
        servidor().setConfig(QStringLiteral("mdfe"), standin::ConfigManager());
        disparaTimer(gerenciador(), "TimerAtualizaStatus");
    }
}

TEST_F(ServidorTest, OResolveAplicaOQueOServidorDizDeCadaManifesto)
{
    struct Caso
    {
        const char* nome;
        QString noServidor; // the manifest's situation at the server; empty: unknown there
        QString situacao;
        bool resolvido; // a resolve request went out
        bool descartado;
    };
    const QList<Caso> casos{
        {"registrado, autorizado pelo resolve", QStringLiteral("REGISTRADA"), QStringLiteral("A"), true, false},
        {"rejeitado", QStringLiteral("REJEITADA"), QStringLiteral("D"), false, true},
        {"desconhecido no servidor", QString(), QStringLiteral("D"), true, false},
    };
    const QString chave = coluna("CHAVE_ACESSO", kManifesto).toString();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        servidor().limpar();
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'P' WHERE ID_MDFE = 12"));
        if (!caso.noServidor.isEmpty()) {
            standin::DocumentoManager d;
            d.tipo = QStringLiteral("mdfe");
            d.chave = chave;
            d.handle = QStringLiteral("77");
            d.cnpj = kCnpj;
            d.situacao = caso.noServidor;
            const bool rejeitado = caso.noServidor == QLatin1String("REJEITADA");
            d.cstat = rejeitado ? QStringLiteral("539") : QStringLiteral("999");
            d.motivo = rejeitado ? QStringLiteral("Rejeicao: CNPJ do emitente invalido") : QString();
            d.numero = QStringLiteral("2");
            d.serie = QStringLiteral("2");
            servidor().adicionarDocumento(d);
        }
        abreMDFe({kManifesto}, [&] { clica(gerenciador(), "btnResolve"); });
        EXPECT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), caso.situacao);
        EXPECT_EQ(pedidos(QStringLiteral("mdfe/resolve")).size(), caso.resolvido ? 1 : 0);
        bool descartado = false;
        for (const standin::EventoManager& e : servidor().eventos())
            descartado = descartado || (e.operacao == QLatin1String("descarta") && e.chave == chave);
        EXPECT_EQ(descartado, caso.descartado);
        disparaTimer(gerenciador(), "TimerAtualizaStatus");
    }
    // The log rows name the manifest resolved.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.LOG_MERVA WHERE FORM = 'F_eDoc' "
                                   "AND OBSERVACAO LIKE 'Resolve MDFE - 2 - %'"))
                  .toInt(),
              2);
    EXPECT_EQ(linhasLog().filter(QStringLiteral("#ff0000|")).filter(QStringLiteral("EspdManCTeHandleNotFoundException")).size(),
              1)
        << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorTest, UmLoteQueNaoSeMontaDevolveSeusManifestosADigitacaoSemNadaEnviar)
{
    // Manifest 11 builds; manifest 12 has lost its key.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = 11"));
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET CHAVE_ACESSO = NULL WHERE ID_MDFE = 12"));
    abreMDFe({11, kManifesto}, [&] { clica(gerenciador(), "btnEnvia"); });
    EXPECT_TRUE(linhasLog().contains(QStringLiteral("#ff0000|Atenção! A Chave de acesso não foi gerada corretamente!")))
        << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pedidos(QStringLiteral("mdfe/envia")).isEmpty());
    EXPECT_EQ(coluna("SITUACAO_MDFE", 11).toString(), QStringLiteral("D"));
    EXPECT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("D"));
}

// Every way the server can fail the lot's send (a late reply fails as a cut one does, by the
// client's time-out): the log names the cause in red, nothing reads as
// authorised, and the manifest is either back in typing or in process under its key for "Resolve".
TEST_F(ServidorTest, CadaFalhaDoServidorNoEnvioEDitaPelaCausaESemAutorizacao)
{
    const QString envia = QStringLiteral("/ManagerAPIWeb/mdfe/envia");
    const struct
    {
        const char* caso;
        standin::Roteiro roteiro;
        QString causa; // in a red line
    } casos[] = {
        {"500",
         {.metodo = "POST", .caminho = envia, .resposta = standin::RespostaHttp::texto(QStringLiteral("indisponível"), 500)},
         QStringLiteral("HTTP 500")},
        {"resposta ilegível",
         {.metodo = "POST", .caminho = envia, .resposta = standin::RespostaHttp::binario("<html>manutenção</html>", "text/html")},
         QStringLiteral("o servidor não informou o resultado do envio (resposta recebida: \"<html>manutenção</html>\")")},
        {"resposta cortada", {.metodo = "POST", .caminho = envia, .falha = standin::Falha::CorpoParcial, .fixo = true},
         QStringLiteral("Falha de comunicação com ")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', NUMERO_PROTOCOLO = NULL WHERE ID_MDFE = 12"));
        servidor().http().limparRoteiros();
        servidor().http().roteirizar(c.roteiro);
        abreMDFe({kManifesto}, [&] { gerenciador().findChild<QAbstractButton*>(QStringLiteral("btnEnvia"))->click(); });
        const QStringList vermelhas = linhasLog().filter(QRegularExpression(QStringLiteral("^#ff0000\\|")));
        EXPECT_FALSE(vermelhas.filter(c.causa).isEmpty()) << linhasLog().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(linhasLog().filter(QStringLiteral("Autorizado")).isEmpty()) << linhasLog().join(QLatin1Char('\n')).toStdString();
        const QString situacao = coluna("SITUACAO_MDFE", kManifesto).toString();
        EXPECT_TRUE(situacao == QLatin1String("D") || situacao == QLatin1String("P")) << situacao.toStdString();
        EXPECT_TRUE(coluna("NUMERO_PROTOCOLO", kManifesto).isNull());
        if (situacao == QLatin1String("P")) {
            EXPECT_FALSE(coluna("CHAVE_ACESSO", kManifesto).toString().isEmpty());
        }
    }

    // The server goes down with the manager open.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = 12"));
    servidor().http().limparRoteiros();
    abreMDFe({kManifesto}, [&] {
        servidor().parar();
        gerenciador().findChild<QAbstractButton*>(QStringLiteral("btnEnvia"))->click();
    });
    EXPECT_FALSE(linhasLog().filter(QStringLiteral("conexão recusada")).isEmpty()) << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("D"));
}
