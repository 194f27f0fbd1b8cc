// The financial steps around the NF-e send: Supplier Pay through the ERP's package (every call
// recorded by the stand-in), the notes' slips through a recording bank-slip API and slip form.
#include "servidor_fixture.h"

#include "billing/sql_impressao_boleto.h"
#include "billing/sql_plugboleto.h"
#include "edoc_core/nfe/boletos_notas.h"
#include "edoc_core/boletos_plugboleto.h"
#include "edoc_core/impressao_boleto.h"
#include "edoc_core/relatorios/relatorio_logotipo.h"
#include "edoc_core/nfe/supplier_pay.h"
#include "edoc_core/webhook_reclassificacao.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"

#include <QDateTime>

namespace {

// Keeps each message as colour|text, with the colour in the #rrggbb form of QColor::name(), so a
// test can filter the red lines by the prefix "#ff0000|".
struct LogFinanceiro : IExibirLog
{
    QStringList linhas;
    void exibirLog(const QString& texto, const QColor& cor) override { linhas << cor.name() + QLatin1Char('|') + texto; }
};

// The bank-slip API as the step meets it: what it was handed, each title given an integration id.
struct PlugBoletoGravado : IBoletosPlugBoleto
{
    // Static because the registered factory builds a new object on request, out of the test's
    // reach. The slip form below writes to the same list, so the order of calls across both can be
    // checked. It outlives a test and has to be cleared for the next one.
    static inline QStringList chamadas;
    void IncluirBoletosPlugBoleto(db::DataSet& titulos, db::DataSet&, IExibirLog* log) override
    {
        for (titulos.first(); !titulos.eof(); titulos.next()) {
            // A filled column means the title is already registered or is claimed by another
            // desktop; either way it is not included again.
            if (!titulos.fieldByName(QStringLiteral("ID_INTEGRACAO_PLUGBOLETO")).asString().isEmpty())
                continue;
            const QString titulo = titulos.fieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).asString();
            chamadas << QStringLiteral("inclui %1 %2").arg(titulo, titulos.fieldByName(QStringLiteral("NUMERO_TITULO_BANCO")).asString());
            // The id goes straight to the table and the dataset in hand is not edited, so whoever
            // needs the id has to read the titles again. Title 9011 gets PB-9011.
            db::Query q;
            q.setSqlText(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'PB-' || "
                                        "SEQUENCIAL_TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :T"));
            q.paramByName(QStringLiteral("T")).setAsString(titulo);
            q.execSql();
            // The caller may pass no log.
            if (log)
                log->exibirLog(QStringLiteral("Boleto com título nosso número incluído."));
        }
    }
    void ImprimirBoletosPlugBoleto(db::DataSet& titulos, const QString& origem, const QString&,
                                   const QString& tela) override
    {
        for (titulos.first(); !titulos.eof(); titulos.next()) {
            // A title for which idBoletoPlugBoleto gives an empty id is not recorded as printed.
            const QString id = idBoletoPlugBoleto(titulos.fieldByName(QStringLiteral("ID_INTEGRACAO_PLUGBOLETO")).asString());
            // The last figure is the number of rows under key 12 at this very moment, so "imprime
            // PB-9011 GESTAO_VENDAS E-DOC 2" also tells that two titles were selected for
            // printing.
            if (!id.isEmpty())
                chamadas << QStringLiteral("imprime %1 %2 %3 %4").arg(id, origem, tela, QString::number(ClausulaIn12()));
        }
    }
    // Both statements are the billing module's own, so the step under test runs on real queries
    // rather than on made-up columns.
    QString sqlTitulos() const override { return billing::sql::titulosPlugBoleto(); }
    QString sqlObservacoes() const override { return billing::sql::observacaoBanco(); }

    // Counted during the print because the selection is gone once the run ends, as one of the
    // tests below verifies.
    static int ClausulaIn12()
    {
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT COUNT(*) N FROM MERVA.CLAUSULA_IN WHERE CHAVE = 12"));
        q.open();
        return int(q.fieldByName(QStringLiteral("N")).asInteger());
    }
};

