// The statements of the manifest editor: its detail data sets, lookup lists, pages and sub-forms.

#include "mdfe/mdfe_sql.h"

using frame::SituacaoDocumento;

namespace mdfe::sql {

namespace {

// Insert, update and delete by the key, over the given columns (key first).
db::UpdateSql gravacaoPorChave(const QString& tabela, const QStringList& colunas, bool comAtualizacao = true)
{
    // The first column given is the key: it names the row in the WHERE of the update and the
    // delete, so its place in the list matters while the order of the others does not. The list
    // must hold at least one column, because first() needs an element.
    const QString& chave = colunas.first();
    // The insert takes the key along with the other columns, while the SET list leaves it out so
    // that an update cannot renumber a row. For the seal columns ID_MDFE_LACRE, ID_MDFE and LACRE,
    // the values become ":ID_MDFE_LACRE, :ID_MDFE, :LACRE" and the assignments "ID_MDFE =
    // :ID_MDFE, LACRE = :LACRE".
    QStringList valores, atribuicoes;
    for (const QString& c : colunas) {
        valores << QLatin1Char(':') + c;
        if (c != chave)
            atribuicoes << c + QStringLiteral(" = :") + c;
    }
    db::UpdateSql gravacao;
    // Table and column names cannot be bound, so they are joined in as text and have to come from
    // the literals of this code. Columns and values are built from the same list, which keeps the
    // two in the same order.
    gravacao.insertSql = QStringLiteral("INSERT INTO ") + tabela + QStringLiteral(" (") +
                         colunas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                         valores.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Without comAtualizacao, modifySql keeps the value a new UpdateSql has, and the table gets
    // its insert and delete alone.
    if (comAtualizacao)
        gravacao.modifySql = QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") +
                             atribuicoes.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + chave +
                             QStringLiteral(" = :OLD_") + chave;
    // The row is found through :OLD_ plus the key's name, a parameter apart from the one the
    // insert fills, such as :OLD_ID_MDFE_LACRE beside :ID_MDFE_LACRE.
    gravacao.deleteSql = QStringLiteral("DELETE FROM ") + tabela + QStringLiteral(" WHERE ") + chave +
                         QStringLiteral(" = :OLD_") + chave;
    return gravacao;
}

QStringList lista(std::initializer_list<const char*> nomes)
{
    // QLatin1String takes each byte as one character, which fits the plain ASCII column names. An
    // accented name in a UTF-8 source would come out garbled.
    QStringList l;
    for (const char* n : nomes)
        l << QLatin1String(n);
    return l;
}

// Every column of MERVA_FIS.MDFE_DOCUMENTO, as the insert and update statements write them.
const QStringList& colunasDocumento()
{
    // The list is built on the first call and shared from then on. consultaDocumentos() selects it
    // and gravacaoDocumentos() writes it, so a column added here is read, inserted and updated
    // together, and must exist in the table. The key has to stay first for gravacaoPorChave().
    static const QStringList colunas = lista({"ID_MDFE_DOCUMENTO",
                                              "ID_MDFE",
                                              "MODELO_TIPO",
                                              "CHAVE_ACESSO",
                                              "NUMERO_DOCUMENTO",
                                              "SERIE",
                                              "DATA_EMISSAO",
                                              "VALOR_TOTAL_CARGA",
                                              "PESO_TOTAL_CARGA",
                                              "MUNICIPIO_DESCARREGAMENTO_ID",
                                              "MUNICIPIO_DESCARREGAMENTO_COD",
                                              "MUNICIPIO_DESCARREGAMENTO_NOM",
                                              "MUNICIPIO_CARREGAMENTO_ID",
                                              "MUNICIPIO_CARREGAMENTO_COD",
                                              "MUNICIPIO_CARREGAMENTO_NOM",
                                              "EMITENTE_PIN_SUFRAMA",
                                              "EMITENTE_ID_ENTIDADE",
                                              "EMITENTE_CNPJ",
                                              "EMITENTE_UF",
                                              "ID_NOTA_FISCAL",
                                              "ID_CTE",
                                              "INFORMAR_CTE_NFE",
                                              "DESTINATARIO_ID_ENTIDADE",
                                              "SEQUENCIAL_ROMANEIO",
                                              "SEQUENCIAL_PEDIDO",
                                              "ID_CTE_VIAGEM_PEDIDO"});
    return colunas;
}

// The columns of MERVA_FIS.MDFE_PAGAMENTO_FRETE the freight payments write.
const QStringList& colunasPagamentoFrete()
{
    // Shared by the query and the write statements of the payments in the same way as
    // colunasDocumento(), with the key first again. Columns that come from joined tables must stay
    // out, or the insert would name columns that this table is not known to have.
    static const QStringList colunas =
        lista({"ID_MDFE_PAGAMENTO_FRETE", "ID_MDFE", "ID_RESPONSAVEL_PAGAMENTO", "TIPO_PAGAMENTO",
               "VALOR_TOTAL_FRETE", "CNPJ_EPEF", "CODIGO_BANCO", "AGENCIA", "DIGITO_AGENCIA", "CHAVE_PIX",
               "VALOR_CONTRATO", "VALOR_ADIANTAMENTO", "TRANSPORTE_ALTO_DESEMPENHO",
               "PERMITE_ANTECIPAR_ADIANTAMENTO", "ANTECIPACAO_PARCELA"});
    return colunas;
}

} // namespace

QString consultaDocumentos()
{
    // The first "D." is in the literal and the separator brings the others, giving "SELECT
    // D.ID_MDFE_DOCUMENTO, D.ID_MDFE, ...". The prefix is needed because a name such as ID_CTE
    // also exists in CTE and would be ambiguous. The left joins keep a document that has no CT-e,
    // recipient or unloading city, with nulls in those columns. The joined columns are for reading
    // and are not among those gravacaoDocumentos() writes.
    const QStringList& colunas = colunasDocumento();
    // One document kind at a time (:MODELO_TIPO), as the documents page shows them.
    return QStringLiteral("SELECT D.") + colunas.join(QStringLiteral(", D.")) +
           QStringLiteral(
               ", C.TOMADOR_RAZAO_SOCIAL, C.ID_CTE_VIAGEM, E.NOME RAZAO_SOCIAL, E.CODIGO_ENTIDADE, "
               "CI.UF FROM MERVA_FIS.MDFE_DOCUMENTO D "
               "LEFT JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE "
               "LEFT JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = D.DESTINATARIO_ID_ENTIDADE "
               "LEFT JOIN MERVA_FIN.CIDADE CI ON CI.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID "
               "WHERE D.ID_MDFE = :ID_MDFE AND D.MODELO_TIPO = :MODELO_TIPO "
               "ORDER BY D.ID_MDFE_DOCUMENTO");
}

db::UpdateSql gravacaoDocumentos()
{
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_DOCUMENTO"), colunasDocumento());
}

QString consultaMotoristas()
{
    // The inner join with the view of active employees supplies CODIGO_FUNCIONARIO and also
    // filters: a stored driver whose entity is not in that view does not appear in the result,
    // although the row is still in MDFE_MOTORISTA.
    return QStringLiteral(
        "SELECT M.ID_MDFE_MOTORISTA, M.ID_MDFE, M.ID_ENTIDADE, M.NOME, M.CPF, F.CODIGO_FUNCIONARIO "
        "FROM MERVA_FIS.MDFE_MOTORISTA M "
        "JOIN MERVA_RH.V_FUNCIONARIO_ATIVO F ON F.ID_ENTIDADE = M.ID_ENTIDADE "
        "WHERE M.ID_MDFE = :ID_MDFE ORDER BY M.ID_MDFE_MOTORISTA");
}

db::UpdateSql gravacaoMotoristas()
{
    // CODIGO_FUNCIONARIO is left out because it comes from the employee view. The table itself
    // holds the entity, name and CPF.
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_MOTORISTA"),
                            lista({"ID_MDFE_MOTORISTA", "ID_MDFE", "ID_ENTIDADE", "NOME", "CPF"}));
}

