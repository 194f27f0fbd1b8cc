/*
 * Checks the TX2 text built for an MDF-e, the electronic cargo manifest, against expected lines
 * held in the code. The tests change database rows first and then take the text by one of two
 * paths: enviar sends the manifest and the test reads what the authority received, while montar
 * calls the builder directly and returns its lines. One long golden list fixes the full text of
 * the demo manifest, and both the sending test and the CSRT test compare against it. The rule
 * tests look at single lines or at the groups that grupos cuts out of the text, so they don't
 * depend on the rest of the manifest.
 */
#include "edoc_core/tx2/tx2_mdfe.h"

#include "mdfe_fixture.h"
#include "platform/core/error.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Manifest 7 of the demo with its dates fixed (see MDFeFixture), as the authority receives it.
const QStringList kTX2ManifestoDemo = {
    QStringLiteral("Formato=tx2"),

    // The main group: the emitter, the totals (the weight of the documents, as the weight panel
    // shows it), the cargo and the technician; no CSRT lines while the company does not send the hash.
    // The series as a number, digits only where the layout wants digits, the random code of the key.
    QStringLiteral("incluirenviMDFe"),
    QStringLiteral("idLote=1"),
    QStringLiteral("versao=3.00"),
    QStringLiteral("VERSAO_2=3.00"),
    QStringLiteral("ID_3=MDFe41240347382915000172580010000001071382710645"),
    QStringLiteral("CUF_5=41"),
    QStringLiteral("TPAMB_6=2"),
    QStringLiteral("TPEMIT_7=1"),
    QStringLiteral("TPTRANSP_20=1"),
    QStringLiteral("MOD_8=58"),
    QStringLiteral("SERIE_9=1"),
    QStringLiteral("NMDF_10=107"),
    QStringLiteral("CMDF_11=38271064"),
    QStringLiteral("CDV_12=5"),
    QStringLiteral("MODAL_13=1"),
    QStringLiteral("DHEMI_14=2024-03-05T14:00:00-03:00"),
    QStringLiteral("TPEMIS_15=1"),
    QStringLiteral("PROCEMI_16=0"),
    QStringLiteral("VERPROC_17=3.00"),
    QStringLiteral("UFINI_18=PR"),
    QStringLiteral("UFFIM_19=SP"),
    QStringLiteral("CNPJ_26=47382915000172"),
    QStringLiteral("IE_27=9087654321"),
    QStringLiteral("XNOME_28=Transportes Demonstração Ltda"),
    QStringLiteral("XFANT_29=Transdemo"),
    QStringLiteral("XLGR_31=Rua das Palmeiras"),
    QStringLiteral("NRO_32=100"),
    QStringLiteral("XCPL_33=Sala 2"),
    QStringLiteral("XBAIRRO_34=Centro"),
    QStringLiteral("CMUN_35=4106902"),
    QStringLiteral("XMUN_36=Curitiba"),
    QStringLiteral("CEP_37=80010000"),
    QStringLiteral("UF_38=PR"),
    QStringLiteral("FONE_39=4133331000"),
    QStringLiteral("EMAIL_40=documentos@transportesdemo.com.br"),
    QStringLiteral("VERSAOMODAL_42=3.00"),
    QStringLiteral("QCTE_69=2"),
    QStringLiteral("QNFE_71=1"),
    QStringLiteral("VCARGA_73=130000.00"),
    QStringLiteral("CUNID_74=01"),
    QStringLiteral("QCARGA_75=35000.0000"),
    QStringLiteral("INFADFISCO_79=ICMS DIFERIDO CONFORME REGULAMENTO"),
    QStringLiteral("INFCPL_80=NUMERO DE AVERBACAO: 0010012026000107"),
    QStringLiteral("TPCARGA_200=01"),
    QStringLiteral("XPROD_201=SOJA EM GRÃOS"),
    QStringLiteral("CEAN_202=7891234567895"),
    QStringLiteral("NCM_203=12019000"),
    QStringLiteral("CEP_204=84010000"),
    QStringLiteral("CEP_207=11010000"),
    QStringLiteral("CNPJ_179=11222333000181"),
    QStringLiteral("XCONTATO_180=Software Demonstração Ltda"),
    QStringLiteral("EMAIL_181=suporte@softwaredemo.com.br"),
    QStringLiteral("FONE_182=4133334444"),
    QStringLiteral("salvarenviMDFe"),

    // Loading municipality, then the unloading municipalities with their CT-e and NF-e (paper CT
    // and NF have no place in layout 3.00).
    QStringLiteral("incluirinfMunCarrega"),
    QStringLiteral("CMUNCARREGA_21=4119905"),
    QStringLiteral("XMUNCARREGA_22=PONTA GROSSA"),
    QStringLiteral("salvarinfMunCarrega"),
    QStringLiteral("incluirinfMunDescarga"),
    QStringLiteral("CMUNDESCARGA_46=3509502"),
    QStringLiteral("XMUNDESCARGA_47=Campinas"),
    QStringLiteral("incluirinfNFe"),
    QStringLiteral("CHNFE_58=41261276543210000198550010000055011550100011"),
    QStringLiteral("salvarinfNFe"),
    QStringLiteral("salvarinfMunDescarga"),
    QStringLiteral("incluirinfMunDescarga"),
    QStringLiteral("CMUNDESCARGA_46=3548500"),
    QStringLiteral("XMUNDESCARGA_47=Santos"),
    QStringLiteral("incluirinfCTe"),
    QStringLiteral("CHCTE_49=41261247382915000172570010000012111417006630"),
    QStringLiteral("salvarinfCTe"),
    QStringLiteral("incluirinfCTe"),
    QStringLiteral("CHCTE_49=41261247382915000172570010000012901129000010"),
    QStringLiteral("salvarinfCTe"),
    QStringLiteral("salvarinfMunDescarga"),

    // Seals, the road modal with its CIOT, driver and trailers, the toll voucher.
    QStringLiteral("incluirlacres"),
    QStringLiteral("NLACRE_77=LAC-1071"),
    QStringLiteral("salvarlacres"),
    QStringLiteral("incluirlacres"),
    QStringLiteral("NLACRE_77=LAC-1072"),
    QStringLiteral("salvarlacres"),
    QStringLiteral("incluirRodo"),
    QStringLiteral("RNTRC_RODO_2=12345678"),
    QStringLiteral("CINT_RODO_5=701"),
    QStringLiteral("PLACA_RODO_6=ABC1D23"),
    QStringLiteral("TARA_RODO_7=9200"),
    QStringLiteral("CAPKG_RODO_8=0"),
    QStringLiteral("CAPM3_RODO_9=0"),
    QStringLiteral("TPROD_RODO_34=03"),
    QStringLiteral("TPCAR_RODO_35=00"),
    QStringLiteral("UF_RODO_36=PR"),
    QStringLiteral("CATEGCOMBVEIC_RODO_213=07"),
    QStringLiteral("salvarRodo"),
    QStringLiteral("INCLUIRINFCIOT"),
    QStringLiteral("CIOT_RODO_3=112233445566"),
    QStringLiteral("CNPJ_RODO_161=76543210000198"),
    QStringLiteral("SALVARINFCIOT"),
    QStringLiteral("incluircondutor"),
    QStringLiteral("XNOME_RODO_13=JOÃO CARLOS PEREIRA"),
    QStringLiteral("CPF_RODO_14=28461539060"),
    QStringLiteral("salvarcondutor"),
    QStringLiteral("incluirveicReboque"),
    QStringLiteral("CINT_RODO_16=702"),
    QStringLiteral("PLACA_RODO_17=DEF2G34"),
    QStringLiteral("TARA_RODO_18=7100"),
    QStringLiteral("CAPKG_RODO_19=25000"),
    QStringLiteral("CAPM3_RODO_20=60"),
    QStringLiteral("TPCAR_RODO_43=03"),
    QStringLiteral("UF_RODO_44=PR"),
    QStringLiteral("salvarveicReboque"),
    QStringLiteral("incluirveicReboque"),
    QStringLiteral("CINT_RODO_16=703"),
    QStringLiteral("PLACA_RODO_17=GHI3J45"),
    QStringLiteral("TARA_RODO_18=6400"),
    QStringLiteral("CAPKG_RODO_19=25000"),
    QStringLiteral("CAPM3_RODO_20=55"),
    QStringLiteral("TPCAR_RODO_43=03"),
    QStringLiteral("UF_RODO_44=PR"),
    QStringLiteral("salvarveicReboque"),
    QStringLiteral("incluirdisp"),
    QStringLiteral("CNPJFORN_RODO_25=14567890000122"),
    QStringLiteral("CNPJPG_RODO_26=76543210000198"),
    QStringLiteral("NCOMPRA_RODO_27=10070001"),
    QStringLiteral("VVALEPED_RODO_71=318.40"),
    QStringLiteral("TPVALEPED_RODO_212=01"),
    QStringLiteral("salvardisp"),

    // Insurance with its endorsements; each payment with its own components and instalments.
    QStringLiteral("incluirseg"),
    QStringLiteral("RESPSEG_153=1"),
    QStringLiteral("CNPJ_154=47382915000172"),
    QStringLiteral("XSEG_156=SEGURADORA DEMONSTRACAO"),
    QStringLiteral("CNPJ_157=29876543000159"),
    QStringLiteral("NAPOL_158=APL-2026-0001"),
    QStringLiteral("INCLUIRNAVER"),
    QStringLiteral("NAVER_159=0010012026000107"),
    QStringLiteral("SALVARNAVER"),
    QStringLiteral("INCLUIRNAVER"),
    QStringLiteral("NAVER_159=0010012026000117"),
    QStringLiteral("SALVARNAVER"),
    QStringLiteral("salvarseg"),
    QStringLiteral("incluirinfPag"),
    QStringLiteral("XNOME_185=Comercial de Grãos Paulista Ltda"),
    QStringLiteral("CNPJ_187=33456789000149"),
    QStringLiteral("VCONTRATO_189=6000.00"),
    QStringLiteral("INDPAG_190=0"),
    QStringLiteral("CODBANCO_191=341"),
    QStringLiteral("CODAGENCIA_192=04571"),
    QStringLiteral("TPANTECIP_218=0"),
    QStringLiteral("incluirComp"),
    QStringLiteral("TPCOMP_194=99"),
    QStringLiteral("VCOMP_195=6000.00"),
    QStringLiteral("XCOMP_196=Frete peso"),
    QStringLiteral("salvarComp"),
    QStringLiteral("salvarinfPag"),
    QStringLiteral("incluirinfPag"),
    QStringLiteral("XNOME_185=Maria Aparecida Souza"),
    QStringLiteral("CPF_186=60241873517"),
    QStringLiteral("VCONTRATO_189=5818.40"),
    QStringLiteral("INDALTODESEMP_214=1"),
    QStringLiteral("INDPAG_190=1"),
    QStringLiteral("PIX_215=pagamentos@sitioboavista.com.br"),
    QStringLiteral("VADIANT_216=818.40"),
    QStringLiteral("INDANTECIPAADIANT_217=1"),
    QStringLiteral("TPANTECIP_218=1"),
    QStringLiteral("incluirComp"),
    QStringLiteral("TPCOMP_194=01"),
    QStringLiteral("VCOMP_195=318.40"),
    QStringLiteral("salvarComp"),
    QStringLiteral("incluirComp"),
    QStringLiteral("TPCOMP_194=99"),
    QStringLiteral("VCOMP_195=5500.00"),
    QStringLiteral("XCOMP_196=Frete peso do trecho Ponta Grossa - Campinas - Santos"),
    QStringLiteral("salvarComp"),
    QStringLiteral("incluirinfPrazo"),
    QStringLiteral("NPARCELA_197=001"),
    QStringLiteral("DVENC_198=2024-04-05"),
    QStringLiteral("VPARCELA_199=2500.00"),
    QStringLiteral("salvarinfPrazo"),
    QStringLiteral("incluirinfPrazo"),
    QStringLiteral("NPARCELA_197=002"),
    QStringLiteral("DVENC_198=2024-05-05"),
    QStringLiteral("VPARCELA_199=2500.00"),
    QStringLiteral("salvarinfPrazo"),
    QStringLiteral("salvarinfPag"),
};