// A slip form that opens no window: the generation always succeeds, and an opened slip is noted as
// "abre title preview" in the list shared with the API double.
struct FormularioBoletoGravado : IImpressaoBoleto
{
    void setEmpresa(double) override {}
    void SetEnviaBoletoApenasSeNaoExistir(int) override {}
    bool GerenciarGeracaoBoleto(TOperacaoBoleto, bool, bool) override { return true; }
    bool ImprimeBoletoGerado(double titulo, bool visualizar) override
    {
        // The preview flag is written as a number: title 9011 opened with preview gives "abre 9011
        // 1".
        PlugBoletoGravado::chamadas << QStringLiteral("abre %1 %2").arg(titulo).arg(visualizar);
        return true;
    }
    bool abrirDuplicatas() override { return false; }
    void setConsultaDuplicata(ConsultaDuplicata) override {}
    // abrirDuplicatas has already answered false, so asking for this report is an error and must
    // not pass unnoticed.
    report::Report& ppRpDuplicata() override { throw platform::Error(QStringLiteral("sem duplicatas")); }
    void fecharConsultas() override {}
};

} // namespace

// Sets up two billable notes that differ in status and issue form, with helpers to make a customer
// be refused and to read back the package calls.
class SupplierPayTest : public ServidorTest
{
protected:
    // Notes 601 (authorised, normal issue) and 602 (in process, FS-DA) of orders 81 and 82 of two
    // Supplier Pay customers of analysis type 71; both selected.
    SupplierPayTest()
    {
        // The lowest and the highest code give two different customers as long as the table holds
        // at least two. They must differ, since a refusal is stored per customer and has to hit
        // one note only.
        const QVariant primeiro = valor(QStringLiteral("SELECT MIN(CODIGO_CLIENTE) FROM MERVA_FIN.CLIENTE"));
        const QVariant ultimo = valor(QStringLiteral("SELECT MAX(CODIGO_CLIENTE) FROM MERVA_FIN.CLIENTE"));
        // The type starts with FS-DA sending switched off; the tests switch it on where they need
        // it.
        exec(QStringLiteral("INSERT INTO MERVA_FIN.TIPO_ANALISE_CREDITO (ID_TIPO_ANALISE_CREDITO, DESCRICAO, "
                            "SUPPLIER_ENVIO_NFE_FSDA) VALUES (71, 'Supplier Pay', 0)"));
        exec(QStringLiteral("UPDATE MERVA_FIN.CLIENTE SET FORMA_ANALISE_CREDITO = 2, ID_TIPO_ANALISE_CREDITO = 71 "
                            "WHERE CODIGO_CLIENTE IN (:A, :B)"),
             {{"A", primeiro}, {"B", ultimo}});
        const QList<std::tuple<int, int, QVariant>> notas{{601, 81, primeiro}, {602, 82, ultimo}};
        for (const auto& [nota, pedido, cliente] : notas) {
            exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE) "
                                "VALUES (:P, 2, :C)"),
                 {{"P", pedido}, {"C", cliente}});
            // The outbound note's key is 9400 plus the fiscal note's id, so 601 becomes 10001 and
            // 602 becomes 10002. recusa() relies on the same sum to find the customer.
            exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                                "SEQUENCIAL_PEDIDO, CODIGO_CLIENTE) VALUES (:L, :N, :P, :C)"),
                 {{"L", 9400 + nota}, {"N", nota}, {"P", pedido}, {"C", cliente}});
            // Key 1 holds the selected notes the Supplier Pay steps work on.
            InsereClausulaIn(1, nota);
        }
        // These are updates, so notes 601 and 602 must already exist in the base data.
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 601"));
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 5 WHERE ID_NOTA_FISCAL = 602"));
    }
    // Runs even when a test fails halfway, so the selection does not reach the next test.
    ~SupplierPayTest() override { LimpaClausulaIn(1); }

    // Returns the calls as "ROUTINE note" in the order they were made, then deletes them. Each
    // read therefore shows only what happened since the previous one, and a second read in a row
    // is empty.
    QStringList chamadas()
    {
        QStringList lista;
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT ROTINA || ' ' || ID_NOTA_FISCAL C FROM MERVA_VEN.SUPPLIER_PAY_CHAMADA "
                                    "ORDER BY ID_CHAMADA"));
        q.open();
        for (; !q.eof(); q.next())
            lista << q.fieldByName(QStringLiteral("C")).asString();
        exec(QStringLiteral("DELETE FROM MERVA_VEN.SUPPLIER_PAY_CHAMADA"));
        return lista;
    }
    // The refusal text is stored on the note's customer, so it applies to every call for that
    // customer and stays until it is overwritten.
    void recusa(int nota, const QString& texto)
    {
        exec(QStringLiteral("UPDATE MERVA_FIN.CLIENTE SET SUPPLIER_RECUSA = :T WHERE CODIGO_CLIENTE = "
                            "(SELECT CODIGO_CLIENTE FROM MERVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = :L)"),
             {{"T", texto}, {"L", 9400 + nota}});
    }
    QString situacaoNota(int id)
    {
        return valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), {{"ID", id}})
            .toString();
    }
};

