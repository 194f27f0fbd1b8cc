#include "edoc_core/nfse/ciclo_nfse.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/tx2/tx2_nfse.h"
#include "manager_fixture.h"
#include "painel_gravado.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/net/form_encoding.h"

namespace {

using standin::RequisicaoGravada;

// Digits only, the form used both in the consult filters and in the documents registered at the
// server.
const QString kCnpj = QStringLiteral("47382915000172");

// The constructor prepares what the invoices share, the client's parameters and the customer; the
// invoices themselves come from the tests, so each one decides their number and situation.
class NFSeTest : public ManagerTest
{
protected:
    NFSeTest()
    {
        cliente.setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC);
        // Entity 1 is the customer that nota() writes into its invoices. Its address serves the
        // TX2, and the e-mail inserted next is the one the e-mail test expects as EmailTomador.
        exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET ENDERECO = 'Rua XV', NUMERO = '10', BAIRRO = 'Centro', "
                            "CIDADE = 'Curitiba', UF = 'PR', ID_CIDADE = 1 WHERE ID_ENTIDADE = 1"));
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                            "VALUES (9001, 1, 'tomador@cliente.com.br', 'FA')"));
    }

    // Inserts an invoice with a single item that reuses the invoice's id, so an id can be used
    // once per test. The item's figures come back in the TX2: 1 x 1500 at 0.65 percent gives the
    // VALORPIS of 9.75.
    void nota(int id, int numero, int empresa = 1, const QString& situacao = QStringLiteral("D"))
    {
        exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, SERIE, "
                            "NUMERO_DOCUMENTO, DATA_EMISSAO, CODIGO_EMPRESA, ID_ENTIDADE_DEST) "
                            "VALUES (:id, 1, :s, 1, :n, TO_DATE('10/12/2026', 'DD/MM/YYYY'), :e, 1)"),
             {{"id", id}, {"n", numero}, {"e", empresa}, {"s", situacao}});
        exec(QStringLiteral("INSERT INTO MERVA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, DESCRICAO, QUANTIDADE, "
                            "VALOR_UNITARIO, VALOR_TOTAL, CODIGO_ATIVIDADE, ALIQUOTA_ISS, ALIQUOTA_PIS) "
                            "VALUES (:id, :id, 'Frete de carga', 1, 1500, 1500, '16.01', 5, 0.65)"),
             {{"id", id}});
    }

    // A title reaches its invoice through two tables: the title is related to an exit record, and
    // that record to the invoice. Each title needs its own seq, while several may share an
    // id_nota.
    void titulo(int id_nota, int seq, const QString& numero, double valor, const QString& vencimento)
    {
        // The exit record is inserted only if it is not there yet, so a second title for the same
        // invoice joins the existing record instead of adding another.
        exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL) "
                            "SELECT :id, :id FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM MERVA_MAT.NOTA_SAIDA "
                            "WHERE SEQUENCIAL_NOTA_SAIDA = :id)"),
             {{"id", id_nota}});
        exec(QStringLiteral("INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, NUMERO_TITULO, "
                            "DATA_VENCIMENTO) VALUES (:s, :v, :n, TO_DATE(:d, 'DD/MM/YYYY'))"),
             {{"s", seq}, {"v", valor}, {"n", numero}, {"d", vencimento}});
        exec(QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                            "SEQUENCIAL_NOTA_SAIDA) VALUES (:s, :id)"),
             {{"s", seq}, {"id", id_nota}});
    }

    // One query object serves all selections: it is closed before its text changes, and a
    // reference from an earlier call shows the new rows. The ids go into the SQL as written, so
    // "9001, 9002" selects two invoices. The order by number fixes the order in which the cycle
    // meets them.
    db::Query& selecao(const QString& ids)
    {
        m_selecao.close();
        m_selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SERIE, SITUACAO FROM "
                                            "MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (%1) ORDER BY NUMERO_DOCUMENTO")
                                 .arg(ids));
        m_selecao.open();
        return m_selecao;
    }

    QString situacao(int id)
    {
        return valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id"), {{"id", id}})
            .toString();
    }

    // Picks the recorded requests by the end of their path, without regard to letter case;
    // "resolve" matches a path ending in /nfse/resolve.
    QList<RequisicaoGravada> requisicoes(const QString& operacao)
    {
        QList<RequisicaoGravada> lista;
        for (const RequisicaoGravada& r : servidor().http().requisicoes())
            if (r.caminho().endsWith(QStringLiteral("/nfse/") + operacao, Qt::CaseInsensitive))
                lista << r;
        return lista;
    }

    // Makes a new cycle on each call, over the same client and panel, so what one operation leaves
    // for the next is in the database, the server and the fixture's fields. The callback stands in
    // for the manual key dialog and notes the invoice number it was opened for.
    CicloNFSe ciclo(const QString& cidade = QStringLiteral("Curitiba"))
    {
        return CicloNFSe(cliente, painel, {cidade, kCnpj}, [this](const QString& n) { chavesManuais << n; });
    }

    ClienteManagerEdoc cliente;
    PainelGravado painel;
    QStringList chavesManuais;
    db::Query m_selecao;
};

