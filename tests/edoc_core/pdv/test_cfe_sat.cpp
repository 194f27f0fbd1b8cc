#include "edoc_core/pdv/U_SAT.h"
#include "edoc_core/pdv/cfe_sat.h"
#include "manager_fixture.h"
#include "platform/kit/identificacao.h"
#include "painel_gravado.h"
#include "platform/net/form_encoding.h"
#include "platform/net/http_client.h"

namespace {

using standin::RequisicaoGravada;

class CFeSatTest : public ManagerTest
{
protected:
    CFeSatTest()
    {
        exec(QStringLiteral("UPDATE MERVA_PDV.PDV SET SAT_PORTA = :p, FORMA_IMPRESSAO = 'E'"),
             {{"p", servicos.portas().sat}});
    }
    standin::SatStandin& sat() { return servicos.sat(); }
    QString situacao(int id)
    {
        return valor(QStringLiteral("SELECT SITUACAO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = :i"), {{"i", id}}).toString();
    }
    QList<RequisicaoGravada> requisicoes(const QString& operacao)
    {
        QList<RequisicaoGravada> lista;
        for (const RequisicaoGravada& r : sat().http().requisicoes())
            if (r.caminho().endsWith(QStringLiteral("/nfce/") + operacao))
                lista << r;
        return lista;
    }
    // The coupon issued at the SAT (and authorised in the row).
    QString emitir(int id)
    {
        return EnviarCFeSAT(id, &painel, {}, TTipoEnvioNFCe::TeCFE).chaveAcesso;
    }

    PainelGravado painel;
};

TEST_F(CFeSatTest, ACouponIsSentAsOneEncodedTx2ConsultedAuthorisedAndPrinted)
{
    TFormaEmissao normal;
    normal.codigo = 1;
    const TRetornoManager r = EnviarCFeSAT(1, &painel, normal, TTipoEnvioNFCe::TeCFE);

    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    // The tape tells the send from start to end.
    const qsizetype inicio = painel.log.indexOf(QStringLiteral("#000000: Início do Envio da CFe ao SAT"));
    ASSERT_GE(inicio, 2) << painel.log.join('\n').toStdString();
    EXPECT_EQ(painel.log.mid(inicio + 1, 5),
              (QStringList{"#000000:  ", "#000000:    Enviando arquivo...", "#000000:    Aguardando retorno do SAT...",
                           "#000000:    Processando retorno do SAT...", "#008000:    Autorizado o uso da CFe"}));
    EXPECT_EQ(painel.log.mid(painel.log.size() - 3),
              (QStringList{"#000000:  ", "#000000: Término do Envio da CFe ao SAT", "#000000: " + QString(40, '-')}));
    EXPECT_EQ(r.codigoRetorno, QStringLiteral("100"));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("Autorizado o uso da CFe pelo SAT."));
    // The CF-e's key: the emitter, model 59, the equipment's serial number, a right check digit.
    EXPECT_TRUE(kit::chaveValida(r.chaveAcesso)) << r.chaveAcesso.toStdString();
    EXPECT_EQ(r.chaveAcesso.mid(6, 16), QStringLiteral("1111111111111159"));
    EXPECT_EQ(r.chaveAcesso.mid(22, 9), QStringLiteral("900000001"));

    const QList<RequisicaoGravada> envios = requisicoes(QStringLiteral("envia"));
    ASSERT_EQ(envios.size(), 1);
    EXPECT_FALSE(envios.first().corpo.contains('=')) << "one encoded text, no field name";
    const QStringList tx2 = net::formDecode(envios.first().corpo).split(QStringLiteral("\r\n"));
    EXPECT_EQ(tx2.mid(0, 4), (QStringList{"Formato=tx2", "IdIntegracao=1", "INCLUIR", "VERSAODADOSENT_A03=0.08"}));
    // Homologation identities; an unidentified consumer has no address.
    for (const char* linha : {"CNPJ_B11=22222222222222", "CNPJ_C02=11111111111111", "IE_C12=111111111111",
                              "NUMEROCAIXA_B14=001", "CNPJ_E02=", "INDRATISSQN_C16=N", "XPROD_I04=Linguica toscana",
                              "QCOM_I08=1.2000", "CST_N07=00", "PPIS_Q09=0.0165", "CMP_WA03=01", "VMP_WA04=40.00",
                              "Impressora=Bematech Caixa 1"})
        EXPECT_TRUE(tx2.contains(QString::fromUtf8(linha))) << linha;
    EXPECT_TRUE(tx2.filter(QStringLiteral("XLGR_G02")).isEmpty());
    EXPECT_EQ(tx2.last(), QStringLiteral("SALVAR"));

