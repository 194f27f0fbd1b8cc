-- A print layout for notes on pre-printed forms of 18 x 18 cm: the header fields, the items from
-- 60 mm down and the total at the foot.
INSERT INTO MERVA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) VALUES (1, 'NOTA FORMULARIO 18X18',
'{"versao": 1,  "itens": {"altura_linha": 5, "linhas": 16},
  "campos": [
    {"origem": "nota", "campo": "NUMERO_DOCUMENTO", "x": 140, "y": 10, "largura": 30, "altura": 6, "tamanho": 10, "negrito": true},
    {"origem": "nota", "campo": "DATA_EMISSAO", "x": 140, "y": 18, "largura": 30, "altura": 6},
    {"origem": "nota", "campo": "NOME_DEST", "x": 15, "y": 30, "largura": 110, "altura": 6},
    {"origem": "nota", "campo": "MUNICIPIO_DEST", "x": 15, "y": 38, "largura": 80, "altura": 6},
    {"origem": "item", "campo": "CODIGO_PRODUTO", "x": 10, "y": 60, "largura": 20, "altura": 5},
    {"origem": "item", "campo": "DESCRICAO", "x": 32, "y": 60, "largura": 90, "altura": 5},
    {"origem": "item", "campo": "QUANTIDADE", "x": 124, "y": 60, "largura": 20, "altura": 5, "alinhamento": "direita"},
    {"origem": "item", "campo": "VALOR_UNITARIO", "x": 146, "y": 60, "largura": 24, "altura": 5, "alinhamento": "direita", "formato": "valor"},
    {"origem": "nota", "campo": "VALOR_TOTAL", "x": 140, "y": 160, "largura": 30, "altura": 6, "alinhamento": "direita", "formato": "valor"}
  ]}');
