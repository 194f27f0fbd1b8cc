#include "edoc_core/tx2/tx2_nfe.h"
#include "edoc_core/tx2/tx2_nfe_banco.h"
#include "edoc_core/nfe/contingencia_nfe.h"
#include "edoc_core/relatorios/preferencias_impressao.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "platform/kit/componentes.h"

#include "nfe_fixture.h"
#include "platform/core/error.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

std::string textoDasLinhas(const QStringList& linhas)
{
    return linhas.join(QLatin1Char('\n')).toStdString();
}

LinhaNFe com(LinhaNFe base, const LinhaNFe& mudancas)
{
    for (auto it = mudancas.cbegin(); it != mudancas.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// An item with a value in every ICMS input, so that each rule shows which codes let it through.
const LinhaNFe kItemICMS{
    {"MOD_BC", 3},        {"PRED_BC", 10},         {"VBC", 100},          {"PICMS", 14},          {"VICMS", 14},
    {"VBC_FCP", 100},     {"PFCP", 2},             {"VFCP", 2},           {"MOD_BC_ST", 4},       {"PMVA_ST", 30},
    {"PRED_BC_ST", 5},    {"VBC_ST", 130},         {"PICMS_ST", 20},      {"VICMS_ST", 12},       {"VBC_FCP_ST", 130},
    {"PFCP_ST", 2},       {"VFCP_ST", 2.6},        {"VICMS_DESON", 3},    {"MOT_DES_ICMS", 7},    {"PST", 18},
    {"VICMS_SUBSTITUTO", 5}, {"VBC_FCP_ST_RET", 50}, {"PFCP_ST_RET", 1},  {"VFCP_ST_RET", 0.5},   {"VBC_ST_RET", 40},
    {"VICMS_ST_RET", 7.2}, {"PCRED_SN", 1.25},     {"VCRED_ICMS_SN", 1.25}, {"IND_IE_DEST", 1},   {"IDDEST", 1},
    {"REGIME_TRIBUTARIO", 3}};

struct CasoICMS
{
    const char* nome;
    const char* versao;
    LinhaNFe mudancas;
    QStringList esperado;
};

ContextoTX2NFe contexto(const char* versao)
{
    ContextoTX2NFe c;
    c.versaoXml = QString::fromLatin1(versao);
    c.nt2019001_162 = true;
    c.nt2023004_111 = true;
    return c;
}

} // namespace

TEST(RegrasTX2NFe, IcmsKeysFollowTheSituationCodeAndTheLayout)
{
    const QList<CasoICMS> casos{
        {"CST 00",
         "4.00",
         {{"TAG_ICMS", "000"}},
         {"orig_N11=0", "CST_N12=00", "modBC_N13=3", "vBC_N15=100.00", "pICMS_N16=12.0000", "vICMS_N17=12.00",
          "pFCP_N17b=2.0000", "vFCP_N17c=2.00"}},
        {"CST 00 to a final consumer without registration in another state: no FCP",
         "4.00",
         {{"TAG_ICMS", "000"}, {"IND_IE_DEST", 9}, {"IDDEST", 2}},
         {"orig_N11=0", "CST_N12=00", "modBC_N13=3", "vBC_N15=100.00", "pICMS_N16=12.0000", "vICMS_N17=12.00"}},
        {"CST 10, origin 1",
         "4.00",
         {{"TAG_ICMS", "110"}},
         {"orig_N11=1", "CST_N12=10", "modBC_N13=3", "vBC_N15=100.00", "pICMS_N16=12.0000", "vICMS_N17=12.00",
          "vBCFCP_N17a=100.00", "pFCP_N17b=2.0000", "vFCP_N17c=2.00", "vBCFCPST_N23a=130.00", "pFCPST_N23b=2.0000",
          "vFCPST_N23d=2.60", "modBCST_N18=4", "pMVAST_N19=30.0000", "vBCST_N21=130.00", "pICMSST_N22=18.0000",
          "vICMSST_N23=9.40"}},
        {"CST 20",
         "4.00",
         {{"TAG_ICMS", "020"}},
         {"orig_N11=0", "CST_N12=20", "modBC_N13=3", "vBC_N15=100.00", "pICMS_N16=12.0000", "vICMS_N17=12.00",
          "vBCFCP_N17a=100.00", "pFCP_N17b=2.0000", "vFCP_N17c=2.00", "vICMSDeson_N28a=3.00", "pRedBC_N14=10.00",
          "indDeduzDeson_N28b=1"}},
        {"CST 40 exempted",
         "4.00",
         {{"TAG_ICMS", "040"}},
         {"orig_N11=0", "CST_N12=40", "vICMSDeson_N28a=3.00", "motDesICMS_N28=7", "indDeduzDeson_N28b=1"}},
        {"CST 51 deferred with a reduced base",
         "4.00",
         {{"TAG_ICMS", "051"}, {"VICMS_OP", 12}, {"PDIF", 40}, {"VICMS_DIF", 5}, {"CODIGO_AJUSTE_RBC", "PR800001"}},
         {"orig_N11=0", "CST_N12=51", "modBC_N13=3", "vBC_N15=100.00", "pICMS_N16=12.0000", "vICMS_N17=12.00",
          "vBCFCP_N17a=100.00", "pFCP_N17b=2.0000", "vFCP_N17c=2.00", "pRedBC_N14=10.00", "motDesICMS_N28=7",
          "indDeduzDeson_N28b=1", "VICMSOP_N16A=12.00", "PDIF_N16B=40.0000", "VICMSDIF_N16C=5.00",
          "cBenefRBC_N14a=PR800001"}},
        {"CST 51 without a base",
         "4.00",
         {{"TAG_ICMS", "051"}, {"VBC", 0}, {"VICMS_DESON", QVariant()}},
         {"orig_N11=0", "CST_N12=51", "modBC_N13=3", "vBCFCP_N17a=100.00", "pFCP_N17b=2.0000", "vFCP_N17c=2.00",
          "pRedBC_N14=10.00"}},
        {"CST 60 retained",
         "4.00",
         {{"TAG_ICMS", "060"}},
         {"orig_N11=0", "CST_N12=60", "pST_N26a=18.0000", "vICMSSubstituto_N26b=5.00", "vBCFCPSTRet_N27a=50.00",
          "pFCPSTRet_N27b=1.0000", "vFCPSTRet_N27d=0.50", "vBCSTRet_N26=40.00", "vICMSSTRet_N27=7.20",
          "vBCSTDest_N31=0.00", "vICMSSTDest_N32=0.00"}},
        {"CST 90, origin 9 written 0",
         "4.00",
         {{"TAG_ICMS", "990"}, {"PRED_BC", 0}},
         {"orig_N11=0", "CST_N12=90", "modBC_N13=3", "vBC_N15=100.00", "pICMS_N16=12.0000", "vICMS_N17=12.00",
          "vBCFCP_N17a=100.00", "pFCP_N17b=2.0000", "vFCP_N17c=2.00", "vBCFCPST_N23a=130.00", "pFCPST_N23b=2.0000",
          "vFCPST_N23d=2.60", "vICMSDeson_N28a=3.00", "modBCST_N18=4", "pMVAST_N19=30.0000", "vBCST_N21=130.00",
          "pICMSST_N22=18.0000", "vICMSST_N23=9.40", "pRedBCST_N20=5.00", "indDeduzDeson_N28b=1"}},
        {"CSOSN 101",
         "4.00",
         {{"TAG_ICMS", "101"}, {"REGIME_TRIBUTARIO", 1}, {"MOD_BC", QVariant()}},
         {"orig_N11=0", "CSOSN_N12a=101", "pCredSN_N29=1.2500", "vCredICMSSN_N30=1.25"}},
        {"CSOSN 102",
         "4.00",
         {{"TAG_ICMS", "102"}, {"REGIME_TRIBUTARIO", 1}, {"MOD_BC", QVariant()}},
         {"orig_N11=0", "CSOSN_N12a=102"}},
        {"CSOSN 203 with substitution",
         "4.00",
         {{"TAG_ICMS", "203"}, {"REGIME_TRIBUTARIO", 1}, {"MOD_BC", QVariant()}},
         {"orig_N11=0", "modBCST_N18=4", "pMVAST_N19=30.0000", "vBCST_N21=130.00", "pICMSST_N22=18.0000",
          "vICMSST_N23=9.40", "CSOSN_N12a=203"}},
        {"CSOSN 900",
         "4.00",
         {{"TAG_ICMS", "900"}, {"REGIME_TRIBUTARIO", 1}},
         {"orig_N11=0", "modBC_N13=3", "vBC_N15=100.00", "pICMS_N16=12.0000", "vICMS_N17=12.00", "modBCST_N18=4",
          "pMVAST_N19=30.0000", "vBCST_N21=130.00", "pICMSST_N22=18.0000", "vICMSST_N23=9.40", "pRedBC_N14=10.00",
          "pRedBCST_N20=5.00", "CSOSN_N12a=900", "pCredSN_N29=1.2500", "vCredICMSSN_N30=1.25"}},
        {"the normal regime reads 300 as origin 3, CST 00",
         "4.00",
         {{"TAG_ICMS", "300"}},
         {"orig_N11=3", "CST_N12=00", "modBC_N13=3", "vBC_N15=100.00", "pICMS_N16=12.0000", "vICMS_N17=12.00",
          "pFCP_N17b=2.0000", "vFCP_N17c=2.00"}},
        {"layout 3, CST 10: rates without the poverty fund, no FCP or margin",
         "3.10",
         {{"TAG_ICMS", "010"}},
         {"orig_N11=0", "CST_N12=10", "modBC_N13=3", "vBC_N15=100.00", "pICMS_N16=14.0000", "vICMS_N17=14.00",
          "modBCST_N18=4", "vBCST_N21=130.00", "pICMSST_N22=20.0000", "vICMSST_N23=12.00"}},
        {"layout 3, CST 20: the exemption's reason alone",
         "3.10",
         {{"TAG_ICMS", "020"}},
         {"orig_N11=0", "CST_N12=20", "modBC_N13=3", "vBC_N15=100.00", "pICMS_N16=14.0000", "vICMS_N17=14.00",
          "pRedBC_N14=10.00", "motDesICMS_N28=7"}},
        {"layout 3, CST 60: the substitution's base and amount as retained",
         "3.10",
         {{"TAG_ICMS", "060"}},
         {"orig_N11=0", "CST_N12=60", "vBCSTRet_N26=130.00", "vICMSSTRet_N27=12.00", "vBCSTDest_N31=0.00",
          "vICMSSTDest_N32=0.00"}},
    };
    for (const CasoICMS& caso : casos)
        EXPECT_EQ(textoDasLinhas(linhasICMSItemNFe(com(kItemICMS, caso.mudancas), contexto(caso.versao))),
                  textoDasLinhas(caso.esperado))
            << caso.nome;
}

TEST(RegrasTX2NFe, MonophasicKeysNeedTheFlagAndTheirAmount)
{
    const LinhaNFe mono = com(kItemICMS, {{"MONOFASICA", 1}, {"QBC_MONO", 1000}, {"AD_REM_ICMS", 1.12},
                                          {"VICMS_MONO", 1120}, {"QBC_MONO_RETEN", 500}, {"AD_REM_ICMS_RETEN", 1.12},
                                          {"VICMS_MONO_RETEN", 560}, {"PRED_AD_REM", 10}, {"MOT_RED_AD_REM", 1}});
    const QStringList l002 = linhasICMSItemNFe(com(mono, {{"TAG_ICMS", "002"}}), contexto("4.00"));
    EXPECT_EQ(textoDasLinhas(l002), textoDasLinhas({"orig_N11=0", "CST_N12=02", "qBCMono_N37a=1000.0000",
                                                    "adRemICMS_N38=1.1200", "vICMSMono_N39=1120.00"}));
    const QStringList l015 = linhasICMSItemNFe(com(mono, {{"TAG_ICMS", "015"}}), contexto("4.00"));
    EXPECT_TRUE(l015.contains("vICMSMonoReten_N41=560.00")) << textoDasLinhas(l015);
    EXPECT_TRUE(l015.contains("motRedAdRem_N48=1")) << textoDasLinhas(l015);
    const QStringList semFlag = linhasICMSItemNFe(com(mono, {{"TAG_ICMS", "002"}, {"MONOFASICA", 0}}), contexto("4.00"));
    EXPECT_EQ(textoDasLinhas(semFlag), textoDasLinhas({"orig_N11=0", "CST_N12=02"}));
}

struct CasoCabecalho
{
    const char* nome;
    LinhaNFe mudancas;
    std::function<void(ContextoTX2NFe&)> ajuste;
    QStringList presentes;
    QStringList ausentes; // keys
};

TEST(RegrasTX2NFe, HeaderKeysFollowTheirRules)
{
    const LinhaNFe base{{"ID_NOTA_FISCAL", 1},          {"CHAVE_ACESSO", "41240347382915000172550010000000011000000010"},
                        {"SENHA_CHAVE_ACESSO", "10000001"}, {"TIPO_DOCUMENTO", 1},
                        {"FINALIDADE", 1},                {"IDENTIFICACAO_AMBIENTE_NFE", 1},
                        {"NOME_DEST", "Cliente"},         {"DOC_DEST", "11.222.333/0001-81"},
                        {"UF_DEST", "PR"},                {"UF_EMIT", "PR"},
                        {"IND_IE_DEST", 1},               {"IE_DEST", "123"},
                        {"VBC", 100},                     {"VICMS", 12},
                        {"VFCP", 2},                      {"REGIME_TRIBUTARIO", 3},
                        {"IDDEST", 1},                    {"FORMA_PAGAMENTO", 1},
                        {"CODIGO_MUNICIPIO_DEST", 4113700}, {"CODIGO_MUNICIPIO_EMIT", 4106902},
                        {"PLACA", "ABC1D23"},             {"UF_PLACA", "PR"},
                        {"CNPJ_ZD02", "11222333000181"},  {"ENVIA_HASH_RESP_TECNICO", 1},
                        {"ID_CSRT_RESP_TECNICO", "01"},   {"UTILIZA_INTERMEDIADOR", 0}};
    const QList<CasoCabecalho> casos{
        {"a company's own recipient",
         {},
         {},
         {"ID_A03=NFe41240347382915000172550010000000011000000010", "cNF_B03=10000001", "mod_B06=55", "cDV_B23=0",
          "CNPJ_E02=11222333000181", "xNome_E04=Cliente", "IE_E17=123", "vBC_W03=100.00", "vICMS_W04=10.00",
          "vFCP_W04h=2.00", "idDest_B11a=1", "placa_X19=ABC1D23", "UF_X20=PR", "indPres_B25b=9"},
         {"indPag_B05", "CPF_E03", "idEstrangeiro_E03a", "idCSRT_ZD08", "indIntermed_b25c", "dEmi_B09"}},
        {"a foreign recipient",
         {{"UF_DEST", "EX"}, {"DOC_DEST", "PY-80012"}, {"IND_IE_DEST", 9}},
         {},
         {"CNPJ_E02=", "idEstrangeiro_E03a=PY-80012", "placa_X19=ABC1D23"},
         {"CPF_E03", "IE_E17"}},
        {"a person in homologation",
         {{"DOC_DEST", "123.456.789-09"}, {"IDENTIFICACAO_AMBIENTE_NFE", 2}, {"IND_IE_DEST", 9}},
         {},
         {"CPF_E03=12345678909", "xNome_E04=NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
         {"CNPJ_E02", "IE_E17"}},
        {"the simplified regime without code 900",
         {{"REGIME_TRIBUTARIO", 1}},
         {},
         {"vBC_W03=0", "vICMS_W04=0"},
         {}},
        {"the simplified regime with code 900",
         {{"REGIME_TRIBUTARIO", 1}},
         [](ContextoTX2NFe& c) { c.existeCST900 = true; },
         {"vBC_W03=100.00", "vICMS_W04=10.00"},
         {}},
        {"another state, vehicle only for a foreign or same-state destination",
         {{"UF_DEST", "SC"}, {"IDDEST", 2}},
         {},
         {"idDest_B11a=2"},
         {"placa_X19", "UF_X20"}},
        {"no intermunicipal transport data: another municipality",
         {},
         [](ContextoTX2NFe& c) { c.naoEnviaTransp = 1; },
         {},
         {"placa_X19", "UF_X20", "RNTC_X21"}},
        {"no intermunicipal transport data: the same municipality",
         {{"CODIGO_MUNICIPIO_DEST", 4106902}},
         [](ContextoTX2NFe& c) { c.naoEnviaTransp = 1; },
         {"placa_X19=ABC1D23"},
         {}},
        {"layout 3",
         {{"UF_DEST", "SC"}},
         [](ContextoTX2NFe& c) { c.versaoXml = QStringLiteral("3.10"); },
         {"versao_A02=3.10", "indPag_B05=1", "idDest_B11a=2", "vICMS_W04=12.00", "placa_X19=ABC1D23",
          "indFinal_B25a=0"},
         {"vFCPST_W06a", "vFCP_W04h", "CNPJ_ZD02"}},
        {"the intermediary indicator once in force",
         {},
         [](ContextoTX2NFe& c) { c.nt2020006_110 = true; },
         {"indIntermed_b25c=0"},
         {}},
        {"the technician's hash once in force",
         {},
         [](ContextoTX2NFe& c) {
             c.nt2020005_120 = true;
             c.hashCSRT = QStringLiteral("aWp8QW1nUzJ3dDlraGxPbUo0ND=");
         },
         {"idCSRT_ZD08=01", "hashCSRT_ZD09=aWp8QW1nUzJ3dDlraGxPbUo0ND=", "CNPJ_ZD02=11222333000181"},
         {}},
    };
    for (const CasoCabecalho& caso : casos) {
        ContextoTX2NFe c;
        if (caso.ajuste)
            caso.ajuste(c);
        const QStringList linhas = linhasCabecalhoNFe(com(base, caso.mudancas), c);
        for (const QString& linha : caso.presentes)
            EXPECT_TRUE(linhas.contains(linha)) << caso.nome << ": " << linha.toStdString() << "\n"
                                                << textoDasLinhas(linhas);
        for (const QString& chave : caso.ausentes)
            EXPECT_FALSE(linhas.join(QLatin1Char('\n')).contains(QLatin1Char('\n') + chave + QLatin1Char('=')) ||
                         linhas.value(0).startsWith(chave + QLatin1Char('=')))
                << caso.nome << ": " << chave.toStdString();
    }
}

TEST(RegrasTX2NFe, ItemKeysBesidesTheIcms)
{
    const LinhaNFe base{{"CPROD_I02", "1001"}, {"DESCRICAO", "ALCATRA"}, {"QUANTIDADE", 4}, {"VALOR_UNITARIO", 10.5},
                        {"VALOR_TOTAL", 40}, {"EAN", "7891234567895"}, {"TAG_ICMS", "041"}, {"REGIME_TRIBUTARIO", 3},
                        {"CPRODANP_L102", "820101034"}, {"CPRODANP_LA02", "820101034"}, {"PEDIDO_CLIENTE", "PEDIDO-DO-CLIENTE-123"}};
    const auto linhas = [&](const LinhaNFe& mudancas, const char* versao = "4.00") {
        return linhasItemNFe(com(base, mudancas), 3, contexto(versao));
    };
    const QStringList padrao = linhas({});
    for (const char* esperada : {"nItem_H02=3", "cEAN_I03=7891234567895", "xProd_I04=ALCATRA", "qCom_I10=4.0000",
                                 "vProd_I11=40.00", "cProdANP_LA02=820101034", "xPED_I60=PEDIDO-DO-CLIEN",
                                 "nItemPed_I61=000003"})
        EXPECT_TRUE(padrao.contains(QLatin1String(esperada))) << esperada << "\n" << textoDasLinhas(padrao);
    EXPECT_FALSE(padrao.join(' ').contains("cProdANP_L102"));

    EXPECT_TRUE(linhas({{"DUN14", "17891234567892"}}).contains("cEANTrib_I12=17891234567892"));
    EXPECT_TRUE(linhas({{"EAN", QVariant()}}).contains("cEAN_I03=SEM GTIN"));
    EXPECT_TRUE(linhas({{"EAN", QVariant()}}, "3.10").contains("cEAN_I03="));
    EXPECT_TRUE(linhas({}, "3.10").contains("cProdANP_L102=820101034"));
    EXPECT_TRUE(linhas({{"CODIGO_PRODUTO_CLIENTE", "C-77"}}).contains("xProd_I04=C-77 - ALCATRA"));
    EXPECT_TRUE(linhas({{"TIPO_DEVOLUCAO", "V"}}).contains("qTrib_I14=0"));
    EXPECT_TRUE(linhas({{"ORIGEM", "A"}, {"VDESC", 2}}).contains("vProd_I11=42.00"));
    EXPECT_TRUE(linhas({{"ITEM_PEDIDO_CLIENTE", 12}}).contains("nItemPed_I61=000012"));
    EXPECT_TRUE(linhas({{"CEST", "1707700"}}).contains("indEscala_I05d=S"));
    EXPECT_FALSE(linhas({{"CEST", "1707700"}}, "3.10").contains("indEscala_I05d=S"));
}

TEST(RegrasTX2NFe, ImportDeclarationThirdPartyByTechnicalNote)
{
    const LinhaNFe di{{"NUMERO_DI", "2612345678"}, {"DATA_DI", QDateTime(QDate(2026, 12, 10), QTime())},
                      {"LOCAL_DESEMBARACO", "PARANAGUA"}, {"UF_DESEMBARACO", "PR"},
                      {"VIA_TRANSPORTE", 1}, {"VAFRMM", 240}, {"TIPO_INTERMEDIO", 2},
                      {"DOC_TERCEIRO", "123.456.789-09"}, {"UF_TERCEIRO", "SP"}, {"CODIGO_EXPORTADOR", "X1"}};
    const QList<LinhaNFe> adicoes{{{"NUMERO_ADICAO", 1}, {"CODIGO_FABRICANTE", "F"}, {"VALOR_DESCONTO", 0}},
                                  {{"NUMERO_ADICAO", 1}, {"CODIGO_FABRICANTE", "F"}, {"VALOR_DESCONTO", 5},
                                   {"NUMERO_DRAWBACK", "20249999"}}};
    ContextoTX2NFe depois = contexto("4.00");
    EXPECT_EQ(
        textoDasLinhas(linhasDeclaracaoImportacaoNFe(di, adicoes, depois)),
        textoDasLinhas(
            {"INCLUIRPARTE=DI",     "nDI_I19=2612345678",    "dDI_I20=2026-12-10", "xLocDesemb_I21=PARANAGUA",
             "UFDesemb_I22=PR",     "ufTerceiro_I23e=SP",    "tpViaTransp_I23a=1", "vAFRMM_I23b=240.00",
             "tpIntermedio_I23c=2", "CPF_I23d1=12345678909", "cExportador_I24=X1", "INCLUIRPARTE=ADI",
             "nAdicao_I26=1",       "nSeqAdic_I27=1",        "cFabricante_I28=F",  "SALVARPARTE=ADI",
             "INCLUIRPARTE=ADI",    "nAdicao_I26=1",         "nSeqAdic_I27=2",     "cFabricante_I28=F",
             "vDescDI_I29=5.00",    "nDraw_I29a=20249999",   "SALVARPARTE=ADI",    "SALVARPARTE=DI"}));
    ContextoTX2NFe antes = depois;
    antes.nt2023004_111 = false;
    const QStringList velho = linhasDeclaracaoImportacaoNFe(com(di, {{"VIA_TRANSPORTE", 4}}), {}, antes);
    EXPECT_TRUE(velho.contains("cnpj_I23d=12345678909")) << textoDasLinhas(velho);
    EXPECT_FALSE(velho.join(' ').contains("CPF_I23d1"));
    EXPECT_FALSE(velho.join(' ').contains("vAFRMM_I23b"));
    const QStringList estrangeiro = linhasDeclaracaoImportacaoNFe(com(di, {{"UF_TERCEIRO", "EX"}}), {}, depois);
    EXPECT_FALSE(estrangeiro.join(' ').contains("ufTerceiro_I23e"));
    const QStringList propria = linhasDeclaracaoImportacaoNFe(com(di, {{"IMPORT_TIPO_INTERMEDIADOR", 1}}), {}, depois);
    for (const char* chave : {"ufTerceiro_I23e", "cnpj_I23d", "CPF_I23d1"})
        EXPECT_FALSE(propria.join(' ').contains(QLatin1String(chave))) << chave;
}

TEST(RegrasTX2NFe, CollectionExportAndObservationParts)
{
    EXPECT_TRUE(linhasCobrancaNFe({}, 2, QDate(2024, 3, 5)).isEmpty());
    const QList<LinhaNFe> fatura{
        {{"NUMERO_FATURA", "77"}, {"VALOR_ORIGINAL", 300}, {"VALOR_DESCONTO", QVariant()}, {"VALOR_LIQUIDO", 300},
         {"VENCIMENTO", QDateTime(QDate(2024, 4, 5), QTime())}, {"VALOR_DUPLICATA", 150}},
        {{"NUMERO_FATURA", "77"}, {"VALOR_ORIGINAL", 300}, {"VALOR_LIQUIDO", 300},
         {"VENCIMENTO", QDateTime(QDate(2024, 5, 5), QTime())}, {"VALOR_DUPLICATA", 150}}};
    EXPECT_EQ(textoDasLinhas(linhasCobrancaNFe(fatura, 1, QDate(2024, 3, 5))),
              textoDasLinhas({"INCLUIRCOBRANCA", "nFat_Y03=77", "vOrig_Y04=300.00", "vDesc_Y05=0.00",
                              "vLiq_Y06=300.00", "SALVARCOBRANCA", "INCLUIRCOBRANCA", "nDup_Y08=001",
                              "dVenc_Y09=2024-04-05", "vDup_Y10=150.00", "SALVARCOBRANCA", "INCLUIRCOBRANCA",
                              "nDup_Y08=002", "dVenc_Y09=2024-05-05", "vDup_Y10=150.00", "SALVARCOBRANCA"}));
    // Before September 2018 in production a zero discount stays out.
    EXPECT_FALSE(linhasCobrancaNFe(fatura, 1, QDate(2018, 9, 2)).join(' ').contains("vDesc_Y05"));
    EXPECT_TRUE(linhasCobrancaNFe(fatura, 2, QDate(2018, 9, 2)).contains("vDesc_Y05=0.00"));

    const LinhaNFe comercio{{"UF_SAIDA_PAIS", "PR"}, {"LOCAL_EXPORTA", "PORTO DE PARANAGUA"}};
    EXPECT_EQ(textoDasLinhas(linhasExportacaoNFe({}, &comercio)),
              textoDasLinhas({"UFSaidaPais_ZA02=PR", "xLocExporta_ZA03=PORTO DE PARANAGUA"}));
    EXPECT_TRUE(linhasExportacaoNFe({{"FINALIDADE", 1}}, nullptr).isEmpty());
    const LinhaNFe embarque{{"FINALIDADE", 2}, {"CFOP_NOTA", "7101"}, {"ORIGEM", "A"}, {"UF_EMBARQUE", "SC"},
                            {"LOCAL_EMBARQUE", "ITAJAI"}};
    EXPECT_EQ(textoDasLinhas(linhasExportacaoNFe(embarque, nullptr)),
              textoDasLinhas({"UFSaidaPais_ZA02=SC", "xLocExporta_ZA03=ITAJAI"}));

    EXPECT_EQ(
        textoDasLinhas(linhasObservacaoContribuinteNFe({{"ORIGEM", "F"}, {"OBS_CONT", "Transferência 12"}})),
        textoDasLinhas({"xCampo_Z05=Filial", "xTexto_Z06=Transferência 12"}));
    EXPECT_TRUE(linhasObservacaoContribuinteNFe({{"ORIGEM", "A"}, {"OBS_CONT", "x"}}).isEmpty());
}

// The taxpayer observation goes to the first that applies (branch transfer, early-slaughter
// incentive, container value); a box-unit installation sells pieces packed by the box as boxes.
TEST(RegrasTX2NFe, ObservationsInTheirOrderAndTheBoxUnit)
{
    const LinhaNFe filial{{"ORIGEM", "F"}, {"OBS_CONT", "Transferência 12"}};
    const LinhaNFe precoce{{"ITENS_PRECOCE", 1}, {"NUMERO_MAPA_INCENTIVO", "MS-2026-004512"}};
    const LinhaNFe container{{"INFORMA_VALOR_CONTAINER_OBS", 1}, {"VALOR_COBERTURA_CONTAINER", 1850.75}};
    const struct
    {
        const char* nome;
        LinhaNFe nota;
        QStringList linhas;
    } observacoes[] = {
        {"branch transfer first", com(com(filial, precoce), container),
         {"xCampo_Z05=Filial", "xTexto_Z06=Transferência 12"}},
        {"incentive map before the container", com(com(precoce, container), {{"ORIGEM", "A"}}),
         {"xCampo_Z05=Precoce_MS", "xTexto_Z06=MS-2026-004512"}},
        {"no incentive-bearing item: the container", com(com(precoce, container), {{"ITENS_PRECOCE", 0}}),
         {"xCampo_Z05=ValorContainer", "xTexto_Z06=1850.75"}},
        {"settlement without map: the container", com(com(precoce, container), {{"NUMERO_MAPA_INCENTIVO", QVariant()}}),
         {"xCampo_Z05=ValorContainer", "xTexto_Z06=1850.75"}},
        {"parameter off", com(container, {{"INFORMA_VALOR_CONTAINER_OBS", 0}}), {}},
        {"no container value", com(container, {{"VALOR_COBERTURA_CONTAINER", QVariant()}}), {}},
    };
    for (const auto& caso : observacoes) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(textoDasLinhas(linhasObservacaoContribuinteNFe(caso.nota)), textoDasLinhas(caso.linhas));
    }

    const LinhaNFe item{{"CPROD_I02", "1002"}, {"DESCRICAO", "PICANHA"}, {"UCOM_I09", "UN"}, {"QUANTIDADE", 24},
                        {"VALOR_UNITARIO", 12.5}, {"VUNCOM_I10A", "12.5000000000"}, {"VALOR_TOTAL", 300},
                        {"EAN", "7891234567895"}, {"TAG_ICMS", "041"}, {"QUANTIDADE_EXPEDIDA", 1},
                        {"QUANTIDADE_EMBALAGEM", 12}, {"EAN14", "17891234567892"}, {"EAN14_VALIDO", 1}};
    const QStringList unidade{"cEAN_I03=7891234567895", "uCom_I09=UN", "qCom_I10=24.0000", "vUnCom_I10a=12.5000000000"};
    const struct
    {
        const char* nome;
        LinhaNFe mudancas;
        bool instalacaoCaixa;
        QStringList linhas;
    } caixas[] = {
        {"box of 12", {}, true,
         {"cEAN_I03=17891234567892", "uCom_I09=CX", "qCom_I10=2.0000", "vUnCom_I10a=150.0000000000"}},
        {"box GTIN refused by the check", {{"EAN14_VALIDO", 0}}, true,
         {"cEAN_I03=7891234567895", "uCom_I09=CX", "qCom_I10=2.0000", "vUnCom_I10a=150.0000000000"}},
        {"another installation", {}, false, unidade},
        {"not by expedited quantity", {{"QUANTIDADE_EXPEDIDA", 0}}, true, unidade},
        {"package of one", {{"QUANTIDADE_EMBALAGEM", 1}}, true, unidade},
    };
    for (const auto& caso : caixas) {
        SCOPED_TRACE(caso.nome);
        ContextoTX2NFe c;
        c.unidadeCaixa = caso.instalacaoCaixa;
        const QStringList linhas = linhasItemNFe(com(item, caso.mudancas), 1, c);
        for (const QString& esperada : caso.linhas)
            EXPECT_TRUE(linhas.contains(esperada)) << esperada.toStdString() << "\n"
                                                   << textoDasLinhas(linhas);
        // The taxable unit stays the piece.
        EXPECT_TRUE(linhas.contains(QStringLiteral("qTrib_I14=24.0000"))) << textoDasLinhas(linhas);
        EXPECT_TRUE(linhas.contains(QStringLiteral("cEANTrib_I12=7891234567895"))) << textoDasLinhas(linhas);
    }
}

// Each kind of referenced document as its part: the returned one's old keys for a layout 2 company.
TEST(RegrasTX2NFe, EachKindOfReferencedDocumentGivesItsPart)
{
    const LinhaNFe papel{{"TIPO", "D"}, {"CODIGO_UF", 41}, {"ANO_MES", "2612"}, {"CNPJ", "98765432000198"},
                         {"MODELO", "01"}, {"SERIE", "1"}, {"NUMERO", "77"}};
    const LinhaNFe produtor{{"TIPO", "D"}, {"CODIGO_UF", 41}, {"ANO_MES", "2612"}, {"CPF", "12345678909"},
                            {"INSCRICAO_ESTADUAL", "9012345678"}, {"MODELO", "04"}, {"SERIE", "1"}, {"NUMERO", "4521"}};
    const struct
    {
        const char* nome;
        LinhaNFe referencia;
        const char* versao;
        QStringList campos;
    } casos[] = {
        {"returned NF-e", {{"TIPO", "D"}, {"CHAVE_ACESSO", "4124"}}, "4.00", {"refNFe_BA02=4124"}},
        {"returned NF-e, layout 2", {{"TIPO", "D"}, {"CHAVE_ACESSO", "4124"}}, "2.00", {"refNFe_B13=4124"}},
        {"returned paper note", papel, "4.00",
         {"cUF_BA04=41", "AAMM_BA05=2612", "CNPJ_BA06=98765432000198", "mod_BA07=01", "serie_BA08=1", "nNF_BA09=77"}},
        {"returned paper note, layout 2", papel, "2.00",
         {"cUF_B15=41", "AAMM_B16=2612", "CNPJ_B17=98765432000198", "mod_B18=01", "serie_B19=1", "nNF_B20=77"}},
        {"returned producer note", produtor, "4.00",
         {"cUF_BA11=41", "AAMM_BA12=2612", "CPF_BA14=12345678909", "IE_BA15=9012345678", "mod_BA16=04",
          "serie_BA17=1", "nNF_BA18=4521"}},
        {"returned CT-e", {{"TIPO", "D"}, {"CHAVE_CTE", "4157"}, {"MODELO", "57"}}, "4.00", {"refCTe_BA19=4157"}},
        {"complemented note", {{"TIPO", "C"}, {"CHAVE_ACESSO", "4155"}}, "4.00", {"refNFe_BA02=4155"}},
        {"fiscal-printer coupon", {{"TIPO", "F"}, {"MODELO", "2D"}, {"NUMERO_ECF", "001"}, {"NUMERO_COO", "004512"}},
         "4.00", {"mod_BA21=2D", "nECF_BA22=001", "nCOO_BA23=004512"}},
        {"coupon key", {{"TIPO", "K"}, {"CHAVE_ACESSO", "4165"}}, "4.00", {"refNFe_BA02=4165"}},
        {"producer's electronic note", {{"TIPO", "P"}, {"CHAVE_ACESSO", "4190"}}, "4.00", {"REFNFE_BA02=4190"}},
        {"indirect export", {{"TIPO", "X"}, {"CHAVE_ACESSO", "4170"}}, "4.00", {"refNFe_BA02=4170"}},
        {"container's entry note", {{"TIPO", "I"}, {"CHAVE_ACESSO", "4191"}}, "4.00", {"refNFe_BA02=4191"}},
        {"linked entry document", {{"TIPO", "E"}, {"CHAVE_ACESSO", "4192"}}, "4.00", {"refNFe_BA02=4192"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(
            textoDasLinhas(linhasReferenciaNFe(caso.referencia, QString::fromLatin1(caso.versao))),
            textoDasLinhas(QStringList{"INCLUIRPARTE=Nref"} + caso.campos + QStringList{"SALVARPARTE=Nref"}));
    }
    EXPECT_TRUE(linhasReferenciaNFe({{"TIPO", "K"}}, QStringLiteral("4.00")).isEmpty());
}

class TX2NFe : public NFeFixture
{
};

TEST_F(TX2NFe, TheFullDemoNoteGivesItsGoldenTextAndIsStoredOnTheNote)
{
    QFile arquivo(QStringLiteral(NFE_TX2_DOURADO));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList esperado = QString::fromUtf8(arquivo.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    esperado.replaceInStrings(QStringLiteral("<CHAVE>"), chaveDaNota(3501));
    esperado.replaceInStrings(QStringLiteral("<DV>"), chaveDaNota(3501).right(1));
    TNFe nota;
    nota.id_nota = 3501;
    OpcoesTX2NFe opcoes;
    opcoes.rotuloAmbiente = QStringLiteral("Homologação");
    gerarTX2NFe(nota, opcoes);
    EXPECT_EQ(textoDasLinhas(nota.NFe), textoDasLinhas(esperado));
    EXPECT_EQ(nota.chave_acesso, chaveDaNota(3501));
    EXPECT_EQ(valor("SELECT ARQUIVO_TX2 FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3501").toString(),
              nota.NFe.join(QStringLiteral("\r\n")));
}

TEST_F(TX2NFe, EveryDemoRoadReachesItsParts)
{
    const auto junto = [this](int id) { return tx2(id).join(QLatin1Char('\n')); };
    const QString simples = junto(3502);
    EXPECT_TRUE(simples.contains("CSOSN_N12a=101\npCredSN_N29=2.5600")) << simples.toStdString();
    EXPECT_TRUE(simples.contains("placa_X19=ABC1D23"));
    const QString diesel = junto(3503);
    EXPECT_TRUE(diesel.contains("cProdANP_LA02=820101034")) << diesel.toStdString();
    EXPECT_TRUE(diesel.contains("INCLUIRPARTE=LA18\nINDIMPORT_LA19=0\nCUFORIG_LA20=41\nPORIG_LA21=100.0000\nSALVARPARTE=LA18"));
    const QString importacao = junto(3504);
    EXPECT_TRUE(importacao.contains("idEstrangeiro_E03a=PY80012345"));
    EXPECT_TRUE(importacao.contains("INCLUIRPARTE=DI\nnDI_I19=2612345678")) << importacao.toStdString();
    EXPECT_TRUE(importacao.contains("nSeqAdic_I27=2"));
    const QString exportacao = junto(3505);
    EXPECT_TRUE(exportacao.contains("UFSaidaPais_ZA02=PR\nxLocExporta_ZA03=PORTO DE PARANAGUA"));
    EXPECT_TRUE(exportacao.contains("xCampo_Z05=ValorContainer\nxTexto_Z06=1850.75")) << exportacao.toStdString();
    EXPECT_TRUE(simples.contains("xCampo_Z05=Precoce_MS\nxTexto_Z06=MS-2026-004512"));
    const QString devolucao = junto(3506);
    EXPECT_TRUE(devolucao.contains("INCLUIRPARTE=Nref\nrefNFe_BA02=41261298765432000198550010000123451000123454"));
    // Its other references in their order: complemented, indirect export, returned, coupons, producer.
    const qsizetype complemento = devolucao.indexOf("refNFe_BA02=41261298765432000198550010000123461000123460");
    const qsizetype devolvida = devolucao.indexOf("refNFe_BA02=41261298765432000198550010000123451000123454");
    const qsizetype cupom = devolucao.indexOf("INCLUIRPARTE=Nref\nmod_BA21=2D\nnECF_BA22=001\nnCOO_BA23=004512");
    const qsizetype produtor = devolucao.indexOf("REFNFE_BA02=41261212345678000190550010000045221000045229");
    EXPECT_TRUE(complemento >= 0 && complemento < devolvida && devolvida < cupom && cupom < produtor)
        << devolucao.toStdString();
    EXPECT_TRUE(devolucao.contains("CPF_BA14=12345678909\nIE_BA15=9012345678\nmod_BA16=04"));
    EXPECT_TRUE(devolucao.contains("refCTe_BA19=41261247382915000172570010000005011000005014"));
    EXPECT_TRUE(devolucao.contains("pDevol_UA02=100.00"));
    // A company still on layout 3.10 (none of the demo's is): its older keys.
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET VERSAO_XML = '3.10' WHERE CODIGO_EMPRESA = 2"));
    const QString layout3 = junto(3508);
    EXPECT_TRUE(layout3.contains("versao_A02=3.10\n")) << layout3.toStdString();
    EXPECT_TRUE(layout3.contains("indPag_B05=1"));
    EXPECT_FALSE(layout3.contains("CNPJ_ZD02"));
}

// Where the installation named by the setting sells in boxes, the packed item goes by the box.
TEST_F(TX2NFe, TheBoxUnitInstallationSellsPackedItemsByTheBox)
{
    const QString porUnidade = tx2(3502).join(QLatin1Char('\n'));
    EXPECT_TRUE(porUnidade.contains("cEAN_I03=SEM GTIN\nxProd_I04=PICANHA BOVINA RESFRIADA")) << porUnidade.toStdString();
    qputenv("MDFE_NFE_INSTALACAO_CAIXA", "Demonstração");
    const QString porCaixa = tx2(3502).join(QLatin1Char('\n'));
    qunsetenv("MDFE_NFE_INSTALACAO_CAIXA");
    EXPECT_TRUE(porCaixa.contains("cEAN_I03=17891234567892\nxProd_I04=PICANHA BOVINA RESFRIADA")) << porCaixa.toStdString();
    EXPECT_TRUE(porCaixa.contains("uCom_I09=CX\nqCom_I10=1.0000\nvUnCom_I10a=200.0000000000"));
    // The other items are not packed.
    EXPECT_TRUE(porCaixa.contains("xProd_I04=ALCATRA BOVINA RESFRIADA"));
    EXPECT_EQ(porCaixa.count("uCom_I09=CX"), 1);
}

// The header's printer, contingency and trailer keys come from what the ERP keeps: the user's
// printing preference, the time and reason the issue-mode routine stored on the note, and the
// trailer of the note's load list with its state from the fleet's register.
TEST_F(TX2NFe, ThePrinterTheContingencyAndTheTrailerComeFromTheData)
{
    const auto junto = [this](const QString& impressora = {}) {
        TNFe nota;
        nota.id_nota = 3502;
        OpcoesTX2NFe opcoes;
        opcoes.rotuloAmbiente = QStringLiteral("Homologação");
        opcoes.impressora = impressora;
        gerarTX2NFe(nota, opcoes);
        return nota.NFe.join(QLatin1Char('\n'));
    };
    const auto chave = [](const QString& texto, const char* nome) {
        const QString prefixo = QLatin1String(nome) + QLatin1Char('=');
        for (const QString& linha : texto.split(QLatin1Char('\n')))
            if (linha.startsWith(prefixo))
                return linha.mid(prefixo.size());
        return QStringLiteral("<ausente>");
    };

    // The user's printer, when his preference prints through the module.
    PreferenciasUsuario preferencias = carregarPreferenciasUsuario();
    preferencias.utiliza_impressao_edoc = 1;
    preferencias.impressora = QStringLiteral("Expedicao HP");
    gravarPreferenciasUsuario(preferencias);
    EXPECT_EQ(impressoraEdocUsuario(), QStringLiteral("Expedicao HP"));
    const QString comImpressora = junto(impressoraEdocUsuario());
    EXPECT_TRUE(comImpressora.contains(QStringLiteral("\nimpressora=Expedicao HP\nidDest_B11a="))) << comImpressora.toStdString();
    preferencias.utiliza_impressao_edoc = 0;
    gravarPreferenciasUsuario(preferencias);
    EXPECT_EQ(impressoraEdocUsuario(), QString());
    EXPECT_EQ(chave(junto(impressoraEdocUsuario()), "impressora"), QStringLiteral("<ausente>"));

    // In contingency: the time it was entered (the server's clock, in the emitter's zone) and the
    // reason; back in the normal mode neither, though the reason stays stored.
    setarFormaEmissaoNFe(3502, 6, QStringLiteral("SEFAZ PR fora do ar desde as 13h"));
    const QString contingencia = junto();
    EXPECT_EQ(chave(contingencia, "tpEmis_B22"), QStringLiteral("6"));
    EXPECT_TRUE(chave(contingencia, "dhCont_B28").startsWith(QStringLiteral("2024-03-05T14:08"))) << contingencia.toStdString();
    EXPECT_TRUE(chave(contingencia, "dhCont_B28").endsWith(QStringLiteral("-03:00")));
    EXPECT_EQ(chave(contingencia, "xJust_B29"), QStringLiteral("SEFAZ PR fora do ar desde as 13h"));
    setarFormaEmissaoNFe(3502, 1, QStringLiteral("SEFAZ PR fora do ar desde as 13h"));
    EXPECT_EQ(chave(junto(), "dhCont_B28"), QStringLiteral("<ausente>"));
    EXPECT_EQ(chave(junto(), "xJust_B29"), QStringLiteral("<ausente>"));

    // The trailer of the note's load list: its second, else its first, as the plate is written in
    // the layout; its state from the register; the master's for a load list that tranships.
    exec(QStringLiteral("UPDATE MERVA_FRO.EQUIPAMENTO SET UF = 'SC' WHERE NUMERO_PLACA = 'GHI3J45'"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, PLACA_VEICULO, PLACA_REBOQUE) "
                        "VALUES (9901, 'ABC1D23', 'def-2g34')"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL) "
                        "VALUES (99901, 9901, 3502)"));
    QString reboque = junto();
    EXPECT_EQ(chave(reboque, "placa_X23"), QStringLiteral("DEF2G34")) << reboque.toStdString();
    EXPECT_EQ(chave(reboque, "UF_X24"), QStringLiteral("PR"));
    exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET PLACA_REBOQUE2 = 'GHI 3J45' WHERE SEQUENCIAL_ROMANEIO = 9901"));
    reboque = junto();
    EXPECT_EQ(chave(reboque, "placa_X23"), QStringLiteral("GHI3J45"));
    EXPECT_EQ(chave(reboque, "UF_X24"), QStringLiteral("SC"));
    // The kit writes it as the note's trailer, valid by the layout.
    const QString xml = m_nfe->ConverterLoteParaXml(textoTX2(tx2(3502)), QStringLiteral("lkTXTDataSet"),
                                                    QStringLiteral("pl_009"), false);
    EXPECT_TRUE(xml.contains(QStringLiteral("<reboque><placa>GHI3J45</placa><UF>SC</UF></reboque>"))) << xml.toStdString();
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, PLACA_VEICULO, PLACA_REBOQUE, TRANSBORDO_CARGA, "
                        "SEQUENCIAL_ROMANEIO_MESTRE) VALUES (9902, 'JKL4M56', NULL, 1, 9901)"));
    exec(QStringLiteral("UPDATE MERVA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 9902 WHERE SEQUENCIAL_NOTA_SAIDA = 99901"));
    EXPECT_EQ(chave(junto(), "placa_X23"), QStringLiteral("GHI3J45"));
    // A note without a load list has no trailer.
    exec(QStringLiteral("DELETE FROM MERVA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 99901"));
    EXPECT_EQ(chave(junto(), "placa_X23"), QStringLiteral("<ausente>"));
    EXPECT_EQ(chave(junto(), "UF_X24"), QStringLiteral("<ausente>"));
}

