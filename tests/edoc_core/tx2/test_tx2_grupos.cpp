#include "edoc_core/tx2/nota_tecnica.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "edoc_core/tx2/tx2_grupos_nfe.h"

#include "mdfe_fixture.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

namespace {

std::string texto(const QStringList& linhas)
{
    return linhas.join(QLatin1Char('\n')).toStdString();
}

// Test tables standing for the note builder's views: the entities allowed to download a note's
// XML, an item's export and fuel-origin rows and drawback, and the note's payments.
class GruposNFe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* ddl :
             {"CREATE TABLE MERVA_NFE.T_AUTORIZADO (ID_NOTA INTEGER, DOCUMENTO VARCHAR2(14))",
              "CREATE TABLE MERVA_NFE.T_ITEM (ID_ITEM INTEGER, DRAWBACK VARCHAR2(20), RE VARCHAR2(20))",
              "CREATE TABLE MERVA_NFE.T_ORIGEM (ID_ITEM INTEGER, ID_ORIGEM INTEGER, RE VARCHAR2(20), "
              "CHAVE VARCHAR2(44), QTD VARCHAR2(20))",
              "CREATE TABLE MERVA_NFE.T_COMBUSTIVEL (ID_ITEM INTEGER, IND INTEGER, UF INTEGER, PERC VARCHAR2(10))",
              "CREATE TABLE MERVA_NFE.T_PAGAMENTO (ID_NOTA INTEGER, CARTAO INTEGER, TPAG VARCHAR2(2), "
              "VPAG VARCHAR2(20))"})
            m_banco.exec(QString::fromLatin1(ddl));
        const auto consulta = [this](const char* nome, const char* sql) {
            auto* query = new db::Query(&m_dono);
            query->setObjectName(QLatin1String(nome));
            query->setSqlText(QString::fromUtf8(sql));
            return query;
        };
        m_consultas.Q_TagsNFeAutorizaXML = consulta(
            "Q_TagsNFeAutorizaXML",
            "SELECT CASE WHEN LENGTH(DOCUMENTO) = 14 THEN DOCUMENTO END CNPJ_GA02, "
            "CASE WHEN LENGTH(DOCUMENTO) < 14 THEN DOCUMENTO END CPF_GA03, ID_NOTA "
            "FROM MERVA_NFE.T_AUTORIZADO WHERE ID_NOTA = :id_nota ORDER BY DOCUMENTO");
        m_consultas.Q_TagsNFeItemExportacao =
            consulta("Q_TagsNFeItemExportacao", "SELECT DRAWBACK nDraw_I51, RE nRE_I53, NULL chNFe_I54, "
                                                "NULL qExport_I55, ID_ITEM FROM MERVA_NFE.T_ITEM "
                                                "WHERE ID_ITEM = :id_item_nota AND RE IS NOT NULL");
        m_consultas.Q_DetExportIndireta =
            consulta("Q_DetExportIndireta", "SELECT RE nRE_I53, CHAVE chNFe_I54, QTD qExport_I55, ID_ORIGEM "
                                            "FROM MERVA_NFE.T_ORIGEM WHERE ID_ITEM = :id_item_nota ORDER BY ID_ORIGEM");
        m_consultas.Q_buscaDrawBack = consulta(
            "Q_buscaDrawBack", "SELECT DRAWBACK numero_drawnback FROM MERVA_NFE.T_ITEM WHERE ID_ITEM = :id_item_nota");
        m_consultas.Q_TagsNFeItemIndicadorOrigemCombustivel =
            consulta("Q_TagsNFeItemIndicadorOrigemCombustivel",
                     "SELECT IND indImport_LA19, UF cUFOrig_LA20, PERC pOrig_LA21, 0 CHAVE "
                     "FROM MERVA_NFE.T_COMBUSTIVEL WHERE ID_ITEM = :id_item_nota ORDER BY UF");
        m_consultas.Q_TagsNFePagamentoCartao = consulta(
            "Q_TagsNFePagamentoCartao", "SELECT TPAG TPAG_YA02, VPAG vPag_YA03, :ENVIOU_B25C CHAVE "
                                        "FROM MERVA_NFE.T_PAGAMENTO WHERE ID_NOTA = :id_nota AND CARTAO = 1");
        m_consultas.Q_ParteNFe = consulta(
            "Q_ParteNFe", "SELECT TPAG TPAG_YA02, VPAG vPag_YA03, :AMBIENTE CHAVE FROM MERVA_NFE.T_PAGAMENTO "
                          "WHERE ID_NOTA = :id_nota AND CARTAO = 0");
        m_consultas.Q_Parte_YB = consulta(
            "Q_Parte_YB", "SELECT :CNPJ_INTERMED CNPJ_YB02, :ID_PERFIL idCadIntTran_YB03, 0 CHAVE FROM DUAL "
                          "WHERE :ENVIOU_B25C = '1'");

        m_contexto.rotuloAmbiente = QStringLiteral("Homologação");
        m_contexto.ambienteServidor = [] { return QStringLiteral("Produção"); };
        m_contexto.empresaNota = [](int) { return 1.0; };
        m_contexto.modeloDocumentoNota = [](int) { return QStringLiteral("55"); };
        m_contexto.tipoDocumentoNota = [](int) { return 1; };
        m_contexto.cnpjIntermediador = [](int) { return QStringLiteral("11222333000181"); };
        m_contexto.perfilIntermediador = [](int) { return QStringLiteral("LOJA-01"); };
        m_contexto.voltarDigitacao = [this](int id) { m_digitacao.append(id); };
        m_contexto.log = &m_log;
    }

    // From when technical note 2020.006 applies to model 55 in `ambiente`.
    void vigencia2020006(const char* ambiente, const QDate& data)
    {
        db::Params valores;
        valores.add(QStringLiteral("AMBIENTE")).setValue(QString::fromLatin1(ambiente));
        valores.add(QStringLiteral("DATA")).setValue(data);
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO_TECNICO, VERSAO, "
                                    "MODELO_DOCUMENTO, AMBIENTE, DATA_VIGENCIA) VALUES ('2020.006', 1, '55', "
                                    ":AMBIENTE, :DATA)"),
                     valores);
    }

    void pagamento(int cartao, const char* tpag)
    {
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.T_PAGAMENTO (ID_NOTA, CARTAO, TPAG, VPAG) "
                                    "VALUES (10, %1, '%2', '150.00')")
                         .arg(cartao)
                         .arg(QLatin1String(tpag)));
    }

    QStringList pagar(const QStringList& inicio)
    {
        QStringList linhas = inicio;
        incluirGrupoPagamento(linhas, m_consultas, 10, m_contexto);
        return linhas;
    }

    TestDatabase m_banco;
    QObject m_dono;
    ConsultasGruposNFe m_consultas;
    ContextoPagamentoNFe m_contexto;
    LogGravado m_log;
    QList<int> m_digitacao;
};