QString consultaValesPedagio()
{
    // A voucher stored without a value is read as 0, so whoever uses the rows cannot tell a
    // missing value from a zero one.
    return QStringLiteral(
        "SELECT ID_MDFE_VALE_PEDAGIO, ID_MDFE, VALE_PEDAGIO_FORNECEDOR_CNPJ, "
        "VALE_PEDAGIO_RESPONSAVEL_CNPJ, VALE_PEDAGIO_NUM_COMPROVANTE, TIPO, COMBINACAO_VEICULAR, "
        "NVL(VALOR, 0) VALOR FROM MERVA_FIS.MDFE_VALE_PEDAGIO WHERE ID_MDFE = :ID_MDFE "
        "ORDER BY ID_MDFE_VALE_PEDAGIO");
}

db::UpdateSql gravacaoValesPedagio()
{
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_VALE_PEDAGIO"),
                            lista({"ID_MDFE_VALE_PEDAGIO", "ID_MDFE", "VALE_PEDAGIO_FORNECEDOR_CNPJ",
                                   "VALE_PEDAGIO_RESPONSAVEL_CNPJ", "VALE_PEDAGIO_NUM_COMPROVANTE", "TIPO",
                                   "COMBINACAO_VEICULAR", "VALOR"}));
}

QString consultaCiots()
{
    return QStringLiteral(
        "SELECT ID_MDFE_CIOT, ID_MDFE, CNPJ_RESPONSAVEL_CIOT, REGISTRO_CIOT FROM MERVA_FIS.MDFE_CIOT "
        "WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_CIOT");
}

