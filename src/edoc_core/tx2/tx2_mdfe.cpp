/*
 * Builds the TX2 text of an MDF-e, the electronic transport manifest, for one manifest id and
 * hands it to storage. SQL constants select the layout's fields under their TX2 names, and
 * escreverGrupo turns the rows of a query into blocks between an opening and a closing line.
 * montarTX2MDFe drives the work: it settles the key and emission time, writes the main block, and
 * then appends the groups in a fixed order to the line list held by the TMDFe. Municipalities,
 * payments and insurance policies nest child queries inside the parent's block. The technical
 * notes in force are read as 0 or 1 flags and bound into the queries, which leave newer fields
 * null while a flag is 0.
 */
#include "edoc_core/tx2/tx2_mdfe.h"

#include "edoc_core/horario_mdfe.h"
#include "edoc_core/tx2/nota_tecnica.h"
#include "edoc_core/tx2/tx2.h"
#include "edoc_core/tx2/tx2_armazenamento.h"
#include "frame/U_Utilitarios.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/kit/mdfe_xml.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <functional>

namespace {

// Decimal values go out with a point and fixed decimals whatever the session's NLS.
#define DUAS_CASAS "'FM999999999990.00'"
// The quotes belong to the macro, so that it joins the neighbouring literals inside a TO_CHAR
// call. The zeros of the mask keep a digit on each side of the point: 0.5 goes out as 0.5000.
#define QUATRO_CASAS "'FM999999999990.0000'"
// Without decimals in the mask TO_CHAR rounds, so a capacity of 27.6 goes out as 28.
#define INTEIRO "'FM999999999990'"
// A date as text. The trailing blank, trimmed by the TX2 writer, keeps the value a text on the
// embedded database, which reads any date-shaped text of a computed column as a date.
#define DATA_TEXTO(coluna) "TO_CHAR(" coluna ", 'YYYY-MM-DD') || ' '"
// A subquery tied to the outer alias M, so it fits only a statement whose M has ID_MDFE. SUM gives
// null, not zero, when there are no documents or none has a weight, hence the NVL where it is
// compared.
#define PESO_DOCUMENTOS "(SELECT SUM(D.PESO_TOTAL_CARGA) FROM MERVA_FIS.MDFE_DOCUMENTO D WHERE D.ID_MDFE = M.ID_MDFE)"

// Gives the one row of the main block. The key is bound, not read from the register, because it
// may have been rebuilt for this emission. SUBSTR counts from 1: characters 36 to 43 are the
// random code and 44 the check digit. A series of "000" trims to nothing and comes back as "0"
// through NVL. Counts of zero become null. PARAMETROS is an inner join, so a company without
// parameters yields no row, which montarTX2MDFe reports as a missing key.
const QString kSqlTagsMDFe = QStringLiteral(
    "SELECT /*PRG#5030*/ '3.00' versao_2, 'MDFe' || :CHAVE_ACESSO id_3, "
    "LPAD(M.EMITENTE_UF_CODIGO_IBGE, 2, '0') cUF_5, M.TIPO_AMBIENTE tpAmb_6, M.TIPO_EMITENTE tpEmit_7, "
    "DECODE(M.TIPO_TRANSPORTADOR, 'ETC', 1, 'TAC', 2, 'CTC', 3, NULL) tpTransp_20, "
    // The series goes out as a number ("001" is series 1); the random code and the check digit are
    // the key's own, so that key and fields never disagree.
    "LPAD(M.MODELO_CODIGO_DOCUMENTO, 2, '0') mod_8, NVL(LTRIM(TRIM(M.SERIE), '0'), '0') serie_9, "
    "M.NUMERO_MDFE nMDF_10, SUBSTR(:CHAVE_ACESSO, 36, 8) cMDF_11, SUBSTR(:CHAVE_ACESSO, 44, 1) cDV_12, "
    "M.MODALIDADE_TRANSPORTE modal_13, :DH_EMI dhEmi_14, "
    ":FORMA_EMISSAO tpEmis_15, M.PROCESSO_EMISSAO procEmi_16, M.PROCESSO_EMISSAO_VERSAO verProc_17, "
    "M.UF_CARREGAMENTO_INICIAL UFIni_18, M.UF_DESCARREGAMENTO_FINAL UFFim_19, "
    // The register keeps CNPJ and postal codes formatted; the layout takes digits.
    "MERVA.SO_NUMERO(M.EMITENTE_CNPJ) CNPJ_26, M.EMITENTE_INSCRICAO_ESTADUAL IE_27, "
    "M.EMITENTE_RAZAO_SOCIAL xNome_28, M.EMITENTE_NOME_FANTASIA xFant_29, M.EMITENTE_ENDERECO xLgr_31, "
    "M.EMITENTE_ENDERECO_NUMERO nro_32, M.EMITENTE_COMPLEMENTO xCpl_33, M.EMITENTE_BAIRRO xBairro_34, "
    "LPAD(M.EMITENTE_MUNICIPIO_CODIGO, 7, '0') cMun_35, M.EMITENTE_MUNICIPIO_NOME xMun_36, "
    "MERVA.SO_NUMERO(M.EMITENTE_CEP) CEP_37, M.EMITENTE_UF UF_38, MERVA.SO_NUMERO(M.EMITENTE_FONE) fone_39, "
    "E.EMAIL email_40, "
    "M.PROCESSO_EMISSAO_VERSAO versaoModal_42, "
    // Layout 3.00 counts electronic documents only: paper ones never reach a send (release refuses them).
    "DECODE(M.TOTAL_QUANTIDADE_CTE, 0, NULL, REPLACE(TO_CHAR(M.TOTAL_QUANTIDADE_CTE), ',', '.')) qCTe_69, "
    "DECODE(M.TOTAL_QUANTIDADE_NFE, 0, NULL, REPLACE(TO_CHAR(M.TOTAL_QUANTIDADE_NFE), ',', '.')) qNFe_71, "
    "TO_CHAR(NVL(M.TOTAL_VALOR_MERCADORIA_TRANSP, 0), " DUAS_CASAS ") vCarga_73, "
    "M.TOTAL_UNIDADE_MEDIDA_CARGA cUnid_74, "
    // The weight the workspace's weight panel shows: that of the documents, or the typed total
    // when the documents carry none.
    "TO_CHAR(DECODE(NVL(" PESO_DOCUMENTOS ", 0), 0, NVL(M.TOTAL_PESO_BRUTO_CARGA, 0), " PESO_DOCUMENTOS "), "
    QUATRO_CASAS ") qCarga_75, "
    "M.INFORMACAO_FISCO infAdFisco_79, M.INFORMACAO_COMPLEMENTAR infCpl_80, "
    "LPAD(M.TIPO_CARGA, 2, '0') tpCarga_200, M.PRODUTO_PREDOMINANTE xProd_201, M.GTIN cEAN_202, "
    "MERVA.SO_NUMERO(CF.CODIGO_NCM) NCM_203, MERVA.SO_NUMERO(M.CEP_INICIAL) CEP_204, "
    "MERVA.SO_NUMERO(M.CEP_FINAL) CEP_207, "
    "MERVA.SO_NUMERO(P.CNPJ_RESP_TECNICO) CNPJ_179, P.NOME_RESP_TECNICO XCONTATO_180, "
    "P.EMAIL_RESP_TECNICO EMAIL_181, MERVA.SO_NUMERO(P.FONE_RESP_TECNICO) FONE_182, "
    "DECODE(P.ENVIA_HASH_RESP_TECNICO, 1, LPAD(P.ID_CSRT_RESP_TECNICO, 3, '0'), NULL) idCSRT_183, "
    "DECODE(P.ENVIA_HASH_RESP_TECNICO, 1, :hashCSRT, NULL) hashCSRT_184, "
    "M.ID_MDFE "
    "FROM MERVA_FIS.V_MDFE M "
    "LEFT JOIN MERVA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = M.ID_CLASSIFICACAO_FISCAL "
    "JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = M.CODIGO_EMPRESA "
    "LEFT JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = M.EMITENTE_ID_ENTIDADE "
    "WHERE M.ID_MDFE = :ID_MDFE");

// Grouping by code alone gives one row per municipality even when its loading places spell the
// name differently; MAX then picks one spelling, cut to 60 characters.
const QString kSqlMunicipioCarregamento = QStringLiteral(
    "SELECT /*PRG#5031*/ LPAD(L.MUNICIPIO_CODIGO, 7, '0') cMunCarrega_21, "
    "SUBSTR(MAX(L.MUNICIPIO_NOME), 1, 60) xMunCarrega_22, 0 CHAVE "
    "FROM MERVA_FIS.MDFE_LOCAL_CARREGAMENTO L WHERE L.ID_MDFE = :ID_MDFE "
    "GROUP BY L.MUNICIPIO_CODIGO ORDER BY L.MUNICIPIO_CODIGO");

// The states of the route follow the ascending row id, the only order this query gives them.
const QString kSqlPercurso = QStringLiteral(
    "SELECT /*PRG#5032*/ U.UF UFPer_24, U.ID_MDFE_UF_PERCURSO FROM MERVA_FIS.MDFE_UF_PERCURSO U "
    "WHERE U.ID_MDFE = :ID_MDFE ORDER BY U.ID_MDFE_UF_PERCURSO");

// Groups by IBGE code and not by city id, so two city rows sharing a code give one unloading
// block. The document queries filter by the same code for that reason; filtering them by id would
// lose documents. CODIGO repeats the code under the name that incluirMunicipiosDescarga reads. A
// document without an unloading city drops out at the inner join.
const QString kSqlMunicipioDescarga = QStringLiteral(
    "SELECT /*PRG#5033*/ C.CODIGO_MUNICIPIO_IBGE cMunDescarga_46, MAX(C.DESCRICAO) xMunDescarga_47, "
    "C.CODIGO_MUNICIPIO_IBGE CODIGO "
    "FROM MERVA_FIS.MDFE_DOCUMENTO D JOIN MERVA_FIN.CIDADE C ON C.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID "
    "WHERE D.ID_MDFE = :ID_MDFE GROUP BY C.CODIGO_MUNICIPIO_IBGE ORDER BY C.CODIGO_MUNICIPIO_IBGE");

// The documents of one kind unloaded in one municipality; `colunas` name their keys.
QString sqlDocumentosMunicipio(const QString& colunas, const QString& juncoes, int modeloTipo)
{
    // The first arg call fills %1 and %2 together and the second fills %3. The text of `juncoes`
    // must end in a blank, since WHERE follows it directly, and may use neither D nor M as an
    // alias. The manifest id and the municipality code stay as binds, so one statement serves
    // every municipality.
    return QStringLiteral("SELECT /*PRG#5034*/ %1, D.ID_MDFE_DOCUMENTO "
                          "FROM MERVA_FIS.MDFE_DOCUMENTO D "
                          "JOIN MERVA_FIN.CIDADE M ON M.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID %2"
                          "WHERE D.ID_MDFE = :ID_MDFE AND D.MODELO_TIPO = %3 "
                          "AND M.CODIGO_MUNICIPIO_IBGE = :CODIGO_MUNICIPIO_IBGE ORDER BY D.ID_MDFE_DOCUMENTO")
        .arg(colunas, juncoes)
        .arg(modeloTipo);
}

// The key of the linked CT-e wins over the one kept on the document row. The left join keeps
// documents that have no linked CT-e, which then go out with their own key.
const QString kSqlDocumentosCTe = sqlDocumentosMunicipio(
    QStringLiteral("NVL(C.CHAVE_ACESSO, D.CHAVE_ACESSO) chCTe_49"),
    QStringLiteral("LEFT JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE "), 1);
// Works as for the CT-e, with document type 3. The second column is filled only when the linked
// note has emission form 5; for other forms, and for a document without a linked note, it is null.
const QString kSqlDocumentosNFe = sqlDocumentosMunicipio(
    QStringLiteral("NVL(N.CHAVE_ACESSO, D.CHAVE_ACESSO) chNFe_58, "
                   "CASE WHEN N.FORMA_EMISSAO = 5 THEN MERVA_NFE.CHAVE_ACESSO_CONTINGENCIA(N.ID_NOTA_FISCAL) END "
                   "SegCodBarra_59"),
    QStringLiteral("LEFT JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL "), 3);
const QString kSqlLacre = QStringLiteral(
    "SELECT /*PRG#5035*/ L.LACRE nLacre_77, L.ID_MDFE_LACRE FROM MERVA_FIS.MDFE_LACRE L "
    "WHERE L.ID_MDFE = :ID_MDFE ORDER BY L.ID_MDFE_LACRE");

// The keys of one vehicle group: the vehicle's own and those of its owner.
struct CamposVeiculo
{
    // Both initialisers fill this struct by position. A field moved or inserted here shifts the
    // aliases after it without a compile error, and values would go out under the wrong TX2 names,
    // so change the two lists together with the struct.
    const char* cInt;
    const char* placa;
    const char* tara;
    const char* capKG;
    const char* capM3;
    // From here on the names belong to the owner's columns, which colunasVeiculo makes null when
    // the owner is the emitter.
    const char* cpf;
    const char* cnpj;
    const char* rntrc;
    const char* nome;
    const char* ie;
    const char* uf;
    const char* tpProp;
};

// The columns of a vehicle (`V`, with its owner's entity `PE`); the owner's are all null for the
// emitter's (`emitente`) own vehicles.
QString colunasVeiculo(const QString& emitente, const CamposVeiculo& c)
{
    // `emitente` is an SQL expression, not a value, and is pasted into each CASE. With emitter 10,
    // a vehicle owned by entity 50 meets the condition and one owned by entity 10 does not. A null
    // emitter makes the comparison unknown, so the owner's columns are null then too.
    const QString outro = QStringLiteral("PE.ID_ENTIDADE IS NOT NULL AND PE.ID_ENTIDADE <> %1").arg(emitente);
    const auto nome = [](const char* campo) { return QLatin1String(campo); };
    // The caller's FROM must supply the aliases V, PR and PE. The entity type decides whether the
    // owner's number fills the CPF or the CNPJ column, so at most one of them has a value. The
    // owner's name falls back to the description in the owner register when the entity has none.
    return QStringLiteral("V.CODIGO_EQUIPAMENTO %1, V.NUMERO_PLACA %2, TO_CHAR(V.TARA_KG, " INTEIRO ") %3, "
                          "TO_CHAR(V.CAPACIDADE_KG, " INTEIRO ") %4, TO_CHAR(V.CAPACIDADE_M3, " INTEIRO ") %5, ")
               .arg(nome(c.cInt), nome(c.placa), nome(c.tara), nome(c.capKG), nome(c.capM3)) +
           QStringLiteral("CASE WHEN %1 AND PE.TIPO_ENTIDADE = 'F' THEN MERVA.SO_NUMERO(PE.CPF_CNPJ) END %2, "
                          "CASE WHEN %1 AND PE.TIPO_ENTIDADE = 'J' THEN MERVA.SO_NUMERO(PE.CPF_CNPJ) END %3, "
                          "CASE WHEN %1 THEN LPAD(V.RNTRC, 8, '0') END %4, "
                          "CASE WHEN %1 THEN NVL(PE.NOME, PR.DESCRICAO) END %5, "
                          // The layout takes the owner's IE and state together: an owner without an
                          // IE is "ISENTO" in its state.
                          "CASE WHEN %1 AND PE.UF IS NOT NULL THEN "
                          "NVL(MERVA.SO_NUMERO(PE.INSCRICAO_ESTADUAL), 'ISENTO') END %6, "
                          "CASE WHEN %1 THEN PE.UF END %7, "
                          "CASE WHEN %1 THEN '2' END %8")
               .arg(outro, nome(c.cpf), nome(c.cnpj), nome(c.rntrc), nome(c.nome), nome(c.ie), nome(c.uf))
               .arg(nome(c.tpProp));
}

// Must stay above the vehicle queries that append it: these constants are built at run time in the
// order of their definition, and a later definition would still be empty when they are put
// together. It relies on the alias V coming earlier in the FROM.
const QString kJuncaoProprietario =
    QStringLiteral("LEFT JOIN MERVA_FRO.PROPRIETARIO PR ON PR.CODIGO_PROPRIETARIO = V.CODIGO_PROPRIETARIO "
                   "LEFT JOIN MERVA_VEN.ENTIDADE PE ON PE.ID_ENTIDADE = PR.ID_ENTIDADE ");

// Covers the towing vehicle, number 1 of the manifest. The joins are left joins, so the road block
// still has its row when no vehicle is set. The vehicle combination is kept on the toll voucher
// rows; MAX reduces them to one value, since a plain join would repeat the whole block for each
// voucher.
const QString kSqlModalRodoviario =
    QStringLiteral("SELECT /*PRG#5036*/ LPAD(M.RNTRC, 8, '0') RNTRC_rodo_2, ") +
    colunasVeiculo(QStringLiteral("M.EMITENTE_ID_ENTIDADE"),
                   {"cInt_rodo_5", "placa_rodo_6", "tara_rodo_7", "capKG_rodo_8", "capM3_rodo_9", "CPF_rodo_28",
                    "CNPJ_rodo_29", "RNTRC_rodo_11", "xNome_rodo_30", "IE_rodo_31", "UF_rodo_32", "tpProp_33"}) +
    QStringLiteral(", V.TIPO_RODADO tpRod_rodo_34, V.TIPO_CARROCERIA tpCar_rodo_35, V.UF UF_rodo_36, "
                   "DECODE(:NT_2021_001, 1, (SELECT LPAD(MAX(VP.COMBINACAO_VEICULAR), 2, '0') "
                   "FROM MERVA_FIS.MDFE_VALE_PEDAGIO VP WHERE VP.ID_MDFE = M.ID_MDFE), NULL) "
                   "CATEGCOMBVEIC_RODO_213, 0 CHAVE "
                   "FROM MERVA_FIS.MDFE M "
                   "LEFT JOIN MERVA_FRO.EQUIPAMENTO V ON V.CODIGO_EQUIPAMENTO = M.VEICULO1_CODIGO ") +
    kJuncaoProprietario + QStringLiteral("WHERE M.ID_MDFE = :ID_MDFE");

// The responsible party's number sits in one column whatever its kind, and its length decides the
// tag: 11 digits are a CPF, anything else goes out as a CNPJ. Rows lacking the registration or the
// responsible party are left out; kSqlContratante repeats this condition and must change with it.
const QString kSqlCiot = QStringLiteral(
    "SELECT /*PRG#5037*/ LPAD(C.REGISTRO_CIOT, 12, '0') CIOT_rodo_3, "
    "CASE WHEN LENGTH(MERVA.SO_NUMERO(C.CNPJ_RESPONSAVEL_CIOT)) = 11 THEN MERVA.SO_NUMERO(C.CNPJ_RESPONSAVEL_CIOT) END "
    "CPF_rodo_160, "
    "CASE WHEN LENGTH(MERVA.SO_NUMERO(C.CNPJ_RESPONSAVEL_CIOT)) <> 11 THEN MERVA.SO_NUMERO(C.CNPJ_RESPONSAVEL_CIOT) END "
    "CNPJ_rodo_161, "
    "C.ID_MDFE_CIOT FROM MERVA_FIS.MDFE_CIOT C "
    "WHERE C.ID_MDFE = :ID_MDFE AND C.REGISTRO_CIOT IS NOT NULL AND C.CNPJ_RESPONSAVEL_CIOT IS NOT NULL "
    "ORDER BY C.ID_MDFE_CIOT");

// Drivers go out in the order of their row ids, with the CPF reduced to digits.
const QString kSqlCondutor = QStringLiteral(
    "SELECT /*PRG#5038*/ C.NOME xNome_rodo_13, MERVA.SO_NUMERO(C.CPF) CPF_rodo_14, C.ID_MDFE_MOTORISTA "
    "FROM MERVA_FIS.MDFE_MOTORISTA C WHERE C.ID_MDFE = :ID_MDFE ORDER BY C.ID_MDFE_MOTORISTA");

// Turns the three trailer columns of the manifest into rows, with ORDEM keeping their sequence.
// The inner join drops empty positions: with vehicles in 2 and 4 and none in 3, two rows come out,
// in that order. Each branch carries the emitter along because the manifest's own row is not
// visible outside the subquery, where colunasVeiculo compares it with the owner.
const QString kSqlReboque =
    QStringLiteral("SELECT /*PRG#5039*/ ") +
    colunasVeiculo(QStringLiteral("R.EMITENTE"),
                   {"cInt_rodo_16", "placa_rodo_17", "tara_rodo_18", "capKG_rodo_19", "capM3_rodo_20", "CPF_rodo_37",
                    "CNPJ_rodo_38", "RNTRC_rodo_22", "xNome_rodo_39", "IE_rodo_40", "UF_rodo_41", "tpProp_42"}) +
    QStringLiteral(", V.TIPO_CARROCERIA tpCar_rodo_43, V.UF UF_rodo_44, R.ORDEM "
                   "FROM (SELECT 2 ORDEM, VEICULO2_CODIGO CODIGO, EMITENTE_ID_ENTIDADE EMITENTE "
                   "FROM MERVA_FIS.MDFE WHERE ID_MDFE = :ID_MDFE "
                   "UNION ALL SELECT 3, VEICULO3_CODIGO, EMITENTE_ID_ENTIDADE FROM MERVA_FIS.MDFE "
                   "WHERE ID_MDFE = :ID_MDFE "
                   "UNION ALL SELECT 4, VEICULO4_CODIGO, EMITENTE_ID_ENTIDADE FROM MERVA_FIS.MDFE "
                   "WHERE ID_MDFE = :ID_MDFE) R "
                   "JOIN MERVA_FRO.EQUIPAMENTO V ON V.CODIGO_EQUIPAMENTO = R.CODIGO ") +
    kJuncaoProprietario + QStringLiteral("ORDER BY R.ORDEM");

// The payer's number is split by length as for the CIOT, 11 digits being a CPF. The voucher type
// stays null until technical note 2021.001 is in force.
const QString kSqlValePedagio = QStringLiteral(
    "SELECT /*PRG#5040*/ MERVA.SO_NUMERO(P.VALE_PEDAGIO_FORNECEDOR_CNPJ) CNPJForn_rodo_25, "
    "CASE WHEN LENGTH(MERVA.SO_NUMERO(P.VALE_PEDAGIO_RESPONSAVEL_CNPJ)) <> 11 "
    "THEN MERVA.SO_NUMERO(P.VALE_PEDAGIO_RESPONSAVEL_CNPJ) END CNPJPg_rodo_26, "
    "CASE WHEN LENGTH(MERVA.SO_NUMERO(P.VALE_PEDAGIO_RESPONSAVEL_CNPJ)) = 11 "
    "THEN MERVA.SO_NUMERO(P.VALE_PEDAGIO_RESPONSAVEL_CNPJ) END CPFPg_rodo_28, "
    "P.VALE_PEDAGIO_NUM_COMPROVANTE nCompra_rodo_27, "
    "TO_CHAR(P.VALOR, " DUAS_CASAS ") vValePed_rodo_71, "
    "DECODE(:NT_2021_001, 1, LPAD(P.TIPO, 2, '0'), NULL) tpValePed_rodo_212, "
    "P.ID_MDFE_VALE_PEDAGIO FROM MERVA_FIS.MDFE_VALE_PEDAGIO P WHERE P.ID_MDFE = :ID_MDFE "
    "ORDER BY P.ID_MDFE_VALE_PEDAGIO");

// Contractors go out only when the manifest has neither a toll voucher nor a CIOT that kSqlCiot
// would write. The CIOT test has the same two conditions as that query, so an incomplete CIOT row,
// which is not sent, does not suppress the contractors as well.
const QString kSqlContratante = QStringLiteral(
    "SELECT /*PRG#5041*/ MERVA.SO_NUMERO(C.CPF_CONTRATANTE) CPF_rodo_172, "
    "MERVA.SO_NUMERO(C.CNPJ_CONTRATANTE) CNPJ_rodo_173, "
    "C.NOME_CONTRATANTE xNome_210, C.ID_ESTRANGEIRO idEstrangeiro_211, "
    "DECODE(:NT_2022_001, 1, C.NUMERO_CONTRATO, NULL) NroContrato_219, "
    "DECODE(:NT_2022_001, 1, TO_CHAR(C.VALOR_GLOBAL_CONTRATO, " DUAS_CASAS "), NULL) vContratoGlobal_220, "
    "C.ID_MDFE_CONTRATANTE FROM MERVA_FIS.MDFE_CONTRATANTE C WHERE C.ID_MDFE = :ID_MDFE "
    "AND NOT EXISTS (SELECT 1 FROM MERVA_FIS.MDFE_CIOT X WHERE X.ID_MDFE = C.ID_MDFE "
    "AND X.REGISTRO_CIOT IS NOT NULL AND X.CNPJ_RESPONSAVEL_CIOT IS NOT NULL) "
    "AND NOT EXISTS (SELECT 1 FROM MERVA_FIS.MDFE_VALE_PEDAGIO X WHERE X.ID_MDFE = C.ID_MDFE) "
    "ORDER BY C.ID_MDFE_CONTRATANTE");

// Two of the register's codes for the responsible party are folded into the layout's: 4 becomes 1
// and 5 becomes 2, while other codes pass unchanged. The responsible party's number goes to the
// CPF or the CNPJ tag by its length.
const QString kSqlSeguro = QStringLiteral(
    "SELECT /*PRG#5042*/ DECODE(S.RESPONSAVEL_SEGURO, 4, 1, 5, 2, S.RESPONSAVEL_SEGURO) respSeg_153, "
    "CASE WHEN LENGTH(MERVA.SO_NUMERO(S.CNPJ_RESPONSAVEL)) <> 11 THEN MERVA.SO_NUMERO(S.CNPJ_RESPONSAVEL) END "
    "CNPJ_154, "
    "CASE WHEN LENGTH(MERVA.SO_NUMERO(S.CNPJ_RESPONSAVEL)) = 11 THEN MERVA.SO_NUMERO(S.CNPJ_RESPONSAVEL) END "
    "CPF_155, "
    "S.NOME_SEGURADORA xSeg_156, MERVA.SO_NUMERO(S.CNPJ_SEGURADORA) CNPJ_157, "
    "S.NUMERO_APOLICE nApol_158, S.ID_MDFE_SEGURO "
    "FROM MERVA_FIS.MDFE_SEGURO S WHERE S.ID_MDFE = :ID_MDFE ORDER BY S.ID_MDFE_SEGURO");

// Bound to one policy at a time by incluirGrupoSeguro. A number made only of blanks trims to null
// and is skipped, so it writes no empty entry.
const QString kSqlAverbacao = QStringLiteral(
    "SELECT /*PRG#5043*/ A.NUMERO_AVERBACAO nAver_159, A.ID_MDFE_SEGURO "
    "FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO A WHERE A.ID_MDFE_SEGURO = :ID_MDFE_SEGURO "
    "AND TRIM(A.NUMERO_AVERBACAO) IS NOT NULL ORDER BY A.ID_MDFE_SEGURO_AVERBACAO");

// With technical note 2021.001 in force a PIX key replaces the bank account and the institution.
#define SEM_PIX "CASE WHEN :NT_2021_001 = 1 AND P.CHAVE_PIX IS NOT NULL THEN NULL ELSE "
// SEM_PIX opens a CASE that each use must close with its own END, which is why the agency, a CASE
// itself, ends in two. Before technical note 2021.001 the PIX key is null and the bank data goes
// out even if a key is registered. Agency 1234 with digit 5 goes out as 12345. The advance is
// written only for payment type 1, as 0.00 when it is not filled in.
const QString kSqlInfPag = QStringLiteral(
    "SELECT /*PRG#5044*/ E.NOME xnome_185, "
    "DECODE(E.TIPO_ENTIDADE, 'F', MERVA.SO_NUMERO(E.CPF_CNPJ), NULL) CPF_186, "
    "DECODE(E.TIPO_ENTIDADE, 'J', MERVA.SO_NUMERO(E.CPF_CNPJ), NULL) CNPJ_187, "
    "DECODE(E.TIPO_ENTIDADE, 'E', E.CPF_CNPJ, NULL) idEstrangeiro_188, "
    "TO_CHAR(NVL(P.VALOR_CONTRATO, 0), " DUAS_CASAS ") vContrato_189, "
    "CASE WHEN :NT_2021_001 = 1 AND P.TRANSPORTE_ALTO_DESEMPENHO = 1 THEN P.TRANSPORTE_ALTO_DESEMPENHO END "
    "indAltoDesemp_214, "
    "P.TIPO_PAGAMENTO indPag_190, DECODE(:NT_2021_001, 1, P.CHAVE_PIX, NULL) PIX_215, "
    SEM_PIX "LPAD(P.CODIGO_BANCO, 3, '0') END codBanco_191, " SEM_PIX
    "CASE WHEN P.AGENCIA IS NOT NULL THEN P.AGENCIA || P.DIGITO_AGENCIA END END codAgencia_192, " SEM_PIX
    "MERVA.SO_NUMERO(P.CNPJ_EPEF) END CNPJIPEF_193, "
    "CASE WHEN :NT_2021_002 = 1 AND P.TIPO_PAGAMENTO = 1 THEN TO_CHAR(NVL(P.VALOR_ADIANTAMENTO, 0), " DUAS_CASAS
    ") END vAdiant_216, "
    "CASE WHEN :NT_2022_001 = 1 AND P.PERMITE_ANTECIPAR_ADIANTAMENTO > 0 THEN P.PERMITE_ANTECIPAR_ADIANTAMENTO END "
    "indAntecipaAdiant_217, "
    "DECODE(:NT_2022_001, 1, NVL(P.ANTECIPACAO_PARCELA, 0), NULL) tpAntecip_218, "
    "P.ID_MDFE_PAGAMENTO_FRETE FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE P "
    "LEFT JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = P.ID_RESPONSAVEL_PAGAMENTO "
    "WHERE P.ID_MDFE = :ID_MDFE ORDER BY P.ID_MDFE_PAGAMENTO_FRETE");

// One payment's components and instalments: each payment carries its own.
const QString kSqlComp = QStringLiteral(
    "SELECT /*PRG#5045*/ LPAD(C.TIPO_COMPONENTE, 2, '0') tpComp_194, TO_CHAR(C.VALOR_COMPONENTE, " DUAS_CASAS
    ") vComp_195, SUBSTR(C.DESCRICAO, 1, 60) xComp_196, C.ID_MDFE_COMPONENTES_PAG "
    "FROM MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE C "
    "JOIN MERVA_FIS.V_TIPO_COMPONENTE_FRETE T ON T.CODIGO = C.TIPO_COMPONENTE "
    "WHERE C.ID_MDFE_PAGAMENTO_FRETE = :ID_MDFE_PAGAMENTO_FRETE ORDER BY C.ID_MDFE_COMPONENTES_PAG");

// Instalments are numbered afresh by due date, with the row id settling equal dates, so three
// instalments become 001, 002 and 003 whatever their ids. The final ORDER BY must match the one in
// the window, or the numbers would go out of sequence. The join to the payment gives no rows
// unless its type is 1.
const QString kSqlInfPrazo = QStringLiteral(
    "SELECT /*PRG#5046*/ LPAD(ROW_NUMBER() OVER (ORDER BY Z.DATA_VENCIMENTO, Z.ID_MDFE_PAGAMENTO_PRAZO), 3, '0') "
    "nParcela_197, " DATA_TEXTO("Z.DATA_VENCIMENTO") " dVenc_198, "
    "TO_CHAR(Z.VALOR_CONTRATO, " DUAS_CASAS ") vParcela_199, Z.ID_MDFE_PAGAMENTO_PRAZO "
    "FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO Z "
    "JOIN MERVA_FIS.MDFE_PAGAMENTO_FRETE P ON P.ID_MDFE_PAGAMENTO_FRETE = Z.ID_MDFE_PAGAMENTO_FRETE "
    "WHERE Z.ID_MDFE_PAGAMENTO_FRETE = :ID_MDFE_PAGAMENTO_FRETE AND P.TIPO_PAGAMENTO = 1 "
    "ORDER BY Z.DATA_VENCIMENTO, Z.ID_MDFE_PAGAMENTO_PRAZO");

#undef SEM_PIX
#undef DUAS_CASAS
#undef QUATRO_CASAS
#undef INTEIRO
#undef DATA_TEXTO
#undef PESO_DOCUMENTOS

// Reads the company's CSRT switch and gives the hash of the key the manifest is sent under, to
// bind (empty when the switch is off).
QString hashCSRTMDFe(int id_mdfe, const QString& chave)
{
    db::Query query;
    query.setSqlText(QStringLiteral(
        "SELECT /*PRG#5047*/ NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH "
        "FROM MERVA_FIS.MDFE M LEFT JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = M.CODIGO_EMPRESA "
        "WHERE M.ID_MDFE = :ID_MDFE"));
    // Read apart from the main query, because the hash must be known before that query can be
    // opened with it as a bind.
    query.paramByName(QStringLiteral("ID_MDFE")).setAsInteger(id_mdfe);
    query.open();
    // The switch is tested before the CSRT is looked up, so companies that do not send the hash
    // need no CSRT configured.
    if (query.isEmpty() || query.fieldByName(QStringLiteral("ENVIA_HASH")).asInteger() != 1)
        return {};
    if (chave.isEmpty())
        return {}; // the key check of the main group refuses the manifest
    // With the switch on, a missing CSRT stops the build with a message instead of letting the
    // manifest go out without its hash.
    const QString csrt = csrtResponsavelTecnico();
    if (csrt.isEmpty())
        throw platform::Error(QStringLiteral(
            "Atenção! O envio do hashCSRT está ativo nos parâmetros da empresa, mas o CSRT do responsável "
            "técnico não está configurado (variável MDFE_CSRT ou chave CSRT da seção [ResponsavelTecnico] do "
            "mdfe.ini)."));
    return calcularHashCSRT(csrt, chave);
}

void incluirMunicipiosDescarga(QStringList& linhas, int id_mdfe)
{
    // The three queries are created once and the two for documents are reopened for each
    // municipality with new binds.
    ConsultaTags municipios("Q_TagsMunicipioDescarga", kSqlMunicipioDescarga);
    ConsultaTags ctes("Q_TagsMDFeCTe", kSqlDocumentosCTe);
    ConsultaTags nfes("Q_TagsMDFeNFe", kSqlDocumentosNFe);
    escreverGrupo(linhas, municipios.abrir({{"ID_MDFE", id_mdfe}}), "incluirinfMunDescarga", "salvarinfMunDescarga",
                  [&](db::Query& municipio) {
                      // The code stays a QVariant from the field to the bind, so no conversion to
                      // text or number can alter the comparison with the city's column.
                      const QVariant codigo = municipio.fieldByName(QStringLiteral("CODIGO")).value();
                      const auto documentos = [&](ConsultaTags& consulta, const char* abertura,
                                                  const char* fechamento) {
                          // Runs inside the municipality's callback, so its lines land between
                          // that municipality's opening and closing lines.
                          escreverGrupo(linhas,
                                        consulta.abrir({{"ID_MDFE", id_mdfe}, {"CODIGO_MUNICIPIO_IBGE", codigo}}),
                                        abertura, fechamento);
                      };
                      // CT-e blocks come before NF-e blocks within each municipality.
                      documentos(ctes, "incluirinfCTe", "salvarinfCTe");
                      documentos(nfes, "incluirinfNFe", "salvarinfNFe");
                  });
}

// Each freight payment with its own components and instalments nested before its closing line.
void incluirPagamentos(QStringList& linhas, int id_mdfe, const NotasTecnicasMDFe& notas)
{
    // Components and instalments are reopened for each payment with that payment's id, as the
    // documents are for each municipality.
    ConsultaTags pagamentos("Q_TagsMDFeInfPag", kSqlInfPag);
    ConsultaTags componentes("Q_TagsMDFeComp", kSqlComp);
    ConsultaTags prazos("Q_TagsMDFeInfPrazo", kSqlInfPrazo);
    escreverGrupo(linhas,
                  pagamentos.abrir({{"ID_MDFE", id_mdfe},
                                    {"NT_2021_001", notas.NT_2021_001},
                                    {"NT_2021_002", notas.NT_2021_002},
                                    {"NT_2022_001", notas.NT_2022_001}}),
                  "incluirinfPag", "salvarinfPag", [&](db::Query& pagamento) {
                      // This id is the last column of kSqlInfPag; dropping it from the query would
                      // break both nested groups.
                      const QVariant id = pagamento.fieldByName(QStringLiteral("ID_MDFE_PAGAMENTO_FRETE")).value();
                      escreverGrupo(linhas, componentes.abrir({{"ID_MDFE_PAGAMENTO_FRETE", id}}), "incluirComp",
                                    "salvarComp");
                      escreverGrupo(linhas, prazos.abrir({{"ID_MDFE_PAGAMENTO_FRETE", id}}), "incluirinfPrazo",
                                    "salvarinfPrazo");
                  });
}

} // namespace

