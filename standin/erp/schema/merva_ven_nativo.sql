-- MERVA_VEN: what the kit-mode manager reads and writes besides the manifest workspace: the FS-DA
-- permission, the order categories' intermediary, the retained ICMS-ST control and the returns
-- occurrences of orders.

-- 1 (or null) allows FS-DA contingency for the company.
ALTER TABLE MERVA_VEN.PARAMETROS ADD PERMITE_CONTIGENCIA_FSDA INTEGER;

ALTER TABLE MERVA_VEN.CATEGORIA_PEDIDO ADD CNPJ_INTERMEDIADOR VARCHAR2(14);
ALTER TABLE MERVA_VEN.CATEGORIA_PEDIDO ADD IDENTIFICACAO_PERFIL VARCHAR2(60);

-- One row per use of an inbound note's item (ICMS-ST already retained) by an outbound note.
CREATE TABLE MERVA_VEN.CONTROLE_ICMSST_RETIDO (
  ID_CONTROLE_ICMSST_RETIDO INTEGER PRIMARY KEY,
  SEQUENCIAL_NOTA_ENTRADA   INTEGER NOT NULL,
  CODIGO_MATERIAL           INTEGER NOT NULL,
  SEQUENCIAL_NOTA_SAIDA     INTEGER NOT NULL,
  UNIDADES_UTILIZADAS       REAL,
  UNIDADES_DISPONIVEIS      REAL
);

-- Items of a returns occurrence report, by the order they return.
CREATE TABLE MERVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (
  ID_BOLETIM_OCORRENCIA_DEV_ITEM INTEGER PRIMARY KEY,
  SEQUENCIAL_PEDIDO              INTEGER NOT NULL,
  CODIGO_MATERIAL                INTEGER,
  QUANTIDADE                     REAL
);