TEST_F(GruposNFe, AuthorisedDownloadersAreOnePartEach)
{
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.T_AUTORIZADO VALUES (10, '47382915000172')"));
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.T_AUTORIZADO VALUES (10, '28461539060')"));
    QStringList linhas;
    incluirGrupoAutXML(linhas, *m_consultas.Q_TagsNFeAutorizaXML, 10);
    EXPECT_EQ(texto(linhas), texto({QStringLiteral("INCLUIRPARTE=AUTXML"), QStringLiteral("CPF_GA03=28461539060"),
                                    QStringLiteral("SALVARPARTE=AUTXML"), QStringLiteral("INCLUIRPARTE=AUTXML"),
                                    QStringLiteral("CNPJ_GA02=47382915000172"), QStringLiteral("SALVARPARTE=AUTXML")}));
    EXPECT_FALSE(m_consultas.Q_TagsNFeAutorizaXML->active());
}

TEST_F(GruposNFe, ExportAndFuelPartsOfAnItem)
{
    struct Caso
    {
        const char* nome;
        const char* drawback;
        bool origens;
        QStringList esperado;
    };
    const QStringList origem1{QStringLiteral("INCLUIRPARTE=ExportInd"), QStringLiteral("NRE_I53=240000000001"),
                              QStringLiteral("CHNFE_I54=41261276543210000198550010000055011550100011"),
                              QStringLiteral("QEXPORT_I55=600.0000"), QStringLiteral("SALVARPARTE=ExportInd")};
    const QStringList origem2{QStringLiteral("INCLUIRPARTE=ExportInd"), QStringLiteral("NRE_I53=240000000001"),
                              QStringLiteral("CHNFE_I54=41261276543210000198550010000055021550200016"),
                              QStringLiteral("QEXPORT_I55=400.0000"), QStringLiteral("SALVARPARTE=ExportInd")};
    const QString abre = QStringLiteral("INCLUIRPARTE=detExport");
    const QString fecha = QStringLiteral("SALVARPARTE=detExport");
    const QString draw = QStringLiteral("nDraw_I51=20240001234");
    const Caso casos[] = {
        {"origins with a drawback", "20240001234", true,
         QStringList{abre, draw} + origem1 + QStringList{fecha, abre, draw} + origem2 + QStringList{fecha}},
        {"origins without a drawback", nullptr, true,
         QStringList{abre} + origem1 + QStringList{fecha, abre} + origem2 + QStringList{fecha}},
        {"only a drawback", "20240001234", false, {abre, draw, fecha}},
        {"neither", nullptr, false, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        m_banco.exec(QStringLiteral("DELETE FROM MERVA_NFE.T_ITEM"));
        m_banco.exec(QStringLiteral("DELETE FROM MERVA_NFE.T_ORIGEM"));
        db::Params item;
        item.add(QStringLiteral("DRAWBACK")).setValue(caso.drawback ? QVariant(QLatin1String(caso.drawback)) : QVariant());
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.T_ITEM (ID_ITEM, DRAWBACK) VALUES (5, :DRAWBACK)"), item);
        if (caso.origens) {
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.T_ORIGEM VALUES (5, 2, '240000000001', "
                                        "'41261276543210000198550010000055021550200016', '400.0000')"));
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.T_ORIGEM VALUES (5, 1, '240000000001', "
                                        "'41261276543210000198550010000055011550100011', '600.0000')"));
        }
        QStringList linhas;
        incluirGrupoExportacaoIndireta(linhas, *m_consultas.Q_DetExportIndireta, *m_consultas.Q_buscaDrawBack, 5);
        EXPECT_EQ(texto(linhas), texto(caso.esperado));
    }

    // The item's own export fields go into its open block.
    m_banco.exec(QStringLiteral("UPDATE MERVA_NFE.T_ITEM SET RE = '240000000009'"));
    QStringList item{QStringLiteral("INCLUIRITEM")};
    incluirGrupoExportacaoItem(item, *m_consultas.Q_TagsNFeItemExportacao, 5);
    EXPECT_EQ(texto(item), texto({QStringLiteral("INCLUIRITEM"), QStringLiteral("NRE_I53=240000000009")}));

    // One fuel-origin part per row, nothing for an item without.
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.T_COMBUSTIVEL VALUES (5, 0, 41, '60.0000')"));
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.T_COMBUSTIVEL VALUES (5, 1, 35, '40.0000')"));
    QStringList combustivel;
    incluirGrupoImportacao(combustivel, *m_consultas.Q_TagsNFeItemIndicadorOrigemCombustivel, 5);
    incluirGrupoImportacao(combustivel, *m_consultas.Q_TagsNFeItemIndicadorOrigemCombustivel, 6);
    EXPECT_EQ(texto(combustivel),
              texto({QStringLiteral("INCLUIRPARTE=LA18"), QStringLiteral("INDIMPORT_LA19=1"),
                     QStringLiteral("CUFORIG_LA20=35"), QStringLiteral("PORIG_LA21=40.0000"),
                     QStringLiteral("SALVARPARTE=LA18"), QStringLiteral("INCLUIRPARTE=LA18"),
                     QStringLiteral("INDIMPORT_LA19=0"), QStringLiteral("CUFORIG_LA20=41"),
                     QStringLiteral("PORIG_LA21=60.0000"), QStringLiteral("SALVARPARTE=LA18")}));
}