    EXPECT_EQ(situacao(1), QStringLiteral("A"));
    EXPECT_EQ(valor(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 1")).toString(),
              r.chaveAcesso);
    EXPECT_TRUE(valor(QStringLiteral("SELECT TXT2 FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 1"))
                    .toString()
                    .startsWith(QLatin1String("Formato=tx2\r\nIdIntegracao=1")));
    EXPECT_FALSE(valor(QStringLiteral("SELECT DATA_AUTORIZACAO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 1")).isNull());
    const QList<RequisicaoGravada> impressoes = requisicoes(QStringLiteral("imprime"));
    ASSERT_EQ(impressoes.size(), 1);
    EXPECT_EQ(impressoes.first().valorConsulta(QStringLiteral("Impressora")), QStringLiteral("Bematech Caixa 1"));
    EXPECT_EQ(impressoes.first().valorConsulta(QStringLiteral("ModoImpressao")), QStringLiteral("impressora"));
}

TEST_F(CFeSatTest, ARefusedSendIsReturnedAndLeavesTheCouponInProcess)
{
    sat().recusarProximoEnvio(QStringLiteral("06010"), QStringLiteral("Erro de validacao"));
    TRetornoManager r;
    ASSERT_NO_THROW(r = EnviarCFeSAT(1, &painel, {}, TTipoEnvioNFCe::TeCFE));
    const QString esperado = QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\r"
                                            "Problema ao Enviar CFe ao SAT: 000001||06010|Erro de validacao");
    EXPECT_TRUE(r.descricaoRetorno.startsWith(esperado)) << r.descricaoRetorno.toStdString();
    EXPECT_TRUE(r.situacao.isEmpty());
    EXPECT_TRUE(painel.log.filter(QStringLiteral("#ff0000:    ") + esperado).size() == 1);
    EXPECT_EQ(painel.log.last(), QStringLiteral("#000000: ") + QString(40, '-'));
    EXPECT_EQ(situacao(1), QStringLiteral("P"));

    // Settings the SAT cannot work without are refused before the coupon is touched.
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 1"));
    exec(QStringLiteral("UPDATE MERVA_PDV.PDV SET SAT_PORTA = NULL"));
    const qsizetype linhas = painel.log.size();
    EXPECT_THROW(EnviarCFeSAT(1, &painel, {}, TTipoEnvioNFCe::TeCFE), platform::Error);
    EXPECT_EQ(painel.log.size(), linhas);
    EXPECT_EQ(situacao(1), QStringLiteral("D"));
}