// Adds to the fixture a way to build a manifest without sending it and a way to cut groups from
// the result. GoogleTest makes a new object of this class for each test, so members don't carry
// over between tests.
class TX2MDFe : public MDFeFixture
{
protected:
    // Builds the text of one manifest from the rows as they stand at the call, so a test must run
    // its UPDATE statements first. An exception from the builder passes straight through to the
    // caller, which the tests of refused manifests rely on.
    QStringList montar(int idMdfe, const QString& ambiente = QStringLiteral("H"))
    {
        // A new object for each call, so lines from an earlier build in the same test cannot mix
        // with this one.
        TMDFe mdfe;
        // The id is the one field set here, and it has to be in place before the builder runs,
        // because it tells the builder which manifest to load.
        mdfe.id_mdfe = idMdfe;
        montarTX2MDFe(mdfe, 12, ambiente);
        return mdfe.MDFe;
    }

    // The lines of the groups that open with `abertura`, openings and closings included.
    static QStringList grupos(const QStringList& linhas, const QString& abertura)
    {
        // Derives the closing line by cutting the seven letters of "incluir" and putting "salvar"
        // in front: "incluirRodo" gives "salvarRodo", and "INCLUIRINFCONTRATANTE" gives
        // "salvarINFCONTRATANTE". The argument must therefore start with "incluir", in either
        // case.
        const QString fechamento = QStringLiteral("salvar") + abertura.mid(7);
        QStringList encontradas;
        // A flag and not a depth counter: inner groups of another name, such as incluirComp inside
        // incluirinfPag, are copied whole, but a group nested in one of its own name would end at
        // the inner closing.
        bool dentro = false;
        for (const QString& linha : linhas) {
            // Compares the whole line, so "incluirinfPag" does not also pick up "incluirinfPrazo".
            // Case is ignored because the text mixes both styles, such as incluirlacres and
            // INCLUIRINFCIOT.
            if (linha.compare(abertura, Qt::CaseInsensitive) == 0)
                dentro = true;
            // The copy sits between the two checks on purpose: the flag is already up for the
            // opening line and still up for the closing one, so both are kept.
            if (dentro)
                encontradas.append(linha);
            if (linha.compare(fechamento, Qt::CaseInsensitive) == 0)
                dentro = false;
        }
        // Groups of the same name follow one another in text order with nothing between them. The
        // list is empty when the group does not occur, which is how the tests check that a group
        // was left out.
        return encontradas;
    }
};

