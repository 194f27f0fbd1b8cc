-- MERVA_NFE: electronic notes (NF-e) and the companies' fiscal-document parameters.

-- Notes. TIPO_DOCUMENTO: 1 outgoing, 0 incoming. SITUACAO as the manifests' (D A G C).
CREATE TABLE MERVA_NFE.NOTA_FISCAL (
  ID_NOTA_FISCAL        INTEGER PRIMARY KEY,
  SEQUENCIAL_NOTA       INTEGER,
  TIPO_DOCUMENTO        INTEGER,
  SITUACAO              VARCHAR2(1),
  SERIE                 INTEGER,
  NUMERO_DOCUMENTO      INTEGER,
  DATA_EMISSAO          DATE,
  CHAVE_ACESSO          VARCHAR2(44),
  NOME_DEST             VARCHAR2(60),
  CODIGO_MUNICIPIO_DEST INTEGER,  -- IBGE
  MUNICIPIO_DEST        VARCHAR2(60),
  VALOR_TOTAL           REAL,
  PESO_BRUTO            REAL
);

-- One row per company.
CREATE TABLE MERVA_NFE.PARAMETROS (
  CODIGO_EMPRESA              INTEGER PRIMARY KEY,
  IDENTIFICACAO_AMBIENTE_MDFE INTEGER  -- 1 production, 2 homologation
);
