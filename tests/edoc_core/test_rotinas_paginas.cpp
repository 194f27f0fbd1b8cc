/*
 * Exercises routines shared by the document pages against the fixture's database: carrier e-mails,
 * trip monitoring, the box check, TX2 e-mail lines, the CT-e cancellation check and small lookups.
 * A test first shapes the rows with exec, then hands the routine an open query, a structure or
 * plain ids. The outcome is read from the notification table, the log, the dialogs, the structure
 * or the return value. Queries given to the routines live in one shared member, so a selection is
 * valid only until the next one is made.
 */
#include "operacoes_fixture.h"

#include "edoc_core/email_transportadora.h"
#include "edoc_core/monitoramento_viagem.h"
#include "edoc_core/rotinas_documentos.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"

#include <gtest/gtest.h>

namespace {

class RotinasPaginasTest : public OperacoesMDFeFixture
{
protected:
    // `quantidade` authorised notes of company 1 on the romaneio (carrier 500, entity 10), ids from
    // `primeiro`, numbers from 5000 + id.
    void notasNoRomaneio(int romaneio, int primeiro, int quantidade)
    {
        // Inserted unconditionally, so call this once per romaneio and ask for all its notes in
        // that call.
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, PLACA_VEICULO, CODIGO_EMPRESA, "
                            "SEQUENCIAL_TRANSPORTADORA) VALUES (:R, SYSDATE, 'ABC1D23', 1, 500)"),
             {{"R", romaneio}});
        // The range is half open: 701 with a quantity of 11 gives ids 701 to 711.
        for (int id = primeiro; id < primeiro + quantidade; ++id) {
            // The access key is a fixed prefix of 25 digits followed by the id padded to 19, which
            // makes 44 digits and a different key for each id. Note 701 ends in
            // 0000000000000000701.
            exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, SERIE, "
                                "NUMERO_DOCUMENTO, DATA_EMISSAO, CHAVE_ACESSO, VALOR_TOTAL, PESO_BRUTO, CODIGO_EMPRESA) "
                                "VALUES (:ID, 1, 'A', 1, :NUMERO, TO_DATE('04/03/2024', 'DD/MM/YYYY'), :CHAVE, 18500, "
                                "6200.5, 1)"),
                 {{"ID", id}, {"NUMERO", 5000 + id}, {"CHAVE", QStringLiteral("4126124738291500017255001%1").arg(id, 19, 10, QLatin1Char('0'))}});
            // Ties the note to the romaneio and to an order number. The id serves for both the
            // outgoing note and the fiscal note, so id 701 stands for note 5701 and order 9701,
            // the numbers the e-mail test looks for.
            exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, "
                                "ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) VALUES (:ID, :R, :ID, :PEDIDO)"),
                 {{"ID", id}, {"R", romaneio}, {"PEDIDO", 9000 + id}});
        }
    }
    // Opens a selection of notes in id order. The condition is pasted into the SQL as it is, so it
    // must be complete text for a WHERE clause. The returned reference dies at the next call,
    // which replaces the query.
    db::Query& notas(const QString& condicao)
    {
        m_notas = std::make_unique<db::Query>();
        m_notas->setSqlText(QStringLiteral("SELECT SITUACAO, ID_NOTA_FISCAL, CODIGO_EMPRESA FROM MERVA_NFE.NOTA_FISCAL "
                                           "WHERE ") + condicao + QStringLiteral(" ORDER BY ID_NOTA_FISCAL"));
        m_notas->open();
        return *m_notas;
    }
    // Holds just the columns that differ between messages; notificacoes() checks the constant ones
    // while reading.
    struct Notificacao
    {
        QString destinatario;
        QString assunto;
        QString mensagem;
    };
    // Reads the whole notification table in id order, which the tests rely on when they index the
    // list. Sender, type, unsent flag, table, company, user and process are expected to be the
    // same in each row, so every caller checks them too.
    QList<Notificacao> notificacoes()
    {
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT DESTINATARIO, ASSUNTO, MENSAGEM, REMETENTE, TIPO, ENVIADO, TABELA, CHAVE, "
                                    "CODIGO_EMPRESA, USUARIO_CRIACAO, ID_PROCESSO_NOTIFICACAO FROM MERVA.NOTIFICACAO "
                                    "ORDER BY ID_NOTIFICACAO"));
        q.open();
        QList<Notificacao> lista;
        for (; !q.eof(); q.next()) {
            EXPECT_EQ(q.fieldByName(QStringLiteral("REMETENTE")).asString(),
                      QStringLiteral("faturamento@transportesdemo.com.br"));
            EXPECT_EQ(q.fieldByName(QStringLiteral("TIPO")).asString(), QStringLiteral("E"));
            EXPECT_EQ(q.fieldByName(QStringLiteral("ENVIADO")).asInteger(), 0);
            EXPECT_EQ(q.fieldByName(QStringLiteral("TABELA")).asString(), QStringLiteral("MERVA_NFE.NOTA_FISCAL"));
            EXPECT_EQ(q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 1);
            EXPECT_EQ(q.fieldByName(QStringLiteral("USUARIO_CRIACAO")).asString(), QStringLiteral("MERVA"));
            EXPECT_EQ(q.fieldByName(QStringLiteral("ID_PROCESSO_NOTIFICACAO")).asInteger(), 1);
            lista.append({q.fieldByName(QStringLiteral("DESTINATARIO")).asString(),
                          q.fieldByName(QStringLiteral("ASSUNTO")).asString(),
                          q.fieldByName(QStringLiteral("MENSAGEM")).asString()});
        }
        return lista;
    }

    // Owns the query behind the references returned by notas() and by the selection lambda of the
    // CT-e cancellation test. It has to outlive the routine that walks it.
    std::unique_ptr<db::Query> m_notas;
};

