-- The export sale 3505 as a note on a pre-printed form reads it: its order 7790 in US dollars on
-- credit at 30/60/90 days, of the export sales order with its ship, container, incoterms and
-- advance; load list 3505 that left on 18/12 with the Scania 701, driver Marcos and the demo
-- carrier; its item's pieces and VAT. Two demo layouts' categories (the plain form and the export
-- form), the import entry category on the plain form, and a VAT-withholding receipt to a supplier.
-- Runs after the carrier brands' demo file.
INSERT INTO MERVA_VEN.CONDICAO_PAGAMENTO (SEQUENCIAL_CONDICAO_PAGAMENTO, DESCRICAO, TIPO_CONDICAO) VALUES (1, 'A VISTA', 0);
INSERT INTO MERVA_VEN.CONDICAO_PAGAMENTO (SEQUENCIAL_CONDICAO_PAGAMENTO, DESCRICAO, TIPO_CONDICAO) VALUES (2, '30/60/90 DIAS', 1);
INSERT INTO MERVA_VEN.PARCELA_CONDICAO_PAGAMENTO (SEQUENCIAL_CONDICAO_PAGAMENTO, NUMERO_PARCELA, DIAS) VALUES (2, 1, 30);
INSERT INTO MERVA_VEN.PARCELA_CONDICAO_PAGAMENTO (SEQUENCIAL_CONDICAO_PAGAMENTO, NUMERO_PARCELA, DIAS) VALUES (2, 2, 60);
INSERT INTO MERVA_VEN.PARCELA_CONDICAO_PAGAMENTO (SEQUENCIAL_CONDICAO_PAGAMENTO, NUMERO_PARCELA, DIAS) VALUES (2, 3, 90);

INSERT INTO MERVA_VEN.INCOTERMS (ID_INCOTERMS, CODIGO, DESCRICAO) VALUES (1, 'FOB', 'FREE ON BOARD');
INSERT INTO MERVA_VEN.INCOTERMS (ID_INCOTERMS, CODIGO, DESCRICAO) VALUES (2, 'CIF', 'COST, INSURANCE AND FREIGHT');
INSERT INTO MERVA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, DESCRICAO, NUMERO_REFERENCIA_FRIGORIFICO, VALOR_ADIANTAMENTO, NOME_NAVIO,
  ID_INCOTERMS, NUMERO_CONTAINER, NUMERO_INVOICE)
VALUES (118, 'OV 118/2026 CARNE CONGELADA', 'FRI-4471', 12000.00, 'MSC MARIANNA', 1, 'MSCU7654321', 'INV-2026-0118');

INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, DATA_SAIDA, PLACA_VEICULO, CODIGO_VEICULO, CODIGO_MOTORISTA,
  NUMERO_LACRE, CODIGO_EMPRESA, SEQUENCIAL_TRANSPORTADORA, EXPEDIDO, EXPORTACAO)
VALUES (3505, TRUNC(SYSDATE), SYSDATE + 20/24, 'ABC1D23', 701, 102,
  'LAC-3505', 1, 500, 1, 1);
INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, DATA_EMISSAO, SITUACAO, SEQUENCIAL_ROMANEIO, NUMERO_PEDIDO,
  SEQUENCIAL_CONDICAO_PAGAMENTO, ID_INDICE, ID_ORDEM_VENDA)
VALUES (3505, 1, TO_DATE('15/12/2026', 'DD/MM/YYYY'), 'F', 3505, 7790, 2, 2, 118);
INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO, CODIGO_EMPRESA,
  NOTA_SAIDA, SERIE, OBSERVACOES_CORPO)
VALUES (3505, 3505, 3505, 3505, 1, 3505, 1, 'Mercadoria inspecionada pelo SIF 1234 - embarque em container reefer.');

UPDATE MERVA_NFE.ITEM_NOTA SET VOLUMES = 800, ALIQUOTA_IVA = 10, VALOR_IVA = 4363.64 WHERE ID_ITEM_NOTA = 350501;
UPDATE MERVA_VEN.ENTIDADE SET RG = '7.654.321-0' WHERE ID_ENTIDADE = 21;