TEST_F(NFSeTest, ABatchIsSentResolvedByHandleAndEveryInvoiceStoredAuthorised)
{
    nota(9001, 501);
    nota(9002, 502);
    ciclo().enviarLoteNFSe(selecao(QStringLiteral("9001, 9002")), QStringLiteral("MERVA"));

    const QList<RequisicaoGravada> envios = requisicoes(QStringLiteral("envia"));
    ASSERT_EQ(envios.size(), 1);
    const QStringList tx2 = envios.first().valorCorpo(QStringLiteral("arquivo")).split(QStringLiteral("\r\n"));
    // Three header lines for the whole batch, then the first invoice's block opens at once.
    EXPECT_EQ(tx2.mid(0, 4), (QStringList{"formato=tx2", "padrao=TecnoNFSe", "nomecidade=Curitiba", "INCLUIRRPS"}));
    EXPECT_TRUE(tx2.contains(QStringLiteral("NUMERORPS=501")));
    EXPECT_TRUE(tx2.contains(QStringLiteral("CODIGOCIDADEPRESTACAO=4106902")));
    EXPECT_TRUE(tx2.contains(QStringLiteral("INSCRICAOMUNICIPALPRESTADOR=555555")));
    // 0.65 percent of the item's 1500.00.
    EXPECT_TRUE(tx2.contains(QStringLiteral("VALORPIS=9.75")));
    EXPECT_TRUE(tx2.contains(QStringLiteral("IDINTEGRACAO=9002")));
    // One closing line per invoice. As the last element is also SALVARRPS, the text ends without a
    // line break; a trailing one would leave an empty element after the split.
    EXPECT_EQ(tx2.count(QStringLiteral("SALVARRPS")), 2);
    EXPECT_EQ(tx2.last(), QStringLiteral("SALVARRPS"));

    // Each reply line: the manual key for its own invoice, a resolve with the company's city, a consult.
    EXPECT_EQ(chavesManuais, (QStringList{"501", "502"}));
    const QList<RequisicaoGravada> resolucoes = requisicoes(QStringLiteral("resolve"));
    ASSERT_EQ(resolucoes.size(), 2);
    EXPECT_EQ(resolucoes.first().corpo, "NomeCidade=Curitiba&Handle=1");
    const QList<RequisicaoGravada> consultas = requisicoes(QStringLiteral("consulta"));
    ASSERT_EQ(consultas.size(), 2);
    EXPECT_EQ(consultas.first().valorConsulta(QStringLiteral("Filtro")), QStringLiteral("handle=1"));

    for (int id : {9001, 9002}) {
        EXPECT_EQ(situacao(id), QStringLiteral("A"));
        EXPECT_FALSE(valor(QStringLiteral("SELECT NUMERO_PROTOCOLO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :i"),
                           {{"i", id}})
                         .toString()
                         .isEmpty());
        // The stored text starts at the invoice's own block, while the text sent starts with
        // formato=tx2: the header belongs to the batch and is not kept with an invoice.
        EXPECT_TRUE(valor(QStringLiteral("SELECT ARQUIVO_TX2 FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :i"),
                          {{"i", id}})
                        .toString()
                        .startsWith(QLatin1String("INCLUIRRPS")));
    }
}