// --- carriers' e-mail ----------------------------------------------------------------------------

TEST_F(RotinasPaginasTest, ElevenNotesGoToEachCarrierAddressInTwoMessages)
{
    // Eleven is one more than the ten notes a message holds, so the list has to be split into 10
    // and 1.
    notasNoRomaneio(503, 701, 11);
    // A second address for entity 10, the carrier's, next to the one the fixture already has. Two
    // addresses times two parts make the four messages expected below.
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                         "VALUES (50, 10, 'logistica@transportesdemo.com.br', 'CO')"));
    // The tags are written in upper, mixed and lower case on purpose: each of them must be
    // replaced whatever its case.
    exec(QStringLiteral("UPDATE MERVA.AUTO_TEXTO SET ASSUNTO = 'Romaneio <SEQUENCIAL_ROMANEIO> - <Placa_Veiculo>', "
                        "MENSAGEM = '<razao_social_transportadora> / <razao_social_empresa>:<lista_dados_notas>'"));

    EnviarEmailTransportadora(notas(QStringLiteral("ID_NOTA_FISCAL BETWEEN 701 AND 711")), m_log);

    const QList<Notificacao> lista = notificacoes();
    // Must be an ASSERT, because the loop below indexes four entries.
    ASSERT_EQ(lista.size(), 4);
    const QString cabecalho = QStringLiteral("Transportes Demonstração Ltda / Transportes Demonstração Ltda:");
    // The block expected for note 701. The stored 6200.5 and 18500 must come out in Brazilian
    // format, as 6200,5 and 18.500,00.
    const QString primeira = QStringLiteral("     Pedido: 9701\r\n     Nota: 5701\r\n     Data: 04/03/2024\r\n"
                                            "     Chave de Acesso: 41261247382915000172550010000000000000000701\r\n"
                                            "     Peso Bruto: 6200,5 Kg \r\n     Valor Total: R$ 18.500,00\r\n\r\n");
    // Messages come part by part and, within a part, address by address: 0 and 1 carry the first
    // ten notes, 2 and 3 the eleventh. Hence i % 2 tells the address and i < 2 tells the part.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lista[i].assunto, QStringLiteral("Romaneio 503 - ABC1D23"));
        EXPECT_TRUE(lista[i].mensagem.startsWith(cabecalho));
        EXPECT_EQ(lista[i].destinatario, i % 2 == 0 ? QStringLiteral("documentos@transportesdemo.com.br")
                                                    : QStringLiteral("logistica@transportesdemo.com.br"));
        const int notasNaMensagem = i < 2 ? 10 : 1;
        EXPECT_EQ(lista[i].mensagem.count(QStringLiteral("     Nota: ")), notasNaMensagem);
        // Only a part with another one after it ends in the continuation mark.
        EXPECT_EQ(lista[i].mensagem.endsWith(QStringLiteral("CONTINUE...")), i < 2);
    }
    // Compares the text right after the header, so nothing may come between the header and the
    // first note.
    EXPECT_EQ(lista[0].mensagem.mid(cabecalho.size(), primeira.size()), primeira);
    EXPECT_TRUE(lista[2].mensagem.contains(QStringLiteral("     Nota: 5711\r\n")));
    const QString enviado = QStringLiteral("E-mail do Romaneio (503) enviado para Transportadora (500).");
    // Four notifications leave only two "sent" lines in the log, between the opening and closing
    // ones.
    EXPECT_EQ(m_log.textos(), (QStringList{QStringLiteral("Enviando e-mail para Transportadora ..."), enviado, enviado,
                                           QStringLiteral("Envio de email para Transportadora finalizado.")}));
    EXPECT_EQ(m_log.linhas.first().cor, QColor(Qt::black));
}