TEST_F(GruposNFe, BeforeTheIntermediaryNoteANoteWithoutCardLosesItsIndicator)
{
    vigencia2020006("H", QDate::currentDate().addMonths(2));
    pagamento(0, "01");
    const QStringList linhas = pagar({QStringLiteral("indPres_B25b=1"), QStringLiteral("INDINTERMED_B25C=1")});
    EXPECT_EQ(texto(linhas), texto({QStringLiteral("indPres_B25b=1"), QStringLiteral("INCLUIRPARTE=YA"),
                                    QStringLiteral("TPAG_YA02=01"), QStringLiteral("VPAG_YA03=150.00"),
                                    QStringLiteral("SALVARPARTE=YA")}));
}

TEST_F(GruposNFe, InForceTheIntermediaryFollowsThePayments)
{
    vigencia2020006("H", QDate(2021, 4, 1));
    pagamento(0, "01");
    EXPECT_EQ(texto(pagar({QStringLiteral("INDINTERMED_B25C=1")})),
              texto({QStringLiteral("INDINTERMED_B25C=1"), QStringLiteral("INCLUIRPARTE=YA"),
                     QStringLiteral("TPAG_YA02=01"), QStringLiteral("VPAG_YA03=150.00"),
                     QStringLiteral("SALVARPARTE=YA"), QStringLiteral("INCLUIRPARTE=YB"),
                     QStringLiteral("CNPJ_YB02=11222333000181"), QStringLiteral("IDCADINTTRAN_YB03=LOJA-01"),
                     QStringLiteral("SALVARPARTE=YB")}));

    // A card payment takes the place of the other payments; an inbound note has no intermediary.
    pagamento(1, "03");
    m_contexto.tipoDocumentoNota = [](int) { return 0; };
    EXPECT_EQ(texto(pagar({QStringLiteral("INDINTERMED_B25C=1")})),
              texto({QStringLiteral("INDINTERMED_B25C=1"), QStringLiteral("INCLUIRPARTE=YA"),
                     QStringLiteral("TPAG_YA02=03"), QStringLiteral("VPAG_YA03=150.00"),
                     QStringLiteral("SALVARPARTE=YA")}));
    EXPECT_TRUE(m_digitacao.isEmpty());
}