// The first send leaves RPS 501 at the server. Putting only the database row back to D then makes
// the second send repeat a number the server already holds, and the invoice is settled by looking
// it up.
TEST_F(NFSeTest, ARepeatedRpsIsConsultedByNumberAndSeriesWithoutAKeyDialog)
{
    nota(9001, 501);
    ciclo().enviarLoteNFSe(selecao(QStringLiteral("9001")), QStringLiteral("MERVA"));
    // Drops the recorded requests but not the server's documents, so the count below covers the
    // second send alone while 501 is still known there.
    servidor().http().limparRequisicoes();
    chavesManuais.clear();
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 9001"));

    ciclo().enviarLoteNFSe(selecao(QStringLiteral("9001")), QStringLiteral("MERVA"));
    EXPECT_TRUE(chavesManuais.isEmpty());
    const QList<RequisicaoGravada> consultas = requisicoes(QStringLiteral("consulta"));
    ASSERT_EQ(consultas.size(), 1);
    EXPECT_EQ(consultas.first().valorConsulta(QStringLiteral("Filtro")),
              QStringLiteral("cnpj=%1 and nrps=501 and serie=1").arg(kCnpj));
    EXPECT_EQ(situacao(9001), QStringLiteral("A"));
}

TEST_F(NFSeTest, AReplyLineWithoutAHandleIsReportedAndTheNextLineIsRead)
{
    nota(9001, 501);
    nota(9002, 502);
    standin::Roteiro envio;
    envio.metodo = "POST";
    envio.caminho = QStringLiteral("/ManagerAPIWeb/nfse/envia");
    // A reply line reads handle|invoice id|message. The first has nothing before the first bar, so
    // there is no handle to resolve; the second gives handle 77 to invoice 9002.
    envio.resposta = standin::RespostaHttp::texto(QStringLiteral("|9001|RPS recusado\r\n77|9002|RECEBIDO\r\n"));
    servidor().http().roteirizar(envio);
    ciclo().enviarLoteNFSe(selecao(QStringLiteral("9001, 9002")), QStringLiteral("MERVA"));
    // Panel entries are recorded as colour, colon and text, so this also checks that the line is
    // shown in red.
    EXPECT_TRUE(painel.log.contains(QStringLiteral("#ff0000: Retorno sem o handle da NFSe: |9001|RPS recusado")))
        << painel.log.join(QLatin1Char('\n')).toStdString();
    // The next line was read: its own invoice's key dialog and the resolve of its handle.
    EXPECT_EQ(chavesManuais, (QStringList{"502"}));
    const QList<RequisicaoGravada> resolucoes = requisicoes(QStringLiteral("resolve"));
    ASSERT_EQ(resolucoes.size(), 1);
    EXPECT_EQ(resolucoes.first().corpo, "NomeCidade=Curitiba&Handle=77");
}

