#include "ravex_fixture.h"

using integracoes::Acao;
using standin::Falha;
using standin::PedidoPlanejado;
using standin::RespostaHttp;

namespace {

class RavexRotas : public RavexFixture
{
protected:
    // The planned time of the routes, earlier than the 10:30 of the same day to which a finished
    // import moves the pointer.
    QDateTime manha = QDateTime(QDate(2025, 3, 7), QTime(9, 0));

    // Reads the stored pointer of resource 47. A NULL comes back as empty text, which is how the
    // tests see that an import did not move it.
    QString ponteiro()
    {
        return valor(QStringLiteral("SELECT PONTEIRO_INTEGRACAO FROM MERVA_MAT.INTEGRACAO_RECURSO WHERE "
                                    "ID_INTEGRACAO_RECURSO = 47"))
            .toString();
    }
    // The romaneios of imported routes: "<number>:<route>:<vehicle>:<km>:<orders>".
    QStringList importados()
    {
        // The subquery counts the orders that point to the romaneio, so skipped orders show up as
        // a lower count. Romaneios without a route id stay out, and the order by number makes
        // whole lists comparable.
        QStringList saida;
        for (const auto& l :
             m_db.connection()
                 .select(
                     QStringLiteral("SELECT R.SEQUENCIAL_ROMANEIO, R.ID_INTEGRACAO_RAVEX, R.CODIGO_VEICULO, "
                                    "R.KM_FINAL, (SELECT COUNT(*) FROM MERVA_VEN.PEDIDO P "
                                    "WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) "
                                    "FROM MERVA_VEN.ROMANEIO R WHERE R.ID_INTEGRACAO_RAVEX IS NOT NULL "
                                    "ORDER BY R.SEQUENCIAL_ROMANEIO"),
                     {})
                 .rows)
            saida << QStringLiteral("%1:%2:%3:%4:%5")
                         .arg(l.at(0).toString(), l.at(1).toString(), l.at(2).toString(), l.at(3).toString(),
                              l.at(4).toString());
        return saida;
    }
    // The argument is pasted behind FROM as it is, so a caller may add a WHERE to the table name,
    // as the test of the dropped items call does.
    int linhas(const QString& tabela)
    {
        return valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).toInt();
    }
    // The rows of a query, their columns joined by "/", the rows by a blank.
    QString juntas(const QString& sql)
    {
        // Nothing is escaped: a value that holds a blank or a slash reads like a separator, as in
        // "9001/3/ABC 1234 9002/0/ABC 1234", which is two rows of three columns. A NULL column
        // leaves an empty place between its slashes.
        QStringList saida;
        for (const auto& linha : m_db.connection().select(sql, {}).rows) {
            QStringList colunas;
            for (const QVariant& v : linha)
                colunas << v.toString();
            saida << colunas.join(QLatin1Char('/'));
        }
        return saida.join(QLatin1Char(' '));
    }
};

TEST_F(RavexRotas, AnEmptyPlanningSaysSoLogsOnceAndMovesThePointer)
{
    // With a stored pointer the window has a known start, so its two ends can be compared to the
    // second.
    exec(QStringLiteral("UPDATE MERVA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = '06/03/2025 08:00:00' "
                        "WHERE ID_INTEGRACAO_RECURSO = 47"));
    auto m = abrirRavex();
    m->executarAcao(Acao::ProcessaRetorno);
    const auto rotas = requisicoesDe(QStringLiteral("/rotas"));
    ASSERT_EQ(rotas.size(), 1);
    // The window runs from the pointer to 24 hours later, 06/03 08:00 to 07/03 08:00, with the
    // colons percent-encoded.
    EXPECT_EQ(rotas.at(0).alvo,
              "/api/rotas?pDataInicial=2025-03-06T08%3A00%3A00.000Z&pDataFinal=2025-03-07T08%3A00%3A00.000Z");
    EXPECT_TRUE(
        m_log.contem(QStringLiteral("Nenhuma Roteirização Disponível..."), integracoes::cor::destaque()));
    // There is no route to name, so the id is empty and two blanks remain. Comparing the filtered
    // list as a whole also proves that there is just one such row.
    EXPECT_EQ(linhasDoLog().filter(QStringLiteral("|obterRotas")),
              QStringList{
                  QStringLiteral("Roteirização id:  concluída... INCLUSÃO|Integração Concluida|obterRotas")});
    // The pointer does not stop at the window's end of 08:00 but goes on to 10:30.
    EXPECT_EQ(ponteiro(), QStringLiteral("07/03/2025 10:30:00"));
}