// Rows typed into the grid are written, stored ones included.
db::UpdateSql gravacaoCiots()
{
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_CIOT"),
                            lista({"ID_MDFE_CIOT", "ID_MDFE", "CNPJ_RESPONSAVEL_CIOT", "REGISTRO_CIOT"}));
}

QString consultaLacres()
{
    return QStringLiteral("SELECT ID_MDFE_LACRE, ID_MDFE, LACRE FROM MERVA_FIS.MDFE_LACRE "
                          "WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_LACRE");
}

db::UpdateSql gravacaoLacres()
{
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_LACRE"),
                            lista({"ID_MDFE_LACRE", "ID_MDFE", "LACRE"}));
}

QString consultaPercurso()
{
    // The state's name comes through a left join, so a route row whose UF is not in ESTADO still
    // appears, with a null ESTADO. UF is qualified because both tables have it.
    return QStringLiteral("SELECT P.ID_MDFE_UF_PERCURSO, P.ID_MDFE, P.UF, P.UF_CODIGO, "
                          "E.NOME ESTADO FROM MERVA_FIS.MDFE_UF_PERCURSO P "
                          "LEFT JOIN MERVA_MAT.ESTADO E ON E.UF = P.UF "
                          "WHERE P.ID_MDFE = :ID_MDFE ORDER BY P.ID_MDFE_UF_PERCURSO");
}

db::UpdateSql gravacaoPercurso()
{
    // The false leaves out the UPDATE: a route state is changed by deleting its row and inserting
    // another. ESTADO is absent because it belongs to the joined table.
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_UF_PERCURSO"),
                            lista({"ID_MDFE_UF_PERCURSO", "ID_MDFE", "UF", "UF_CODIGO"}), false);
}

QString consultaContratantes()
{
    // The party's identity is spread over three columns (CNPJ, CPF and foreign id). They are read
    // as stored, with no merging into one, and gravacaoContratantes() writes the same columns
    // back.
    return QStringLiteral(
        "SELECT ID_MDFE_CONTRATANTE, ID_MDFE, CNPJ_CONTRATANTE, CPF_CONTRATANTE, ID_ESTRANGEIRO, "
        "NOME_CONTRATANTE, NUMERO_CONTRATO, VALOR_GLOBAL_CONTRATO FROM MERVA_FIS.MDFE_CONTRATANTE "
        "WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_CONTRATANTE");
}

db::UpdateSql gravacaoContratantes()
{
    return gravacaoPorChave(
        QStringLiteral("MERVA_FIS.MDFE_CONTRATANTE"),
        lista({"ID_MDFE_CONTRATANTE", "ID_MDFE", "CNPJ_CONTRATANTE", "CPF_CONTRATANTE", "ID_ESTRANGEIRO",
               "NOME_CONTRATANTE", "NUMERO_CONTRATO", "VALOR_GLOBAL_CONTRATO"}));
}

QString consultaSeguros()
{
    // Codes 1 and 4 share one description and 2 and 5 the other, while any other code, 3 for
    // example, gives null. The texts repeat those of responsaveisSeguro(), so a change in one
    // belongs in the other. DESCRICAO_RESPONSAVEL is computed here and is therefore not among the
    // columns gravacaoSeguros() writes.
    return QStringLiteral(
        "SELECT ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, NOME_SEGURADORA, CNPJ_SEGURADORA, "
        "NUMERO_APOLICE, NUMERO_AVERBACAO, CNPJ_RESPONSAVEL, "
        "DECODE(RESPONSAVEL_SEGURO, 1, 'Emitente do MDF-e', 4, 'Emitente do MDF-e', "
        "2, 'Tomador de Serviço', 5, 'Tomador de Serviço', NULL) DESCRICAO_RESPONSAVEL "
        "FROM MERVA_FIS.MDFE_SEGURO WHERE ID_MDFE = :ID_MDFE ORDER BY ID_MDFE_SEGURO");
}

db::UpdateSql gravacaoSeguros()
{
    return gravacaoPorChave(
        QStringLiteral("MERVA_FIS.MDFE_SEGURO"),
        lista({"ID_MDFE_SEGURO", "ID_MDFE", "RESPONSAVEL_SEGURO", "NOME_SEGURADORA", "CNPJ_SEGURADORA",
               "NUMERO_APOLICE", "NUMERO_AVERBACAO", "CNPJ_RESPONSAVEL"}));
}