TEST_F(RotinasPaginasTest, EachRomaneioHasItsMessageHigherFirstAndOnlyAuthorisedNotesAreListed)
{
    notasNoRomaneio(503, 701, 2);
    notasNoRomaneio(504, 721, 1);
    // Note 702 stays in the selection passed to the routine, so leaving it out is the routine's
    // own work.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 702"));
    EnviarEmailTransportadora(notas(QStringLiteral("ID_NOTA_FISCAL IN (701, 702, 721)")), m_log);
    const QList<Notificacao> lista = notificacoes();
    ASSERT_EQ(lista.size(), 2);
    // The selection is in ascending id order, with the note of 504 last, yet the message of 504
    // comes first.
    EXPECT_TRUE(lista[0].assunto.startsWith(QStringLiteral("Romaneio 504")));
    EXPECT_TRUE(lista[1].assunto.startsWith(QStringLiteral("Romaneio 503")));
    EXPECT_TRUE(lista[1].mensagem.contains(QStringLiteral("Nota: 5701")));
    EXPECT_FALSE(lista[1].mensagem.contains(QStringLiteral("Nota: 5702")));
}

TEST_F(RotinasPaginasTest, CarriersWithoutTemplateOrAddressesAreNamedInTheLog)
{
    notasNoRomaneio(503, 701, 1);
    struct Caso
    {
        const char* preparo;
        QString linha;
    };
    // The order of the cases matters. The first takes the template away; the second puts it back
    // before deleting the addresses, since otherwise the missing template would be reported again.
    // Its two statements share one exec, hence the BEGIN and END block.
    const Caso casos[] = {
        {"UPDATE MERVA_VEN.TRANSPORTADORA SET ID_AUTO_TEXTO = NULL",
         QStringLiteral("Texto de E-mail da Transportadora (500) não configurado!")},
        {"BEGIN UPDATE MERVA_VEN.TRANSPORTADORA SET ID_AUTO_TEXTO = 1; DELETE MERVA_VEN.ENTIDADE_EMAIL "
         "WHERE ID_ENTIDADE = 10; END;",
         QStringLiteral("Nenhum e-mail da Transportadora (500) configurado!")},
    };
    for (const Caso& caso : casos) {
        exec(QString::fromUtf8(caso.preparo));
        m_log.linhas.clear();
        EnviarEmailTransportadora(notas(QStringLiteral("ID_NOTA_FISCAL = 701")), m_log);
        // Asks for the second log line with value(), which gives an empty string when the line is
        // missing, so the check fails without an index out of range.
        EXPECT_EQ(m_log.textos().value(1), caso.linha);
    }
    EXPECT_TRUE(notificacoes().isEmpty());

    // A carrier that does not ask for it, or no authorised note: nothing at all.
    exec(QStringLiteral("UPDATE MERVA_VEN.TRANSPORTADORA SET ENVIAR_EMAIL_TRANSPORTADORA = 0"));
    // The log is emptied so that lines of the last case cannot hide the point: with the option
    // off, not even the opening line is written.
    m_log.linhas.clear();
    EnviarEmailTransportadora(notas(QStringLiteral("ID_NOTA_FISCAL = 701")), m_log);
    EXPECT_TRUE(m_log.linhas.isEmpty());
}

// --- trip monitoring -----------------------------------------------------------------------------