// The SAT reads the sale before issuing it: each broken content is refused with its rejection
// code, issues nothing and takes no number.
TEST_F(CFeSatTest, TheSatRefusesAWrongSaleWithItsRejectionCode)
{
    emitir(1);
    const QString valido = sat().cupom(QStringLiteral("1"))->tx2;
    const QString numero = sat().cupom(QStringLiteral("1"))->numero;
    ASSERT_TRUE(valido.contains(QLatin1String("\r\nVMP_WA04=40.00\r\n"))) << valido.toStdString();

    net::HttpClient cliente;
    cliente.setErrorOnStatus(false);
    cliente.setHeader("Cookie", "ManagerAPIWeb=cnpj=47382915000172&grupo=demo&usuario=mdfe&senha=demo-edoc;");
    const auto enviar = [&](const QString& texto) {
        return cliente
            .post(QUrl(QStringLiteral("http://127.0.0.1:%1/ManagerAPIWeb/nfce/envia").arg(sat().porta())),
                  net::formEncode(texto), "application/x-www-form-urlencoded")
            .text();
    };
    // Each case: what is replaced in the valid sale (a whole line, or a line dropped), the code.
    struct Caso
    {
        const char* de;
        const char* para;
        const char* codigo;
    };
    const Caso casos[] = {
        {"VERSAODADOSENT_A03=0.08", "VERSAODADOSENT_A03=0.05", "1001"},
        {"CNPJ_B11=22222222222222", "CNPJ_B11=2222222222", "1221"},
        {"NUMEROCAIXA_B14=001", "NUMEROCAIXA_B14=1", "1223"},
        {"CNPJ_C02=11111111111111", "", "1225"},
        {"IE_C12=111111111111", "IE_C12=", "1226"},
        {"CNPJ_E02=", "CNPJ_E02=123", "1235"},
        {"XPROD_I04=Linguica toscana", "", "1401"},
        {"QCOM_I08=1.2000", "QCOM_I08=0.0000", "1403"},
        {"CST_N07=00", "", "1410"},
        {"NCM_I05=16010000", "NCM_I05=ABC", "1407"},
        {"CST_N07=00", "CST_N07=77", "1413"},
        {"PICMS_N08=12.00", "PICMS_N08=abc", "1415"},
        {"PICMS_N08=12.00", "", "1415"},
        {"CST_Q07=01", "CST_Q07=XX", "1411"},
        {"PPIS_Q09=0.0165", "PPIS_Q09=1.65", "1416"},
        {"CST_S07=01", "CST_S07=50", "1412"},
        {"VBC_S08=37.80", "", "1417"},
        {"VMP_WA04=40.00", "VMP_WA04=0.00", "1752"},
        {"CMP_WA03=01", "CMP_WA03=07", "1751"},
        {"VMP_WA04=40.00", "VMP_WA04=1.00", "1753"},
    };
    for (const Caso& caso : casos) {
        QStringList linhas = valido.split(QStringLiteral("\r\n"));
        const qsizetype i = linhas.indexOf(QLatin1String(caso.de));
        ASSERT_GE(i, 0) << caso.de;
        if (*caso.para)
            linhas[i] = QLatin1String(caso.para);
        else
            linhas.removeAt(i);
        linhas.replace(1, QStringLiteral("IdIntegracao=900"));
        const QString resposta = enviar(linhas.join(QStringLiteral("\r\n")));
        EXPECT_TRUE(resposta.contains(QStringLiteral("||06010|Erro de validação do conteúdo: rejeição %1 - ")
                                          .arg(QLatin1String(caso.codigo))))
            << caso.de << " -> " << resposta.toStdString();
        EXPECT_FALSE(sat().cupom(QStringLiteral("900")).has_value()) << caso.de;
    }
    // A payment summing less than the items is named with both values.
    QString curto = valido;
    curto.replace(QStringLiteral("VMP_WA04=40.00"), QStringLiteral("VMP_WA04=1.00"));
    EXPECT_TRUE(enviar(curto).contains(QStringLiteral("Somatório dos meios de pagamento (1.00) inferior ao valor total")));
    // The valid sale is still issued, with the next number.
    QString outro = valido;
    outro.replace(QStringLiteral("IdIntegracao=1\r\n"), QStringLiteral("IdIntegracao=900\r\n"));
    EXPECT_TRUE(enviar(outro).contains(QStringLiteral("|06000|Emitido com sucesso")));
    EXPECT_EQ(sat().cupom(QStringLiteral("900"))->numero.toInt(), numero.toInt() + 1);
}

// The simplified regime's code goes whole (102), as the CF-e's group has it, and the SAT takes it;
// a code the CF-e has no group for is refused. Every key the SAT issues carries its check digit.
TEST_F(CFeSatTest, ASimplifiedRegimeCouponGoesWithItsWholeCode)
{
    const QString chave = emitir(2);
    EXPECT_EQ(situacao(2), QStringLiteral("A"));
    EXPECT_TRUE(kit::chaveValida(chave)) << chave.toStdString();
    EXPECT_NE(chave, emitir(1));

    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 2"));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_ITEM SET ICMS_CST = '201' WHERE ID_CUPOM = 2"));
    const TRetornoManager r = EnviarCFeSAT(2, &painel, {}, TTipoEnvioNFCe::TeCFE);
    EXPECT_TRUE(r.descricaoRetorno.contains(QStringLiteral("rejeição 1414 - Item 1: CSOSN (CSOSN_N10) inválido: 201")))
        << r.descricaoRetorno.toStdString();
}

// A coupon whose payments do not cover it comes back with the SAT's rejection, in process.
TEST_F(CFeSatTest, ACouponPaidShortIsRefusedByTheSatAndStaysInProcess)
{
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM_RECEBIMENTO SET VALOR = 1 WHERE ID_CUPOM = 1"));
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET VALOR_TROCO = 0 WHERE ID_CUPOM = 1"));
    const TRetornoManager r = EnviarCFeSAT(1, &painel, {}, TTipoEnvioNFCe::TeCFE);
    EXPECT_TRUE(r.descricaoRetorno.contains(QStringLiteral("|06010|Erro de validação do conteúdo: rejeição 1753 - ")))
        << r.descricaoRetorno.toStdString();
    EXPECT_TRUE(r.situacao.isEmpty());
    EXPECT_EQ(situacao(1), QStringLiteral("P"));
    EXPECT_FALSE(sat().cupom(QStringLiteral("1")).has_value());
}