TEST_F(SupplierPayTest, AnFSDANoteInProcessIsBilledOnlyWhenItsAnalysisTypeSendsFSDANotes)
{
    LogFinanceiro log;
    // With the flag at 0 only the authorised note 601 is billed and gets its slips requested; at 1
    // note 602, still in process, joins it. In each pass the billing calls precede the slip
    // requests.
    for (const auto& [envioFsda, esperado] : QList<std::pair<int, QStringList>>{
             {0, {"ENVIARFATURAMENTO 601", "SOLICITARBOLETOS 601"}},
             {1, {"ENVIARFATURAMENTO 601", "ENVIARFATURAMENTO 602", "SOLICITARBOLETOS 601", "SOLICITARBOLETOS 602"}}}) {
        // Set before the steps run, so each pass shows that they look the flag up anew.
        exec(QStringLiteral("UPDATE MERVA_FIN.TIPO_ANALISE_CREDITO SET SUPPLIER_ENVIO_NFE_FSDA = :F"), {{"F", envioFsda}});
        enviarFaturamentoSupplierPay(log);
        solicitarBoletosSupplierPay(log);
        EXPECT_EQ(chamadas(), esperado) << envioFsda;
    }
    // The log gathers both passes, so one red line in either would fail the next check.
    EXPECT_TRUE(log.linhas.contains(QStringLiteral("#008000|Supplier Pay - Faturamento OK")));
    EXPECT_TRUE(log.linhas.filter(QStringLiteral("#ff0000|")).isEmpty());

    // Before the send every Supplier Pay note is revalidated, whatever its situation.
    validarPreAutorizacaoSupplierPay(log);
    EXPECT_EQ(chamadas(), (QStringList{"REVALIDARPREAUTORIZACAO 601", "REVALIDARPREAUTORIZACAO 602"}));
}

// Contrasts two ways of failing: a refused billing is logged and costs only its own note, while a
// refused pre-authorisation throws and ends the step.
TEST_F(SupplierPayTest, ARefusedBillingReturnsItsNoteToProcessAndTheOthersGoOnButARefusedPreAuthorisationStops)
{
    recusa(601, QStringLiteral("Limite de crédito excedido"));
    LogFinanceiro log;
    enviarFaturamentoSupplierPay(log);
    EXPECT_TRUE(chamadas().isEmpty()); // the refused call leaves no record
    // The note was authorised in the constructor, so P shows that the refusal itself put it back
    // in process.
    EXPECT_EQ(situacaoNota(601), QStringLiteral("P"));
    EXPECT_EQ(log.linhas.filter(QStringLiteral("#ff0000|")),
              QStringList{QStringLiteral("#ff0000|Supplier Pay: Limite de crédito excedido")});

    // Note 601's customer is still refused; switching the flag on makes 602 eligible and shows
    // that it gets billed all the same.
    exec(QStringLiteral("UPDATE MERVA_FIN.TIPO_ANALISE_CREDITO SET SUPPLIER_ENVIO_NFE_FSDA = 1"));
    enviarFaturamentoSupplierPay(log);
    EXPECT_EQ(chamadas(), QStringList{"ENVIARFATURAMENTO 602"});

    // Written as try and catch, not as EXPECT_THROW, because the message has to be compared too.
    try {
        validarPreAutorizacaoSupplierPay(log);
        ADD_FAILURE() << "a refused pre-authorisation must stop the send";
    } catch (const std::exception& e) {
        EXPECT_EQ(platform::messageOf(e), QStringLiteral("Supplier Pay: Limite de crédito excedido"));
    }
    // Not even 602 was revalidated, although nothing refuses it: the exception ended the step at
    // 601.
    EXPECT_TRUE(chamadas().isEmpty());
}