// Three invoices in P take three ways out: 9001 is found by its id as cancelled, 9002 only by its
// RPS as authorised, and 9003 by neither, which returns it to D.
TEST_F(NFSeTest, ResolveFindsByIdThenByRpsAndSendsBackWhatTheServerDoesNotHave)
{
    nota(9001, 501, 1, QStringLiteral("P"));
    nota(9002, 502, 1, QStringLiteral("P"));
    nota(9003, 503, 1, QStringLiteral("P"));
    standin::DocumentoManager porId;
    porId.tipo = QStringLiteral("nfse");
    porId.cnpj = kCnpj;
    porId.idIntegracao = QStringLiteral("9001");
    porId.numero = QStringLiteral("501");
    porId.serie = QStringLiteral("1");
    porId.situacao = QStringLiteral("CANCELADA");
    porId.protocoloCancelamento = QStringLiteral("998877");
    porId.dtCancelamento = QStringLiteral("11/12/2026 09:30:00");
    servidor().adicionarDocumento(porId);
    // The copy brings the cancellation protocol and date of porId along. The situation set below
    // decides the result: 9002 must end in A with protocol 112233.
    standin::DocumentoManager porRps = porId;
    porRps.idIntegracao.clear(); // the server lost the id: only the RPS finds it
    porRps.numero = QStringLiteral("502");
    porRps.situacao = QStringLiteral("AUTORIZADA");
    porRps.protocolo = QStringLiteral("112233");
    porRps.dtAutorizacao = QStringLiteral("10/12/2026 15:00:00");
    servidor().adicionarDocumento(porRps);

    ciclo().resolverNFSe(selecao(QStringLiteral("9001, 9002, 9003")));

    QStringList filtros;
    for (const RequisicaoGravada& r : requisicoes(QStringLiteral("consulta")))
        filtros << r.valorConsulta(QStringLiteral("Filtro"));
    // Five consults for three invoices. The RPS filter follows only where the id found nothing:
    // one consult for 9001, two each for 9002 and 9003.
    EXPECT_EQ(filtros, (QStringList{"idintegracao=9001", "idintegracao=9002",
                                    QStringLiteral("cnpj=%1 and nrps=502 and serie=1").arg(kCnpj), "idintegracao=9003",
                                    QStringLiteral("cnpj=%1 and nrps=503 and serie=1").arg(kCnpj)}));
    EXPECT_EQ(situacao(9001), QStringLiteral("C"));
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERO_PROTOCOLO_CANCELAMENTO FROM MERVA_NFE.NOTA_FISCAL "
                                   "WHERE ID_NOTA_FISCAL = 9001"))
                  .toString(),
              QStringLiteral("998877"));
    EXPECT_EQ(situacao(9002), QStringLiteral("A"));
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERO_PROTOCOLO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9002"))
                  .toString(),
              QStringLiteral("112233"));
    EXPECT_EQ(situacao(9003), QStringLiteral("D"));
    EXPECT_TRUE(painel.log.contains(QStringLiteral("#000000:   NFSe não localizada, envie-a novamente...")));
}

// REGISTRADA at the server is neither authorised nor cancelled, so the resolve discards the
// document there and returns the invoice to D, ready to be sent again.
TEST_F(NFSeTest, AnInvoiceTheServerHoldsPendingIsDiscardedThereAndBackInTyping)
{
    nota(9004, 504, 1, QStringLiteral("P"));
    standin::DocumentoManager pendente;
    pendente.tipo = QStringLiteral("nfse");
    pendente.cnpj = kCnpj;
    pendente.idIntegracao = QStringLiteral("9004");
    pendente.numero = QStringLiteral("504");
    pendente.serie = QStringLiteral("1");
    pendente.situacao = QStringLiteral("REGISTRADA");
    servidor().adicionarDocumento(pendente);
    // Read before the resolve, because the discard removes the document and there would be no
    // value left to dereference. The server assigned the handle when the document was added.
    const QString handle = servidor().documento(QStringLiteral("9004"))->handle;

    ciclo().resolverNFSe(selecao(QStringLiteral("9004")));

    const QList<RequisicaoGravada> descartes = requisicoes(QStringLiteral("descarta"));
    ASSERT_EQ(descartes.size(), 1);
    EXPECT_EQ(descartes.first().corpo, "NomeCidade=Curitiba&handle=" + handle.toUtf8());
    EXPECT_FALSE(servidor().documento(QStringLiteral("9004")).has_value());
    EXPECT_EQ(situacao(9004), QStringLiteral("D"));

    // Nothing left at the server: the discard says which invoice it looked for.
    try {
        // The resolve above has already removed the document, so this direct discard finds none
        // and must throw. The FAIL after it returns without throwing, so the handler does not
        // catch it.
        ciclo().descartarNFSe(9004);
        FAIL() << "sem exceção";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Problemas ao descartar NFse do Manager e-Doc! NFSe não encontrada no "
                                              "Manager e-Doc! CNPJ %1Código Integração: 9004")
                                   .arg(kCnpj));
    }
}