// Whoever edits the golden list must keep its figures in step. The key in ID_3 ends in series 001,
// number 000000107, mode 1, code 38271064 and check digit 5, and these return in SERIE_9, NMDF_10,
// TPEMIS_15, CMDF_11 and CDV_12. In the second payment the components 318.40 + 5500.00 make the
// contract value 5818.40, as do the advance 818.40 and two instalments of 2500.00.
TEST_F(TX2MDFe, TheDemoManifestReachesTheAuthorityAsItsGoldenTextAndIsStoredWithoutTheFormatLine)
{
    const TRetornoManager retorno = enviar({kManifestoDemo});
    EXPECT_EQ(retorno.situacao, QStringLiteral("A"));
    // Stops the test when the count is wrong, because first() on an empty list is not allowed.
    ASSERT_EQ(recebidos().size(), 1);
    // The join puts a line break between lines and none after the last, so a trailing break in the
    // text sent would fail. Any change in the order of the lines fails too.
    EXPECT_EQ(recebidos().first().toStdString(), kTX2ManifestoDemo.join(QStringLiteral("\r\n")).toStdString());
    // mid(1) drops the first golden line, "Formato=tx2", and the stored text must match the rest
    // with the same CR LF breaks.
    EXPECT_EQ(coluna("ARQUIVO_TX2", kManifestoDemo).toString(),
              kTX2ManifestoDemo.mid(1).join(QStringLiteral("\r\n")));
}

