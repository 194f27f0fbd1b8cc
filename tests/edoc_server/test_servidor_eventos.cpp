// The server-mode manager's MDF-e events over the fiscal-document server's stand-in: the
// cancellation with the cancellation dialog, the closing and the driver inclusion.
#include "edoc_companions/U_eDocCancelamento.h"
#include "forms/C_PesquisaGlobal5.h"
#include "platform/db/query.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextEdit>

namespace {

// Answers the cancellation dialog with `justificativa`.
void respondeCancelamento(ui::ScriptedModals& modals, const QString& justificativa)
{
    // The answer is set up before the click that opens the dialog and runs after this function has
    // returned, so the text is captured by value. The cast to a reference throws std::bad_cast if
    // some other dialog shows up in its place.
    modals.answer([justificativa](QDialog& d) {
        auto& dialogo = dynamic_cast<TF_eDocNFeCancelamento&>(d);
        dialogo.MemoJustificativaCancelamento->setPlainText(justificativa);
        // Clicking the button lets the dialog's own handler run on the typed text before the
        // result is handed back.
        dialogo.B_Sair->click();
        return int(QDialog::Accepted);
    });
}

} // namespace

// Each row sends manifest 12, cancels it, and compares the status, the log and the stored event
// with what that row expects.
TEST_F(ServidorTest, OCancelamentoGravaOQueOServidorResponde)
{
    struct Caso
    {
        const char* nome;
        QString resposta; // empty: the server answers as it would
        QString situacao;
        // Compared only when filled: with the server's own answer the protocol is not known
        // beforehand.
        QString protocolo;
        QString linha; // the last line of the log
        // Whether XML_CANCELAMENTO must hold the event's XML; a scripted answer brings none.
        bool comXml;
    };
    // The ampersand and the equals sign separate fields in a form body, so this text would be cut
    // or split if it were sent unencoded.
    const QString justificativa = QStringLiteral("Troca do veículo & carga=outra");
    // A scripted answer reads protocol|code|message. "P123|135|Evento registrado" must store P123,
    // set status C and log the message in green; code 220 must leave status P and log its message
    // in red.
    const QList<Caso> casos{
        {"registrado", QStringLiteral("P123|135|Evento registrado"), QStringLiteral("C"), QStringLiteral("P123"),
         QStringLiteral("#008000|Evento registrado"), false},
        {"rejeitado", QStringLiteral("P9|220|Rejeicao"), QStringLiteral("P"), QString(),
         QStringLiteral("#ff0000|Rejeicao"), false},
        {"registrado no servidor, com o XML do evento", QString(), QStringLiteral("C"), QString(),
         QStringLiteral("#008000|Evento registrado"), true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Exactly one cancel request is expected per case, so requests recorded in the previous
        // case must not be counted again.
        servidor().limpar();
        // Back to the state before the send, with the protocol, date and XML emptied, so that
        // values stored by the previous case cannot satisfy this one.
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', NUMERO_PROTOCOLO_CANCELAMENTO = NULL, "
                            "DATA_CANCELAMENTO = NULL, XML_CANCELAMENTO = NULL WHERE ID_MDFE = 12"));
        abreMDFe({kManifesto}, [&] {
            clica(gerenciador(), "btnEnvia");
            // The cancellation needs an authorised manifest. A failed ASSERT leaves only the
            // lambda; the checks after abreMDFe still run.
            ASSERT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("A"));
            if (!caso.resposta.isEmpty())
                servidor().http().roteirizar(respostaPost(QStringLiteral("/ManagerAPIWeb/mdfe/cancela"), caso.resposta));
            // The confirmation and the justification dialog both open inside the btnCancela click,
            // so both answers must be in place before it.
            dialogs.answer(ui::Button::Yes);
            respondeCancelamento(modals, justificativa);
            clica(gerenciador(), "btnCancela");
            // Only the last line belongs to the outcome under test; the whole log is printed on
            // failure.
            EXPECT_EQ(linhasLog().last(), caso.linha) << linhasLog().join(QLatin1Char('\n')).toStdString();
        });
        EXPECT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), caso.situacao);
        const auto cancelamentos = pedidos(QStringLiteral("mdfe/cancela"));
        // An ASSERT, because the next lines read element 0.
        ASSERT_EQ(cancelamentos.size(), 1);
        // The justification arrives whole, whatever it holds.
        EXPECT_EQ(cancelamentos[0].valorCorpo(QStringLiteral("Justificativa")), justificativa);
        EXPECT_EQ(cancelamentos[0].valorCorpo(QStringLiteral("ChaveNota")), coluna("CHAVE_ACESSO", kManifesto).toString());
        // For the rejected row the check of the stored columns ends with the status.
        if (caso.situacao == QLatin1String("C")) {
            if (!caso.protocolo.isEmpty()) {
                EXPECT_EQ(coluna("NUMERO_PROTOCOLO_CANCELAMENTO", kManifesto).toString(), caso.protocolo);
            }
            EXPECT_EQ(coluna("JUSTIFICATIVA_CANCELAMENTO", kManifesto).toString(), justificativa);
            // Nothing consults a cancelled manifest again: its date and event are stored now.
            EXPECT_FALSE(coluna("DATA_CANCELAMENTO", kManifesto).isNull());
            // Checked both ways: a scripted registration must leave the event's XML out, the
            // server's own answer must bring it in.
            EXPECT_EQ(coluna("XML_CANCELAMENTO", kManifesto).toString().contains(QLatin1String("procCancMDFe")),
                      caso.comXml);
        }
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// The refusal names manifests by NUMERO_MDFE, not by ID_MDFE: the one with id 11 is given number
// 10, and the message must say 10.
TEST_F(ServidorTest, CancelamentoDeManifestosEmDigitacaoERecusadoComSeusNumeros)
{
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', NUMERO_MDFE = 10 WHERE ID_MDFE = 11"));
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET NUMERO_MDFE = 12 WHERE ID_MDFE = 12"));
    abreMDFe({11, kManifesto}, [&] {
        // Both are marked, so one message has to list both numbers, joined by a comma.
        marcaSomente({11, kManifesto});
        dialogs.answer(ui::Button::Ok);
        clica(gerenciador(), "btnCancela");
    });
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Não é permitido o cancelamento da(s) MDFe(s) 10,12 pois "
                                                      "somente é permitido o cancelamento de MDFe Autorizadas! ")});
    // The refusal comes before anything is sent to the server.
    EXPECT_TRUE(pedidos(QStringLiteral("mdfe/cancela")).isEmpty());
}