QString consultaPagamentosFrete()
{
    // The "P." prefix is needed because ID_MDFE is also in MDFE and CODIGO_BANCO also in BANCO.
    // The payer and the bank are left joined, so a payment without either still appears.
    // DESC_PAGAMENTO is null for a payment type other than 0 or 1.
    const QStringList& colunas = colunasPagamentoFrete();
    return QStringLiteral("SELECT P.") + colunas.join(QStringLiteral(", P.")) +
           QStringLiteral(", E.FANTASIA, B.NOME NOME_BANCO, "
                          "DECODE(P.TIPO_PAGAMENTO, 0, 'Pagamento a Vista', 1, 'Pagamento a Prazo') "
                          "DESC_PAGAMENTO "
                          "FROM MERVA_FIS.MDFE_PAGAMENTO_FRETE P "
                          "JOIN MERVA_FIS.MDFE M ON M.ID_MDFE = P.ID_MDFE "
                          "LEFT JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = P.ID_RESPONSAVEL_PAGAMENTO "
                          "LEFT JOIN MERVA_FIN.BANCO B ON B.CODIGO_BANCO = P.CODIGO_BANCO "
                          "WHERE P.ID_MDFE = :ID_MDFE ORDER BY P.ID_MDFE_PAGAMENTO_FRETE");
}

db::UpdateSql gravacaoPagamentosFrete()
{
    return gravacaoPorChave(QStringLiteral("MERVA_FIS.MDFE_PAGAMENTO_FRETE"), colunasPagamentoFrete());
}

QString totais()
{
    // With one CT-e or more, the cargo value is the sum over the joined CT-e, and a row without a
    // matching CT-e adds 0; otherwise it is the sum over the documents. A CT-e of 1000 beside an
    // NF-e of 300 that has no ID_CTE gives 1000, and the NF-e alone gives 300. The weight comes
    // from the document rows in both cases. There is no GROUP BY, so a manifest without documents
    // still returns one row, but its counts and sums are null, not 0: the NVL inside a SUM has no
    // row to act on.
    return QStringLiteral("SELECT SUM(CASE WHEN D.MODELO_TIPO = 4 THEN 1 ELSE 0 END) QUANTIDADE_NF, "
                          "SUM(CASE WHEN D.MODELO_TIPO = 3 THEN 1 ELSE 0 END) QUANTIDADE_NFE, "
                          "SUM(CASE WHEN D.MODELO_TIPO = 2 THEN 1 ELSE 0 END) QUANTIDADE_CT, "
                          "SUM(CASE WHEN D.MODELO_TIPO = 1 THEN 1 ELSE 0 END) QUANTIDADE_CTE, "
                          "CASE WHEN SUM(CASE WHEN D.MODELO_TIPO = 1 THEN 1 ELSE 0 END) > 0 THEN "
                          "SUM(NVL(C.VALOR_TOTAL_CARGA, 0)) "
                          "ELSE SUM(NVL(D.VALOR_TOTAL_CARGA, 0)) END VALOR_TOTAL_CARGA, "
                          "SUM(NVL(D.PESO_TOTAL_CARGA, 0)) PESO_TOTAL_CARGA "
                          "FROM MERVA_FIS.MDFE_DOCUMENTO D LEFT JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE "
                          "WHERE D.ID_MDFE = :ID_MDFE");
}

QString tipoEmitente()
{
    // In a UNION ALL the first SELECT names the columns, so CODIGO and DESCRICAO are given there
    // and the later rows need just their values in the same order.
    return QStringLiteral("SELECT 1 CODIGO, 'Prestação de Serviço de Transporte' DESCRICAO FROM DUAL "
                          "UNION ALL SELECT 2, 'Transportador de Carga Própria' FROM DUAL");
}

QString modalidade()
{
    return QStringLiteral(
        "SELECT 1 CODIGO, 'Rodoviário' DESCRICAO FROM DUAL UNION ALL SELECT 2, 'Aéreo' FROM DUAL "
        "UNION ALL SELECT 3, 'Aquaviário' FROM DUAL UNION ALL SELECT 4, 'Ferroviário' FROM DUAL");
}

QString tipoTransportador()
{
    // The codes of this list are texts, unlike the numbers of tipoEmitente() and modalidade().
    // "Not selected" is a code of its own, 'NS', and not a null.
    return QStringLiteral("SELECT 'NS' CODIGO, 'Não selecionado' DESCRICAO FROM DUAL "
                          "UNION ALL SELECT 'ETC', 'ETC' FROM DUAL UNION ALL SELECT 'TAC', 'TAC' FROM DUAL "
                          "UNION ALL SELECT 'CTC', 'CTC' FROM DUAL");
}

QString unidadeMedida()
{
    // The codes are texts with a leading zero, so they have to be compared and stored as '01' and
    // '02', not as numbers.
    return QStringLiteral(
        "SELECT '01' CODIGO, 'KG' DESCRICAO FROM DUAL UNION ALL SELECT '02', 'Tonelada' FROM DUAL");
}