NotasTecnicasMDFe notasTecnicasMDFe(int id_mdfe, const QString& ambiente)
{
    NotasTecnicasMDFe notas;
    // The flags are the integers 1 and 0 because the SQL compares the binds with 1, in DECODE and
    // in CASE.
    notas.NT_2021_001 = verificarVigenciaNT2021001(id_mdfe, ambiente) ? 1 : 0;
    notas.NT_2021_002 = verificarVigenciaNotaTecnica(QStringLiteral("2021.002"), 1.02, id_mdfe, ambiente) ? 1 : 0;
    notas.NT_2022_001 = verificarVigenciaNotaTecnica(QStringLiteral("2022.001"), 1, id_mdfe, ambiente) ? 1 : 0;
    return notas;
}

QString csrtResponsavelTecnico()
{
    // The environment variable takes precedence over the ini file. One that is set but empty
    // counts as absent, so the file is still read.
    const QByteArray ambiente = qgetenv("MDFE_CSRT");
    if (!ambiente.isEmpty())
        return QString::fromUtf8(ambiente);
    const QString arquivo = frame::configFile(QStringLiteral("mdfe.ini"));
    QSettings ini(arquivo, QSettings::IniFormat);
    // A missing file or key gives an empty string and no error here; hashCSRTMDFe turns it into
    // the message for the user.
    return ini.value(QStringLiteral("ResponsavelTecnico/CSRT")).toString();
}