TEST_F(TX2MDFe, TheCsrtHashGoesOutOnlyWhenTheCompanySendsIt)
{
    // The golden list is the text for a company that does not send the hash, so the flag has to be
    // switched on for this test. The first half then runs with the flag on and no CSRT set.
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1 WHERE CODIGO_EMPRESA = 1"));
    // Without the CSRT the hash cannot be made: nothing is built, nothing stored.
    try {
        montar(kManifestoDemo);
        // FAIL records the failure and returns from the test; the handler below sees what the
        // builder throws. An exception of another type is not caught here and fails the test as
        // well.
        FAIL() << "built without a CSRT";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("CSRT do responsável técnico não está configurado")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(coluna("ARQUIVO_TX2", kManifestoDemo).isNull());

    // The authority checks the hash against the CSRT it knows.
    const QString csrt = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    // Comes after the refusal check, which needs the CSRT to be absent. The environment belongs to
    // the whole process, not to this test object.
    qputenv("MDFE_CSRT", csrt.toUtf8());
    m_sefaz.sefaz().configuracao().csrt = csrt;
    EXPECT_EQ(enviar({kManifestoDemo}).situacao, QStringLiteral("A"));
    // The expected hash comes from the same CSRT and from the key of manifest 7, so it follows
    // either of them if the demo data changes.
    const QString hash = calcularHashCSRT(csrt, kChave7);
    // A 20-byte digest such as SHA-1 takes 28 characters in Base64, padding included.
    EXPECT_EQ(hash.size(), 28);
    const QStringList linhas = recebidos().first().split(QStringLiteral("\r\n"));
    EXPECT_TRUE(linhas.contains(QStringLiteral("IDCSRT_183=001")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("HASHCSRT_184=") + hash));
    // Everything else is the golden text.
    QStringList semHash = linhas;
    // Once the two CSRT lines are out, the rest has to equal the golden list line for line, so any
    // other effect of the flag shows up as a difference.
    semHash.removeAll(QStringLiteral("IDCSRT_183=001"));
    semHash.removeAll(QStringLiteral("HASHCSRT_184=") + hash);
    EXPECT_EQ(semHash.join(QLatin1Char('\n')).toStdString(), kTX2ManifestoDemo.join(QLatin1Char('\n')).toStdString());
}

TEST_F(TX2MDFe, AManifestWithoutAccessKeyIsRefused)
{
    // Takes the key away from the otherwise complete demo manifest, so the missing key is what the
    // builder has to object to.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET CHAVE_ACESSO = NULL WHERE ID_MDFE = 7"));
    try {
        montar(kManifestoDemo);
        FAIL() << "built without a key";
    } catch (const platform::Error& e) {
        // The whole message is compared, so a change in its wording or accents in the builder has
        // to be made here too.
        EXPECT_EQ(e.message(), QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    }
}

// One row of the table in GroupsFollowTheirRules: what to change, which manifest to build, and
// which group of it to compare.
struct CasoGrupo
{
    // Shown with a failure through SCOPED_TRACE, so it should state the rule being checked.
    const char* nome;
    int idMdfe;
    // Read as UTF-8. Its effect is not undone by the loop, so it must not disturb the rows that
    // later cases read.
    const char* preparo; // a statement run first, or none
    // Passed to montar as the environment. It matters for the technical notes, whose dates of
    // validity are kept per environment.
    const char* ambiente;
    // May be in either case, since grupos ignores it, but `esperado` must repeat the exact case of
    // the text.
    const char* abertura;
    // An empty list means the group must not appear at all.
    QStringList esperado; // the groups that open with `abertura`
};

// Compares one group at a time, so a case states just the lines its rule decides and stays valid
// when other parts of the manifest change.
TEST_F(TX2MDFe, GroupsFollowTheirRules)
{
    // Trailers follow the slots, not the vehicle codes: with slot 2 emptied and 702 put in slot 4,
    // slot 3 keeps 703 and the text gives 703, then 702. ADD_MONTHS(SYSDATE, 1) keeps the
    // production notes in the future whenever the test runs, so TPVALEPED_RODO_212 is missing
    // there. With just note 2022.001 left, the second payment loses INDALTODESEMP_214, PIX_215 and
    // VADIANT_216 and gains CNPJIPEF_193, compared with the golden list.
    const CasoGrupo casos[] = {
        {"the contracting parties of a manifest without CIOT or voucher, contract data with the note in force",
         6, nullptr, "H", "INCLUIRINFCONTRATANTE",
         {QStringLiteral("INCLUIRINFCONTRATANTE"), QStringLiteral("CNPJ_RODO_173=08765432000103"),
          QStringLiteral("XNOME_210=Cerealista Rio Verde Ltda"), QStringLiteral("SALVARINFCONTRATANTE")}},
        {"a toll voucher keeps the contracting parties out", 8, nullptr, "H", "INCLUIRINFCONTRATANTE", {}},
        {"the states crossed, in the order of their rows", 6, nullptr, "H", "incluirinfPercurso",
         {QStringLiteral("incluirinfPercurso"), QStringLiteral("UFPER_24=MS"), QStringLiteral("salvarinfPercurso")}},
        {"a traction vehicle of another owner carries its owner", 10, nullptr, "H", "incluirRodo",
         {QStringLiteral("incluirRodo"), QStringLiteral("RNTRC_RODO_2=12345678"), QStringLiteral("CINT_RODO_5=704"),
          QStringLiteral("PLACA_RODO_6=JKL4M56"), QStringLiteral("TARA_RODO_7=8300"),
          QStringLiteral("CAPKG_RODO_8=14000"), QStringLiteral("CAPM3_RODO_9=48"),
          QStringLiteral("CPF_RODO_28=46012785380"), QStringLiteral("RNTRC_RODO_11=87654321"),
          QStringLiteral("XNOME_RODO_30=Luiz Fernando Almeida"), QStringLiteral("IE_RODO_31=ISENTO"),
          QStringLiteral("UF_RODO_32=PR"),
          QStringLiteral("TPPROP_33=2"), QStringLiteral("TPROD_RODO_34=01"), QStringLiteral("TPCAR_RODO_35=02"),
          QStringLiteral("UF_RODO_36=PR"), QStringLiteral("salvarRodo")}},
        {"only the trailer slots that hold a vehicle", 7,
         "UPDATE MERVA_FIS.MDFE SET VEICULO2_CODIGO = NULL, VEICULO4_CODIGO = 702 WHERE ID_MDFE = 7", "H",
         "incluirveicReboque",
         {QStringLiteral("incluirveicReboque"), QStringLiteral("CINT_RODO_16=703"),
          QStringLiteral("PLACA_RODO_17=GHI3J45"), QStringLiteral("TARA_RODO_18=6400"),
          QStringLiteral("CAPKG_RODO_19=25000"), QStringLiteral("CAPM3_RODO_20=55"), QStringLiteral("TPCAR_RODO_43=03"),
          QStringLiteral("UF_RODO_44=PR"), QStringLiteral("salvarveicReboque"), QStringLiteral("incluirveicReboque"),
          QStringLiteral("CINT_RODO_16=702"), QStringLiteral("PLACA_RODO_17=DEF2G34"),
          QStringLiteral("TARA_RODO_18=7100"), QStringLiteral("CAPKG_RODO_19=25000"),
          QStringLiteral("CAPM3_RODO_20=60"), QStringLiteral("TPCAR_RODO_43=03"), QStringLiteral("UF_RODO_44=PR"),
          QStringLiteral("salvarveicReboque")}},
        {"insurance responsibility 4 goes out as 1, blank endorsements are left out", 8,
         "INSERT INTO MERVA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO) "
         "VALUES (90, 5, '   ')",
         "H", "incluirseg",
         {QStringLiteral("incluirseg"), QStringLiteral("RESPSEG_153=1"), QStringLiteral("CNPJ_154=47382915000172"),
          QStringLiteral("XSEG_156=SEGURADORA DEMONSTRACAO"), QStringLiteral("CNPJ_157=29876543000159"),
          QStringLiteral("NAPOL_158=APL-2026-0001"), QStringLiteral("salvarseg")}},
        {"a manifest without documents is loaded in the city of its first postal code", 9, nullptr, "H",
         "incluirinfMunCarrega",
         {QStringLiteral("incluirinfMunCarrega"), QStringLiteral("CMUNCARREGA_21=4119905"),
          QStringLiteral("XMUNCARREGA_22=Ponta Grossa"), QStringLiteral("salvarinfMunCarrega")}},
        {"a manifest without documents has no unloading group", 9, nullptr, "H", "incluirinfMunDescarga", {}},
        {"the notes of production are not those of homologation", 7,
         "UPDATE MERVA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = ADD_MONTHS(SYSDATE, 1) WHERE AMBIENTE = 'P'",
         "P", "incluirdisp",
         {QStringLiteral("incluirdisp"), QStringLiteral("CNPJFORN_RODO_25=14567890000122"),
          QStringLiteral("CNPJPG_RODO_26=76543210000198"), QStringLiteral("NCOMPRA_RODO_27=10070001"),
          QStringLiteral("VVALEPED_RODO_71=318.40"), QStringLiteral("salvardisp")}},
        {"without the technical notes the PIX payment keeps its institution", 7,
         "DELETE FROM MERVA_PDV.NOTA_TECNICA_VIGENCIA WHERE CODIGO_TECNICO <> '2022.001'", "H", "incluirinfPag",
         {QStringLiteral("incluirinfPag"), QStringLiteral("XNOME_185=Comercial de Grãos Paulista Ltda"),
          QStringLiteral("CNPJ_187=33456789000149"), QStringLiteral("VCONTRATO_189=6000.00"),
          QStringLiteral("INDPAG_190=0"), QStringLiteral("CODBANCO_191=341"), QStringLiteral("CODAGENCIA_192=04571"),
          QStringLiteral("TPANTECIP_218=0"), QStringLiteral("incluirComp"), QStringLiteral("TPCOMP_194=99"),
          QStringLiteral("VCOMP_195=6000.00"), QStringLiteral("XCOMP_196=Frete peso"), QStringLiteral("salvarComp"),
          QStringLiteral("salvarinfPag"), QStringLiteral("incluirinfPag"),
          QStringLiteral("XNOME_185=Maria Aparecida Souza"), QStringLiteral("CPF_186=60241873517"),
          QStringLiteral("VCONTRATO_189=5818.40"), QStringLiteral("INDPAG_190=1"),
          QStringLiteral("CNPJIPEF_193=22333444000181"), QStringLiteral("INDANTECIPAADIANT_217=1"),
          QStringLiteral("TPANTECIP_218=1"), QStringLiteral("incluirComp"), QStringLiteral("TPCOMP_194=01"),
          QStringLiteral("VCOMP_195=318.40"), QStringLiteral("salvarComp"), QStringLiteral("incluirComp"),
          QStringLiteral("TPCOMP_194=99"), QStringLiteral("VCOMP_195=5500.00"),
          QStringLiteral("XCOMP_196=Frete peso do trecho Ponta Grossa - Campinas - Santos"), QStringLiteral("salvarComp"),
          QStringLiteral("incluirinfPrazo"), QStringLiteral("NPARCELA_197=001"), QStringLiteral("DVENC_198=2024-04-05"),
          QStringLiteral("VPARCELA_199=2500.00"), QStringLiteral("salvarinfPrazo"), QStringLiteral("incluirinfPrazo"),
          QStringLiteral("NPARCELA_197=002"), QStringLiteral("DVENC_198=2024-05-05"),
          QStringLiteral("VPARCELA_199=2500.00"), QStringLiteral("salvarinfPrazo"), QStringLiteral("salvarinfPag")}},
        {"without the technical notes the voucher has no kind", 7,
         "DELETE FROM MERVA_PDV.NOTA_TECNICA_VIGENCIA", "H", "incluirdisp",
         {QStringLiteral("incluirdisp"), QStringLiteral("CNPJFORN_RODO_25=14567890000122"),
          QStringLiteral("CNPJPG_RODO_26=76543210000198"), QStringLiteral("NCOMPRA_RODO_27=10070001"),
          QStringLiteral("VVALEPED_RODO_71=318.40"), QStringLiteral("salvardisp")}},
    };
    // Manifests 8, 9 and 10 go through liberar before a case builds them, while 6 and 7 are built
    // without it. A case for another manifest may need its id added here.
    for (const int id : {8, 9, 10})
        liberar(id);
    // The order of the cases matters because their statements add up. The two that delete
    // technical notes come last, first all but 2022.001 and then the remainder, since earlier
    // cases expect lines that depend on those notes.
    for (const CasoGrupo& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A null pointer means the case uses the rows as they are. The check is needed, as
        // fromUtf8 would turn null into an empty statement.
        if (caso.preparo)
            exec(QString::fromUtf8(caso.preparo));
        // Joining both lists with line breaks gives one readable text per side on failure, and two
        // empty lists compare equal as empty strings. EXPECT lets the remaining cases run after a
        // mismatch.
        EXPECT_EQ(grupos(montar(caso.idMdfe, QString::fromLatin1(caso.ambiente)), QString::fromLatin1(caso.abertura))
                      .join(QLatin1Char('\n')).toStdString(),
                  caso.esperado.join(QLatin1Char('\n')).toStdString());
    }
}

// The weight the manifest declares is the one the workspace's weight panel shows: its documents',
// whatever total was typed; the typed total only when the documents carry no weight.
TEST_F(TX2MDFe, TheDeclaredWeightIsTheWeightPanels)
{
    // A typed total of 530 is far from the 35000 of the documents, so the result shows clearly
    // which of the two was used.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET TOTAL_PESO_BRUTO_CARGA = 530 WHERE ID_MDFE = 7"));
    // Document 17 accounts for 8000 of the 35000 in the golden list, so the other documents hold
    // 27000 and the new sum is 27000 + 7000.5 = 34000.5, written with four decimals.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE_DOCUMENTO SET PESO_TOTAL_CARGA = 7000.5 WHERE ID_MDFE_DOCUMENTO = 17"));
    EXPECT_TRUE(montar(kManifestoDemo).contains(QStringLiteral("QCARGA_75=34000.5000")));
    // Clears the weight of every document of the manifest, not just number 17, because a single
    // remaining weight would still be summed. The typed 530 from the first statement now goes out.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE_DOCUMENTO SET PESO_TOTAL_CARGA = NULL WHERE ID_MDFE = 7"));
    EXPECT_TRUE(montar(kManifestoDemo).contains(QStringLiteral("QCARGA_75=530.0000")));
}

TEST_F(TX2MDFe, AnNFeIssuedOnPaperInContingencyCarriesItsSecondBarCode)
{
    // The cents in 18500.25 show whether the total is scaled properly, and TO_DATE names its
    // format so that the day does not depend on the session's date settings.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 5, VALOR_TOTAL = 18500.25, "
                        "DATA_EMISSAO = TO_DATE('07/03/2024', 'DD/MM/YYYY') WHERE ID_NOTA_FISCAL = 601"));
    const QStringList nfe = grupos(montar(3), QStringLiteral("incluirinfNFe"));
    // State, mode 5, emitter, total in cents, no ICMS markers, the day and its check digit.
    EXPECT_EQ(nfe.mid(0, 3).join(QLatin1Char('\n')).toStdString(), (QStringList{QStringLiteral("incluirinfNFe"),
                                          QStringLiteral("CHNFE_58=41261247382915000172550010000012341564391994"),
                                          QStringLiteral("SEGCODBARRA_59=415473829150001720000000185002522076")})
                                                 .join(QLatin1Char('\n')).toStdString());
    EXPECT_FALSE(nfe.at(4).startsWith(QStringLiteral("SEGCODBARRA_59")));
}

} // namespace