TEST_F(SupplierPayTest, ACancelledNoteIsCancelledAtSupplierPayOnceAndARefusalIsRaised)
{
    LogFinanceiro log;
    cancelarSupplierPay(601, log); // no transaction at the service, not cancelled: nothing owed
    // Both orders get a transaction code, and the next statement cancels both notes: from here on
    // Supplier Pay is owed a cancellation for each.
    exec(QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET SUPPLIER_CODIGO_TRANSACAO = 'SP-81' WHERE SEQUENCIAL_PEDIDO IN (81, 82)"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C', DATA_CANCELAMENTO = SYSDATE "
                        "WHERE ID_NOTA_FISCAL IN (601, 602)"));
    cancelarSupplierPay(601, log);
    // The first call stamped SUPPLIER_PAY_DATA_CANCELADA, so the repeat finds nothing left to do.
    cancelarSupplierPay(601, log);
    EXPECT_EQ(chamadas(), QStringList{"CANCELARFATURAMENTO 601"});
    EXPECT_FALSE(valor(QStringLiteral("SELECT SUPPLIER_PAY_DATA_CANCELADA FROM MERVA_NFE.NOTA_FISCAL WHERE "
                                      "ID_NOTA_FISCAL = 601"))
                     .isNull());
    // Three calls were made for 601 and just two lines came out, so the one before the
    // cancellation and the repeated one were silent.
    EXPECT_EQ(log.linhas, (QStringList{"#000000|Supplier Pay - Solicitando Cancelamento ...",
                                       "#008000|Supplier Pay - Cancelamento Ok"}));

    // Set only now, on the other note's customer, so that the successful cancellation above is not
    // affected.
    recusa(602, QStringLiteral("Transação já liquidada"));
    EXPECT_THROW(cancelarSupplierPay(602, log), platform::Error);
    // A refused cancellation moves the note from C back to P and leaves the Supplier Pay date
    // empty, so the cancellation does not count as done.
    EXPECT_EQ(situacaoNota(602), QStringLiteral("P"));
    EXPECT_TRUE(valor(QStringLiteral("SELECT SUPPLIER_PAY_DATA_CANCELADA FROM MERVA_NFE.NOTA_FISCAL WHERE "
                                     "ID_NOTA_FISCAL = 602"))
                    .isNull());
}

// Runs the slip step against the two recording doubles. They are registered globally, so the
// constructor and the destructor have to come in pairs.
class BoletosNotasTest : public ServidorTest
{
protected:
    // Titles 9011 and 9012 of the demo's outbound note 1, on account 11 of the bank-slip API.
    BoletosNotasTest()
    {
        registrarBoletosPlugBoleto([] { return std::make_unique<PlugBoletoGravado>(); });
        registrarImpressaoBoleto([] { return std::make_unique<FormularioBoletoGravado>(); });
        // The list is static and still holds the calls of the previous test.
        PlugBoletoGravado::chamadas.clear();
        nota = valor(QStringLiteral("SELECT ID_NOTA_FISCAL FROM MERVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 1")).toDouble();
    }
    ~BoletosNotasTest() override
    {
        // An empty factory means that no implementation is available, which keeps the doubles out
        // of the tests that follow.
        registrarBoletosPlugBoleto({});
        registrarImpressaoBoleto({});
    }
    // The page is reduced to the one callback needed here, which gives the current note. The
    // lambda captures this, so the page must not outlive the fixture.
    BoletosNotas::Pagina paginaNFe() const
    {
        BoletosNotas::Pagina pagina;
        pagina.notaAtual = [this] { return nota; };
        return pagina;
    }
    double nota = 0;
};

TEST_F(BoletosNotasTest, TheRemittanceKindFollowsTheAccountOfTheFirstTitle)
{
    // An account with an API id gives PG even though its own kind says SM. Without that id the
    // account's kind counts, here PA, and with neither the answer falls back to SM.
    for (const auto& [contaApi, tipoRemessa, esperado] :
         QList<std::tuple<QVariant, QVariant, QString>>{{QStringLiteral("PB-CONTA-0001"), QStringLiteral("SM"), "PG"},
                                                        {QVariant(), QStringLiteral("PA"), "PA"},
                                                        {QVariant(), QVariant(), "SM"}}) {
        exec(QStringLiteral("UPDATE MERVA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = :C, TIPO_REMESSA = :T "
                            "WHERE SEQUENCIAL_CONTA_CORRENTE = 11"),
             {{"C", contaApi}, {"T", tipoRemessa}});
        BoletosNotas boletos(paginaNFe());
        EXPECT_EQ(boletos.retornaTipoRemessa(), esperado);
    }
}