QString calcularHashCSRT(const QString& csrt, const QString& chave)
{
    // The CSRT comes first and the key second; the other order gives a different hash. The key
    // must be the one the manifest is sent under, so a key changed by chaveParaEmissao needs its
    // hash calculated after the change.
    return Codifica6Bits(CalculaSHA1(csrt + chave));
}

void incluirGrupoCIOT(TMDFe& mdfe)
{
    // Appends to the manifest's list at its current end, so the place of the group in the text
    // depends on when the caller runs this.
    escreverGrupo(mdfe.MDFe, "Q_TagsMDFeCiotRodoviario", kSqlCiot, {{"ID_MDFE", mdfe.id_mdfe}}, "INCLUIRINFCIOT",
                  "SALVARINFCIOT");
}

void incluirGrupoContratante(TMDFe& mdfe, const QString& ambiente)
{
    // Looks up the technical note itself instead of taking the flags, so the group can also be
    // written outside montarTX2MDFe.
    const int nt2022001 =
        verificarVigenciaNotaTecnica(QStringLiteral("2022.001"), 1, mdfe.id_mdfe, ambiente) ? 1 : 0;
    escreverGrupo(mdfe.MDFe, "Q_TagsMDFeContratante", kSqlContratante,
                  {{"ID_MDFE", mdfe.id_mdfe}, {"NT_2022_001", nt2022001}}, "INCLUIRINFCONTRATANTE",
                  "SALVARINFCONTRATANTE");
}

