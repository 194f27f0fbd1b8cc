// The statements of the freight-payment editor.

#include "mdfe/mdfe_sql.h"

namespace mdfe::sql {

namespace {

// Insert, update and delete of a payment's rows by their key.
db::UpdateSql gravacaoDoPagamento(const QString& tabela, const QString& chave, const QStringList& colunas)
{
    // Only the data columns enter the SET list, so an update changes neither the row's key nor the
    // payment it belongs to. The list must not be empty, or the UPDATE would have nothing after
    // SET.
    QStringList atribuicoes;
    for (const QString& c : colunas)
        atribuicoes << c + QStringLiteral(" = :") + c;
    QStringList todas{chave, QStringLiteral("ID_MDFE_PAGAMENTO_FRETE")};
    todas << colunas;
    db::UpdateSql g;
    // The template supplies the first colon and the separator the others: columns A and B become
    // "(A, B) VALUES (:A, :B)".
    g.insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                      .arg(tabela, todas.join(QStringLiteral(", ")), todas.join(QStringLiteral(", :")));
    // The :OLD_ prefix keeps the key bind apart from the column binds. For the instalments this
    // ends in WHERE ID_MDFE_PAGAMENTO_PRAZO = :OLD_ID_MDFE_PAGAMENTO_PRAZO.
    g.modifySql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :OLD_%3")
                      .arg(tabela, atribuicoes.join(QStringLiteral(", ")), chave);
    g.deleteSql = QStringLiteral("DELETE FROM %1 WHERE %2 = :OLD_%2").arg(tabela, chave);
    return g;
}

} // namespace

QString tiposPagamentoFrete()
{
    return QStringLiteral("SELECT CODIGO, DESCRICAO, CODIGO || ' - ' || DESCRICAO DESCRITIVO "
                          "FROM MERVA_FIS.V_TIPO_PAGAMENTO_FRETE ORDER BY CODIGO");
}

// DESCRITIVO is a label from the joined view and is not among the columns
// gravacaoComponentesPagamento writes. A component whose type is not in the view is not listed.
QString componentesPagamento()
{
    return QStringLiteral(
        "SELECT C.ID_MDFE_COMPONENTES_PAG, C.ID_MDFE_PAGAMENTO_FRETE, C.TIPO_COMPONENTE, "
        "C.VALOR_COMPONENTE, C.DESCRICAO, C.VALOR_CONTRATO, C.TRANSP_ALTO_DESEMPENHO, "
        "T.CODIGO || ' - ' || T.DESCRICAO DESCRITIVO FROM MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE C "
        "JOIN MERVA_FIS.V_TIPO_COMPONENTE_FRETE T ON T.CODIGO = C.TIPO_COMPONENTE "
        "WHERE C.ID_MDFE_PAGAMENTO_FRETE = :ID_PAGAMENTO_FRETE");
}

QString parcelasPagamento()
{
    return QStringLiteral(
        "SELECT ID_MDFE_PAGAMENTO_PRAZO, ID_MDFE_PAGAMENTO_FRETE, DATA_VENCIMENTO, VALOR_CONTRATO "
        "FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE ID_MDFE_PAGAMENTO_FRETE = "
        ":ID_MDFE_PAGAMENTO_FRETE ORDER BY DATA_VENCIMENTO");
}

QString antecipacoesParcela()
{
    return QStringLiteral(
        "SELECT '0' CODIGO, 'Não permite antecipar ' DESCRICAO FROM DUAL "
        "UNION ALL SELECT '1', 'Permite antecipar as parcelas' FROM DUAL "
        "UNION ALL SELECT '2', 'Permite antecipar as parcelas mediante confirmação' FROM DUAL");
}

QString pesquisaResponsaveisPagamento()
{
    return QStringLiteral("SELECT ID_ENTIDADE \"Código\", NOME \"Nome\", FANTASIA \"Nome Fantasia\" "
                          "FROM MERVA_VEN.ENTIDADE ORDER BY ID_ENTIDADE");
}

// The sort uses the stored code, not the padded text shown.
QString pesquisaBancos()
{
    // Bank codes show with their three digits ("001").
    return QStringLiteral("SELECT LPAD(CODIGO_BANCO, 3, '0') \"Código\", NOME \"Nome\" FROM MERVA_FIN.BANCO "
                          "ORDER BY CODIGO_BANCO");
}

QString fantasiaEntidade()
{
    return QStringLiteral("SELECT FANTASIA FROM MERVA_VEN.ENTIDADE WHERE ID_ENTIDADE = :ID_ENTIDADE");
}

// NVL covers a null amount within a row, but SUM over no rows is still null: a payment without
// components gives one row with a null TOTAL, not 0.
QString totalComponentes()
{
    return QStringLiteral("SELECT SUM(NVL(VALOR_COMPONENTE, 0)) TOTAL FROM "
                          "MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE WHERE ID_MDFE_PAGAMENTO_FRETE = "
                          ":ID_PAGAMENTO");
}

// COUNT gives 0 for a payment without instalments, where totalParcelas gives null.
QString quantidadeParcelas()
{
    return QStringLiteral("SELECT COUNT(*) TOTAL FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE "
                          "ID_MDFE_PAGAMENTO_FRETE = "
                          ":ID_PAGAMENTO");
}

QString totalParcelas()
{
    return QStringLiteral("SELECT SUM(NVL(VALOR_CONTRATO, 0)) TOTAL FROM "
                          "MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE ID_MDFE_PAGAMENTO_FRETE = "
                          ":ID_PAGAMENTO");
}

// The instalment being checked is left out by its key, so its stored date does not count against
// its new one. With stored dues on days 10, 20 and 30, moving the second to day 15 gives 1 (day
// 30), not 2. An equal date does not count. :ID_PARCELA must not be null, because the <> would
// then match no row.
QString parcelasPosteriores()
{
    return QStringLiteral(
        "SELECT COUNT(*) TOTAL FROM MERVA_FIS.MDFE_PAGAMENTO_PRAZO WHERE "
        "ID_MDFE_PAGAMENTO_FRETE = :ID_PAGAMENTO AND ID_MDFE_PAGAMENTO_PRAZO <> :ID_PARCELA "
        "AND DATA_VENCIMENTO > :VENCIMENTO");
}

QString tiposComponenteFrete()
{
    return QStringLiteral("SELECT CODIGO, DESCRICAO, CODIGO || ' - ' || DESCRICAO DESCRITIVO "
                          "FROM MERVA_FIS.V_TIPO_COMPONENTE_FRETE ORDER BY CODIGO");
}

// A column added here must also be returned by componentesPagamento under the same name, since
// each bind is named after its column.
db::UpdateSql gravacaoComponentesPagamento()
{
    return gravacaoDoPagamento(
        QStringLiteral("MERVA_FIS.MDFE_COMPONENTES_PAG_FRETE"), QStringLiteral("ID_MDFE_COMPONENTES_PAG"),
        {QStringLiteral("TIPO_COMPONENTE"), QStringLiteral("VALOR_COMPONENTE"), QStringLiteral("DESCRICAO"),
         QStringLiteral("VALOR_CONTRATO"), QStringLiteral("TRANSP_ALTO_DESEMPENHO")});
}

db::UpdateSql gravacaoParcelasPagamento()
{
    return gravacaoDoPagamento(QStringLiteral("MERVA_FIS.MDFE_PAGAMENTO_PRAZO"),
                               QStringLiteral("ID_MDFE_PAGAMENTO_PRAZO"),
                               {QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VALOR_CONTRATO")});
}

} // namespace mdfe::sql