TEST_F(NFSeTest, TheEmailCarriesTheHandleAndTheInvoicesOwnCompany)
{
    nota(9005, 505, 1, QStringLiteral("A"));
    standin::DocumentoManager autorizada;
    autorizada.tipo = QStringLiteral("nfse");
    autorizada.cnpj = kCnpj;
    autorizada.idIntegracao = QStringLiteral("9005");
    autorizada.numero = QStringLiteral("505");
    autorizada.situacao = QStringLiteral("AUTORIZADA");
    servidor().adicionarDocumento(autorizada);
    // The handle is the server's own and is not in the database row, so the test takes it from the
    // server to know what the e-mail request has to carry.
    const QString handle = servidor().documento(QStringLiteral("9005"))->handle;

    // The page's company is another one: the e-mail still names the invoice's own.
    ciclo(QStringLiteral("Outra Cidade")).enviarEmailNFSe(9005, QStringLiteral("Operador"), QStringLiteral("505"), 1);

    const QList<RequisicaoGravada> emails = requisicoes(QStringLiteral("email"));
    ASSERT_EQ(emails.size(), 1);
    // The body is form-encoded, so it is decoded before it is split into lines. Comparing the full
    // list also fixes the order and shows that the empty copy fields are still sent.
    EXPECT_EQ(net::formDecode(emails.first().corpo).split(QStringLiteral("\r\n")),
              (QStringList{"EmailTomador=tomador@cliente.com.br", "Handle=" + handle, "CNPJ=" + kCnpj,
                           "NomeCidade=Curitiba", "EmailCCo=", "EmailCC=",
                           "Assunto=Envio de Nota de Serviço Eletronica - 505",
                           "Texto=Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: 505"}));
    // The server marks the document as mailed, which shows that the request was accepted and not
    // merely recorded.
    EXPECT_EQ(servidor().documento(QStringLiteral("9005"))->envEmail, QStringLiteral("S"));
    EXPECT_EQ(painel.log.last(),
              QStringLiteral("#008000: E-mail enviado! Nota: 505 ! Destinatário :Operador"));
}