QString estados()
{
    return QStringLiteral("SELECT CODIGO_ORGAO_SEFAZ, UF FROM MERVA_MAT.ESTADO ORDER BY UF");
}

QString tipoCarga()
{
    // The columns are whatever the view defines, so a change to the view reaches the users of this
    // list without a change here.
    return QStringLiteral("SELECT * FROM MERVA_FIS.V_TIPO_CARGA");
}

QString pesquisaCTeAutorizados()
{
    // The quoted aliases keep their case and accents and become the column names of the result.
    // Code that looks a column up by name must spell it exactly as it stands here, which holds for
    // the other search statements too.
    return QStringLiteral("SELECT ID_CTE \"Código\", NUMERO_DOCUMENTO \"Número\", EMITENTE_RAZAO_SOCIAL "
                          "\"Emintente\" FROM MERVA_FIS.CTE WHERE SITUACAO = 'A' ORDER BY ID_CTE");
}

QString dadosCTe()
{
    // Either parameter is enough, since a comparison with null matches nothing; if both are given
    // for different CT-e, two rows come back. The status is returned and not filtered, so a CT-e
    // that is not authorised is found too and the caller has to look at SITUACAO. The weight is
    // summed in a subquery so that several cargo rows do not multiply the CT-e's row, and the NVL
    // around it covers a CT-e with no cargo rows.
    return QStringLiteral(
        "SELECT C.ID_CTE, C.SERIE, C.DATA_EMISSAO, C.TOMADOR_RAZAO_SOCIAL, C.ID_CIDADE_FIM_PRESTACAO, "
        "CI.CODIGO_MUNICIPIO_IBGE, CI.DESCRICAO DESC_MUNICIPIO, C.CHAVE_ACESSO, CI.UF, C.NUMERO_DOCUMENTO, "
        "NVL(C.VALOR_PRESTACAO_SERVICO_TOTAL, 0) VALOR, "
        "NVL((SELECT SUM(CC.QUANTIDADE) FROM MERVA_FIS.CTE_CARGA CC WHERE CC.ID_CTE = C.ID_CTE), 0) PESO, "
        "C.SITUACAO "
        "FROM MERVA_FIS.CTE C LEFT JOIN MERVA_FIN.CIDADE CI ON CI.ID_CIDADE = C.ID_CIDADE_FIM_PRESTACAO "
        "WHERE (C.ID_CTE = :ID_CTE OR C.CHAVE_ACESSO = :CHAVE_ACESSO)");
}

QString dadosNFe()
{
    // The note carries its city as an IBGE code, so the city's own ID_CIDADE and UF are found
    // through that code. A code missing from CIDADE leaves both null but still returns the note.
    // As in dadosCTe(), one of the two parameters may stay null.
    return QStringLiteral(
        "SELECT N.ID_NOTA_FISCAL, N.SERIE, N.DATA_EMISSAO, N.NOME_DEST, CI.ID_CIDADE, "
        "N.CODIGO_MUNICIPIO_DEST, "
        "N.MUNICIPIO_DEST, N.CHAVE_ACESSO, CI.UF, N.VALOR_TOTAL, N.PESO_BRUTO, N.NUMERO_DOCUMENTO "
        "FROM MERVA_NFE.NOTA_FISCAL N "
        "LEFT JOIN MERVA_FIN.CIDADE CI ON CI.CODIGO_MUNICIPIO_IBGE = N.CODIGO_MUNICIPIO_DEST "
        "WHERE (N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL OR N.CHAVE_ACESSO = :CHAVE_ACESSO)");
}

QString pesquisaMunicipios()
{
    return QStringLiteral(
        "SELECT ID_CIDADE \"Código\", DESCRICAO \"Descrição\" FROM MERVA_FIN.CIDADE ORDER BY ID_CIDADE");
}

QString pesquisaEntidadesPorId()
{
    // Differs from pesquisaEntidadesPorCodigo() in what "Código" holds: ID_ENTIDADE here,
    // CODIGO_ENTIDADE there. The alias is the same, so a caller that takes the wrong statement
    // gets a number that points to another entity or to none.
    return QStringLiteral("SELECT ID_ENTIDADE \"Código\", NOME \"Razão Social\", CPF_CNPJ \"CNPJ\", "
                          "FANTASIA \"Fantasia\" FROM MERVA_VEN.V_ENTIDADE");
}

QString pesquisaEntidadesPorCodigo()
{
    return QStringLiteral("SELECT CODIGO_ENTIDADE \"Código\", NOME \"Razão Social\", CPF_CNPJ \"CNPJ\", "
                          "FANTASIA \"Fantasia\" FROM MERVA_VEN.V_ENTIDADE");
}

