#include "edoc_core/chave_forma_emissao.h"
#include "edoc_core/nfe/contingencia_nfe.h"
#include "edoc_core/nfe/envio_nfe.h"
#include "edoc_core/nfe/resolucao_nfe.h"
#include "nfe_fixture.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/trechos_xml.h"
#include "standin/services/sefaz/sefaz_simulada.h"

#include <gtest/gtest.h>

// An NF-e issued in each contingency mode, from the send to its authorisation by the authority's
// stand-in: keyed for its mode, with when and why it entered contingency.
namespace {

using standin::sefaz::Componente;

const QString kMotivo = QStringLiteral("SEFAZ PR fora do ar desde as 13h");

struct ModoContingencia
{
    const char* nome;
    kit::ModoNFe modo;
    short codigo;
    const char* descricao;
    // The service the note's first message goes to, and which one.
    const char* autorizador;
    const char* servico;
    // Authorised at once (SVC, EPEC with its re-send), or registered and authorised on resolve.
    bool autorizadaNoEnvio;
};

const ModoContingencia kModos[] = {
    {"SvcAn", kit::ModoNFe::moSVCAN, 6, "SVC-AN", "SVC-AN", "NFeAutorizacao4", true},
    {"SvcRs", kit::ModoNFe::moSVCRS, 7, "SVC-RS", "SVC-RS", "NFeAutorizacao4", true},
    {"Epec", kit::ModoNFe::moEPEC, 4, "EPEC", "EPEC", "NFeRecepcaoEvento4", true},
    {"FsDa", kit::ModoNFe::moNormal, 5, "FS-DA", nullptr, nullptr, false},
};

class ContingenciaNFe : public NFeFixture, public ::testing::WithParamInterface<ModoContingencia>
{
protected:
    QString coluna(const char* nome, int id)
    {
        return valor(QStringLiteral("SELECT %1 FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID").arg(QLatin1String(nome)),
                     {{"ID", id}})
            .toString();
    }
    db::Query& selecao(int id)
    {
        m_selecao = std::make_unique<db::Query>();
        m_selecao->setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, FORMA_EMISSAO, TIPO_DOCUMENTO, "
                                             "CHAVE_ACESSO, SITUACAO, NUMERO_RECIBO, ARQUIVO_NFE "
                                             "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = %1")
                                  .arg(id));
        m_selecao->open();
        return *m_selecao;
    }
    ConfiguracaoEnvioNFe configuracao(const TFormaEmissao& forma)
    {
        ConfiguracaoEnvioNFe c;
        c.intervaloConsulta = 0;
        c.descricaoFormaEmissao = forma.descricao;
        c.opcoesTX2.rotuloAmbiente = QStringLiteral("Homologação");
        c.aplicarFormaEmissao = [forma](TNFe& nota) { aplicarFormaEmissaoNFe(nota, forma, kMotivo); };
        c.voltarModoNormal = [](double id) { setarFormaEmissaoNFe(int(id), 1, kMotivo); };
        return c;
    }
    void enviar(int id, const ModoContingencia& modo)
    {
        m_nfe->setModoOperacao(modo.modo);
        const TFormaEmissao forma{modo.codigo, QString::fromLatin1(modo.descricao)};
        EnvioNFe(*m_nfe, m_log, configuracao(forma)).enviarNFeFacade(selecao(id), {});
    }
    void resolver(int id)
    {
        m_nfe->setModoOperacao(kit::ModoNFe::moNormal);
        EnvioNFe envio(*m_nfe, m_log, configuracao({1, QStringLiteral("Normal")}));
        ResolucaoNFe(envio, *m_nfe, m_log, {}).resolverNFeFacade(selecao(id), {1, QStringLiteral("Normal")});
    }
    // The authorised note as the authority keeps it: its key names its issue mode, and it says when
    // and why it entered contingency.
    void esperarAutorizadaEmContingencia(int id, int tpEmis)
    {
        const QString chave = coluna("CHAVE_ACESSO", id);
        EXPECT_EQ(coluna("SITUACAO", id), QStringLiteral("A")) << m_log.textos().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(chave.mid(34, 1), QString::number(tpEmis));
        EXPECT_EQ(chave.right(1).toInt(), kit::digitoChave(chave.left(43)));
        const standin::sefaz::EstadoDocumento autoridade = m_sefaz.inspecao().estado(chave);
        EXPECT_EQ(autoridade.situacao, QStringLiteral("AUTORIZADO"));
        EXPECT_EQ(coluna("NUMERO_PROTOCOLO", id), autoridade.nProt);
        const QString xml = coluna("ARQUIVO_NFE", id);
        EXPECT_TRUE(xml.contains(QStringLiteral("<nfeProc")));
        EXPECT_EQ(kit::textoDoElemento(xml, QStringLiteral("tpEmis")), QString::number(tpEmis));
        EXPECT_TRUE(xml.contains(QStringLiteral("<xJust>") + kMotivo + QStringLiteral("</xJust>")));
        // Entered contingency at the database server's clock of the send, in Paraná's time.
        EXPECT_EQ(kit::textoDoElemento(xml, QStringLiteral("dhCont")).left(16), QStringLiteral("2024-03-05T14:08"));
        EXPECT_TRUE(kit::textoDoElemento(xml, QStringLiteral("dhCont")).endsWith(QStringLiteral("-03:00")));
    }

    std::unique_ptr<db::Query> m_selecao;
};