class MonitoramentoGravado : public IMonitoramentoViagem
{
public:
    Retorno enviarViagem(int codigoEmpresa, double sequencialRomaneio) override
    {
        chamadas.append(QStringLiteral("%1/%2").arg(codigoEmpresa).arg(sequencialRomaneio));
        return {faturada, QStringLiteral("Viagem %1 recebida").arg(sequencialRomaneio)};
    }
    // Grows over successive runs and is not cleared by the fake, so compare it before running the
    // integration again.
    QStringList chamadas;
    // Set to false to make the following answers refusals with the same message text.
    bool faturada = true;
};

TEST_F(RotinasPaginasTest, OnlyRomaneiosWithNothingWaitingAndAPendingStatusGoToTripMonitoring)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'T' "
                        "WHERE CODIGO_EMPRESA = 1"));
    notasNoRomaneio(503, 701, 1);
    notasNoRomaneio(504, 711, 1);
    notasNoRomaneio(505, 721, 1);
    notasNoRomaneio(506, 731, 1);
    // Gives every outgoing note a status, then takes it away from 711 alone, so that 504 is the
    // one romaneio with a note still waiting.
    exec(QStringLiteral("UPDATE MERVA_MAT.NOTA_SAIDA SET SITUACAO = 'I'"));
    exec(QStringLiteral("UPDATE MERVA_MAT.NOTA_SAIDA SET SITUACAO = NULL WHERE ID_NOTA_FISCAL = 711"));
    // DECODE leaves 503 and 504 with NULL, 505 with 'E' and 506 with '0'. NULL and '0' both count
    // as pending and 'E' does not. With 504 held back by its note, 503 and 506 remain.
    exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = DECODE(SEQUENCIAL_ROMANEIO, 505, 'E', "
                        "506, '0', NULL) WHERE SEQUENCIAL_ROMANEIO >= 503"));
    // The integration takes no romaneios as arguments, so the selection goes into IN-clause list
    // 14 beforehand. It is cleared first so that it holds just these four.
    LimpaClausulaIn(14);
    for (int r : {503, 504, 505, 506})
        InsereClausulaIn(14, r);

    MonitoramentoGravado monitoramento;
    integrarMonitoramentoViagem(&monitoramento, 1, m_log);
    EXPECT_EQ(monitoramento.chamadas, (QStringList{QStringLiteral("1/503"), QStringLiteral("1/506")}));
    // Only the first four lines are compared, which covers the answer for 503. The second one is
    // empty, and the coloured result is at index 2, the index used in the rest of this test.
    EXPECT_EQ(m_log.textos().mid(0, 4), (QStringList{QStringLiteral("Iniciando Integração"), QString(),
                                                     QStringLiteral("Envio da Integração Concluída!"),
                                                     QStringLiteral("Viagem 503 recebida")}));
    EXPECT_EQ(m_log.linhas[2].cor, kVerde);

    // Same data, refused answer: the message gets an "Erro: " prefix and turns red. Romaneio 503
    // is reported again, so the first run did not take it off the pending ones here.
    monitoramento.faturada = false;
    m_log.linhas.clear();
    integrarMonitoramentoViagem(&monitoramento, 1, m_log);
    EXPECT_EQ(m_log.linhas[2].texto, QStringLiteral("Erro: Viagem 503 recebida"));
    EXPECT_EQ(m_log.linhas[2].cor, kVermelho);

    // Until the logistics subsystem joins, each such romaneio says it was not sent.
    m_log.linhas.clear();
    // A null service is an accepted argument: the failure goes to the log in red and nothing is
    // raised.
    integrarMonitoramentoViagem(nullptr, 1, m_log);
    EXPECT_EQ(m_log.linhas[2].texto, QStringLiteral("Falha ao enviar o integração da Viagem Monitoramento do Romaneio: "
                                                    "503. Erro: O monitoramento de viagens não está disponível nesta "
                                                    "instalação."));
    EXPECT_EQ(m_log.linhas[2].cor, kVermelho);
}

