// The server-mode manager's lookups over the ERP stand-in.
#include "servidor_fixture.h"

#include "edoc_core/consultas_manager_servidor.h"

struct CasoReclassificacao
{
    const char* caso;
    const char* ajuste;  // applied to the romaneio's reclassifiable item before the lookup
    bool esperado;
};

TEST_F(ServidorTest, UmRomaneioTemReclassificacaoQuandoUmItemDeContaDeEntradaComTipoEfdTemLotes)
{
    const CasoReclassificacao casos[] = {
        {"item de conta de entrada, material com tipo EFD e lotes", "", true},
        {"sem tipo EFD", "UPDATE MERVA_MAT.MATERIAL SET ID_TIPO_ITEM_EFD = NULL WHERE CODIGO_MATERIAL = 9801", false},
        {"lotes sem produto", "UPDATE MERVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_PRODUTO = NULL", false},
        {"sem conta de entrada", "UPDATE MERVA_VEN.ITEM_PEDIDO SET SEQUENCIAL_CC_ENTRADA = NULL "
                                 "WHERE SEQUENCIAL_ITEM_PEDIDO = 9801", false},
        {"pedido de outro romaneio", "UPDATE MERVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 999 WHERE SEQUENCIAL_PEDIDO = 9801",
         false},
    };
    for (const CasoReclassificacao& caso : casos) {
        SCOPED_TRACE(caso.caso);
        exec(QStringLiteral("DELETE FROM MERVA_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = 9801"));
        exec(QStringLiteral("DELETE FROM MERVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 9801"));
        exec(QStringLiteral("DELETE FROM MERVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 9801"));
        exec(QStringLiteral("DELETE FROM MERVA_VEN.CONTA_CORRENTE_PRODUTO WHERE SEQUENCIAL_CONTA_CORRENTE = 9801"));
        exec(QStringLiteral("DELETE FROM MERVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = 9801"));
        exec(QStringLiteral("DELETE FROM MERVA_MAT.MATERIAL WHERE CODIGO_MATERIAL = 9801"));
        exec(QStringLiteral("INSERT INTO MERVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) "
                            "VALUES (9801, 'Carcaça bovina', 4)"));
        exec(QStringLiteral("INSERT INTO MERVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
                            "CODIGO_MATERIAL) VALUES (9801, '9801', 'Carcaça', 9801)"));
        exec(QStringLiteral("INSERT INTO MERVA_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, "
                            "SEQUENCIAL_PRODUTO, TIPO) VALUES (9801, 9801, 'E')"));
        exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO, "
                            "SEQUENCIAL_ROMANEIO) VALUES (9801, 1, 'A', 98)"));
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                            "SEQUENCIAL_PRODUTO, SEQUENCIAL_CC_ENTRADA) VALUES (9801, 9801, 9801, 9801)"));
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                            "SEQUENCIAL_PRODUTO) VALUES (9801, 9801, 9801)"));
        if (*caso.ajuste)
            exec(QString::fromUtf8(caso.ajuste));
        EXPECT_EQ(verificarReclassificacaoRomaneio(98), caso.esperado);
    }
}

TEST_F(ServidorTest, ANotaSemValidadeFiscalVemDaCategoriaDoSeuPedido)
{
    exec(QStringLiteral("INSERT INTO MERVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                        "GERA_DOC_SEM_VALIDADE_FISCAL) VALUES (9801, 'Remessa sem valor fiscal', 1)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO, "
                        "SEQUENCIAL_CATEGORIA_PEDIDO) VALUES (9801, 1, 'A', 9801)"));
    exec(QStringLiteral("UPDATE MERVA_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 9801 WHERE ID_NOTA_FISCAL = 822"));
    EXPECT_EQ(buscarGeraDocSemValidadeFiscal(822), 1);
    // No order, or a category that does not say: 0.
    EXPECT_EQ(buscarGeraDocSemValidadeFiscal(99999), 0);
    exec(QStringLiteral("UPDATE MERVA_VEN.CATEGORIA_PEDIDO SET GERA_DOC_SEM_VALIDADE_FISCAL = NULL "
                        "WHERE SEQUENCIAL_CATEGORIA_PEDIDO = 9801"));
    EXPECT_EQ(buscarGeraDocSemValidadeFiscal(822), 0);
}
