#include "edoc_core/tx2/tx2_cte.h"

#include "cte_fixture.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "edoc_core/tx2/tx2_mdfe.h"
#include "platform/core/error.h"

#include <gtest/gtest.h>

namespace {

// CT-e 501 of the demo (layout 4.00, homologation, ICMS 00, one NF-e, two service components, one
// vehicle and one driver) as its TX2 goes to the kit: the issue instant in Paraná's zone, the
// sender's name for every party in homologation, the vehicle and the driver as observations, no
// CSRT lines while the company does not send the hash.
const QStringList kTX2CTe501 = {
    QStringLiteral("incluirCTe"),
    QStringLiteral("VERSAO_2=4.00"),
    QStringLiteral("ID_3=CTe41240347382915000172570010000020011382710641"),
    QStringLiteral("CUF_5=41"),
    QStringLiteral("CCT_6=38271064"),
    QStringLiteral("CFOP_7=5353"),
    QStringLiteral("NATOP_8=PRESTACAO DE SERVICO DE TRANSPORTE"),
    QStringLiteral("MOD_10=57"),
    QStringLiteral("SERIE_11=1"),
    QStringLiteral("NCT_12=2001"),
    QStringLiteral("DHEMI_13=2024-03-05T14:00:00-03:00"),
    QStringLiteral("TPIMP_14=1"),
    QStringLiteral("TPEMIS_15=1"),
    QStringLiteral("CDV_16=1"),
    QStringLiteral("TPAMB_17=2"),
    QStringLiteral("TPCTE_18=0"),
    QStringLiteral("PROCEMI_19=0"),
    QStringLiteral("VERPROC_20=MERVA 1.0"),
    QStringLiteral("CMUNENV_672=4106902"),
    QStringLiteral("XMUNENV_673=Curitiba"),
    QStringLiteral("UFENV_674=PR"),
    QStringLiteral("MODAL_25=01"),
    QStringLiteral("TPSERV_26=0"),
    QStringLiteral("CMUNINI_27=4119905"),
    QStringLiteral("XMUNINI_28=Ponta Grossa"),
    QStringLiteral("UFINI_29=PR"),
    QStringLiteral("CMUNFIM_30=4118204"),
    QStringLiteral("XMUNFIM_31=Paranaguá"),
    QStringLiteral("UFFIM_32=PR"),
    QStringLiteral("RETIRA_33=1"),
    QStringLiteral("INDIETOMA_1406=1"),
    QStringLiteral("TOMA_36=0"),
    QStringLiteral("CNPJ_95=47382915000172"),
    QStringLiteral("IE_96=9087654321"),
    QStringLiteral("XNOME_97=Cooperativa Agrícola Campos Gerais"),
    QStringLiteral("XFANT_98=Transdemo"),
    QStringLiteral("XLGR_100=Rua das Palmeiras"),
    QStringLiteral("NRO_101=100"),
    QStringLiteral("XCPL_102=Sala 2"),
    QStringLiteral("XBAIRRO_103=Centro"),
    QStringLiteral("CMUN_104=4106902"),
    QStringLiteral("XMUN_105=Curitiba"),
    QStringLiteral("CEP_106=80010000"),
    QStringLiteral("UF_107=PR"),
    QStringLiteral("FONE_110=4133331000"),
    QStringLiteral("CRT_1573=3"),
    QStringLiteral("CNPJ_112=76543210000198"),
    QStringLiteral("IE_114=9012345671"),
    QStringLiteral("XNOME_115=Cooperativa Agrícola Campos Gerais"),
    QStringLiteral("XFANT_116=Coop Campos Gerais"),
    QStringLiteral("XLGR_119=Rua Coronel Dulcídio"),
    QStringLiteral("NRO_120=1500"),
    QStringLiteral("XBAIRRO_122=Centro"),
    QStringLiteral("CMUN_123=4119905"),
    QStringLiteral("XMUN_124=Ponta Grossa"),
    QStringLiteral("CEP_125=84010000"),
    QStringLiteral("UF_126=PR"),
    QStringLiteral("CPAIS_127=1058"),
    QStringLiteral("XPAIS_128=BRASIL"),
    QStringLiteral("CNPJ_199=61234567000117"),
    QStringLiteral("IE_201=9023456782"),
    QStringLiteral("XNOME_202=Cooperativa Agrícola Campos Gerais"),
    QStringLiteral("XLGR_206=Avenida Portuária"),
    QStringLiteral("NRO_207=2000"),
    QStringLiteral("XBAIRRO_209=Porto"),
    QStringLiteral("CMUN_210=4118204"),
    QStringLiteral("XMUN_211=Paranaguá"),
    QStringLiteral("CEP_212=83203000"),
    QStringLiteral("UF_213=PR"),
    QStringLiteral("CPAIS_214=1058"),
    QStringLiteral("XPAIS_215=BRASIL"),
    QStringLiteral("EMAIL_608=fiscal@terminaldemo.com.br"),
    QStringLiteral("VTPREST_228=3200.00"),
    QStringLiteral("VREC_229=3200.00"),
    QStringLiteral("CST_609=00"),
    QStringLiteral("VBC_610=3200.00"),
    QStringLiteral("PICMS_611=12.00"),
    QStringLiteral("VICMS_612=384.00"),
    QStringLiteral("VCARGA_671=80000.00"),
    QStringLiteral("PROPRED_271=SOJA EM GRAOS"),
    QStringLiteral("VERSAOMODAL_636=4.00"),
    QStringLiteral("NFAT_637=2001"),
    QStringLiteral("VORIG_638=3200.00"),
    QStringLiteral("VLIQ_640=3200.00"),
    QStringLiteral("RNTRC_305=12345678"),
    QStringLiteral("CNPJ_471=11222333000181"),
    QStringLiteral("XCONTATO_472=Software Demonstração Ltda"),
    QStringLiteral("EMAIL_473=suporte@softwaredemo.com.br"),
    QStringLiteral("FONE_474=4133334444"),
    QStringLiteral("salvarCTe"),
    QStringLiteral("incluirInfNFe"),
    QStringLiteral("CHAVE_156=41261276543210000198550010000031501100031500"),
    QStringLiteral("salvarInfNFe"),
    QStringLiteral("incluirComp"),
    QStringLiteral("XNOME_231=FRETE PESO"),
    QStringLiteral("VCOMP_232=3000.00"),
    QStringLiteral("salvarComp"),
    QStringLiteral("incluirComp"),
    QStringLiteral("XNOME_231=PEDAGIO"),
    QStringLiteral("VCOMP_232=200.00"),
    QStringLiteral("salvarComp"),
    QStringLiteral("incluirinfQ"),
    QStringLiteral("CUNID_274=01"),
    QStringLiteral("TPMED_275=PESO BRUTO"),
    QStringLiteral("QCARGA_276=32000.0000"),
    QStringLiteral("salvarinfQ"),
    QStringLiteral("incluirObsCont"),
    QStringLiteral("XCAMPO_89=PLACA"),
    QStringLiteral("XTEXTO_90=ABC1D23"),
    QStringLiteral("salvarObsCont"),
    QStringLiteral("incluirObsCont"),
    QStringLiteral("XCAMPO_89=MOTORISTA"),
    QStringLiteral("XTEXTO_90=João Carlos Pereira"),
    QStringLiteral("salvarObsCont"),
};

class TX2CTe : public CTeFixture
{
protected:
    QString valorDe(const QStringList& linhas, const QString& chave)
    {
        for (const QString& linha : linhas)
            if (linha.startsWith(chave + QLatin1Char('='), Qt::CaseInsensitive))
                return linha.mid(chave.size() + 1);
        return QStringLiteral("<ausente>");
    }
};

TEST_F(TX2CTe, TheDemoCTeGoesOutAsTheKitReadsIt)
{
    EXPECT_EQ(tx2(501), kTX2CTe501);
    // The text is kept on the CT-e's row.
    EXPECT_EQ(colunaCTe("ARQUIVO_TX2", 501).toString(), textoTX2(kTX2CTe501));
}

// What differs between the three layouts, on the same CT-e.
TEST_F(TX2CTe, EachLayoutWritesItsOwnBranch)
{
    struct Caso
    {
        const char* versao;
        const char* chave;
        const char* esperado;
    };
    const Caso casos[] = {
        {"4.00", "VERSAO_2", "4.00"},
        {"3.00", "VERSAO_2", "3.00"},
        {"2.00", "VERSAO_2", "2.00"},
        {"X", "VERSAO_2", "2.00"},
        // The issue date carries the zone in 3.00 and 4.00 only.
        {"4.00", "DHEMI_13", "2024-03-05T14:00:00-03:00"},
        {"3.00", "DHEMI_13", "2024-03-05T14:00:00-03:00"},
        {"2.00", "DHEMI_13", "2024-03-05T14:00:00"},
        // Payment form, lot and CIOT in 2.00 only.
        {"2.00", "FORPAG_9", "1"},
        {"4.00", "FORPAG_9", "<ausente>"},
        {"2.00", "LOTA_307", "1"},
        {"3.00", "LOTA_307", "<ausente>"},
        // The taker's state-registration indicator in 3.00 and 4.00; the tax regime in 4.00.
        {"3.00", "INDIETOMA_1406", "1"},
        {"2.00", "INDIETOMA_1406", "<ausente>"},
        {"4.00", "CRT_1573", "3"},
        {"3.00", "CRT_1573", "<ausente>"},
        // Homologation names: the layout's text up to 3.00, the sender's name in 4.00.
        {"2.00", "XNOME_202", "CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
        {"3.00", "XNOME_97", "CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
        {"4.00", "XNOME_202", "Cooperativa Agrícola Campos Gerais"},
        // Vehicles and drivers: their own groups in 2.00, observations after.
        {"2.00", "PLACA_334", "ABC1D23"},
        {"2.00", "CPF_355", "28461539060"},
        {"3.00", "PLACA_334", "<ausente>"},
        {"3.00", "XTEXTO_90", "ABC1D23"},
    };
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET FORMA_PAGAMENTO = 1, MRODO_LOTACAO = 1 WHERE ID_CTE = 501"));
    for (const Caso& caso : casos) {
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET VERSAO_MODAL = :V WHERE ID_CTE = 501"),
             {{"V", QString::fromLatin1(caso.versao)}});
        EXPECT_EQ(valorDe(tx2(501), QLatin1String(caso.chave)), QString::fromUtf8(caso.esperado))
            << caso.versao << " " << caso.chave;
    }
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET VERSAO_MODAL = '2.00' WHERE ID_CTE = 501"));
    const QStringList linhas = tx2(501);
    EXPECT_TRUE(linhas.contains(QStringLiteral("incluirveic")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("incluirmoto")));
    EXPECT_FALSE(linhas.contains(QStringLiteral("incluirObsCont")));
}

TEST_F(TX2CTe, TheCSRTHashCoversTheKeyOnlyWhenTheCompanySendsIt)
{
    qputenv("MDFE_CSRT", "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = '01' "
                        "WHERE CODIGO_EMPRESA = 1"));
    const QStringList com = tx2(501);
    EXPECT_EQ(valorDe(com, QStringLiteral("IDCSRT_475")), QStringLiteral("01"));
    const QString hash = valorDe(com, QStringLiteral("HASHCSRT_476"));
    EXPECT_EQ(hash, calcularHashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"), kChave501));
    EXPECT_EQ(hash.size(), 28);

    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 0 WHERE CODIGO_EMPRESA = 1"));
    const QStringList sem = tx2(501);
    EXPECT_EQ(valorDe(sem, QStringLiteral("IDCSRT_475")), QStringLiteral("<ausente>"));
    EXPECT_EQ(valorDe(sem, QStringLiteral("HASHCSRT_476")), QStringLiteral("<ausente>"));
    EXPECT_EQ(valorDe(sem, QStringLiteral("CNPJ_471")), valorDe(com, QStringLiteral("CNPJ_471")));
}

TEST_F(TX2CTe, GroupsFollowTheCTeKindAndItsRows)
{
    // Six vehicles: the first four rows are written, traction ones first.
    for (int i = 0; i < 5; ++i)
        exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, TIPO_RODADO, UF) "
                            "VALUES (:ID, 501, :PLACA, :RODADO, 'PR')"),
             {{"ID", 6000 + i}, {"PLACA", QStringLiteral("VEI%1A00").arg(i)}, {"RODADO", i == 1 ? "00" : "03"}});
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET VERSAO_MODAL = '2.00' WHERE ID_CTE = 501"));
    QStringList placas;
    for (const QString& linha : tx2(501))
        if (linha.startsWith(QLatin1String("PLACA_334=")))
            placas.append(linha.mid(10));
    EXPECT_EQ(placas, (QStringList{QStringLiteral("VEI1A00"), QStringLiteral("ABC1D23"), QStringLiteral("VEI0A00"),
                                   QStringLiteral("VEI2A00")}));

    // A 4.00 complement writes the complemented key twice and no cargo, documents nor vehicles.
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET VERSAO_MODAL = '4.00', TIPO_CTE = 1 WHERE ID_CTE = 501"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_COMPLEMENTO (ID_CTE_COMPLEMENTO, ID_CTE, CHAVE_ACESSO) "
                        "VALUES (7001, 501, :CHAVE)"),
         {{"CHAVE", kChave502}});
    exec(QStringLiteral("INSERT INTO MERVA_FIS.CTE_COMPLEMENTO_COMPONENTE (ID_CTE_COMPLEMENTO_COMPONENTE, "
                        "ID_CTE_COMPLEMENTO, CODIGO_MATERIAL, VALOR) VALUES (7002, 7001, 95002, 50)"));
    const QStringList complemento = tx2(501);
    EXPECT_EQ(complemento.filter(kChave502).size(), 2);
    EXPECT_TRUE(complemento.contains(QStringLiteral("CHAVE_467=") + kChave502));
    EXPECT_TRUE(complemento.contains(QStringLiteral("CHCTE_1414=") + kChave502));
    EXPECT_TRUE(complemento.contains(QStringLiteral("VCOMP_472=50.00")));
    EXPECT_FALSE(complemento.contains(QStringLiteral("incluirInfNFe")));
    EXPECT_FALSE(complemento.contains(QStringLiteral("incluirinfQ")));
    EXPECT_FALSE(complemento.contains(QStringLiteral("incluirComp")));
}

TEST_F(TX2CTe, ACTeWithoutKeyIsRefusedBeforeAnyGroup)
{
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET CHAVE_ACESSO = NULL WHERE ID_CTE = 501"));
    TCTe cte;
    cte.id_cte = 501;
    try {
        montarTX2CTe(cte);
        FAIL() << "montado sem chave";
    } catch (const platform::Error& e) {
        EXPECT_EQ(platform::messageOf(e), QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    }
    EXPECT_TRUE(cte.CTe.isEmpty());
}

} // namespace
