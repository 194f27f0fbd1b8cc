#include "edoc_kit/edoc_selecao_nfe.h"

#include "edoc_core/nfe/ciclo_nfe_servidor.h"

#include "edoc_frame/pagina_notas_sql.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

namespace edoc {

namespace sql_nfe {

QString nfe()
{
    // The note's origin lives with its NF-e data: "Certificados" is offered for the company's own
    // notes ("A") only.
    return QStringLiteral("SELECT /*PRG#5001*/ N.*, 1 SEL, V.DOC_EMIT CNPJ_EMIT, V.ORIGEM, "
                          "DECODE(N.TIPO_DOCUMENTO, 1, 'Saída', 'Entrada') TIPO_NOTA, ") +
           situacaoNota() + QStringLiteral(" SITUACAO_NOTA, ") + modo() +
           QStringLiteral(
               " MODO, V.NUMERO_PROTOCOLO || ' - ' || TO_CHAR(V.DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') "
               "PROTOCOLO, "
               "V.PROTOCOLO_CANCELAMENTO || ' - ' || TO_CHAR(V.DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS') "
               "PROTOCOLO_CANCELAMENTO, MERVA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(N.SEQUENCIAL_NOTA) "
               "LINHA_DIGITAVEL "
               "FROM MERVA_NFE.NOTA_FISCAL N LEFT JOIN MERVA_NFE.VW_NFE2 V ON V.ID_NOTA_FISCAL = "
               "N.ID_NOTA_FISCAL "
               "WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal "
               "AND (NVL(V.VISUALIZAR, 1) = 1 OR (SELECT MAX(C.CODIGO_PAIS_EMPRESA) FROM MERVA.CONFIG_MERVA "
               "C) = 5860)");
}

QString nfeSelecionada()
{
    return QStringLiteral(
               "SELECT /*PRG#5001*/ N.ID_NOTA_FISCAL, N.SERIE, X.ESPECIE, N.NUMERO_DOCUMENTO, N.SITUACAO, "
               "N.CHAVE_ACESSO, ") +
           situacaoNota() + QStringLiteral(" SITUACAO_NOTA, ") + modo() +
           QStringLiteral(
               " MODO, N.ID_ENTIDADE_DEST, N.NOME_DEST, N.SEQUENCIAL_NOTA, N.TIPO_DOCUMENTO, "
               "N.FORMA_EMISSAO, "
               "E.RAZAO_SOCIAL NOME_EMPRESA, E.CIDADE || ' - ' || E.UF CIDADE, N.CODIGO_EMPRESA, "
               "NVL(VP.NFE_TARJA_CANCELADA, 0) NFE_TARJA_CANCELADA, NVL(VP.IMPRIME_DOCUMENTO_PDF, 0) "
               "IMPRIME_DOCUMENTO_PDF, MERVA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(N.SEQUENCIAL_NOTA) "
               "LINHA_DIGITAVEL, 0 "
               "CTE_IMPORTADO_TERCEIRO, "
               "0 ID_RECEPCAO_PRODUTO, 0 SEQUENCIAL_PEDIDO_DESTINO, 0 FINALIZADA_TRANFERENCIA_PEDIDO, "
               "0 BOTAO_TRANFERENCIA_PEDIDO, "
               "(SELECT COUNT(DISTINCT I.SEQUENCIAL_PEDIDO) FROM MERVA_MAT.NOTA_SAIDA S "
               "JOIN MERVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
               "WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND I.MODO_EMBARQUE = 'L') QTD_ITENS_LEITOR, "
               "(SELECT DECODE(MAX(P.REENTREGA), 'S', 'Sim', 'Não') FROM MERVA_MAT.NOTA_SAIDA S "
               "JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
               "WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) REENTREGA, "
               "(SELECT MAX(S.SEQUENCIAL_PEDIDO) FROM MERVA_MAT.NOTA_SAIDA S "
               "WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) SEQUENCIAL_PEDIDO, "
               "N.ARQUIVO_NFE, N.ARQUIVO_TX2, N.NUMERO_RECIBO "
               "FROM MERVA_NFE.NOTA_FISCAL N "
               "LEFT JOIN MERVA_NFE.NOTA_FISCAL_NFE X ON X.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
               "LEFT JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
               "LEFT JOIN MERVA_VEN.PARAMETROS VP ON VP.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
               "WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 1) "
               "ORDER BY X.DATA_CRIACAO, N.SERIE, N.TIPO_DOCUMENTO, N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");
}

QString romaneio()
{
    return QStringLiteral("SELECT /*PRG#5003*/ DECODE(N.SITUACAO, 'P', 1, 'D', 1, 0) SEL, ") +
           colunasLista() +
           QStringLiteral(
               ", N.PESO_BRUTO, S.SEQUENCIAL_ROMANEIO, S.SEQUENCIAL_NOTA_SAIDA, S.SEQUENCIAL_PEDIDO, "
               "P.NUMERO_PEDIDO, T.NOME NOME_TRANSPORTADORA, DECODE(P.REENTREGA, 'S', 'Sim', 'Não') "
               "REENTREGA, "
               "(SELECT COUNT(1) FROM MERVA_MAT.NOTA_SAIDA S2 JOIN MERVA_VEN.PEDIDO P2 "
               "ON P2.SEQUENCIAL_PEDIDO = S2.SEQUENCIAL_PEDIDO WHERE P2.REENTREGA = 'S' AND "
               "S2.SEQUENCIAL_ROMANEIO IN "
               "(SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 14)) QTDE_REENTREGA "
               "FROM MERVA_MAT.NOTA_SAIDA S "
               "JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
               "LEFT JOIN MERVA_NFE.NOTA_FISCAL_NFE X ON X.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
               "LEFT JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
               "LEFT JOIN MERVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO "
               "LEFT JOIN MERVA_VEN.ENTIDADE T ON T.ID_ENTIDADE = R.SEQUENCIAL_TRANSPORTADORA "
               "WHERE S.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 14) "
               "ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");
}


} // namespace sql_nfe

SelecaoNFe::SelecaoNFe(QObject* dono) : QObject(dono), Q_NFeSelecionada(new db::Query(this))
{
    Q_NFeSelecionada->setObjectName(QStringLiteral("Q_NFeSelecionada"));
    Q_NFeSelecionada->setSqlText(sql_nfe::nfeSelecionada());
    Q_NFeSelecionada->setCachedUpdates(true);
}

db::Query* SelecaoNFe::selecionar(const QList<double>& ids, const QList<double>& titulos)
{
    LimpaClausulaIn(1);
    LimpaClausulaIn(10);
    for (const double id : ids)
        InsereClausulaIn(1, id);
    for (const double titulo : titulos)
        InsereClausulaIn(10, titulo);
    Q_NFeSelecionada->close();
    Q_NFeSelecionada->open();
    return Q_NFeSelecionada;
}

bool SelecaoNFe::verificaSelecaoEnvio(const QString& operacao, const TFormaEmissao& forma,
                                      const QString& motivo)
{
    return verificaSelecaoEnvioNFe(*Q_NFeSelecionada, operacao, forma, motivo, QStringLiteral("\n"),
                                   [](const QString& texto) { ui::warning(texto); });
}

} // namespace edoc