TEST_F(RavexRotas, EachRouteBecomesARomaneioOfItsVehicleWithTheOrdersThatMayGoInIt)
{
    // Gives the second route one order that can be linked; its other two, 9004 and 604001, are
    // left out.
    exec(QStringLiteral(
        "INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, SITUACAO) "
        "VALUES (9005, 4, 533, 'A')"));
    // A plate with a blank matches one stored with a hyphen.
    const qint64 a = m_ravex.planejarRota(QStringLiteral("ABC 1234"), 5000,
                                          {{9001, 3}, {9002, std::nullopt}, {9003, 1}}, manha);
    const qint64 b =
        m_ravex.planejarRota(QStringLiteral("JKL-4M56"), 12500, {{9004, 1}, {604001, 2}, {9005, 3}}, manha);
    auto m = abrirRavex();
    m->executarAcao(Acao::ProcessaRetorno);
    // Distances are planned in metres and stored in kilometres: 5000 becomes 5 and 12500 becomes
    // 12.5. The last number counts linked orders, two of three and one of three. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(importados(), (QStringList{QStringLiteral("1001:%1:710:5:2").arg(a),
                                         QStringLiteral("1002:%1:704:12.5:1").arg(b)}));
    EXPECT_EQ(juntas(QStringLiteral(
                  "SELECT CODIGO_MODALIDADE_FRETE, TIPO_TRANSPORTE, LOCAL_EXPEDICAO, FRETE, LIBERADO, "
                  "KM_TOTAL_VIAGEM_ROTEIRIZACAO, USUARIO_VISTO, EXPEDIDO FROM MERVA_VEN.ROMANEIO "
                  "WHERE SEQUENCIAL_ROMANEIO = 1001")),
              QStringLiteral("C/PR/L/E/1/5/MERVA/0"));
    // An order without loading order is linked with 0; the route's plate as the service gave it.
    EXPECT_EQ(
        juntas(QStringLiteral(
            "SELECT SEQUENCIAL_PEDIDO, ORDEM_CARREGAMENTO, PLACA FROM MERVA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO "
            "ORDER BY ID_RETORNO_ROTEIRIZADOR_PEDIDO")),
        QStringLiteral("9001/3/ABC 1234 9002/0/ABC 1234 9005/3/JKL-4M56"));
    // One line for each order left out: 9003 of the first route, then the two of the second. Only
    // the cancelled order's line carries numbers.
    for (const QString& linha :
         {QStringLiteral("O Pedido 9003 está cancelado e não será vinculado ao Romaneio 1001"),
          QStringLiteral("Pedido não é da empresa corrente"),
          QStringLiteral("Pedido já está vinculado a um romaneio")})
        EXPECT_TRUE(m_log.contem(linha, edoc::cor::falha())) << linha.toStdString();
    EXPECT_TRUE(
        m_log.contem(QStringLiteral("Roteirização id: %1 concluída...").arg(a), edoc::cor::sucesso()));
    // The second route's skipped orders end the import before its row: the window is asked again.
    EXPECT_TRUE(ponteiro().isEmpty());
    // Three orders were left out but two rows are pending, so the rows do not go by order.
    EXPECT_EQ(pendencias().count(
                  QStringLiteral("Atualização de Ítens Rotas Pendente INCLUSÃO|Integração Pendente (Falha)")),
              2);

    // Without this the checks below could be met by lines of the first run.
    m_log.linhas.clear();
    m->executarAcao(Acao::ProcessaRetorno);
    // The window brings both routes again, and the route ids already stored keep them from
    // becoming new romaneios. With nothing left to fail, this run moves the pointer.
    EXPECT_EQ(importados().size(), 2);
    EXPECT_TRUE(m_log.contem(QStringLiteral("Roteirização id: %1 já importada no Romaneio 1002").arg(b),
                             integracoes::cor::destaque()));
    EXPECT_EQ(ponteiro(), QStringLiteral("07/03/2025 10:30:00"));
}

