-- MERVA_NFE: an NF-e's net weight and volumes, its items, and the ids the Ravex billed trip got
-- for the note and each item.
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD PESO_LIQUIDO REAL;
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD QUANTIDADE_VOLUMES REAL;
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD ID_INTEGRACAO_MONITORAMENTO VARCHAR2(64);

-- UNIDADE "KG": the quantity is the weight.
CREATE TABLE MERVA_NFE.ITEM_NOTA (
  ID_ITEM_NOTA                INTEGER PRIMARY KEY,
  ID_NOTA_FISCAL              INTEGER NOT NULL,
  SEQUENCIAL_NOTA_SAIDA       INTEGER,
  CODIGO_PRODUTO              VARCHAR2(20),
  DESCRICAO                   VARCHAR2(120),
  UNIDADE                     VARCHAR2(6),
  UNIDADE_TRIBUTAVEL          VARCHAR2(6), -- null: sold in the taxable unit
  QUANTIDADE                  REAL,
  VALOR_UNITARIO              REAL,
  VOLUMES                     REAL,
  ID_INTEGRACAO_MONITORAMENTO VARCHAR2(64)
);
