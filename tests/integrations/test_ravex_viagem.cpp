#include "ravex_fixture.h"

#include <QRegularExpression>

using integracoes::Acao;
using standin::Falha;
using standin::RespostaHttp;
using standin::Roteiro;

namespace {

class RavexViagem : public RavexFixture
{
protected:
    // Gives client 531 an id at the service, so one delivery is looked up by 9531 while the other
    // has no reference and its lookup path ends in a slash. The base class is built first, so exec
    // already has its database here.
    RavexViagem()
    {
        exec(QStringLiteral(
            "UPDATE MERVA_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = '9531' WHERE CODIGO_CLIENTE = 531"));
    }

    // Joins the seven stored ids into one text: trip|deliveries|notes|items, with a comma inside
    // each pair. A missing id leaves its place empty, so "5001|5002,5003|5004,|," means that the
    // first note was stored but neither the second note nor an item, and "|,|,|," means nothing at
    // all.
    QVariant ids()
    {
        return valor(QStringLiteral(
            "SELECT (SELECT ID_VIAGEM_MONITORAMENTO FROM MERVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 604) "
            "|| '|' || "
            "(SELECT ID_ENTREGA_MONITORAMENTO FROM MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 604001) || ',' "
            "|| "
            "(SELECT ID_ENTREGA_MONITORAMENTO FROM MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 604002) || '|' "
            "|| "
            "(SELECT ID_INTEGRACAO_MONITORAMENTO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 604001) "
            "|| ',' || "
            "(SELECT ID_INTEGRACAO_MONITORAMENTO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 604002) "
            "|| '|' || "
            "(SELECT ID_INTEGRACAO_MONITORAMENTO FROM MERVA_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = 71) || ',' || "
            "(SELECT ID_INTEGRACAO_MONITORAMENTO FROM MERVA_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = 72) FROM "
            "DUAL"));
    }
};

TEST_F(RavexViagem, EnviaSendsTheTripItsDeliveriesNotesAndItemsOnceAndKeepsTheirIds)
{
    auto m = abrirRavex();
    m->executarAcao(Acao::Envia);
    EXPECT_FALSE(m->vErro) << m_log.textos().join(QLatin1Char('\n')).toStdString();
    // The order matters: a delivery needs the trip's id in its path, a note the delivery's, an
    // item the note's. Trip and deliveries are looked up before they are posted; notes and items
    // are posted directly.
    EXPECT_EQ(chamadas(), (QStringList{
                              "GET viagensfaturadas/identificador/604",
                              "POST viagensfaturadas",
                              "GET viagensfaturadas/5001/entregas/pontoreferencia/9531",
                              "POST viagensfaturadas/5001/entregas",
                              "GET viagensfaturadas/5001/entregas/pontoreferencia/",
                              "POST viagensfaturadas/5001/entregas",
                              // Each note under its own order's delivery.
                              "POST viagensfaturadas/5001/entregas/5002/notasfiscais",
                              "POST viagensfaturadas/5001/entregas/5002/notasfiscais/5004/itens",
                              "POST viagensfaturadas/5001/entregas/5003/notasfiscais",
                              "POST viagensfaturadas/5001/entregas/5003/notasfiscais/5006/itens",
                          }));
    // The service numbers whatever it creates from one counter, in the order of the posts. A
    // note's items go out before the next note, so the first note and item get 5004 and 5005, the
    // second pair 5006 and 5007.
    EXPECT_EQ(ids().toString(), QStringLiteral("5001|5002,5003|5004,5006|5005,5007"));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Notas Fiscal Concluída"), edoc::cor::sucesso()));
    EXPECT_EQ(m_ravex.conteudoViagem(QStringLiteral("604")).itens, 2);

    // Decimals go with a point, the trip's estimates are the server's clock and the next day.
    const QString viagem = QString::fromUtf8(requisicoesDe(QStringLiteral("/viagensfaturadas")).at(0).corpo);
    // The two estimates change with the clock, so they are captured and compared with each other,
    // while the rest of the body is captured whole for an exact comparison. The Z stays outside
    // the groups because the format used for parsing has none.
    const QRegularExpressionMatch datas =
        QRegularExpression(
            QStringLiteral(
                R"(^\{"identificador":"604","estimativaInicio":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})Z",)"
                R"("estimativaFim":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})Z",(.*)$)"))
            .match(viagem);
    ASSERT_TRUE(datas.hasMatch()) << viagem.toStdString();
    const QString formato = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    // The end is exactly one day after the start, down to the millisecond.
    EXPECT_EQ(QDateTime::fromString(datas.captured(1), formato).addDays(1),
              QDateTime::fromString(datas.captured(2), formato));
    // The comparison covers key order and types too: amounts travel as text, the flags as real
    // booleans. The totals agree with the two notes: 1000.25 + 234.25 = 1234.5 gross and 950 + 200
    // = 1150 net.
    EXPECT_EQ(
        datas.captured(3),
        QStringLiteral(
            R"("temperaturaMinima":"0","temperaturaMaxima":"0","produto":"","observacoes":"","tipo":"DIS",)"
            R"("pesoBrutoTotal":"1234.5","pesoLiquidoTotal":"1150","valor":"50500.5",)"
            R"("numeroOrdemCarregamento":"","kmEstimado":"182","quantidadeCaixas":"14",)"
            R"("possuiOrdemEspecial":false,"divisaoEmpresarial":"0","computarIndicador":true,"origemId":"0",)"
            R"("destinoId":"0","tabelaFreteId":"0","motoristaId":"0","embarcadorId":"88","unidadeId":"77",)"
            R"("cooperativaId":"","transportadoraId":"","veiculoId":"","viagemPlanejadaId":"0","projetoId":"0"})"));

    // Latitudes keep the local comma; a note without CT-e has none of the CT-e's keys.
    const auto entregas = requisicoesDe(QStringLiteral("/5001/entregas"));
    // Eight of the ten calls contain this path but two are expected, so requisicoesDe has to go by
    // the end of the path. The assertion also guards the access to the second element.
    ASSERT_EQ(entregas.size(), 2);
    EXPECT_EQ(
        QString::fromUtf8(entregas.at(1).corpo),
        QStringLiteral(
            R"({"sequencia":"2","quantidadeEstimadaNotasFiscais":"1","latitude":"-15,6","longitude":"-46,3",)"
            R"("dataEstimadaInicioEntrega":null,"dataEstimadaFimEntrega":null,"pesoBruto":"234.25",)"
            R"("pesoLiquido":"200","cubagem":0,"tipoCliente":"ATACADISTA","cidade":"Santos/SP",)"
            R"("bairro":"Alemoa","pontoReferenciaId":"","agendamentoDataHora":null})"));
    EXPECT_EQ(
        QString::fromUtf8(requisicoesDe(QStringLiteral("/5002/notasfiscais")).at(0).corpo),
        QStringLiteral(
            R"({"sequencia":"1","numero":"1301","serie":"1","tipoOperacao":"E","estimativaInicio":null,)"
            R"("estimativaFim":null,"pesoBruto":"1000.25","pesoLiquido":"950","cubagem":0,"valor":"32000",)"
            R"("quantidadeCaixas":"10","observacoes":null,"numeroOrdem":null,"ordemEspecial":false,)"
            R"("numeroCte":"555","dataEmissaoCte":"2025-03-06T16:45:10.000Z","valorCte":"32000.5",)"
            R"("remetenteId":"88","quantidadeEstimadaItens":"10","gerenteId":0,"supervisorId":0,)"
            R"("vendedorId":0,"numeroPedido":"5002"})"));
    // The three keys of the CT-e end in "Cte", so one case-sensitive search covers them.
    const QString semCte = QString::fromUtf8(requisicoesDe(QStringLiteral("/5003/notasfiscais")).at(0).corpo);
    EXPECT_FALSE(semCte.contains(QLatin1String("Cte"))) << semCte.toStdString();
    // The unit price keeps its three decimals: 4 x 4625.125 is 18500.5, which with the first
    // note's 32000 gives the trip's 50500.5.
    EXPECT_EQ(QString::fromUtf8(requisicoesDe(QStringLiteral("/5006/itens")).at(0).corpo),
              QStringLiteral(
                  R"({"sequencia":"1","referenciaItem":"200","descricaoItem":"ADUBO 50 KG","unidade":"SC",)"
                  R"("valorUnitario":"4625.125","quantidade":"4","pesoBruto":"202","pesoLiquido":"202",)"
                  R"("prioridade":"1","validoAte":null,"dataFabricacao":null,"produtoId":""})"));

    // A second press finds everything integrated and sends nothing.
    m_ravex.http().limparRequisicoes();
    m_log.linhas.clear();
    m->executarAcao(Acao::Envia);
    // An empty list would pass this loop as well; the lines checked next prove that the lookups
    // really ran.
    for (const QString& chamada : chamadas())
        EXPECT_TRUE(chamada.startsWith(QLatin1String("GET "))) << chamada.toStdString();
    for (const QString& linha :
         {QStringLiteral("Viagem Faturada encontrada"), QStringLiteral("Entrega encontrada")})
        EXPECT_TRUE(m_log.contem(linha, edoc::cor::sucesso())) << linha.toStdString();
    // One line from each level, trip, delivery, note and item, shows that the send walks down the
    // whole tree and skips at every level.
    for (const QString& linha :
         {QStringLiteral("Viagem já está integrado com Ravex"),
          QStringLiteral("Entrega do pedido: 604001 já está integrado com Ravex"),
          QStringLiteral("Nota Fiscal Documento: 1302 Série: 1 já está integrado com Ravex"),
          QStringLiteral("Item Nota Fiscal: 72 já está integrado com Ravex")})
        EXPECT_TRUE(m_log.contem(linha, integracoes::cor::destaque())) << linha.toStdString();
    EXPECT_TRUE(pendencias().isEmpty()) << pendencias().join(QLatin1Char('\n')).toStdString();
}

TEST_F(RavexViagem, CancelaSendsTheReasonAndForgetsEveryIdOfTheTrip)
{
    auto m = abrirRavex();
    m->executarAcao(Acao::Envia);
    // Without stored ids the check for empty ones after the cancelling would prove nothing, so the
    // test stops here if the send failed.
    ASSERT_EQ(ids().toString(), QStringLiteral("5001|5002,5003|5004,5006|5005,5007"));
    m->executarAcao(Acao::Cancela);
    const auto cancelamento = requisicoesDe(QStringLiteral("/viagensfaturadas/5001/cancelar"));
    ASSERT_EQ(cancelamento.size(), 1);
    EXPECT_EQ(cancelamento.at(0).metodo, "PUT");
    EXPECT_EQ(cancelamento.at(0).corpo, R"({"motivoId":20020})");
    // Cancelling the trip clears the ids of its deliveries, notes and items too, not just its own.
    EXPECT_EQ(ids().toString(), QStringLiteral("|,|,|,"));
    EXPECT_TRUE(m_log.contem(QStringLiteral("Viagem Faturada cancelada com sucesso"), edoc::cor::sucesso()));
    EXPECT_EQ(m_ravex.viagemFaturada(QStringLiteral("604")), 0);

    // Sent again, the trip is a new one.
    m->executarAcao(Acao::Envia);
    // The first send used 5001 to 5007, so 5008 proves a newly created trip and not the old one
    // found again.
    EXPECT_EQ(m_ravex.viagemFaturada(QStringLiteral("604")), 5008);
    EXPECT_EQ(m_ravex.conteudoViagem(QStringLiteral("604")).notas, 2);
}

// What a reply that is no success, or no reply, does to each step: its line, the ids kept, the
// pending row, and where the send stops.
TEST_F(RavexViagem, RefusalsAndFailuresStopTheSendWithTheirLineAndAPendingRow)
{
    // In most cases the send stops at the failing step and the ids stored before it remain. The
    // malformed item reply is different: the first item gets no id, but the send goes on, so the
    // second note takes 5005 and its item 5006. Pending rows end in "Servidor" for the 500 and in
    // "Falha" for a missing reply or an unusable body, even under 201.
    const struct
    {
        const char* caso;
        Roteiro roteiro;
        // "{url}" stands for the address of the service, which is filled in when the case runs.
        QString linha; // red
        // What must be stored after the failure, in the form that ids() returns.
        QString ids;
        // The only pending row allowed; the list is compared as a whole.
        QString pendencia;
    } casos[] = {
        {"201 is no success",
         {.metodo = "POST",
          .caminho = "/api/viagensfaturadas",
          .resposta = RespostaHttp::binario("{\"success\":true,\"data\":9}", "application/json", 201)},
         "{\"success\":true,\"data\":9}",
         "|,|,|,",
         "Envio de Viagem Faturada Pendente INCLUSÃO|Integração Pendente (Falha)"},
        {"an id that is an object",
         {.metodo = "POST",
          .caminho = "/api/viagensfaturadas",
          .resposta = RespostaHttp::binario("{\"success\":true,\"data\":{\"id\":7}}", "application/json")},
         "Atenção! Falha no Envio de Viagem Faturada - {\"success\":true,\"data\":{\"id\":7}}, verique no "
         "console de integração",
         "|,|,|,",
         "Envio de Viagem Faturada Pendente INCLUSÃO|Integração Pendente (Falha)"},
        {"refused delivery",
         {.metodo = "POST",
          .caminho = "/api/viagensfaturadas/5001/entregas",
          .resposta = RespostaHttp::binario("{\"success\":false,\"message\":\"Ponto inválido\"}",
                                            "application/json")},
         "{\"success\":false,\"message\":\"Ponto inválido\"}",
         "5001|,|,|,",
         "Envio de Entrega Pendente INCLUSÃO|Integração Pendente (Falha)"},
        {"500 on a delivery",
         {.metodo = "POST",
          .caminho = "/api/viagensfaturadas/5001/entregas",
          .resposta = RespostaHttp::texto("falhou", 500)},
         "Atenção! Falha no Envio de Entrega - falhou, verique no console de integração",
         "5001|,|,|,",
         "Envio de Entrega Pendente INCLUSÃO|Integração Pendente (Servidor)"},
        {"dropped note",
         {.metodo = "POST",
          .caminho = "/api/viagensfaturadas/5001/entregas/5002/notasfiscais",
          .falha = Falha::DerrubarAntes,
          .fixo = true},
         "Atenção! Falha no Envio de Notas Fiscais - REST request failed: Falha de comunicação com "
         "{url}/api/viagensfaturadas/5001/entregas/5002/notasfiscais: o servidor encerrou a conexão sem responder — "
         "Connection closed, verique no console de integração",
         "5001|5002,5003|,|,",
         "Envio de Nota Fiscal Pendente INCLUSÃO|Integração Pendente (Falha)"},
        {"lookup past the time-out",
         {.metodo = "GET",
          .caminho = "/api/viagensfaturadas/identificador/604",
          .atrasoMs = 1500,
          .fixo = true},
         "Atenção! Falha no Localiza Viagem Faturada - REST request failed: Tempo esgotado aguardando a resposta de "
         "{url}/api/viagensfaturadas/identificador/604 (0,4 s)., verifique no console de integração",
         "|,|,|,",
         "Localiza Viagem Faturada Pendente INCLUSÃO|Integração Pendente (Falha)"},
        {"malformed item reply",
         {.metodo = "POST",
          .caminho = "/api/viagensfaturadas/5001/entregas/5002/notasfiscais/5004/itens",
          .resposta = RespostaHttp::binario("[1]", "application/json")},
         "Atenção! Falha no Envio de Itens da Nota Fiscal - [1], verique no console de integração",
         "5001|5002,5003|5004,5005|,5006",
         "Envio Itens da Nota Fiscal Pendente INCLUSÃO|Integração Pendente (Falha)"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Each case needs a fresh start: the ids count from 5001 again, and the time-out case
        // expects no stored ids although the case before it left three. The frame lives inside the
        // lambda and is gone when it returns.
        comRavexNovo([&](standin::RavexStandin& ravex) {
            // The script goes to the case's own service, the lambda's parameter, and not to
            // m_ravex.
            ravex.http().roteirizar(caso.roteiro);
            auto m = abrirRavex();
            // Must lie below the scripted delay of 1500 ms for the lookup to time out; it is also
            // the "0,4 s" in the expected line.
            m->configuracao.tempoLimiteMs = 400;
            m->executarAcao(Acao::Envia);
            // A failure without a reply names its cause.
            EXPECT_TRUE(m_log.contem(QString(caso.linha).replace(QStringLiteral("{url}"), ravex.http().urlBase()),
                                     edoc::cor::falha()))
                << m_log.textos().join(QLatin1Char('\n')).toStdString();
            // The closing line appears exactly when the second item got its id, which among these
            // cases happens only after the malformed item reply.
            EXPECT_EQ(m_log.contem(QStringLiteral("Notas Fiscal Concluída"), edoc::cor::sucesso()),
                      caso.ids.endsWith(QLatin1String("5006")));
            EXPECT_EQ(ids().toString(), caso.ids);
            EXPECT_EQ(pendencias(), QStringList{caso.pendencia});
        });
    }
}

TEST_F(RavexViagem, ANoteWhoseItemsHaveNoResourceKeepsItsIdAndFailsTheSend)
{
    // With this row gone the item step has no resource to call, so it fails before any request is
    // made.
    exec(QStringLiteral(
        "DELETE FROM MERVA_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'enviarItensNotasFiscais'"));
    auto m = abrirRavex();
    m->executarAcao(Acao::Envia);
    const QStringList linhas = m_log.textos();
    const qsizetype pendente =
        linhas.indexOf(QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração"));
    // indexOf gives -1 when the line is missing, and the access below would then read an unrelated
    // line. The failure of the note has to come directly after the line about the resource.
    ASSERT_GE(pendente, 0) << linhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        linhas.at(pendente + 1).startsWith(QStringLiteral("Atenção! Falha no Envio de Notas Fiscais - ")));
    // The first note was accepted as 5004 and keeps its id although its items failed. Unlike after
    // a malformed item reply, the second note is not sent, so a single request for notes is
    // counted.
    EXPECT_EQ(ids().toString(), QStringLiteral("5001|5002,5003|5004,|,"));
    EXPECT_EQ(requisicoesDe(QStringLiteral("/notasfiscais")).size(), 1);
}

TEST_F(RavexViagem, ARomaneioThatIsNoBilledTripIsNotSent)
{
    // One returned note, 604002, is enough to bar the whole romaneio, though its other note has no
    // return.
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA) "
                        "VALUES (1, 604002)"));
    auto m = abrirRavex();
    m->executarAcao(Acao::Envia);
    EXPECT_TRUE(m->vErro);
    EXPECT_TRUE(m_log.contem(
        QStringLiteral("Romaneio 604 não pode ser integrado com Ravex: cancelado, com transbordo ou com "
                       "nota devolvida."),
        edoc::cor::falha()));
    // The check comes before the first lookup, so not even a GET goes out.
    EXPECT_TRUE(chamadas().isEmpty());
}

} // namespace