void incluirGrupoSeguro(TMDFe& mdfe)
{
    // Each policy's endorsement numbers are written by the nested call before the policy's closing
    // line, which keeps them attached to the right policy. The second query is reopened with each
    // policy's id.
    ConsultaTags seguros("Q_TagsMDFeSeguro", kSqlSeguro);
    ConsultaTags averbacoes("Q_TagsMDFeAverbacao", kSqlAverbacao);
    escreverGrupo(mdfe.MDFe, seguros.abrir({{"ID_MDFE", mdfe.id_mdfe}}), "incluirseg", "salvarseg",
                  [&](db::Query& seguro) {
                      escreverGrupo(mdfe.MDFe,
                                    averbacoes.abrir({{"ID_MDFE_SEGURO",
                                                       seguro.fieldByName(QStringLiteral("ID_MDFE_SEGURO")).value()}}),
                                    "INCLUIRNAVER", "SALVARNAVER");
                  });
}

QString chaveParaEmissao(const QString& chave, int formaEmissao, const QString& dhEmi)
{
    // Only a key of exactly 44 digits can be taken apart by position. Anything else, an empty key
    // included, is returned unchanged, and montarTX2MDFe refuses the empty one.
    static const QRegularExpression formato(QStringLiteral("^[0-9]{44}$"));
    if (!formato.match(chave).hasMatch())
        return chave;
    // The year and month are those dhEmi is written with (the emitter's state), the random code
    // stays the one the release drew.
    const QString base = chave.left(2) + dhEmi.mid(2, 2) + dhEmi.mid(5, 2) + chave.mid(6, 28) +
                         QString::number(formaEmissao) + chave.mid(35, 8);
    // The base has 43 digits: state 2, year and month 4, an unchanged stretch of 28, emission form
    // 1 and random code 8. This needs a one-digit form and a dhEmi that starts with YYYY-MM, whose
    // positions 2 and 5 give YY and MM. Since month or form may have changed, the old check digit
    // is dropped and a new one calculated over the base.
    return base + QString::number(kit::mdfe::digitoChave(base));
}