QString duplicidadeCTe()
{
    // No row means no duplicate; otherwise MODELO_TIPO tells which half matched. A 1 is the same
    // CT-e, found by id or key. A 3 is an NF-e on the manifest whose key the CT-e lists among its
    // own notes, and CHAVE_ACESSO is then the note's key. The second half goes by :ID_DOCUMENTO
    // alone, so with a null id and just the key, notes inside the CT-e are not found.
    return QStringLiteral("SELECT D.MODELO_TIPO, D.CHAVE_ACESSO FROM MERVA_FIS.MDFE_DOCUMENTO D "
                          "WHERE D.ID_MDFE = :ID_MDFE AND D.MODELO_TIPO = 1 "
                          "AND (D.ID_CTE = :ID_DOCUMENTO OR D.CHAVE_ACESSO = :CHAVE_ACESSO) "
                          "UNION ALL "
                          "SELECT D.MODELO_TIPO, D.CHAVE_ACESSO FROM MERVA_FIS.MDFE_DOCUMENTO D "
                          "WHERE D.ID_MDFE = :ID_MDFE AND D.MODELO_TIPO = 3 AND D.CHAVE_ACESSO IN "
                          "(SELECT CD.NFE_CHAVE_ACESSO FROM MERVA_FIS.CTE_DOCUMENTO CD "
                          "JOIN MERVA_FIS.CTE C ON C.ID_CTE = CD.ID_CTE WHERE C.ID_CTE = :ID_DOCUMENTO)");
}

QString duplicidadeNFe()
{
    // The mirror of duplicidadeCTe(): a 3 is the same note, and a 1 is a CT-e on the manifest that
    // contains it, returned with the CT-e's key. The second half goes by :CHAVE_ACESSO alone, so
    // the key is needed even when the id is known. EXISTS returns a document once, however many
    // rows of CTE_DOCUMENTO match.
    return QStringLiteral("SELECT D.MODELO_TIPO, D.CHAVE_ACESSO FROM MERVA_FIS.MDFE_DOCUMENTO D "
                          "WHERE D.ID_MDFE = :ID_MDFE AND D.MODELO_TIPO = 3 "
                          "AND (D.ID_NOTA_FISCAL = :ID_DOCUMENTO OR D.CHAVE_ACESSO = :CHAVE_ACESSO) "
                          "UNION ALL "
                          "SELECT D.MODELO_TIPO, C.CHAVE_ACESSO FROM MERVA_FIS.MDFE_DOCUMENTO D "
                          "JOIN MERVA_FIS.CTE C ON C.ID_CTE = D.ID_CTE "
                          "WHERE D.ID_MDFE = :ID_MDFE AND D.MODELO_TIPO = 1 AND EXISTS "
                          "(SELECT 1 FROM MERVA_FIS.CTE_DOCUMENTO CD WHERE CD.ID_CTE = C.ID_CTE "
                          "AND CD.NFE_CHAVE_ACESSO = :CHAVE_ACESSO)");
}

QString veiculoAtivo()
{
    // An inactive vehicle gives no row, just like an unknown code. The left join keeps a vehicle
    // without a registered owner, and the description is cut to 30 characters.
    return QStringLiteral(
        "SELECT E.CODIGO_EQUIPAMENTO, "
        "SUBSTR(MERVA_FRO.DESCRICAO_EQUIPAMENTO(E.CODIGO_EQUIPAMENTO), 1, 30) DESCRICAO_VEICULO, E.RNTRC, "
        "E.TIPO_RODADO, E.NUMERO_PLACA PLACA, E.RENAVAM, P.DESCRICAO DESC_PROPRITARIO "
        "FROM MERVA_FRO.EQUIPAMENTO E "
        "LEFT JOIN MERVA_FRO.PROPRIETARIO P ON P.CODIGO_PROPRIETARIO = E.CODIGO_PROPRIETARIO "
        "WHERE E.CODIGO_EQUIPAMENTO = :VEICULO AND E.ATIVO_INATIVO = 'A'");
}

QString reboquesVinculados()
{
    // The order is that of the links' ids, not of the vehicle codes. Whether a linked vehicle is
    // active is not tested here; veiculoAtivo() makes that test for a given code.
    return QStringLiteral("SELECT CODIGO_EQUIPAMENTO_VINCULADO FROM MERVA_FRO.EQUIPAMENTO_VINCULADO "
                          "WHERE CODIGO_EQUIPAMENTO = :VEICULO ORDER BY ID_EQUIPAMENTO_VINCULADO");
}

QString motoristaDoVeiculo()
{
    // Both joins are inner, so a vehicle with no registered driver, or one whose driver is not in
    // the view of active employees, returns no row. The employee's function is not tested, unlike
    // in pesquisaMotoristasAtivos().
    return QStringLiteral("SELECT E.ID_ENTIDADE_MOTORISTA, F.CODIGO_FUNCIONARIO, EN.CPF_CNPJ, EN.NOME "
                          "FROM MERVA_FRO.EQUIPAMENTO E "
                          "JOIN MERVA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = E.ID_ENTIDADE_MOTORISTA "
                          "JOIN MERVA_RH.V_FUNCIONARIO_ATIVO F ON F.ID_ENTIDADE = EN.ID_ENTIDADE "
                          "WHERE E.CODIGO_EQUIPAMENTO = :VEICULO");
}