INSERT INTO MERVA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) VALUES (2, 'FACTURA EXPORTACION 18X18',
'{"versao": 1,  "itens": {"altura_linha": 5, "linhas": 12},
  "campos": [
    {"origem": "nota", "campo": "NUMERO_DOCUMENTO", "x": 140, "y": 10, "largura": 30, "altura": 6, "tamanho": 10, "negrito": true},
    {"origem": "nota", "campo": "DATA_EMISSAO", "x": 140, "y": 17, "largura": 30, "altura": 5},
    {"origem": "nota", "campo": "HORA_EMISSAO", "x": 140, "y": 22, "largura": 30, "altura": 5},
    {"origem": "nota", "campo": "CONDICAO_VENDA", "x": 15, "y": 22, "largura": 30, "altura": 5},
    {"origem": "nota", "campo": "PRAZO", "x": 50, "y": 22, "largura": 15, "altura": 5},
    {"origem": "nota", "campo": "NOME_DEST", "x": 15, "y": 30, "largura": 110, "altura": 5},
    {"origem": "nota", "campo": "CNPJ_CPF_DEST", "x": 130, "y": 30, "largura": 40, "altura": 5},
    {"origem": "nota", "campo": "ENDERECO_DEST", "x": 15, "y": 36, "largura": 110, "altura": 5},
    {"origem": "nota", "campo": "NOME_NAVIO", "x": 15, "y": 42, "largura": 50, "altura": 5},
    {"origem": "nota", "campo": "CODIGO_INCOTERMS", "x": 70, "y": 42, "largura": 15, "altura": 5},
    {"origem": "nota", "campo": "NUMERO_CONTAINER", "x": 90, "y": 42, "largura": 40, "altura": 5},
    {"origem": "nota", "campo": "NUMERO_INVOICE", "x": 135, "y": 42, "largura": 40, "altura": 5},
    {"origem": "item", "campo": "QUANTIDADE", "x": 10, "y": 55, "largura": 15, "altura": 5, "alinhamento": "direita"},
    {"origem": "item", "campo": "DESC_ITEM", "x": 28, "y": 55, "largura": 90, "altura": 5},
    {"origem": "item", "campo": "VALOR_UNITARIO", "x": 120, "y": 55, "largura": 20, "altura": 5, "alinhamento": "direita"},
    {"origem": "item", "campo": "BASE_IVA_10", "x": 145, "y": 55, "largura": 25, "altura": 5, "alinhamento": "direita"},
    {"origem": "nota", "campo": "VALOR_IVA_10", "x": 145, "y": 125, "largura": 25, "altura": 5, "alinhamento": "direita"},
    {"origem": "nota", "campo": "VALOR_TOTAL_EXTENSO", "x": 15, "y": 135, "largura": 155, "altura": 5},
    {"origem": "nota", "campo": "VALOR_TOTAL_EXTENSO_INGLES", "x": 15, "y": 141, "largura": 155, "altura": 5},
    {"origem": "nota", "campo": "VALOR_TOTAL", "x": 140, "y": 150, "largura": 30, "altura": 6, "alinhamento": "direita", "formato": "valor"},
    {"origem": "nota", "campo": "RODAPE", "x": 15, "y": 165, "largura": 155, "altura": 5}
  ]}');
INSERT INTO MERVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, ID_LAYOUT_NOTA_FISCAL)
VALUES (9951, 'EXPORTACAO EM FORMULARIO', 2);
UPDATE MERVA_MAT.CATEGORIA_NOTA_ENTRADA SET ID_LAYOUT_NOTA_FISCAL = 1 WHERE CATEGORIA = 31;

INSERT INTO MERVA_FIS.PARAMETROS_RETENCAO_IVA (CODIGO_EMPRESA, NUMERO_TIMBRADO, VALIDADE_TIMBRADO, PERCENTUAL_RETENCAO)
VALUES (1, '12345678', TO_DATE('31/12/2027', 'DD/MM/YYYY'), 30);
INSERT INTO MERVA_FIS.COMPROVANTE_RETENCAO_IVA (ID_COMPROVANTE_RETENCAO_IVA, ID_RELACIONAMENTO_RETENCAO_IVA, CODIGO_EMPRESA,
  NUMERO_COMPROVANTE, DATA_EMISSAO, ID_ENTIDADE_FORNECEDOR, NUMERO_NOTA_FORNECEDOR, VALOR_BASE, VALOR_IVA, VALOR_RETENCAO, ID_INDICE)
VALUES (1, 1, 1, '001-001-0000045', TO_DATE('16/12/2026', 'DD/MM/YYYY'), 535, '001-002-0012345', 11000000, 1000000, 300000, 1);