TEST_F(CFeSatTest, ResendFollowsTheSatOrSendsTheCouponAgain)
{
    // Cancelled at the SAT, authorised in the row: the row follows and the answer is true.
    const QString chave = emitir(1);
    standin::CupomSat cancelado = *sat().cupom(QStringLiteral("1"));
    cancelado.status = QStringLiteral("07000");
    sat().limpar();
    sat().adicionarCupom(cancelado);
    EXPECT_TRUE(ReenviarCFe(1, &painel, {}, QStringLiteral("MERVA"), TTipoEnvioNFCe::TeCFE));
    EXPECT_EQ(situacao(1), QStringLiteral("C"));
    EXPECT_TRUE(painel.log.contains(QStringLiteral("#000000:    Atualização realizada!")));

    // Unknown at the SAT and in process here: back to typing, then really sent again.
    exec(QStringLiteral("UPDATE MERVA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 2"));
    EXPECT_TRUE(ReenviarCFe(2, &painel, {}, QStringLiteral("MERVA"), TTipoEnvioNFCe::TeCFE));
    EXPECT_EQ(requisicoes(QStringLiteral("envia")).size(), 1);
    EXPECT_EQ(situacao(2), QStringLiteral("A"));
    const QStringList tx2 = net::formDecode(requisicoes(QStringLiteral("envia")).first().corpo).split("\r\n");
    for (const char* linha : {"CNPJ_E02=12345678000195", "XLGR_G02=Rua Comendador Araujo", "XMUN_G06=Curitiba",
                              "CSOSN_N10=102", "CMP_WA03=03", "VMP_WA04=120.00"})
        EXPECT_TRUE(tx2.contains(QString::fromUtf8(linha))) << linha;
}

TEST_F(CFeSatTest, CancellingCommitsOnlyWhatTheSatConfirms)
{
    const QString chave = emitir(1);
    dialogs.answer(ui::Button::Ok);

    // A refusal leaves the coupon authorised.
    sat().recusarProximoCancelamento(QStringLiteral("07007"), QStringLiteral("Prazo expirado"));
    CancelarCFe(1, chave, QStringLiteral("Cliente desistiu"), &painel, QStringLiteral("MERVA"), TTipoEnvioNFCe::TeCFE);
    EXPECT_EQ(situacao(1), QStringLiteral("A"));
    EXPECT_TRUE(painel.log.contains(
        QStringLiteral("#ff0000:    \r Problema ao Cancelar CFe pelo SAT. \r07007: Prazo expirado")));

    // The SAT only ever gets the key.
    CancelarCFe(1, chave, QStringLiteral("Cliente desistiu"), &painel, QStringLiteral("MERVA"), TTipoEnvioNFCe::TeCFE);
    EXPECT_EQ(situacao(1), QStringLiteral("C"));
    EXPECT_EQ(net::formDecode(requisicoes(QStringLiteral("cancela")).last().corpo), QStringLiteral("chavenota=") + chave);
    EXPECT_EQ(sat().cupom(QStringLiteral("1"))->status, QStringLiteral("07000"));
    EXPECT_EQ(valor(QStringLiteral("SELECT CANCELAMENTO_USER FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 1")).toString(),
              QStringLiteral("MERVA"));
    // The coupon keeps the reason the user typed; the SAT got none.
    EXPECT_EQ(valor(QStringLiteral("SELECT CANCELAMENTO_MOTIVO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 1")).toString(),
              QStringLiteral("Cliente desistiu"));
    // The SAT's protocol of the cancellation is kept.
    EXPECT_FALSE(valor(QStringLiteral("SELECT CANCELAMENTO_PROTOCOLO FROM MERVA_PDV.CUPOM WHERE ID_CUPOM = 1"))
                     .toString()
                     .isEmpty());

    // A coupon not authorised is refused before anything is asked.
    const qsizetype antes = sat().http().requisicoes().size();
    CancelarCFe(1, chave, QStringLiteral("x"), &painel, QStringLiteral("MERVA"), TTipoEnvioNFCe::TeCFE);
    EXPECT_EQ(sat().http().requisicoes().size(), antes);
    EXPECT_TRUE(mensagens().contains(
        QStringLiteral("aviso: Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!")));
}