TEST_F(GruposNFe, ACardCodeBeforeItsValidityStopsTheNoteInTyping)
{
    const QDate vigencia = QDate::currentDate().addMonths(1);
    vigencia2020006("P", vigencia);
    pagamento(1, "17");
    // The label is empty: the environment comes from the fiscal-document server.
    m_contexto.rotuloAmbiente.clear();
    EXPECT_THROW(pagar({}), platform::Abort);
    EXPECT_EQ(m_digitacao, QList<int>{10});
    ASSERT_EQ(m_log.linhas.size(), 1);
    EXPECT_EQ(m_log.linhas[0].texto,
              QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir "
                             "do dia %1 para o ambiente de Produção.")
                  .arg(vigencia.toString(QStringLiteral("dd/MM/yyyy"))));
    EXPECT_EQ(m_log.linhas[0].cor, kVermelho);
    EXPECT_FALSE(m_consultas.Q_TagsNFePagamentoCartao->active());
}

TEST(SerieEmitente, IndividualIssuersUseSeries920To969)
{
    for (const int serie : {920, 969})
        EXPECT_NO_THROW(validarSerieEmitentePessoaFisica(serie, true));
    EXPECT_NO_THROW(validarSerieEmitentePessoaFisica(1, false));
    for (const int serie : {919, 970}) {
        try {
            validarSerieEmitentePessoaFisica(serie, true);
            ADD_FAILURE() << serie;
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Atenção! Série %1 não permitida para emitente Pessoa Física. Para "
                                                  "este tipo de emitente utilize série entre 920 e 969")
                                       .arg(serie));
        }
    }
}

