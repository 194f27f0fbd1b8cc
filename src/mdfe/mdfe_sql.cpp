/*
 * Builds the SQL texts of the manifest module; it runs none of them and keeps no state. The list
 * query is put together from a table of column names, status captions taken from the frame types,
 * and fragments repeated for the four vehicle slots. It reads the view V_MDFE, while
 * gravacaoManifestos writes the table MDFE from a separate table of names, so a new column that is
 * both shown and saved has to be added on both sides. The remaining functions return texts for
 * searches, single lookups and one procedure call, and the caller binds whatever parameters they
 * name.
 */
#include "mdfe/mdfe_sql.h"

#include "edoc_core/horario_mdfe.h"

namespace mdfe::sql {

namespace {

using frame::SituacaoDocumento;
using frame::SituacaoFechamento;

// Adds the outer quotes and doubles none inside, so the text passed in must not contain an
// apostrophe.
QString textoSql(const QString& texto)
{
    return QLatin1Char('\'') + texto + QLatin1Char('\'');
}

// The caption of each status, as the list shows it.
QString legendaSituacao()
{
    QStringList casos;
    for (SituacaoDocumento s :
         {SituacaoDocumento::EmDigitacao, SituacaoDocumento::Autorizado, SituacaoDocumento::Denegado,
          SituacaoDocumento::Cancelado, SituacaoDocumento::Encerrado})
        casos << letraSql(s) << textoSql(frame::legenda(s));
    // Each status adds two arguments to DECODE, its letter and its caption, and the last argument
    // is the default. A null status, or one left out of the loop such as EmProcessamento,
    // therefore gets the caption of nullopt.
    return QStringLiteral("DECODE(MDFE.SITUACAO_MDFE, %1, %2)")
        .arg(casos.join(QStringLiteral(", ")), textoSql(frame::legenda(std::nullopt)));
}

QString legendaFechamento()
{
    // Only the letter of Aberto is compared; every other value, null included, reads as Liberado.
    return QStringLiteral("DECODE(MDFE.SITUACAO_FECHAMENTO, %1, %2, %3)")
        .arg(textoSql(frame::letra(SituacaoFechamento::Aberto)),
             textoSql(frame::legenda(SituacaoFechamento::Aberto)),
             textoSql(frame::legenda(SituacaoFechamento::Liberado)));
}

// Columns the list reads from the view as they are.
const char* const kColunasDaVisao[] = {
    "ID_MDFE",
    "CODIGO_EMPRESA",
    "SITUACAO_FECHAMENTO",
    "SITUACAO_MDFE",
    "TIPO_EMITENTE",
    "EMITENTE_ID_ENTIDADE",
    "TOTAL_QUANTIDADE_CTE",
    "TOTAL_QUANTIDADE_CT",
    "TOTAL_QUANTIDADE_NFE",
    "TOTAL_QUANTIDADE_NF",
    "TOTAL_VALOR_MERCADORIA_TRANSP",
    "TOTAL_UNIDADE_MEDIDA_CARGA",
    "TOTAL_PESO_BRUTO_CARGA",
    "MODELO_ID_DOCUMENTO",
    "MODELO_CODIGO_DOCUMENTO",
    "SERIE",
    "NUMERO_MDFE",
    "DATA_EMISSAO",
    "DATA_SAIDA",
    "FORMA_EMISSAO",
    "DATA_CRIACAO",
    "USUARIO_CRIACAO",
    "CHAVE_ACESSO",
    "CHAVE_ACESSO_DIGITO",
    // The authority's answer, shown in the editor's header (never written by the list).
    "NUMERO_PROTOCOLO",
    "DATA_AUTORIZACAO",
    "MODALIDADE_TRANSPORTE",
    "TIPO_AMBIENTE",
    "PROCESSO_EMISSAO",
    "PROCESSO_EMISSAO_VERSAO",
    "UF_CARREGAMENTO_INICIAL_CODIGO",
    "UF_CARREGAMENTO_INICIAL",
    "UF_DESCARREGAMENTO_FINAL_COD",
    "UF_DESCARREGAMENTO_FINAL",
    "EMITENTE_INSCRICAO_ESTADUAL",
    "EMITENTE_CNPJ",
    "EMITENTE_UF_CODIGO_IBGE",
    "EMITENTE_RAZAO_SOCIAL",
    "EMITENTE_NOME_FANTASIA",
    "EMITENTE_CEP",
    "EMITENTE_ENDERECO",
    "EMITENTE_ENDERECO_NUMERO",
    "EMITENTE_COMPLEMENTO",
    "EMITENTE_BAIRRO",
    "EMITENTE_FONE",
    "EMITENTE_MUNICIPIO_ID",
    "EMITENTE_MUNICIPIO_CODIGO",
    "EMITENTE_MUNICIPIO_NOME",
    "EMITENTE_UF",
    "CIOT",
    "SEQUENCIAL_CATEGORIA_PEDIDO",
    "SEQUENCIAL_ROMANEIO",
    "INFORMACAO_FISCO",
    "INFORMACAO_COMPLEMENTAR",
    "ORIGEM",
    "RNTRC",
    "CNPJ_RESPONSAVEL_CIOT",
    "CEP_INICIAL",
    "CEP_FINAL",
    "TIPO_CARGA",
    "SQ_PRODUTO_PREDOMINANTE",
    "PRODUTO_PREDOMINANTE",
    "ID_CLASSIFICACAO_FISCAL",
    "GTIN",
};

// Columns of MERVA_FIS.MDFE that the list writes on insert and update.
const char* const kColunasGravadas[] = {
    "ID_MDFE",
    "CODIGO_EMPRESA",
    "ORIGEM",
    "MODELO_ID_DOCUMENTO",
    "MODELO_CODIGO_DOCUMENTO",
    "SITUACAO_FECHAMENTO",
    "SITUACAO_MDFE",
    "TIPO_AMBIENTE",
    "TIPO_EMITENTE",
    "SERIE",
    "NUMERO_MDFE",
    "DATA_EMISSAO",
    "DATA_SAIDA",
    "MODALIDADE_TRANSPORTE",
    "FORMA_EMISSAO",
    "PROCESSO_EMISSAO",
    "PROCESSO_EMISSAO_VERSAO",
    "EMITENTE_ID_ENTIDADE",
    "UF_CARREGAMENTO_INICIAL",
    "UF_CARREGAMENTO_INICIAL_CODIGO",
    "UF_DESCARREGAMENTO_FINAL",
    "UF_DESCARREGAMENTO_FINAL_COD",
    "TOTAL_QUANTIDADE_CTE",
    "TOTAL_QUANTIDADE_CT",
    "TOTAL_QUANTIDADE_NFE",
    "TOTAL_QUANTIDADE_NF",
    "TOTAL_VALOR_MERCADORIA_TRANSP",
    "TOTAL_UNIDADE_MEDIDA_CARGA",
    "TOTAL_PESO_BRUTO_CARGA",
    "INFORMACAO_FISCO",
    "INFORMACAO_COMPLEMENTAR",
    "VEICULO1_CODIGO",
    "VEICULO2_CODIGO",
    "VEICULO3_CODIGO",
    "VEICULO4_CODIGO",
    "SEQUENCIAL_CATEGORIA_PEDIDO",
    "CIOT",
    "TIPO_TRANSPORTADOR",
    "CNPJ_RESPONSAVEL_CIOT",
    "RNTRC",
    "CEP_INICIAL",
    "CEP_FINAL",
    "TIPO_CARGA",
    "SQ_PRODUTO_PREDOMINANTE",
    "PRODUTO_PREDOMINANTE",
    "ID_CLASSIFICACAO_FISCAL",
    "GTIN",
};

// Creation date and user go into the insert alone, so that a later update leaves them as they were
// when the row was created.
const char* const kColunasSoNaInclusao[] = {"DATA_CRIACAO", "USUARIO_CRIACAO"};

QString capacidadeTotal()
{
    // In Oracle a sum with one null term is null, so each slot passes through NVL and an empty
    // slot counts as 0. The outer parentheses are needed too: the tolerated capacity multiplies
    // this text by the percentage, and without them only the fourth slot would be multiplied.
    return QStringLiteral("(NVL(MDFE.VEICULO1_CAPACIDADEKG, 0) + NVL(MDFE.VEICULO2_CAPACIDADEKG, 0) + "
                          "NVL(MDFE.VEICULO3_CAPACIDADEKG, 0) + NVL(MDFE.VEICULO4_CAPACIDADEKG, 0))");
}

// A missing or zero tolerance counts as 1 %.
QString toleranciaPercentual()
{
    // A null fails the > 0 test and so falls to the ELSE as zero does; a negative percentage also
    // counts as 1.
    return QStringLiteral("(CASE WHEN PAR.PERCENT_CAPACIDADE_CARGA_MDFE > 0 "
                          "THEN PAR.PERCENT_CAPACIDADE_CARGA_MDFE ELSE 1 END)");
}

// For slot 2 the prefix is VEICULO2 and the aliases are V2 and P2, which gives lines such as
// "V2.RENAVAM VEICULO2_RENAVAM,". The aliases have to match those defined in juncoesDoVeiculo.
// Each line ends in a comma, so these columns can never be the last of the SELECT.
QStringList colunasDoVeiculo(int slot)
{
    const QString n = QString::number(slot);
    const QString v = QStringLiteral("V") + n;
    const QString p = QStringLiteral("P") + n;
    const QString prefixo = QStringLiteral("VEICULO") + n;
    return {
        QStringLiteral("       MDFE.%1_CODIGO,").arg(prefixo),
        QStringLiteral("       SUBSTR(MERVA_FRO.DESCRICAO_EQUIPAMENTO(MDFE.%1_CODIGO), 1, 30) %1_NOME,")
            .arg(prefixo),
        QStringLiteral("       MDFE.%1_PLACA,").arg(prefixo),
        QStringLiteral("       %1.RENAVAM %2_RENAVAM,").arg(v, prefixo),
        QStringLiteral("       %1.DESCRICAO %2_PROPRIETARIO,").arg(p, prefixo),
    };
}

// Left joins keep a manifest in the list when the slot is empty or its vehicle has no owner. The
// owner is found through the vehicle's alias, so the two joins must stay in this order. One arg
// call is enough for a line, since it replaces every %1 in it.
QStringList juncoesDoVeiculo(int slot)
{
    const QString n = QString::number(slot);
    return {
        QStringLiteral(
            "  LEFT JOIN MERVA_FRO.EQUIPAMENTO V%1 ON V%1.CODIGO_EQUIPAMENTO = MDFE.VEICULO%1_CODIGO")
            .arg(n),
        QStringLiteral(
            "  LEFT JOIN MERVA_FRO.PROPRIETARIO P%1 ON P%1.CODIGO_PROPRIETARIO = V%1.CODIGO_PROPRIETARIO")
            .arg(n),
    };
}

} // namespace

// The captions and the status filters both take their letters from here, so a changed letter
// reaches both together.
QString letraSql(frame::SituacaoDocumento situacao)
{
    return QLatin1Char('\'') + frame::letra(situacao) + QLatin1Char('\'');
}

// Returns the query as one entry per line. The real SELECT sits inside "SELECT * FROM ( ... )", so
// that a condition or an order placed after the closing parenthesis can name computed columns such
// as PESO_TOTAL_CARGA or SITUACAO_DESCRICAO, which Oracle does not accept in the WHERE of the
// SELECT that defines them. The two marker comments stand in that outer part, ahead of the fixed
// ORDER BY.
QStringList listaManifestos()
{
    QStringList sql{QStringLiteral("SELECT * FROM ("), QStringLiteral("SELECT")};
    // The trailing comma is right for every name in the table because PESO_TOTAL_CARGA, added
    // further down without one, closes the column list.
    for (const char* coluna : kColunasDaVisao)
        sql << QStringLiteral("       MDFE.%1,").arg(QLatin1String(coluna));
    // SELECAO is a constant 0 and is absent from kColunasGravadas, so a mark set in it is not part
    // of what the list saves. The emission form has two aliases with the same content; any value
    // but 1, null included, reads as "Contingência".
    sql << QStringLiteral("       0 SELECAO,")
        << QStringLiteral("       %1 DESC_SITUACAO,").arg(legendaFechamento())
        << QStringLiteral("       %1 SITUACAO_DESCRICAO,").arg(legendaSituacao())
        << QStringLiteral(
               "       DECODE(MDFE.FORMA_EMISSAO, 1, 'Normal', 'Contingência') DESC_FORMA_EMISSAO,")
        << QStringLiteral(
               "       DECODE(MDFE.FORMA_EMISSAO, 1, 'Normal', 'Contingência') DESCRICAO_FORMA_EMISSAO,")
        << QStringLiteral("       'MDF' ESPECIE,")
        << QStringLiteral("       (SELECT ES.FUSO_HORARIO FROM MERVA_MAT.ESTADO ES WHERE ES.UF = MDFE.EMITENTE_UF) "
                          "FUSO_HORARIO_EMITENTE,")
        << QStringLiteral("       ETD.CODIGO_ENTIDADE EMITENTE_CODIGO_ENTIDADE,")
        << QStringLiteral("       PAIS.DESCRICAO EMITENTE_PAIS,")
        << QStringLiteral("       CAT.DESCRICAO DESC_CATEGORIA_PEDIDO,");
    // The aliases V1 to V4 and P1 to P4 used by these columns come from the joins added after the
    // FROM clause; both loops must cover the same slots.
    for (int slot = 1; slot <= 4; ++slot)
        sql << colunasDoVeiculo(slot);
    // A null carrier type reads as 'SC', while its caption decodes the raw column and stays null.
    // The tolerated capacity is the total plus its percentage: 20000 kg with a tolerance of 5
    // gives 21000, and with none stored gives 20200. SUM over no documents is null, hence the NVL
    // around the weight. PARAMETROS is joined without LEFT, so a manifest whose company has no row
    // there does not appear.
    sql << QStringLiteral("       NVL(MDFE.TIPO_TRANSPORTADOR, 'SC') TIPO_TRANSPORTADOR,")
        << QStringLiteral(
               "       DECODE(MDFE.TIPO_TRANSPORTADOR, 'NS', 'Não selecionado', 'ETC', 'ETC', 'TAC', "
               "'TAC', 'CTC', 'CTC') DESC_TIPO_TRANSPORTADOR,")
        << QStringLiteral("       CF.CODIGO_CLASSIFICACAO,") << QStringLiteral("       CF.CODIGO_NCM,")
        << QStringLiteral("       SUBSTR(CF.DESCRICAO, 1, 100) DESCRICAO_CLASSIFICACAO_FISCAL,")
        << QStringLiteral("       PROD.CODIGO_PRODUTO,")
        << QStringLiteral("       %1 VEICULO_CAPACIDADEKG_TOTAL,").arg(capacidadeTotal())
        << QStringLiteral("       %1 + %1 * %2 / 100 VEICULO_CAPACIDADEKG_TOLERADA,")
               .arg(capacidadeTotal(), toleranciaPercentual())
        << QStringLiteral("       NVL(PAR.VALIDAR_CAPACIDADE_CARGA_MDFE, 0) VALIDAR_CAPACIDADE_CARGA_MDFE,")
        << QStringLiteral("       PAR.PERCENT_CAPACIDADE_CARGA_MDFE,")
        << QStringLiteral("       NVL((SELECT SUM(DOC.PESO_TOTAL_CARGA) FROM MERVA_FIS.MDFE_DOCUMENTO DOC")
        << QStringLiteral("             WHERE DOC.ID_MDFE = MDFE.ID_MDFE), 0) PESO_TOTAL_CARGA")
        << QStringLiteral("  FROM MERVA_FIS.V_MDFE MDFE")
        << QStringLiteral("  JOIN MERVA_VEN.PARAMETROS PAR ON PAR.CODIGO_EMPRESA = MDFE.CODIGO_EMPRESA")
        << QStringLiteral("  LEFT JOIN MERVA_VEN.ENTIDADE ETD ON ETD.ID_ENTIDADE = MDFE.EMITENTE_ID_ENTIDADE")
        << QStringLiteral("  LEFT JOIN MERVA_FIS.PAIS PAIS ON PAIS.ID_PAIS = ETD.ID_PAIS")
        << QStringLiteral("  LEFT JOIN MERVA_VEN.CATEGORIA_PEDIDO CAT")
        << QStringLiteral("         ON CAT.SEQUENCIAL_CATEGORIA_PEDIDO = MDFE.SEQUENCIAL_CATEGORIA_PEDIDO");
    for (int slot = 1; slot <= 4; ++slot)
        sql << juncoesDoVeiculo(slot);
    // Most filters switch themselves off on null or 0, but the issuer's does not: an unbound
    // :CODIGO_ENTIDADE matches no manifest. The status flags are joined by OR, so with none set to
    // 1 the list is empty. :ABERTO covers manifests in typing, in processing and without a status.
    // TRUNC drops the time of issue, so one issued at 15:30 on the final date still falls in the
    // period. The number cut from the access key is compared as a number: 000001234 matches 1234.
    sql << QStringLiteral("  LEFT JOIN MERVA_FIS.CLASSIFICACAO_FISCAL CF")
        << QStringLiteral("         ON CF.ID_CLASSIFICACAO_FISCAL = MDFE.ID_CLASSIFICACAO_FISCAL")
        << QStringLiteral(
               "  LEFT JOIN MERVA_VEN.PRODUTO PROD ON PROD.SEQUENCIAL_PRODUTO = MDFE.SQ_PRODUTO_PREDOMINANTE")
        // Company 0 or none: every company the user may see, never another one.
        << QStringLiteral(" WHERE (MDFE.CODIGO_EMPRESA = :CODIGO_EMPRESA")
        << QStringLiteral("        OR (NVL(:CODIGO_EMPRESA, 0) = 0 AND "
                          "MERVA.PERMISSAO_EMPRESA(MDFE.CODIGO_EMPRESA) = 1))")
        << QStringLiteral("   AND ETD.CODIGO_ENTIDADE = :CODIGO_ENTIDADE")
        << QStringLiteral("   AND (NVL(:PERIODO, 0) = 0")
        << QStringLiteral("        OR TRUNC(MDFE.DATA_EMISSAO) BETWEEN :DATA_INICIAL AND :DATA_FINAL)")
        << QStringLiteral("   AND ((:ABERTO = 1 AND NVL(MDFE.SITUACAO_MDFE, %1) IN (%1, %2))")
               .arg(letraSql(SituacaoDocumento::EmDigitacao), letraSql(SituacaoDocumento::EmProcessamento))
        << QStringLiteral("        OR (:EMITIDO = 1 AND MDFE.SITUACAO_MDFE = %1)")
               .arg(letraSql(SituacaoDocumento::Autorizado))
        << QStringLiteral("        OR (:DENEGADO = 1 AND MDFE.SITUACAO_MDFE = %1)")
               .arg(letraSql(SituacaoDocumento::Denegado))
        << QStringLiteral("        OR (:CANCELADO = 1 AND MDFE.SITUACAO_MDFE = %1)")
               .arg(letraSql(SituacaoDocumento::Cancelado))
        << QStringLiteral("        OR (:ENCERRADO = 1 AND MDFE.SITUACAO_MDFE = %1))")
               .arg(letraSql(SituacaoDocumento::Encerrado))
        << QStringLiteral("   AND (NVL(:CODIGO_MOTORISTA, 0) = 0")
        << QStringLiteral("        OR EXISTS (SELECT 1 FROM MERVA_FIS.MDFE_MOTORISTA MOT")
        << QStringLiteral(
               "                     JOIN MERVA_RH.FUNCIONARIO FUN ON FUN.ID_ENTIDADE = MOT.ID_ENTIDADE")
        << QStringLiteral("                    WHERE MOT.ID_MDFE = MDFE.ID_MDFE")
        << QStringLiteral("                      AND FUN.CODIGO_FUNCIONARIO = :CODIGO_MOTORISTA))")
        << QStringLiteral("   AND (NVL(:NUMERO_MDFE, 0) = 0 OR MDFE.NUMERO_MDFE = :NUMERO_MDFE)")
        // The document number sits at positions 26 to 34 of a 44-digit access key.
        << QStringLiteral("   AND (NVL(:CTE_EMBARCADO, 0) = 0")
        << QStringLiteral("        OR EXISTS (SELECT 1 FROM MERVA_FIS.MDFE_DOCUMENTO EMB")
        << QStringLiteral("                    WHERE EMB.ID_MDFE = MDFE.ID_MDFE")
        << QStringLiteral("                      AND DECODE(EMB.CHAVE_ACESSO, NULL, EMB.NUMERO_DOCUMENTO,")
        << QStringLiteral("                                 TO_NUMBER(SUBSTR(EMB.CHAVE_ACESSO, 26, 9))) = "
                          ":CTE_EMBARCADO))")
        << QStringLiteral("   AND (NVL(:CODIGO_VEICULO, 0) = 0")
        << QStringLiteral("        OR :CODIGO_VEICULO IN (MDFE.VEICULO1_CODIGO, MDFE.VEICULO2_CODIGO,")
        << QStringLiteral("                               MDFE.VEICULO3_CODIGO, MDFE.VEICULO4_CODIGO))")
        << QStringLiteral(")") << QStringLiteral("/* Clausula WHERE */")
        << QStringLiteral("/* Clausula ORDER BY */") << QStringLiteral("ORDER BY SERIE, NUMERO_MDFE");
    return sql;
}

// Derives the three statements from the name tables, each parameter bearing its column's name, as
// in "SERIE = :SERIE". The WHERE uses its own parameter :OLD_ID_MDFE, because :ID_MDFE already
// carries the value for the SET list.
db::UpdateSql gravacaoManifestos()
{
    QStringList atribuicoes;
    QStringList colunas;
    QStringList valores;
    // Names and values grow in step, since the INSERT pairs them by position only.
    for (const char* coluna : kColunasGravadas) {
        const QString nome = QLatin1String(coluna);
        atribuicoes << nome + QStringLiteral(" = :") + nome;
        colunas << nome;
        valores << QLatin1Char(':') + nome;
    }
    // The assignments are left alone here, which is what keeps these columns out of the UPDATE.
    for (const char* coluna : kColunasSoNaInclusao) {
        colunas << QLatin1String(coluna);
        valores << QLatin1Char(':') + QLatin1String(coluna);
    }
    db::UpdateSql update;
    update.modifySql = QStringLiteral("UPDATE MERVA_FIS.MDFE SET ") + atribuicoes.join(QStringLiteral(", ")) +
                       QStringLiteral(" WHERE ID_MDFE = :OLD_ID_MDFE");
    update.insertSql = QStringLiteral("INSERT INTO MERVA_FIS.MDFE (") + colunas.join(QStringLiteral(", ")) +
                       QStringLiteral(") VALUES (") + valores.join(QStringLiteral(", ")) + QLatin1Char(')');
    update.deleteSql = QStringLiteral("DELETE FROM MERVA_FIS.MDFE WHERE ID_MDFE = :OLD_ID_MDFE");
    // The list reads it through NVL: what another user may have changed is compared the same way.
    update.readAs.insert(QStringLiteral("TIPO_TRANSPORTADOR"), QStringLiteral("NVL(TIPO_TRANSPORTADOR, 'SC')"));
    return update;
}

// The mask '09' reserves a place for the sign, so company 1 shows as "( 01) " and its name. It
// holds two digits; Oracle prints # signs for a code above 99. ORDER BY 2 sorts by this composed
// text, which puts the companies in order of code.
QString empresas()
{
    return QStringLiteral(
        "SELECT CODIGO_EMPRESA,\n"
        "       '(' || TO_CHAR(CODIGO_EMPRESA, '09') || ') ' || RAZAO_SOCIAL RAZAO_SOCIAL,\n"
        "       UF\n"
        "  FROM MERVA_FIS.EMPRESA\n"
        " WHERE MERVA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1\n"
        " ORDER BY 2");
}

// Both tables are required, so a company without parameters or without an issuer set there gives
// no row, and the caller has to be ready for an empty result.
QString parametrosEmpresa()
{
    return QStringLiteral("SELECT PAR.EMITENTE_ID_ENTIDADE, ETD.CODIGO_ENTIDADE, ETD.NOME\n"
                          "  FROM MERVA_VEN.PARAMETROS PAR\n"
                          "  JOIN MERVA_VEN.ENTIDADE ETD ON ETD.ID_ENTIDADE = PAR.EMITENTE_ID_ENTIDADE\n"
                          " WHERE PAR.CODIGO_EMPRESA = :codigo_empresa");
}

// Column order matters in the search texts: pesquisaParaEdit asks the search for column 1 as the
// value to store and names column 2 as the one to search. The quoted aliases keep accents and
// spaces in the column names.
QString pesquisaEmitentes()
{
    return QStringLiteral("SELECT ETD.CODIGO_ENTIDADE \"Código\", ETD.NOME \"Razão Social\",\n"
                          "       ETD.CPF_CNPJ \"CNPJ\", ETD.FANTASIA \"Fantasia\"\n"
                          "  FROM MERVA_VEN.V_ENTIDADE ETD\n"
                          "  JOIN MERVA_VEN.TRANSPORTADORA TR ON TR.ID_ENTIDADE = ETD.ID_ENTIDADE\n"
                          " WHERE TR.MDFE_GERAR = 1");
}

// The code of the driver function comes from the configuration table, whose subquery may give one
// row at most or Oracle raises an error. nomeMotorista uses the same view and the same function
// condition; change them together, or a driver offered here might not be found there.
QString pesquisaMotoristas()
{
    return QStringLiteral(
        "SELECT FUN.CODIGO_FUNCIONARIO \"Código\", ETD.CPF_CNPJ \"CPF\", ETD.NOME \"Nome\"\n"
        "  FROM MERVA_RH.V_FUNCIONARIO_ATIVO FUN\n"
        "  JOIN MERVA_VEN.V_ENTIDADE ETD ON ETD.ID_ENTIDADE = FUN.ID_ENTIDADE\n"
        " WHERE FUN.CODIGO_FUNCAO = (SELECT CODIGO_FUNCAO_MOTORISTA FROM MERVA.CONFIG_MERVA)\n"
        " ORDER BY FUN.CODIGO_FUNCIONARIO");
}

// Only active vehicles are offered, as in nomeVeiculo. The joins of the list have no such
// condition, so a manifest still shows a vehicle that has become inactive since.
QString pesquisaVeiculos()
{
    return QStringLiteral(
        "SELECT CODIGO_EQUIPAMENTO \"Código\",\n"
        "       SUBSTR(MERVA_FRO.DESCRICAO_EQUIPAMENTO(CODIGO_EQUIPAMENTO), 1, 30) \"Descrição\",\n"
        "       NUMERO_PLACA \"Placa\", RNTRC \"RNTRC\"\n"
        "  FROM MERVA_FRO.EQUIPAMENTO\n"
        " WHERE ATIVO_INATIVO = 'A'");
}

// The company code is written into the text instead of being bound; being a qint64, it can add
// nothing but digits and a sign. The newest manifests come first.
QString pesquisaManifestos(qint64 codigoEmpresa)
{
    return QStringLiteral("SELECT NUMERO_MDFE \"Número\", SERIE \"Série\", DATA_EMISSAO \"Data Emissão\",\n"
                          "       ID_MDFE \"Chave\", CHAVE_ACESSO \"Chave Acesso\"\n"
                          "  FROM MERVA_FIS.V_MDFE\n"
                          " WHERE CODIGO_EMPRESA = %1\n"
                          " ORDER BY DATA_EMISSAO DESC")
        .arg(codigoEmpresa);
}

// Returns ID_ENTIDADE beside the name because the users search by employee code, while
// MDFE_MOTORISTA, as the list's driver filter shows, refers to a driver by entity.
QString nomeMotorista()
{
    return QStringLiteral(
        "SELECT ETD.NOME, FUN.ID_ENTIDADE\n"
        "  FROM MERVA_RH.V_FUNCIONARIO_ATIVO FUN\n"
        "  JOIN MERVA_VEN.ENTIDADE ETD ON ETD.ID_ENTIDADE = FUN.ID_ENTIDADE\n"
        " WHERE FUN.CODIGO_FUNCIONARIO = :codigo_funcionario\n"
        "   AND FUN.CODIGO_FUNCAO = (SELECT CODIGO_FUNCAO_MOTORISTA FROM MERVA.CONFIG_MERVA)");
}

// With its single parameter this text fits DBEditOnExit, which binds just one; an unknown or
// inactive code gives no row and so clears the description there.
QString nomeVeiculo()
{
    return QStringLiteral("SELECT DESCRICAO FROM MERVA_FRO.EQUIPAMENTO\n"
                          " WHERE CODIGO_EQUIPAMENTO = :codigo_equipamento AND ATIVO_INATIVO = 'A'");
}

// The filter has no series, so the same number in two series gives two rows, and the order by date
// puts the later issue first. The state columns are requested with the prefix M because that is
// the view's alias in this query.
QString dadosManifesto()
{
    return QStringLiteral("SELECT M.NUMERO_MDFE, M.SERIE, M.DATA_EMISSAO, M.ID_MDFE, M.CHAVE_ACESSO, ") +
           colunasDoEstadoEmitente(QStringLiteral("M.EMITENTE_UF")) +
           QStringLiteral("\n"
                          "  FROM MERVA_FIS.V_MDFE M\n"
                          " WHERE M.CODIGO_EMPRESA = :CODIGO_EMPRESA AND M.NUMERO_MDFE = :NUMERO_MDFE\n"
                          " ORDER BY M.DATA_EMISSAO DESC");
}

// Tries three sources and takes the first that is not null: the material's bar code, the product's
// EAN of nature P within an approved range, then its EAN of nature M. MIN makes each subquery
// return one row, null without a match and the lowest code among several. For contract 789123,
// length 13 and first product 1, the range starts at 7891230000001. BETWEEN compares text here, so
// a 14-digit 78912300000015 could also fall inside; the length test rules it out.
QString gtinProduto()
{
    // Each approved range runs from the contract followed by its first product number to the
    // contract followed by its last, both zero-padded to the code's length.
    return QStringLiteral(
        "SELECT /*DB# 9944*/ NVL(NVL(\n"
        "  (SELECT MIN(MAT.CODIGO_BARRA)\n"
        "     FROM MERVA_VEN.PRODUTO PRO\n"
        "     JOIN MERVA_MAT.MATERIAL MAT ON MAT.CODIGO_MATERIAL = PRO.CODIGO_MATERIAL\n"
        "    WHERE PRO.CODIGO_PRODUTO = TO_CHAR(:codigo_produto)\n"
        "      AND MAT.TIPO_MATERIAL = 'M'\n"
        "      AND MAT.PADRAO_CODIGO_BARRA <> 'UI'),\n"
        "  (SELECT MIN(TRIM(EAN.CODIGO_EAN))\n"
        "     FROM MERVA_VEN.PRODUTO_EAN EAN, MERVA_MAT.EAN_HOMOLOGADO HOM\n"
        "    WHERE EAN.CODIGO_EMPRESA = :codigo_empresa\n"
        "      AND EAN.CODIGO_PRODUTO = MERVA.SO_NUMERO(:codigo_produto)\n"
        "      AND EAN.PADRAO <> 'UI'\n"
        "      AND EAN.NATUREZA = 'P'\n"
        "      AND TRIM(EAN.CODIGO_EAN) BETWEEN\n"
        "          HOM.CONTRATO || LPAD(HOM.FAIXA_PRODUTO_INICIAL, HOM.PADRAO - LENGTH(HOM.CONTRATO), '0')\n"
        "          AND HOM.CONTRATO || LPAD(HOM.FAIXA_PRODUTO_FINAL, HOM.PADRAO - LENGTH(HOM.CONTRATO), "
        "'0')\n"
        "      AND LENGTH(TRIM(EAN.CODIGO_EAN)) =\n"
        "          LENGTH(HOM.CONTRATO || LPAD(HOM.FAIXA_PRODUTO_INICIAL, HOM.PADRAO - LENGTH(HOM.CONTRATO), "
        "'0')))),\n"
        "  (SELECT MIN(TRIM(EAN.CODIGO_EAN))\n"
        "     FROM MERVA_VEN.PRODUTO_EAN EAN\n"
        "    WHERE EAN.CODIGO_EMPRESA = :codigo_empresa\n"
        "      AND EAN.CODIGO_PRODUTO = MERVA.SO_NUMERO(:codigo_produto)\n"
        "      AND EAN.PADRAO <> 'UI'\n"
        "      AND EAN.NATUREZA = 'M')) EAN\n"
        "  FROM DUAL");
}

// The series comes from the company's own setting when the model is '58', and from the carrier's
// MDFE_SERIE when that is null or the model is another. With the format '000' a series 1 becomes "
// 001", and LTRIM removes the blank that TO_CHAR keeps for the sign. Carrier, category and
// document model are required, so an issuer lacking one of them, or whose MDFE_GERAR is not 1,
// gives no row; state, country and the company's setting may be missing.
QString emitenteDoManifesto()
{
    return QStringLiteral(
        "SELECT E.ID_ENTIDADE, E.NOME, E.CPF_CNPJ, E.INSCRICAO_ESTADUAL, E.ENDERECO, E.BAIRRO, E.CIDADE,\n"
        "       E.CEP, E.UF, E.NUMERO, ES.CODIGO_ORGAO_SEFAZ, ES.FUSO_HORARIO, P.DESCRICAO PAIS, T.TIPO_EMITENTE,\n"
        "       T.TIPO_TRANSPORTADOR, T.SEQUENCIAL_CATEGORIA_PEDIDO, CP.DESCRICAO DESC_CATEGORIA_PEDIDO,\n"
        "       MD.ID_MODELO_DOCUMENTO_EFD, MD.CODIGO CODIGO_MODELO,\n"
        "       NVL(CASE WHEN MD.CODIGO = '58' AND MD.FORMATO_SERIE IS NOT NULL\n"
        "                THEN LTRIM(TO_CHAR(TC.SERIE_MDFE, MD.FORMATO_SERIE))\n"
        "                WHEN MD.CODIGO = '58' THEN TO_CHAR(TC.SERIE_MDFE) END, T.MDFE_SERIE) SERIE\n"
        "  FROM MERVA_VEN.ENTIDADE E\n"
        "  JOIN MERVA_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = E.ID_ENTIDADE AND T.MDFE_GERAR = 1\n"
        "  JOIN MERVA_VEN.CATEGORIA_PEDIDO CP\n"
        "       ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = T.SEQUENCIAL_CATEGORIA_PEDIDO\n"
        "  JOIN MERVA_FIS.MODELO_DOCUMENTO_EFD MD ON MD.ID_MODELO_DOCUMENTO_EFD = "
        "CP.ID_MODELO_DOCUMENTO_EFD\n"
        "  LEFT JOIN MERVA_VEN.TRANSPORTADORA_CTE TC ON TC.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "       AND TC.SEQUENCIAL_TRANSPORTADORA = E.CODIGO_ENTIDADE\n"
        "  LEFT JOIN MERVA_MAT.ESTADO ES ON ES.UF = E.UF\n"
        "  LEFT JOIN MERVA_FIS.PAIS P ON P.ID_PAIS = E.ID_PAIS\n"
        " WHERE E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE");
}

// The number comes from a package function called in the SELECT list, so fetching the row is what
// asks for it, and running the query again asks once more.
QString numeroManifesto()
{
    return QStringLiteral("SELECT merva_fis.pkg_mdfe.gerar_numero_mdfe(:p_entidade, :p_serie, :p_especie) "
                          "numeracao FROM DUAL");
}

// The number is compared as it stands, so the parameter needs the same punctuation, or lack of it,
// as the stored column.
QString empresaDoCnpj()
{
    return QStringLiteral("SELECT CODIGO_EMPRESA FROM MERVA_FIS.EMPRESA WHERE CGC = :cnpj");
}

QString pesquisaCategorias()
{
    return QStringLiteral("SELECT SEQUENCIAL_CATEGORIA_PEDIDO \"Código\", DESCRICAO \"Descrição\"\n"
                          "  FROM MERVA_VEN.CATEGORIA_PEDIDO\n"
                          " WHERE MANIFESTO_ELETRONICO = 1");
}

// COUNT without GROUP BY returns a row even for a manifest without documents, so the caller reads
// 0 and need not test for an empty result.
QString quantidadeCTe()
{
    return QStringLiteral("SELECT COUNT(*) QUANTIDADE FROM MERVA_FIS.MDFE_DOCUMENTO\n"
                          " WHERE ID_MDFE = :ID_MDFE AND MODELO_TIPO = 1");
}

// One row per document, with those of the same type together and in order of number.
QString documentosEmPapel()
{
    return QStringLiteral("SELECT MODELO_TIPO, NUMERO_DOCUMENTO, SERIE FROM MERVA_FIS.MDFE_DOCUMENTO\n"
                          " WHERE ID_MDFE = :ID_MDFE AND MODELO_TIPO IN (2, 4)\n"
                          " ORDER BY MODELO_TIPO, NUMERO_DOCUMENTO");
}

// Lists the vehicles whose owner is an entity other than the manifest's issuer. Comparing with a
// null issuer would drop every row, so NVL puts -1 in its place and the owners then stay in. Empty
// slots match nothing in the IN list, and a vehicle without an owner, or whose owner has no
// entity, is left out by the joins.
QString proprietariosDosVeiculos()
{
    return QStringLiteral(
        "SELECT V.NUMERO_PLACA PLACA, NVL(E.NOME, P.DESCRICAO) NOME, E.TIPO_ENTIDADE, E.CPF_CNPJ\n"
        "  FROM MERVA_FIS.MDFE M\n"
        "  JOIN MERVA_FRO.EQUIPAMENTO V ON V.CODIGO_EQUIPAMENTO IN (M.VEICULO1_CODIGO, M.VEICULO2_CODIGO,\n"
        "       M.VEICULO3_CODIGO, M.VEICULO4_CODIGO)\n"
        "  JOIN MERVA_FRO.PROPRIETARIO P ON P.CODIGO_PROPRIETARIO = V.CODIGO_PROPRIETARIO\n"
        "  JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = P.ID_ENTIDADE\n"
        " WHERE M.ID_MDFE = :ID_MDFE AND E.ID_ENTIDADE <> NVL(M.EMITENTE_ID_ENTIDADE, -1)\n"
        " ORDER BY V.NUMERO_PLACA");
}

// The rows are reached through their insurance, since that is where the manifest's key is tested;
// a manifest with several insurances gets the rows of all of them.
QString averbacoesDoManifesto()
{
    return QStringLiteral("SELECT A.ID_MDFE_SEGURO_AVERBACAO\n"
                          "  FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO A\n"
                          "  JOIN MERVA_FIS.MDFE_SEGURO S ON S.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO\n"
                          " WHERE S.ID_MDFE = :ID_MDFE");
}

// An anonymous PL/SQL block, to be executed and not opened, as it returns no rows. The procedure
// receives only the manifest's key and no target state, so the caller cannot say here whether to
// close or to reopen. The semicolon after END belongs to the block and must stay.
QString fecharReabrir()
{
    return QStringLiteral("BEGIN merva_fis.pkg_mdfe.fechar_reabrir_mdfe(:p_id_mdfe); END;");
}

} // namespace mdfe::sql