EmissaoMDFe prepararEmissaoMDFe(int id_mdfe, int formaEmissao)
{
    db::Query manifesto;
    manifesto.setSqlText(QStringLiteral(
        "SELECT /*PRG#5048*/ M.CHAVE_ACESSO, M.DATA_EMISSAO, M.EMITENTE_UF, ES.FUSO_HORARIO "
        "FROM MERVA_FIS.V_MDFE M LEFT JOIN MERVA_MAT.ESTADO ES ON ES.UF = M.EMITENTE_UF "
        "WHERE M.ID_MDFE = :ID_MDFE"));
    manifesto.paramByName(QStringLiteral("ID_MDFE")).setAsInteger(id_mdfe);
    manifesto.open();
    // For an unknown manifest the result carries only the emission form. Its empty key then makes
    // montarTX2MDFe stop with the access key message.
    EmissaoMDFe emissao;
    emissao.formaEmissao = formaEmissao;
    if (manifesto.isEmpty())
        return emissao;
    const db::Field& dataEmissao = manifesto.fieldByName(QStringLiteral("DATA_EMISSAO"));
    // Must come before the key is built, because the key takes its year and month from this text.
    // Near midnight at the end of a month the state's local time may fall in another month than
    // the stored one, and key and dhEmi have to agree.
    if (!dataEmissao.isNull())
        emissao.dhEmi = dataHoraDoEstado(dataEmissao.asDateTime(),
                                         manifesto.fieldByName(QStringLiteral("FUSO_HORARIO")).asString(),
                                         manifesto.fieldByName(QStringLiteral("EMITENTE_UF")).asString());
    // Trimmed because surrounding blanks would fail the 44-digit test and leave the key as it was
    // stored.
    emissao.chave = chaveParaEmissao(manifesto.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed(),
                                     formaEmissao, emissao.dhEmi);
    return emissao;
}