TEST(NotaTecnica, InForceFromItsDateForTheManifestsCompanyModelAndEnvironment)
{
    TestDatabase banco;
    banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO) "
                              "VALUES (1, 2, NULL)"));
    const auto vigencia = [&](const char* codigo, const QVariant& empresa, const char* ambiente, const QDate& data) {
        db::Params valores;
        valores.add(QStringLiteral("CODIGO")).setValue(QLatin1String(codigo));
        valores.add(QStringLiteral("EMPRESA")).setValue(empresa);
        valores.add(QStringLiteral("AMBIENTE")).setValue(QLatin1String(ambiente));
        valores.add(QStringLiteral("DATA")).setValue(data);
        banco.exec(QStringLiteral("INSERT INTO MERVA_PDV.NOTA_TECNICA_VIGENCIA (CODIGO_TECNICO, VERSAO, "
                                  "MODELO_DOCUMENTO, AMBIENTE, CODIGO_EMPRESA, DATA_VIGENCIA) "
                                  "VALUES (:CODIGO, 1, '58', :AMBIENTE, :EMPRESA, :DATA)"),
                   valores);
    };
    const QDate hoje = QDate::currentDate();
    vigencia("9001.001", QVariant(), "H", hoje.addDays(-1));
    vigencia("9002.001", QVariant(), "H", hoje.addDays(1));
    vigencia("9003.001", QVariant(), "H", QDate(2021, 1, 1));
    // The company's own date wins over the general one.
    vigencia("9004.001", QVariant(), "H", hoje.addDays(-1));
    vigencia("9004.001", 2, "H", hoje.addDays(5));
    vigencia("9005.001", 3, "H", hoje.addDays(-1));

    struct Caso
    {
        const char* codigo;
        const char* ambiente;
        double idMdfe;
        bool emVigor;
    };
    const Caso casos[] = {
        {"9001.001", "H", 1, true},   {"9001.001", "P", 1, false}, {"9002.001", "H", 1, false},
        {"9003.001", "H", 1, false},  {"9004.001", "H", 1, false}, {"9005.001", "H", 1, false},
        {"9001.001", "H", 99, false}, {"0000.000", "H", 1, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.codigo) + caso.ambiente + std::to_string(caso.idMdfe));
        EXPECT_EQ(verificarVigenciaNotaTecnica(QLatin1String(caso.codigo), 1, caso.idMdfe,
                                               QLatin1String(caso.ambiente)),
                  caso.emVigor);
    }
    EXPECT_EQ(buscarDataVigenciaNotaTecnica(QStringLiteral("9001.001"), 1, 99, QStringLiteral("H")),
              QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
    EXPECT_EQ(letraAmbiente(QStringLiteral("Homologação")), QStringLiteral("H"));
    EXPECT_EQ(letraAmbiente(QStringLiteral(" produção")), QStringLiteral("P"));
    EXPECT_EQ(letraAmbiente(QString()), QStringLiteral("P"));
}

TEST(ArmazenamentoTX2, EachDocumentKeepsItsTextAndAFailureIsSwallowed)
{
    TestDatabase banco;
    banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL) VALUES (1)"));
    banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE (ID_CTE) VALUES (2)"));
    banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA) VALUES (3, 1)"));
    const QStringList linhas{QStringLiteral("INCLUIR"), QStringLiteral("versao_A02=4.00"), QStringLiteral("SALVAR")};
    TNFe nota;
    nota.id_nota = 1;
    nota.NFe = linhas;
    TCTe cte;
    cte.id_cte = 2;
    cte.CTe = linhas;
    TMDFe mdfe;
    mdfe.id_mdfe = 3;
    mdfe.MDFe = linhas;
    gravarTX2NFe(nota);
    gravarTX2CTe(cte);
    gravarTX2MDFe(mdfe);
    const QString esperado = QStringLiteral("INCLUIR\r\nversao_A02=4.00\r\nSALVAR");
    for (const char* sql : {"SELECT ARQUIVO_TX2 FROM MERVA_NFE.NOTA_FISCAL", "SELECT ARQUIVO_TX2 FROM MERVA_FIS.CTE",
                            "SELECT ARQUIVO_TX2 FROM MERVA_FIS.MDFE"}) {
        db::Query query;
        query.setSqlText(QLatin1String(sql));
        query.open();
        EXPECT_EQ(query.fields(0).asString(), esperado) << sql;
    }
    banco.exec(QStringLiteral("DROP TABLE MERVA_FIS.CTE"));
    EXPECT_NO_THROW(gravarTX2CTe(cte));
}

} // namespace