QString pesquisaProdutos()
{
    return QStringLiteral("SELECT CODIGO_PRODUTO \"Código\", DESCRICAO \"Descrição\" "
                          "FROM MERVA_VEN.PRODUTO /*PRG# 9111*/ ORDER BY CODIGO_PRODUTO");
}

QString pesquisaClassificacoesFiscais()
{
    // Names outside quotes are folded to upper case by the database, so codigo_ncm is the column
    // CODIGO_NCM, while the quoted aliases keep their spelling.
    return QStringLiteral("SELECT codigo_classificacao \"Código\", codigo_ncm \"Código NCM\", "
                          "UPPER(SUBSTR(descricao, 1, 255)) \"Descrição\" "
                          "FROM MERVA_FIS.Classificacao_Fiscal /*PRG# 1737*/");
}

QString pesquisaMotoristasAtivos()
{
    // The driver function's code is read from the configuration, not fixed in the text. The
    // subquery may return one row at most, or the statement fails; with no row or a null code the
    // comparison is never true and the list is empty.
    return QStringLiteral("SELECT F.CODIGO_FUNCIONARIO \"Código\", E.CPF_CNPJ \"CPF\", F.NOME \"Nome\" "
                          "FROM MERVA_RH.V_FUNCIONARIO_ATIVO F "
                          "JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                          "WHERE F.CODIGO_FUNCAO = (SELECT CODIGO_FUNCAO_MOTORISTA FROM MERVA.CONFIG_MERVA) "
                          "ORDER BY F.CODIGO_FUNCIONARIO");
}

QString funcionarioMotorista()
{
    // Reads FUNCIONARIO instead of the view of active employees, which is how someone who has left
    // is still found. The function test is the same as in pesquisaMotoristasAtivos().
    return QStringLiteral("SELECT E.CPF_CNPJ, F.NOME, F.ID_ENTIDADE FROM MERVA_RH.FUNCIONARIO F "
                          "JOIN MERVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                          "WHERE F.CODIGO_FUNCIONARIO = :CODIGO "
                          "AND F.CODIGO_FUNCAO = (SELECT CODIGO_FUNCAO_MOTORISTA FROM MERVA.CONFIG_MERVA)");
}

QString pesquisaEstados()
{
    return QStringLiteral("SELECT UF \"UF\", NOME \"Nome\", CODIGO_ORGAO_SEFAZ \"Código Sefaz\" "
                          "FROM MERVA_MAT.ESTADO ORDER BY UF");
}

QString condicaoTipoNFe(bool entrada)
{
    // Incoming notes are taken whatever their status, while outgoing ones must also be authorised.
    // letraSql() supplies a complete literal, so no quotes are added around %1. The text is a bare
    // condition and needs a statement that gives NOTA_FISCAL the alias N, as pesquisaNFe() does.
    return entrada ? QStringLiteral("N.TIPO_DOCUMENTO = 0")
                   : QStringLiteral("N.SITUACAO = %1 AND N.TIPO_DOCUMENTO = 1")
                         .arg(letraSql(SituacaoDocumento::Autorizado));
}

QString pesquisaNFe(const QString& condicaoTipo)
{
    // The condition enters as SQL text and not as a parameter, so it should come from
    // condicaoTipoNFe() and never from typed input. It cannot be empty, because WHERE would then
    // be followed directly by ORDER BY.
    return QStringLiteral("SELECT N.ID_NOTA_FISCAL \"Código\", N.NUMERO_DOCUMENTO \"Número\", "
                          "N.NOME_DEST \"Destinatário\", N.SEQUENCIAL_NOTA \"Sequêncial Nota\" "
                          "FROM MERVA_NFE.NOTA_FISCAL N WHERE %1 ORDER BY N.ID_NOTA_FISCAL")
        .arg(condicaoTipo);
}

QString cteAutorizado()
{
    // A condition and not a statement: the query that takes it must give the CT-e table the alias
    // C.
    return QStringLiteral("C.SITUACAO = %1").arg(letraSql(SituacaoDocumento::Autorizado));
}