TEST_F(RotinasPaginasTest, ARomaneioHasItemsWithBoxesWhenEveryLinkIsThere)
{
    // Builds the chain one link at a time: item type on the materials, order 9701 on romaneio 501,
    // a stock account entry, and an order item pointing to that entry.
    exec(QStringLiteral("INSERT INTO MERVA_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, CODIGO, DESCRICAO) "
                        "VALUES (4, '04', 'Produto Acabado')"));
    exec(QStringLiteral("UPDATE MERVA_MAT.MATERIAL SET ID_TIPO_ITEM_EFD = 4"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO, SEQUENCIAL_ROMANEIO) "
                        "VALUES (9701, 1, 'A', 501)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, "
                        "TIPO) VALUES (1, 1, 'E')"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                        "SEQUENCIAL_PRODUTO, SEQUENCIAL_CC_ENTRADA) VALUES (1, 9701, 1, 1)"));
    // Everything but the box row is in place here, so the answer changes to true because of that
    // one insert.
    EXPECT_FALSE(romaneioPossuiItensComLote(501));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) "
                        "VALUES (1, 1)"));
    EXPECT_TRUE(romaneioPossuiItensComLote(501));
    // Romaneio 502 gets no order in this test, which shows that the boxes of 501 do not count for
    // another romaneio.
    EXPECT_FALSE(romaneioPossuiItensComLote(502));
}

// --- the pages' shared routines ------------------------------------------------------------------

TEST_F(RotinasPaginasTest, TheNotesTx2GetTheirEmailLinesByWhatTheirPartiesHave)
{
    exec(QStringLiteral("DELETE FROM MERVA_VEN.ENTIDADE_EMAIL"));
    struct Caso
    {
        const char* nome;
        QStringList destinatario;
        QStringList transportadora;
        bool nfse;
        QStringList linhas;
    };
    const QString assunto = QStringLiteral("Assunto=NOTA FISCAL ELETRÔNICA : 1234");
    const QString texto = QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ");
    // With both parties present the recipient's addresses go in EmailDestinatario and the
    // carrier's in EmailCCo; a carrier on its own moves up to EmailDestinatario. NF-e addresses
    // are joined with commas, those of the service invoice with semicolons, and the latter gets no
    // AnexaPDF line.
    const Caso casos[] = {
        {"no address", {}, {}, false, {}},
        {"both", {QStringLiteral("a@d.com"), QStringLiteral("b@d.com")}, {QStringLiteral("t@t.com")}, false,
         {QStringLiteral("EmailDestinatario=a@d.com,b@d.com"), QStringLiteral("EmailCCo=t@t.com"), assunto, texto,
          QStringLiteral("AnexaPDF=1")}},
        {"the carrier only", {}, {QStringLiteral("t@t.com")}, false,
         {QStringLiteral("EmailDestinatario=t@t.com"), assunto, texto, QStringLiteral("AnexaPDF=1")}},
        {"a service invoice", {QStringLiteral("a@d.com"), QStringLiteral("b@d.com")}, {}, true,
         {QStringLiteral("EmailDestinatario=a@d.com;b@d.com"),
          QStringLiteral("Assunto=NOTA FISCAL DE SERVICO ELETRONICA : 1234"),
          QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica ")}},
    };
    // Recipient addresses are looked up under entity 533, while those of carrier 500 are stored
    // under its entity, 10.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 533, SEQUENCIAL_TRANSPORTADORA = 500 "
                        "WHERE ID_NOTA_FISCAL = 601"));
    // Runs on through all the cases, so each inserted address gets an id of its own.
    int id = 200;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        exec(QStringLiteral("DELETE FROM MERVA_VEN.ENTIDADE_EMAIL"));
        for (const QString& e : caso.destinatario)
            exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL VALUES (:ID, 533, :E, 'FA')"), {{"ID", ++id}, {"E", e}});
        for (const QString& e : caso.transportadora)
            exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL VALUES (:ID, 10, :E, 'FA')"), {{"ID", ++id}, {"E", e}});
        // Present in every case and expected in none: an address of type 'CO' must not reach the
        // TX2, even when it is the only one, as in the first case.
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL VALUES (:ID, 533, 'compras@d.com', 'CO')"), {{"ID", ++id}});
        TNFe nota;
        nota.id_nota = 601;
        // One line is already there, as in a TX2 under construction; mid(1) below skips it and
        // compares what was added after it.
        nota.NFe = {QStringLiteral("SALVAR")};
        caso.nfse ? incluirEmailNFSeTX2(nota) : incluirEmailNFeTX2(nota);
        EXPECT_EQ(nota.NFe.mid(1), caso.linhas);
    }
}