TEST_F(RavexRotas, AnUnknownPlateKeepsItsInconsistencyAndNothingOfTheRoute)
{
    // Letter case counts: "abc1234" is not "ABC-1234".
    m_ravex.planejarRota(QStringLiteral("abc1234"), 5000, {{9001, 1}}, manha);
    auto m = abrirRavex();
    m->executarAcao(Acao::ProcessaRetorno);
    // The row names romaneio 1001 although no romaneio of the route remains. The order is 0
    // because the plate fails before the route's items are asked for.
    EXPECT_EQ(
        valor(QStringLiteral(
                  "SELECT DESCRICAO_INCONSISTENCIA || '|' || PLACA || '|' || SEQUENCIAL_ROMANEIO || '|' || "
                  "CODIGO_EMPRESA || '|' || SEQUENCIAL_PEDIDO FROM MERVA_VEN.RETORNO_ROTEIRIZADOR_INCONSIS"))
            .toString(),
        QStringLiteral("Veículo não cadastrado.|abc1234|1001|4|0"));
    EXPECT_TRUE(importados().isEmpty());
    EXPECT_EQ(linhas(QStringLiteral("MERVA_VEN.RETORNO_ROTEIRIZADOR")), 0);
    EXPECT_TRUE(requisicoesDe(QStringLiteral("/itens")).isEmpty());
    for (const QString& linha :
         {QStringLiteral("Atenção! Veículo não cadastrado, verifique no console de integração"),
          QStringLiteral("Atenção! Falha na Atualização de Rotas")})
        EXPECT_TRUE(m_log.contem(linha, edoc::cor::falha())) << linha.toStdString();
    // The whole list is compared, so a second pending row would fail the test too.
    EXPECT_EQ(pendencias(), QStringList{QStringLiteral(
                                "Atualização de Rotas Pendente INCLUSÃO|Integração Pendente (Falha)")});
    EXPECT_TRUE(ponteiro().isEmpty());
}

TEST_F(RavexRotas, ADroppedItemsCallLeavesNothingAndTheNextImportBringsTheRouteOnce)
{
    const qint64 rota = m_ravex.planejarRota(QStringLiteral("ABC1234"), 5000, {{9001, 1}, {9002, 2}}, manha);
    // The connection drops before a reply on the items call alone; the list of routes still
    // arrives. The script is lifted by limparRoteiros further down.
    m_ravex.http().roteirizar({.metodo = "GET",
                               .caminho = QStringLiteral("/api/rotas/%1/itens").arg(rota),
                               .falha = Falha::DerrubarAntes,
                               .fixo = true});
    auto m = abrirRavex();
    m->executarAcao(Acao::ProcessaRetorno);
    EXPECT_TRUE(m_log.contem(
        QStringLiteral("Atenção! Falha na Atualização de Ítens Rotas - , verifique no console de integração"),
        edoc::cor::falha()));
    EXPECT_TRUE(importados().isEmpty());
    // Counts cannot be negative, so a sum of 0 proves both tables empty.
    EXPECT_EQ(linhas(QStringLiteral("MERVA_VEN.RETORNO_ROTEIRIZADOR")) +
                  linhas(QStringLiteral("MERVA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO")),
              0);
    // Both orders must be free again, or the next import would skip them as already linked.
    EXPECT_EQ(
        linhas(QStringLiteral(
            "MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO IN (9001, 9002) AND SEQUENCIAL_ROMANEIO IS NULL")),
        2);
    EXPECT_TRUE(ponteiro().isEmpty());

    m_ravex.http().limparRoteiros();
    m->executarAcao(Acao::ProcessaRetorno);
    m->executarAcao(Acao::ProcessaRetorno);
    // The failed run used up number 1001, so the route arrives as 1002. The import runs twice to
    // show that the repeat adds neither a romaneio nor links.
    EXPECT_EQ(importados(), QStringList{QStringLiteral("1002:%1:710:5:2").arg(rota)});
    EXPECT_EQ(linhas(QStringLiteral("MERVA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO")), 2);
}