// Follows a closing from the stored date to the fields of the request and back to the status and
// protocol saved on the manifest.
TEST_F(ServidorTest, OEncerramentoEnviaOsCamposEFechaOManifestoQuandoOServidorDizEncerrada)
{
    abreMDFe({kManifesto}, [&] {
        clica(gerenciador(), "btnEnvia");
        ASSERT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("A"));
        // Set once the manifest is authorised and before btnEncerra, so the closing finds this
        // date; 15/12/2026 must leave in the request as 2026-12-15.
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET DATA_ENCERRAMENTO = TO_DATE('15/12/2026', 'DD/MM/YYYY') "
                            "WHERE ID_MDFE = 12"));
        dialogs.answer(ui::Button::Yes);
        clica(gerenciador(), "btnEncerra");
    });
    const auto encerramentos = pedidos(QStringLiteral("mdfe/encerra"));
    ASSERT_EQ(encerramentos.size(), 1);
    const standin::RequisicaoGravada& r = encerramentos[0];
    // The field names are gathered in the order sent, so a missing, extra or moved field fails the
    // comparison below.
    QStringList nomes;
    for (const auto& campo : r.camposCorpo())
        nomes << campo.first;
    EXPECT_EQ(nomes, (QStringList{"ChaveNota", "DHEvento", "NumProtocolo", "SequenciaEvento", "DataEncerramento",
                                  "CodUfEncerramento", "CodMunicipioEncerramento"}));
    EXPECT_EQ(r.valorCorpo(QStringLiteral("ChaveNota")), coluna("CHAVE_ACESSO", kManifesto).toString());
    EXPECT_EQ(r.valorCorpo(QStringLiteral("NumProtocolo")), coluna("NUMERO_PROTOCOLO", kManifesto).toString());
    EXPECT_EQ(r.valorCorpo(QStringLiteral("SequenciaEvento")), QStringLiteral("1"));
    EXPECT_EQ(r.valorCorpo(QStringLiteral("DataEncerramento")), QStringLiteral("2026-12-15"));
    // The closing place is the issuer's own state and municipality, so the expected codes are read
    // from the issuer columns of the view.
    EXPECT_EQ(r.valorCorpo(QStringLiteral("CodUfEncerramento")),
              valor(QStringLiteral("SELECT EMITENTE_UF_CODIGO_IBGE FROM MERVA_FIS.V_MDFE WHERE ID_MDFE = 12")).toString());
    EXPECT_EQ(r.valorCorpo(QStringLiteral("CodMunicipioEncerramento")),
              valor(QStringLiteral("SELECT EMITENTE_MUNICIPIO_CODIGO FROM MERVA_FIS.V_MDFE WHERE ID_MDFE = 12")).toString());
    // Status E and a protocol must both be there: together they show that the closing was stored,
    // not just sent.
    EXPECT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("E"));
    EXPECT_FALSE(coluna("NUMERO_PROTOCOLO_ENCERRAMENTO", kManifesto).toString().isEmpty());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Checks what the user reads after a closing: a sentence with the manifest's number and result