TEST_F(RotinasPaginasTest, TheCTeCancellationCheckWantsAuthorisedCTeAndTheirIssueMode)
{
    // Leaves 303 as the one CT-e issued in mode 3 and gives all others mode 1.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET FORMA_EMISSAO = DECODE(ID_CTE, 303, 3, 1)"));
    // Works like notas(), but for CT-e: it replaces the query in m_notas, so only the latest
    // selection is usable. The id list goes into the IN clause as text, and "0" serves as a
    // selection with no rows.
    const auto selecao = [&](const char* ids) -> db::Query& {
        m_notas = std::make_unique<db::Query>();
        m_notas->setSqlText(QStringLiteral("SELECT ID_CTE, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO FROM MERVA_FIS.CTE "
                                           "WHERE ID_CTE IN (%1) ORDER BY ID_CTE")
                                .arg(QLatin1String(ids)));
        m_notas->open();
        return *m_notas;
    };
    const TFormaEmissao normal{1, QStringLiteral("Normal")};
    struct Caso
    {
        const char* ids;
        TFormaEmissao forma;
        QString aviso;
    };
    // The first warning names document numbers, not ids: 309 and 315 appear as 1209 and 1215, and
    // the authorised 301 is left out. The mode check is one-sided: 303, in mode 3, is refused
    // under mode 1, but 301 and 303 together pass when mode 3 is chosen, although 301 has mode 1.
    const Caso casos[] = {
        {"309, 315, 301", normal, QStringLiteral("Não é permitido o cancelamento da(s) CTe(s) 1209,1215 pois somente "
                                                 "é permitido o cancelamento de CTe Autorizadas! ")},
        {"0", normal, QStringLiteral("Atenção! Selecione uma CTe para prosseguir! ")},
        {"301, 303", normal, QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe "
                                            "selecionada transmitida em Contigência SCAN ")},
        {"301, 303", {3, QStringLiteral("NFF")}, QString()},
        {"301", normal, QString()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.ids);
        if (caso.aviso.isEmpty()) {
            EXPECT_NO_THROW(validarCancelamentoCTe(selecao(caso.ids), caso.forma));
            continue;
        }
        // The answer must be queued before the call, because the warning is shown and answered
        // inside it. The accepted cases queue none.
        m_dialogs.answer(ui::Button::Ok);
        EXPECT_THROW(validarCancelamentoCTe(selecao(caso.ids), caso.forma), platform::Abort);
        // Aborting alone does not tell which check stopped the cancellation, so the text of the
        // last dialog is compared too.
        EXPECT_EQ(mensagens().last(), QStringLiteral("aviso: ") + caso.aviso);
    }
}

TEST_F(RotinasPaginasTest, SmallLookupsAndTheCTeInProcess)
{
    EXPECT_EQ(buscarTipoDocumentoNota(601), 1);
    EXPECT_EQ(buscarEmpresaNota(601), 1);
    // An unknown note gives 0 and no exception, so callers can tell it from a real company.
    EXPECT_EQ(buscarEmpresaNota(99999), 0);
    exec(QStringLiteral("INSERT INTO MERVA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA) VALUES (77, 2)"));
    EXPECT_EQ(buscarEmpresaCupom(77, QStringLiteral("Data_Base")), 2);

    // In process from typing; an authorised CT-e is never taken back to process by an answer.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = 301"));
    setarSituacaoCTeProcessamento(301);
    // Joins both columns into one value, so a single query shows that the status and the
    // transmitting user were set together.
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO || '/' || USUARIO_TRANSMISSAO FROM MERVA_FIS.CTE "
                                   "WHERE ID_CTE = 301")).toString(),
              QStringLiteral("P/MERVA"));
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 301"));
    setarSituacaoCTeProcessamento(301);
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_FIS.CTE WHERE ID_CTE = 301")).toString(),
              QStringLiteral("A"));

    // The guide for order 40 exists from here on, yet the first answer is false until the company
    // has its parameter row. Order 41 then shows that the parameter without a guide is not enough
    // either.
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS VALUES (1, 40, 'GR-1')"));
    EXPECT_FALSE(verificarGuiaRecolhimento(40, 1)) << "the company does not ask for guides";
    exec(QStringLiteral("INSERT INTO MERVA_PEC.PARAMETRO_ORDEM_COMPRA_GADO VALUES (1, 1)"));
    EXPECT_TRUE(verificarGuiaRecolhimento(40, 1));
    EXPECT_FALSE(verificarGuiaRecolhimento(41, 1));
}

} // namespace