TEST_F(RavexRotas, ARefusedWindowIsPendingAsTheServiceAnswered)
{
    roteirizar("GET", QStringLiteral("rotas"),
               RespostaHttp::binario("{\"success\":false,\"id\":\"q7\"}", "application/json", 401));
    auto m = abrirRavex();
    m->executarAcao(Acao::ProcessaRetorno);
    EXPECT_EQ(m->vStatusCode, 401);
    // One refusal leaves two rows, one for the request and one for the update around it. A 401 is
    // filed under "Cliente".
    EXPECT_EQ(pendencias(),
              (QStringList{
                  QStringLiteral("Rotas Pendente INCLUSÃO|Integração Pendente (Cliente)"),
                  QStringLiteral("Atualização de Rotas Pendente INCLUSÃO|Integração Pendente (Cliente)")}));
    // The key is the id from the body of the refusal. The pattern has no leading wildcard, so the
    // row "Atualização de Rotas Pendente" does not match.
    EXPECT_EQ(
        valor(QStringLiteral(
                  "SELECT CHAVE FROM MERVA_MAT.INTEGRACAO_LOG WHERE IDENTIFICADOR LIKE 'Rotas Pendente%'"))
            .toString(),
        QStringLiteral("q7"));
}

TEST_F(RavexRotas, CancelarRotasCancelsTheSelectedRouteAndItsOrders)
{
    const qint64 rota = m_ravex.planejarRota(QStringLiteral("ABC1234"), 5000, {{9001, 1}}, manha);
    auto m = abrirRavex();
    // Nothing selected: nothing is sent.
    m->executarAcao(Acao::CancelaRota);
    EXPECT_TRUE(
        m_log.contem(QStringLiteral("Nenhuma roteirização selecionada para cancelar."), edoc::cor::falha()));
    EXPECT_TRUE(chamadas().isEmpty());

    // The selection is held as a double, hence the conversion of the 64-bit id.
    m->vidRetornoRoteirizador = double(rota);
    m->executarAcao(Acao::CancelaRota);
    // The route is cancelled first and its orders after it, in two separate requests.
    EXPECT_EQ(chamadas(), (QStringList{QStringLiteral("PUT rotas/%1/cancelar").arg(rota),
                                       QStringLiteral("PUT rotas/%1/pedidos/cancelar").arg(rota)}));
    EXPECT_TRUE(m_ravex.rota(rota)->pedidosCancelados);
    EXPECT_TRUE(m_log.contem(QStringLiteral("Roteirização Cancelada com sucesso..."), edoc::cor::sucesso()));
    // The log has the orders' row before the route's, the reverse of the requests. The single arg
    // call fills every %1, and the 1 after the first slash is the number of orders released.
    EXPECT_EQ(juntas(QStringLiteral("SELECT CHAVE, IDENTIFICADOR FROM MERVA_MAT.INTEGRACAO_LOG "
                                    "WHERE ID_INTEGRACAO_RECURSO IN (49, 50) ORDER BY ID_INTEGRACAO_LOG")),
              QStringLiteral("%1/1 pedidos liberados INCLUSÃO %1/Rota %1 cancelada INCLUSÃO").arg(rota));

    // Cancelled again, the service refuses: both failures say so, the frame keeps the row.
    m_log.linhas.clear();
    m->executarAcao(Acao::CancelaRota);
    EXPECT_EQ(
        m_log.textos().filter(QStringLiteral("Atenção! Falha no Cancelamento da Roteirização - ")).size(), 1);
    EXPECT_EQ(pendencias(),
              QStringList{QStringLiteral(
                  "Cancelamento da Roteirização Pendente INCLUSÃO|Integração Pendente (Cliente)")});
}

} // namespace