TEST_P(ContingenciaNFe, TheNoteIsKeyedForItsModeAndAuthorisedWithItsContingencyTimeAndReason)
{
    const ModoContingencia& modo = GetParam();
    enviar(3501, modo);
    if (modo.servico)
        EXPECT_EQ(m_sefaz.inspecao().atendimentos(QLatin1String(modo.servico)).value(0).autorizador,
                  QLatin1String(modo.autorizador));
    if (!modo.autorizadaNoEnvio) {
        // Registered by the kit, printed on the security form: nothing reached the authority yet.
        EXPECT_EQ(coluna("SITUACAO", 3501), QStringLiteral("P"));
        EXPECT_TRUE(m_sefaz.inspecao().atendimentos(QStringLiteral("NFeAutorizacao4")).isEmpty());
        EXPECT_TRUE(m_log.textos().filter(QStringLiteral("NFe emitida em Contingência FS-DA")).size() == 1)
            << m_log.textos().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(nfeContingenciaPendente(3501));
        // Back in normal mode, the resolve transmits the very note it registered.
        const QString assinada = coluna("ARQUIVO_NFE", 3501);
        resolver(3501);
        EXPECT_TRUE(coluna("ARQUIVO_NFE", 3501).contains(kit::trechosDoElemento(assinada, QStringLiteral("Signature")).value(0)));
    }
    esperarAutorizadaEmContingencia(3501, modo.codigo);
    EXPECT_EQ(coluna("FORMA_EMISSAO", 3501).toInt(), modo.codigo);
}

INSTANTIATE_TEST_SUITE_P(Modos, ContingenciaNFe, ::testing::ValuesIn(kModos),
                         [](const auto& info) { return std::string(info.param.nome); });

class ContingenciaNFeCaminhos : public ContingenciaNFe
{
};

// The normal service is down when the note is issued in EPEC: the event is registered, the note's
// re-send fails, and the note waits in process with its signed document until a resolve in normal
// mode transmits it.
TEST_F(ContingenciaNFeCaminhos, ANoteWhoseResendFailedIsTransmittedAsSignedByTheResolve)
{
    m_sefaz.roteiro().status(Componente::NFe, QStringLiteral("PR"), QStringLiteral("normal"), QStringLiteral("108"),
                             QStringLiteral("Servico Paralisado Momentaneamente"), true);
    enviar(3502, kModos[2]);
    EXPECT_EQ(coluna("SITUACAO", 3502), QStringLiteral("P"));
    EXPECT_EQ(m_sefaz.inspecao().estado(coluna("CHAVE_ACESSO", 3502)).situacao, QStringLiteral("EPEC_REGISTRADO"));
    ASSERT_TRUE(nfeContingenciaPendente(3502)) << coluna("ARQUIVO_NFE", 3502).left(300).toStdString();

    m_sefaz.roteiro().status(Componente::NFe, QStringLiteral("PR"), QStringLiteral("normal"), QStringLiteral("107"),
                             QStringLiteral("Servico em Operacao"));
    resolver(3502);
    esperarAutorizadaEmContingencia(3502, 4);
}