TEST_F(BoletosNotasTest, EveryTitleWithoutBankNumberGetsOneThenAllAreRegisteredPrintedAndTheFirstOpened)
{
    // The first title keeps its number; the second has none.
    exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 9012"));
    LogFinanceiro log;
    // The whole step in one call: number the titles, register them, print them and open the first
    // slip.
    BoletosNotas(paginaNFe()).registrarBoletosPlugBoleto(log);
    // The number is assigned during the run, so it is read back rather than written into the
    // expected list.
    const QString numero = valor(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM MERVA_FIN.TITULO_RECEBER WHERE "
                                                "SEQUENCIAL_TITULO_RECEBER = 9012"))
                               .toString();
    EXPECT_FALSE(numero.trimmed().isEmpty());
    // All titles are registered before any is printed, and a single slip is opened at the end.
    // Title 9011 goes out with the number it already had; both prints see two titles selected.
    EXPECT_EQ(PlugBoletoGravado::chamadas,
              (QStringList{"inclui 9011 00000009011", "inclui 9012 " + numero,
                           "imprime PB-9011 GESTAO_VENDAS E-DOC 2", "imprime PB-9012 GESTAO_VENDAS E-DOC 2",
                           "abre 9011 1"}));
    EXPECT_EQ(log.linhas.first(), QStringLiteral("#000000|Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."));
    // The step uses these keys for its temporary selections and has to leave them empty, or the
    // rows would mix with the next run's.
    for (const int chave : {9, 10, 12, 13})
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.CLAUSULA_IN WHERE CHAVE = :K"), {{"K", chave}}).toInt(), 0)
            << chave;
}

TEST_F(BoletosNotasTest, ATitleAnotherDesktopIsRegisteringIsNeitherPrintedNorOpened)
{
    // Title 9011 carries another desktop's live claim mark: it is no slip id of this run.
    exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = :M WHERE SEQUENCIAL_TITULO_RECEBER = 9011"),
         {{"M", kMarcaReservaPlugBoleto + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
    LogFinanceiro log;
    BoletosNotas(paginaNFe()).registrarBoletosPlugBoleto(log);
    const QString numero = valor(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM MERVA_FIN.TITULO_RECEBER WHERE "
                                                "SEQUENCIAL_TITULO_RECEBER = 9012"))
                               .toString();
    // With 9011 left out, the print selection shrinks to one title and 9012 becomes the first, so
    // it is the slip that opens.
    EXPECT_EQ(PlugBoletoGravado::chamadas,
              (QStringList{"inclui 9012 " + numero, "imprime PB-9012 GESTAO_VENDAS E-DOC 1", "abre 9012 1"}));

    // Every title being registered elsewhere: nothing to print, no slip opened.
    exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = :M WHERE SEQUENCIAL_TITULO_RECEBER = 9012"),
         {{"M", kMarcaReservaPlugBoleto + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
    PlugBoletoGravado::chamadas.clear();
    BoletosNotas(paginaNFe()).registrarBoletosPlugBoleto(log);
    EXPECT_TRUE(PlugBoletoGravado::chamadas.isEmpty()) << PlugBoletoGravado::chamadas.join(QLatin1Char(',')).toStdString();
}

// The callback stands for the system's own slips: counting its calls shows which of the two routes
// was taken.
TEST_F(BoletosNotasTest, AfterASendTheKindDecidesBetweenTheApiAndTheSystemsSlips)
{
    LogFinanceiro log;
    int slipsDoSistema = 0;
    BoletosNotas boletos(paginaNFe());
    gerarBoletosNotas(boletos, log, [&] { ++slipsDoSistema; });
    EXPECT_EQ(slipsDoSistema, 0);
    // Two inclusions, two prints and one opened slip.
    EXPECT_EQ(PlugBoletoGravado::chamadas.size(), 5);

    // With neither an API id nor a kind the account falls back to SM, which leads to the system's
    // slips. The same BoletosNotas object is used again, so it has to read the account anew.
    exec(QStringLiteral("UPDATE MERVA_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = NULL, TIPO_REMESSA = NULL "
                        "WHERE SEQUENCIAL_CONTA_CORRENTE = 11"));
    PlugBoletoGravado::chamadas.clear();
    gerarBoletosNotas(boletos, log, [&] { ++slipsDoSistema; });
    EXPECT_EQ(slipsDoSistema, 1);
    EXPECT_TRUE(PlugBoletoGravado::chamadas.isEmpty());

    // Without the API registered the step says so in red; the send goes on.
    exec(QStringLiteral("UPDATE MERVA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'PM' WHERE SEQUENCIAL_CONTA_CORRENTE = 11"));
    registrarBoletosPlugBoleto({});
    BoletosNotas semApi(paginaNFe());
    // Kind PM takes the API route as well, so no callback is needed. The missing API ends in a log
    // line, not in an exception.
    gerarBoletosNotas(semApi, log, {});
    EXPECT_EQ(log.linhas.last(),
              QStringLiteral("#ff0000|O registro de boletos pela API não está disponível nesta instalação."));
}

namespace {

// Stands in for the webhook: it joins the four arguments of each post with spaces and gives back a
// chosen answer. Both members are static, as the instance is built by the factory, so a changed
// answer lasts until it is put back.
struct WebhookGravado : IReclassificacaoWebhook
{
    static inline QStringList posts;
    static inline QString resposta = QStringLiteral("OK");
    QString Post_Reclassificacao(const QString& id, const QString& operacao, const QString& tipo,
                                 const QString& retorno) override
    {
        posts << QStringList{id, operacao, tipo, retorno}.join(QLatin1Char(' '));
        return resposta;
    }
};

} // namespace

TEST_F(ServidorTest, UndoingARomaneiosInvoicingPostsItsReclassificationOnlyWhenItHasItemsWithBoxes)
{
    FabricaReclassificacaoWebhook::registrar([] { return std::make_unique<WebhookGravado>(); });
    WebhookGravado::posts.clear();
    exec(QStringLiteral("INSERT INTO MERVA_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, CODIGO, DESCRICAO) "
                        "VALUES (4, '04', 'Produto Acabado')"));
    // Every material becomes a finished product, whichever one product 1 points to.
    exec(QStringLiteral("UPDATE MERVA_MAT.MATERIAL SET ID_TIPO_ITEM_EFD = 4"));
    // The first link of the chain that makes romaneio 501 qualify: an order on the romaneio, a
    // stock entry of product 1, an order item tied to that entry, and a lot row for the item.
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO, SEQUENCIAL_ROMANEIO) "
                        "VALUES (9701, 2, 'A', 501)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, "
                        "TIPO) VALUES (1, 1, 'E')"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                        "SEQUENCIAL_PRODUTO, SEQUENCIAL_CC_ENTRADA) VALUES (1, 9701, 1, 1)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (1, 1)"));

    // Romaneio 502 gets none of these rows, so nothing may be posted for it.
    enviarWebhookReclassificacao(QStringLiteral("502"), QStringLiteral("D"));
    EXPECT_TRUE(WebhookGravado::posts.isEmpty());
    enviarWebhookReclassificacao(QStringLiteral("501"), QStringLiteral("D"));
    // The id and the operation are the caller's; FAT and N are filled in by the step.
    EXPECT_EQ(WebhookGravado::posts, QStringList{"501 D FAT N"});

    WebhookGravado::resposta = QStringLiteral("Serviço indisponível");
    try {
        enviarWebhookReclassificacao(QStringLiteral("501"), QStringLiteral("D"));
        ADD_FAILURE() << "an answer other than OK must be raised";
    } catch (const std::exception& e) {
        // The service's answer is appended after a carriage return, so the user sees the reason it
        // gave.
        EXPECT_EQ(platform::messageOf(e), QStringLiteral("Erro ao comunicar com o WebHooks \rServiço indisponível"));
    }
    // There is no fixture destructor for this double, so the test itself restores the answer and
    // removes the factory.
    WebhookGravado::resposta = QStringLiteral("OK");
    FabricaReclassificacaoWebhook::registrar({});
}