// 132, not the raw answer with its bars.
TEST_F(ServidorTest, OEncerramentoResponde132ComONumeroDoManifestoSemOSeparadorDoServidor)
{
    // findChild searches the whole widget tree below the manager, so a button is found by object
    // name however deep it is nested.
    const auto botao = [this](const char* nome) {
        return gerenciador().findChild<QAbstractButton*>(QLatin1String(nome));
    };
    QStringList log;
    abreMDFe({kManifesto}, [&] {
        botao("btnEnvia")->click();
        ASSERT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("A"));
        dialogs.answer(ui::Button::Yes);
        botao("btnEncerra")->click();
        // Copied while the window is open, as the checks run after abreMDFe has returned.
        log = linhasLog();
    });
    // Calling last() on an empty list is invalid, so the test stops here when nothing was logged.
    ASSERT_FALSE(log.isEmpty());
    for (const QString& linha : log)
        EXPECT_FALSE(linha.contains(QLatin1String("|135|"))) << linha.toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("#008000|MDFe: %1 : Resultado: 132  Encerramento de MDF-e homologado")
                              .arg(coluna("NUMERO_MDFE", kManifesto).toString()));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Code 135 in the answer is not enough to close a manifest: the status comes from the consult that
// follows. Here that still says authorised, so the status stays A and protocol X1 is not saved.
TEST_F(ServidorTest, OEncerramentoQueOServidorAindaDizAutorizadoNadaGrava)
{
    abreMDFe({kManifesto}, [&] {
        clica(gerenciador(), "btnEnvia");
        // The server accepts the event but its consult still reports the manifest authorised.
        servidor().http().roteirizar(respostaPost(QStringLiteral("/ManagerAPIWeb/mdfe/encerra"), QStringLiteral("X1|135|Evento registrado")));
        dialogs.answer(ui::Button::Yes);
        clica(gerenciador(), "btnEncerra");
    });
    EXPECT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("A"));
    EXPECT_TRUE(coluna("NUMERO_PROTOCOLO_ENCERRAMENTO", kManifesto).toString().isEmpty());
}

// The driver's name holds the two characters that separate form fields; it must reach both the
// server and the database unchanged.
TEST_F(ServidorTest, OCondutorComEComercialEIgualChegaInteiro)
{
    const QString nome = QStringLiteral("José & Filhos=Transporte");
    // Renames the person behind employee 101, the one picked in the search below; the name goes in
    // as a bound parameter.
    exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET NOME = :NOME WHERE ID_ENTIDADE = "
                        "(SELECT ID_ENTIDADE FROM MERVA_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 101)"),
         {{"NOME", nome}});
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    // Deletes the search form on every way out of the test, including the early return of the
    // ASSERT on the request count.
    const auto libera = qScopeGuard([] { delete F_PesquisaGlobal5.data(); });
    abreMDFe({kManifesto}, [&] {
        clica(gerenciador(), "btnEnvia");
        ASSERT_EQ(coluna("SITUACAO_MDFE", kManifesto).toString(), QStringLiteral("A"));
        // Stands for the user's choice: the search's query is moved to employee 101, and Accepted
        // then confirms the current record.
        modals.answer([](QDialog& d) {
            db::Query& linhas = *dynamic_cast<TF_PesquisaGlobal5&>(d).Query;
            EXPECT_TRUE(linhas.locate(QStringLiteral("Código"), 101));
            return int(QDialog::Accepted);
        });
        pagina().incluirCondutorMDFe();
    });
    const auto inclusoes = pedidos(QStringLiteral("mdfe/inccond"));
    ASSERT_EQ(inclusoes.size(), 1);
    EXPECT_EQ(inclusoes[0].valorCorpo(QStringLiteral("NomeCondutor")), nome);
    // One row under the very same name shows that the encoding used for the request did not leak
    // into the stored value.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 12 AND NOME = :NOME"),
                    {{"NOME", nome}})
                  .toInt(),
              1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}