TEST_F(TX2NFe, NotesThatCannotBeBuiltAreRefused)
{
    // Without a key, or hidden from the view, the note has no key to be sent under.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = 3502"));
    for (const int id : {3502, 3507}) {
        try {
            tx2(id);
            ADD_FAILURE() << id << " built";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
        }
    }
    // An entry of a category that moves no stock needs its reversal movement type.
    exec(QStringLiteral("INSERT INTO MERVA_MAT.CATEGORIA_NOTA_ENTRADA (CATEGORIA, DESCRICAO, ATUALIZA_ESTOQUE_ENTRADA) "
                        "VALUES (40, 'CONSIGNACAO', 'N')"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CATEGORIA = 40 WHERE ID_NOTA_FISCAL = 3504"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL_NFE SET ORIGEM = 'ES' WHERE ID_NOTA_FISCAL = 3504"));
    try {
        tx2(3504);
        ADD_FAILURE() << "built";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Atenção! Operação não permitida! É necessário parametrizar o Tipo de "
                                              "Movimentação de Estorno(Saída) na Categoria da Nota!\nCategoria de "
                                              "Entrada: 40-CONSIGNACAO"));
    }
    EXPECT_EQ(m_log.textos(), QStringList{QStringLiteral("Validando Categoria da Nota de Entrada")});
    EXPECT_EQ(modeloDocumentoNota(3501), QStringLiteral("55"));
}