// A plain TEST without the server fixture, so no database is open, which the last case depends on.
// The tag marks whether loading was already attempted: 0 means not yet, 1 means done.
TEST(RelatorioLogotipo, TheLogoIsLoadedOnceAndOnlyWhileTheImageShows)
{
    ImagemLogotipoRelatorio escondida;
    escondida.visivel = false;
    carregarLogotipoRelatorio(escondida);
    // A hidden image leaves the tag at 0, so the logo can still be loaded if the image is shown
    // later.
    EXPECT_EQ(escondida.tag, 0);

    ImagemLogotipoRelatorio imagem;
    // A one-pixel image is easy to tell from a real logo: if it were loaded again, the size would
    // change.
    imagem.imagem = QImage(1, 1, QImage::Format_RGB32);
    imagem.tag = 1;
    carregarLogotipoRelatorio(imagem); // already loaded by an earlier print: kept as it is
    EXPECT_EQ(imagem.imagem.size(), QSize(1, 1));

    // Without a database the logo cannot be read: the report still prints, and no later print asks again.
    ImagemLogotipoRelatorio semBanco;
    carregarLogotipoRelatorio(semBanco);
    // The failed read sets the tag as well, so a later call returns early just as in the case
    // above.
    EXPECT_EQ(semBanco.tag, 1);
}
