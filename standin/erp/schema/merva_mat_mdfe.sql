-- MERVA_MAT: states, outgoing notes and the bar codes of materials.

-- States; CODIGO_ORGAO_SEFAZ is the state's IBGE code, as the tax authority numbers it.
CREATE TABLE MERVA_MAT.ESTADO (
  UF                 VARCHAR2(2) PRIMARY KEY,
  NOME               VARCHAR2(60) NOT NULL,
  CODIGO_ORGAO_SEFAZ INTEGER,
  FUSO_HORARIO       VARCHAR2(6)  -- "-03:00"
);

-- Outgoing notes and the romaneio (load list) that carries them.
CREATE TABLE MERVA_MAT.NOTA_SAIDA (
  SEQUENCIAL_NOTA_SAIDA INTEGER PRIMARY KEY,
  SEQUENCIAL_ROMANEIO   INTEGER,
  ID_NOTA_FISCAL        INTEGER,  -- MERVA_NFE.NOTA_FISCAL
  SEQUENCIAL_PEDIDO     INTEGER
);

-- Materials; TIPO_MATERIAL "M" goods. PADRAO_CODIGO_BARRA: the bar-code standard ("UI" internal).
CREATE TABLE MERVA_MAT.MATERIAL (
  CODIGO_MATERIAL     INTEGER PRIMARY KEY,
  DESCRICAO           VARCHAR2(100) NOT NULL,
  TIPO_MATERIAL       VARCHAR2(1),
  CODIGO_BARRA        VARCHAR2(14),
  PADRAO_CODIGO_BARRA VARCHAR2(5)
);

-- Bar-code ranges the company licensed: codes from CONTRATO followed by FAIXA_PRODUTO_INICIAL
-- to CONTRATO followed by FAIXA_PRODUTO_FINAL, each padded to PADRAO minus the contract's length.
CREATE TABLE MERVA_MAT.EAN_HOMOLOGADO (
  CONTRATO              VARCHAR2(12) NOT NULL,
  PADRAO                INTEGER NOT NULL,  -- code length: 8, 12, 13 or 14
  FAIXA_PRODUTO_INICIAL INTEGER NOT NULL,
  FAIXA_PRODUTO_FINAL   INTEGER NOT NULL
);