QString pesquisaVeiculosDoSlot(bool reboque)
{
    // An empty slot has to be bound as 0, because a single null in a NOT IN list keeps the
    // condition from ever being true and the search would come back empty. With 15, 0 and 0,
    // vehicle 15 alone is left out. The trailer condition below needs its NVL for a similar
    // reason: a null TIPO_RODADO compared with '03' is not true, and the row would be lost.
    QString sql = QStringLiteral("SELECT CODIGO_EQUIPAMENTO \"Código\", "
                                 "SUBSTR(MERVA_FRO.DESCRICAO_EQUIPAMENTO(CODIGO_EQUIPAMENTO), 1, 30) "
                                 "\"Descrição\", NUMERO_PLACA \"Placa\", RNTRC FROM MERVA_FRO.EQUIPAMENTO "
                                 "WHERE ATIVO_INATIVO = 'A' AND CODIGO_EQUIPAMENTO NOT IN "
                                 "(:OUTRO_VEICULO_1, :OUTRO_VEICULO_2, :OUTRO_VEICULO_3)");
    // A trailer without a wheel type in the register is still a trailer.
    if (reboque)
        sql += QStringLiteral(" AND NVL(TIPO_RODADO, ' ') <> '03'");
    return sql;
}

QString pesquisaCeps(bool porUf)
{
    // The filter brings its own leading space, since %1 follows ID_CIDADE directly. :UF exists in
    // the statement only when porUf is true, so the caller should bind it only then.
    const QString filtro = porUf ? QStringLiteral(" WHERE CI.UF = :UF") : QString();
    return QStringLiteral("SELECT CEP.CEP \"CEP\", CEP.LOGRADOURO \"Logradouro\", CI.DESCRICAO "
                          "\"Cidade\", CI.UF \"UF\" FROM MERVA_FIN.CEP CEP "
                          "JOIN MERVA_FIN.CIDADE CI ON CEP.CODIGO_CIDADE = CI.ID_CIDADE%1 "
                          "ORDER BY CI.DESCRICAO, CEP.LOGRADOURO")
        .arg(filtro);
}

QString responsaveisSeguro()
{
    // Two codes share each description, so the code and not the text identifies the choice. The
    // pairs match the DECODE in consultaSeguros().
    return QStringLiteral(
        "SELECT 1 CODIGO, 'Emitente do MDF-e' DESCRICAO FROM DUAL UNION ALL "
        "SELECT 2, 'Tomador de Serviço' FROM DUAL UNION ALL SELECT 4, 'Emitente do MDF-e' FROM DUAL "
        "UNION ALL SELECT 5, 'Tomador de Serviço' FROM DUAL");
}

QString consultaAverbacoes()
{
    // ORDER BY 1 sorts by the first column the table defines, because SELECT * names none.
    return QStringLiteral("SELECT * FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO "
                          "WHERE ID_MDFE_SEGURO = :id_mdfe_seguro ORDER BY 1");
}

db::UpdateSql gravacaoAverbacoes()
{
    // Written out instead of using gravacaoPorChave(), whose update would also set ID_MDFE_SEGURO.
    // Here an update changes the endorsement's number alone, and the row stays with its policy.
    db::UpdateSql gravacao;
    gravacao.insertSql =
        QStringLiteral("INSERT INTO MERVA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, "
                       "ID_MDFE_SEGURO, NUMERO_AVERBACAO) "
                       "VALUES (:ID_MDFE_SEGURO_AVERBACAO, :ID_MDFE_SEGURO, :NUMERO_AVERBACAO)");
    gravacao.modifySql =
        QStringLiteral("UPDATE MERVA_FIS.MDFE_SEGURO_AVERBACAO SET NUMERO_AVERBACAO = :NUMERO_AVERBACAO "
                       "WHERE ID_MDFE_SEGURO_AVERBACAO = :OLD_ID_MDFE_SEGURO_AVERBACAO");
    gravacao.deleteSql = QStringLiteral("DELETE FROM MERVA_FIS.MDFE_SEGURO_AVERBACAO WHERE "
                                        "ID_MDFE_SEGURO_AVERBACAO = :OLD_ID_MDFE_SEGURO_AVERBACAO");
    return gravacao;
}

QString listaDaVisao(const QString& visao)
{
    // A view's name cannot be bound, so it is put in as text and must be a name fixed in the
    // program. The view has to offer CODIGO and DESCRICAO. TIPO joins the two: code 1 with the
    // description 'Outros' gives '1 - Outros'.
    return QStringLiteral(
               "SELECT CODIGO, DESCRICAO, CODIGO || ' - ' || DESCRICAO TIPO FROM %1 ORDER BY CODIGO")
        .arg(visao);
}

QString excluiPorPagamento(const QString& tabela)
{
    // The table's name goes in as text under the same rule as in listaDaVisao(), and the table
    // needs the column ID_MDFE_PAGAMENTO_FRETE. All of the payment's rows in it go at once, and
    // the statement contains no commit.
    return QStringLiteral("DELETE FROM %1 WHERE ID_MDFE_PAGAMENTO_FRETE = :ID_PAGAMENTO").arg(tabela);
}

} // namespace mdfe::sql