// Invoice blocks appear only from the second title on: one title gives none, two give two and
// three give three. A single due date goes into the DADOSIMPRESSAO line instead.
TEST_F(NFSeTest, TheCitysOwnLayoutWritesTitleBlocksOnlyFromTwoTitles)
{
    nota(9006, 506);
    // Moves company 1 to the city whose own layout is tested; the other tests leave the company as
    // the fixture has it.
    exec(QStringLiteral("UPDATE MERVA_FIS.EMPRESA SET CIDADE = 'BIRIGUI', UF = 'SP' WHERE CODIGO_EMPRESA = 1"));
    titulo(9006, 70001, QStringLiteral("506-1"), 750, QStringLiteral("10/01/2027"));
    // This city's header has no padrao line, unlike the three-line header expected for Curitiba.
    EXPECT_EQ(cabecalhoLoteNFSe(QStringLiteral("BIRIGUI")), (QStringList{"formato=tx2", "nomecidade=BIRIGUI"}));
    // The city stored in another letter case is still the city of its own layout.
    EXPECT_EQ(cabecalhoLoteNFSe(QStringLiteral("Birigui")), (QStringList{"formato=tx2", "nomecidade=Birigui"}));

    // Pairs the number of titles the invoice has by then with the number of INCLUIRFATURA blocks
    // expected.
    struct Caso
    {
        int titulos;
        int blocosFatura;
    };
    // The cases build on one another: the first title was inserted above, and the second and third
    // passes add one each. Reordering them would break the counts.
    for (const Caso caso : {Caso{1, 0}, Caso{2, 2}, Caso{3, 3}}) {
        if (caso.titulos == 2)
            titulo(9006, 70002, QStringLiteral("506-2"), 750, QStringLiteral("10/02/2027"));
        if (caso.titulos == 3)
            titulo(9006, 70003, QStringLiteral("506-3"), 750, QStringLiteral("10/03/2027"));
        TNFe nfe;
        nfe.id_nota = 9006;
        gerarNFSe(nfe, QStringLiteral("BIRIGUI"), QStringLiteral("MERVA"));
        const QStringList& l = nfe.NFe;
        SCOPED_TRACE(l.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(l.count(QStringLiteral("INCLUIRFATURA")), caso.blocosFatura);
        EXPECT_TRUE(l.contains(QStringLiteral("NUMERORT=506")));
        EXPECT_TRUE(l.contains(QStringLiteral("TRIBUTADONOMUNICIPIO=True")));
        const qsizetype salvar = l.indexOf(QStringLiteral("SALVARRPS"));
        const qsizetype servico = l.indexOf(QStringLiteral("INCLUIRSERVICO"));
        // indexOf gives -1 for an absent line. Stopping here keeps the position checks below from
        // counting from a line that does not exist.
        ASSERT_GT(salvar, 0);
        // In this layout the service block stands after SALVARRPS, outside the RPS block.
        EXPECT_GT(servico, salvar);
        // The eight lines are one complete block, with nota()'s item written to two decimals: 1500
        // becomes 1500.00 and the rate 5 becomes 5.00.
        EXPECT_EQ(l.mid(servico, 8), (QStringList{"INCLUIRSERVICO", "QUANTIDADE=1.00", "DESCRICAO=Frete de carga",
                                                 "CODATIVIDADE=16.01", "VALORUNITARIO=1500.00", "ALIQUOTA=5.00",
                                                 "IMPOSTORETIDO=False", "SALVARSERVICO"}));
        if (caso.blocosFatura) {
            // Each block takes five lines and the first one follows SALVARRPS directly, so it must
            // describe the earliest title, 506-1, and not one added later.
            EXPECT_EQ(l.mid(salvar + 1, 5), (QStringList{"INCLUIRFATURA", "NumFatura=506-1",
                                                        "VencimentoFatura=10/01/2027", "ValorFatura=750.00",
                                                        "SALVARFATURA"}));
        }
        // value(0) gives an empty string when no line matches, so an absent line fails the check
        // below instead of reading past the end of the list. With one title the line shows its due
        // date; with more it says Parcelado.
        const QString impressao = l.filter(QRegularExpression(QStringLiteral("^DADOSIMPRESSAO="))).value(0);
        EXPECT_TRUE(impressao.contains(caso.titulos == 1 ? QStringLiteral("DataVencimentoFatura=10/01/2027")
                                                         : QStringLiteral("DataVencimentoFatura=Parcelado")))
            << impressao.toStdString();
    }
}

// Preference 1 writes no printer line and 2 writes it. The user is passed as "merva" while the row
// holds 'MERVA', so the preference must be found whatever the letter case.
TEST_F(NFSeTest, ThePrinterLineFollowsTheUsersPreference)
{
    nota(9007, 507);
    for (const auto& [uso, impressora] : {std::pair{1, false}, std::pair{2, true}}) {
        // Clears the row of the previous pass, so that only the preference under test is there to
        // be read.
        exec(QStringLiteral("DELETE FROM MERVA.USUARIO_PREFERENCIAS"));
        exec(QStringLiteral("INSERT INTO MERVA.USUARIO_PREFERENCIAS (USUARIO, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA) "
                            "VALUES ('MERVA', :u, 'Laser Expedição')"),
             {{"u", uso}});
        TNFe nfe;
        nfe.id_nota = 9007;
        gerarNFSe(nfe, QStringLiteral("Curitiba"), QStringLiteral("merva"));
        EXPECT_EQ(nfe.NFe.contains(QStringLiteral("IMPRESSORA=Laser Expedição")), impressora) << uso;
    }
}

} // namespace