TEST_F(CFeSatTest, AfterTheCashClosingTheCancellationIsRefusedAndNothingChanges)
{
    const QString chave = emitir(1);
    dialogs.answer(ui::Button::Ok);
    exec(QStringLiteral("INSERT INTO MERVA_PDV.FECHAMENTO (SEQUENCIAL_PDV, DATA_FECHAMENTO) VALUES (1, SYSDATE + 1)"));
    EXPECT_THROW(CancelarCFe(1, chave, QStringLiteral("x"), &painel, QStringLiteral("MERVA"), TTipoEnvioNFCe::TeCFE),
                 platform::Abort);
    EXPECT_EQ(situacao(1), QStringLiteral("A"));
    EXPECT_TRUE(requisicoes(QStringLiteral("cancela")).isEmpty());
    EXPECT_TRUE(mensagens().contains(
        QStringLiteral("erro: Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado.")));
}

TEST_F(CFeSatTest, EachCallerHasItsOwnSatObjectAndTheSettingsAreChecked)
{
    emitir(1);
    auto primeiro = std::make_unique<TSAT>(1, TTipoConexao::tcDBE);
    TSAT segundo(1, TTipoConexao::tcBDE);
    primeiro.reset();
    EXPECT_EQ(segundo.ConsultarCFeSAT().situacao, QStringLiteral("A"));
    EXPECT_EQ(segundo.dataEmissao(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));

    const struct
    {
        const char* ajuste;
        const char* desfaz;
        const char* mensagem;
    } casos[] = {
        {"UPDATE MERVA_PDV.PARAMETROS SET SAT_DELIMITADOR = NULL", "UPDATE MERVA_PDV.PARAMETROS SET SAT_DELIMITADOR = '|'",
         "O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado na "
         "merva_pdv.parametros campo sat_delimitador."},
        {"UPDATE MERVA_PDV.PDV SET SAT_SIGN_AC = NULL", "UPDATE MERVA_PDV.PDV SET SAT_SIGN_AC = 'AC'",
         "A assinatura do SAT não está parametrizada."},
        {"UPDATE MERVA_PDV.CLIENTE SET BAIRRO = NULL", "UPDATE MERVA_PDV.CLIENTE SET BAIRRO = 'Centro'",
         "O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no cadastro do "
         "cliente."},
    };
    for (const auto& caso : casos) {
        exec(QString::fromLatin1(caso.ajuste));
        try {
            TSAT recusado(2, TTipoConexao::tcDBE);
            ADD_FAILURE() << caso.ajuste;
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem));
        }
        exec(QString::fromLatin1(caso.desfaz));
    }
    // The consumer "00000000000" needs no address.
    exec(QStringLiteral("UPDATE MERVA_PDV.CLIENTE SET BAIRRO = NULL"));
    EXPECT_NO_THROW(TSAT(1, TTipoConexao::tcDBE));
}

TEST(ReplaceCaracteres, AccentsAndOrdinalsBecomePlainOthersStay)
{
    EXPECT_EQ(TF_SAT::ReplaceCaracteres(QStringLiteral("Açúcar ãÓÜ nº 1ª ñ Ê")),
              QStringLiteral("Acucar aOU n. 1. ñ E"));
}

} // namespace

#include "standin/erp/erp_database.h"
#include "standin/host/global_library.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

TEST(GlobalLibrary, ThePointOfSaleConnectionIsTheHostsSecondOneOnTheSameDatabase)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("erp.db"));
    erp::createDatabaseFile(arquivo);
    EXPECT_EQ(aliasConexaoPDV(), QStringLiteral("Data_Base"));
    {
        host::GlobalLibrary global(arquivo, 1);
        EXPECT_EQ(aliasConexaoPDV(), QStringLiteral("DBXConnection"));
        setarCupomNaoTransmitido(2);
        // Read back through a connection of its own: the write went to the file, committed.
        erp::SqlConnection outra(erp::SqlConnection::uniqueName(QStringLiteral("leitura")), arquivo);
        QSqlQuery q(outra.database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT SITUACAO FROM MERVA_PDV__CUPOM WHERE ID_CUPOM = 2")))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("B"));
    }
    EXPECT_EQ(aliasConexaoPDV(), QStringLiteral("Data_Base"));
}

} // namespace