void montarTX2MDFe(TMDFe& mdfe, qint64 lote, const QString& ambiente, int formaEmissao)
{
    // Starts from an empty list, so building the same manifest twice does not append a second text
    // to the first.
    mdfe.MDFe = QStringList();
    // A reference, not a copy: the group functions that take the whole TMDFe and those that take
    // the lines write to the same list.
    QStringList& linhas = mdfe.MDFe;
    const int id = mdfe.id_mdfe;
    {
        // Key and emission time are settled first, since the hash and the binds of the main query
        // all derive from them.
        const EmissaoMDFe emissao = prepararEmissaoMDFe(id, formaEmissao);
        ConsultaTags tags("Q_TagsMDFe", kSqlTagsMDFe);
        db::Query& principal = tags.abrir({{"ID_MDFE", id},
                                           {"hashCSRT", hashCSRTMDFe(id, emissao.chave)},
                                           {"CHAVE_ACESSO", emissao.chave},
                                           {"DH_EMI", emissao.dhEmi},
                                           {"FORMA_EMISSAO", formaEmissao}});
        // ID_3 is "MDFe" followed by the key, so skipping 4 characters leaves the 44 digits.
        // Without a row, or with an empty key behind the prefix, the result is empty and the build
        // stops before a line is written.
        const QString chave = principal.isEmpty()
                                  ? QString()
                                  : principal.fieldByName(QStringLiteral("ID_3")).asString().mid(4, 44);
        if (chave.trimmed().isEmpty())
            throw platform::Error(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
        // Keeps the key actually used in the text, which differs from the registered one when the
        // emission form or the month has changed.
        mdfe.chave_acesso = chave;
        linhas.append(QStringLiteral("incluirenviMDFe"));
        // The batch number and the version are written by hand because the main query does not
        // carry them under these names; its own fields follow in the same block.
        linhas.append(QStringLiteral("idLote=") + QString::number(lote));
        linhas.append(QStringLiteral("versao=3.00"));
        incluirCamposTX2(linhas, principal);
        linhas.append(QStringLiteral("salvarenviMDFe"));
    }

    // Read once here for the road, toll and payment queries, so that these groups follow the same
    // notes within one text.
    const NotasTecnicasMDFe notas = notasTecnicasMDFe(id, ambiente);
    // From here to the payments, the order of the calls is the order of the groups in the text.
    // Moving a call moves its lines.
    escreverGrupo(linhas, "Q_TagsMDFeMunicipioCarregamento", kSqlMunicipioCarregamento, {{"ID_MDFE", id}},
                  "incluirinfMunCarrega", "salvarinfMunCarrega");
    escreverGrupo(linhas, "Q_TagsMDFePercurso", kSqlPercurso, {{"ID_MDFE", id}}, "incluirinfPercurso",
                  "salvarinfPercurso");
    incluirMunicipiosDescarga(linhas, id);
    escreverGrupo(linhas, "Q_TagsMDFeLacre", kSqlLacre, {{"ID_MDFE", id}}, "incluirlacres", "salvarlacres");
    escreverGrupo(linhas, "Q_TagsMDFeModalRodoviario", kSqlModalRodoviario,
                  {{"ID_MDFE", id}, {"NT_2021_001", notas.NT_2021_001}}, "incluirRodo", "salvarRodo");
    // CIOT, drivers, trailers, toll vouchers and contractors follow the road block as separate
    // blocks after its closing line, not nested in it.
    incluirGrupoCIOT(mdfe);
    escreverGrupo(linhas, "Q_TagsMDFeCondutor", kSqlCondutor, {{"ID_MDFE", id}}, "incluircondutor",
                  "salvarcondutor");
    escreverGrupo(linhas, "Q_TagsMDFeReboque", kSqlReboque, {{"ID_MDFE", id}}, "incluirveicReboque",
                  "salvarveicReboque");
    escreverGrupo(linhas, "Q_TagsMDFeValePedagio", kSqlValePedagio,
                  {{"ID_MDFE", id}, {"NT_2021_001", notas.NT_2021_001}}, "incluirdisp", "salvardisp");
    incluirGrupoContratante(mdfe, ambiente);
    incluirGrupoSeguro(mdfe);
    incluirPagamentos(linhas, id, notas);

    // Storing comes last: an error in any group leaves this function earlier, so a half-built text
    // is not handed over.
    gravarTX2MDFe(mdfe);
}