// The authority keys nothing it did not register: a note of tpEmis 4 without its EPEC is refused
// with 468 and goes back to typing with the normal issue mode, whose key it then takes again.
TEST_F(ContingenciaNFeCaminhos, AnEpecNoteWithoutItsEventIsRefusedAndTakesTheNormalKeyAgain)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4, SITUACAO = 'P', CHAVE_ACESSO = :CHAVE "
                        "WHERE ID_NOTA_FISCAL = 3503"),
         {{"CHAVE", chaveComFormaEmissao(chaveDaNota(3503), 4)}});
    EnvioNFe envio(*m_nfe, m_log, configuracao({4, QStringLiteral("EPEC")}));
    envio.enviarNFeUnitaria(3503);
    EXPECT_TRUE(m_log.textos().join(QLatin1Char('\n')).contains(QStringLiteral("sem EPEC correspondente")))
        << m_log.textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(coluna("SITUACAO", 3503), QStringLiteral("D"));
    EXPECT_EQ(coluna("FORMA_EMISSAO", 3503).toInt(), 1);

    enviar(3503, {"Normal", kit::ModoNFe::moNormal, 1, "Normal", nullptr, nullptr, true});
    EXPECT_EQ(coluna("SITUACAO", 3503), QStringLiteral("A")) << m_log.textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(coluna("CHAVE_ACESSO", 3503), chaveDaNota(3503));
    EXPECT_FALSE(coluna("ARQUIVO_NFE", 3503).contains(QStringLiteral("<dhCont>")));
}

// The key changes in one piece: on the note and wherever a document still in typing names it; a
// document already sent keeps the key it was signed with.
TEST_F(ContingenciaNFeCaminhos, TheNewKeyReachesEveryDocumentInTypingThatNamesTheNote)
{
    const QString antiga = chaveDaNota(3504);
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = CASE ID_CTE WHEN 501 THEN 'D' ELSE 'A' END "
                        "WHERE ID_CTE IN (501, 502)"));
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = 7"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 3505"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, NFE_CHAVE_ACESSO) "
                        "VALUES (99801, 501, :CHAVE)"),
         {{"CHAVE", antiga}});
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, NFE_CHAVE_ACESSO) "
                        "VALUES (99802, 502, :CHAVE)"),
         {{"CHAVE", antiga}});
    exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, CHAVE_ACESSO) "
                        "VALUES (99803, 7, 3, :CHAVE)"),
         {{"CHAVE", antiga}});
    exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_REFERENCIADA (ID_REFERENCIA, ID_NOTA_FISCAL, TIPO, CHAVE_ACESSO) "
                        "VALUES (99804, 3505, 'D', :CHAVE)"),
         {{"CHAVE", antiga}});

    setarFormaEmissaoNFe(3504, 7, kMotivo);
    const QString nova = chavearNFeParaFormaEmissao(3504);
    EXPECT_EQ(nova, chaveComFormaEmissao(antiga, 7));
    EXPECT_EQ(nova.mid(34, 1), QStringLiteral("7"));
    EXPECT_EQ(coluna("CHAVE_ACESSO", 3504), nova);
    const auto chaveEm = [this](const char* sql) { return valor(QLatin1String(sql)).toString(); };
    EXPECT_EQ(chaveEm("SELECT NFE_CHAVE_ACESSO FROM MERVA_FIS.CTE_DOCUMENTO WHERE ID_CTE_DOCUMENTO = 99801"), nova);
    EXPECT_EQ(chaveEm("SELECT NFE_CHAVE_ACESSO FROM MERVA_FIS.CTE_DOCUMENTO WHERE ID_CTE_DOCUMENTO = 99802"), antiga);
    EXPECT_EQ(chaveEm("SELECT CHAVE_ACESSO FROM MERVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE_DOCUMENTO = 99803"), nova);
    EXPECT_EQ(chaveEm("SELECT CHAVE_ACESSO FROM MERVA_NFE.NOTA_REFERENCIADA WHERE ID_REFERENCIA = 99804"), nova);
    // Keyed already: nothing changes; back to normal, the normal key again.
    EXPECT_EQ(chavearNFeParaFormaEmissao(3504), nova);
    setarFormaEmissaoNFe(3504, 1, kMotivo);
    EXPECT_EQ(chavearNFeParaFormaEmissao(3504), antiga);
    EXPECT_EQ(chaveEm("SELECT NFE_CHAVE_ACESSO FROM MERVA_FIS.CTE_DOCUMENTO WHERE ID_CTE_DOCUMENTO = 99801"), antiga);
}

} // namespace
