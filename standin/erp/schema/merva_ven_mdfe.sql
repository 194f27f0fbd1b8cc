-- MERVA_VEN: carriers, order categories, products and romaneios used by the manifests.

-- Parameters per company: the default manifest emitter and the load tolerance (percent).
CREATE TABLE MERVA_VEN.PARAMETROS (
  CODIGO_EMPRESA                INTEGER PRIMARY KEY,
  EMITENTE_ID_ENTIDADE          INTEGER,
  VALIDAR_CAPACIDADE_CARGA_MDFE INTEGER,
  PERCENT_CAPACIDADE_CARGA_MDFE REAL
);

-- Order categories; the document model says which fiscal document the category issues.
CREATE TABLE MERVA_VEN.CATEGORIA_PEDIDO (
  SEQUENCIAL_CATEGORIA_PEDIDO INTEGER PRIMARY KEY,
  DESCRICAO                   VARCHAR2(60) NOT NULL,
  ID_MODELO_DOCUMENTO_EFD     INTEGER,  -- MERVA_FIS.MODELO_DOCUMENTO_EFD
  MANIFESTO_ELETRONICO        INTEGER   -- 1 for manifest categories
);

-- Carriers; MDFE_GERAR 1 may issue manifests.
CREATE TABLE MERVA_VEN.TRANSPORTADORA (
  ID_ENTIDADE                 INTEGER PRIMARY KEY,
  MDFE_GERAR                  INTEGER,
  MDFE_SERIE                  VARCHAR2(3),
  TIPO_EMITENTE               INTEGER,
  TIPO_TRANSPORTADOR          VARCHAR2(3),
  SEQUENCIAL_CATEGORIA_PEDIDO INTEGER,
  RNTRC                       VARCHAR2(8)
);

-- A carrier's fiscal-document series per company; SEQUENCIAL_TRANSPORTADORA is the entity code.
CREATE TABLE MERVA_VEN.TRANSPORTADORA_CTE (
  CODIGO_EMPRESA            INTEGER NOT NULL,
  SEQUENCIAL_TRANSPORTADORA INTEGER NOT NULL,
  SERIE_MDFE                INTEGER
);

CREATE TABLE MERVA_VEN.PRODUTO (
  SEQUENCIAL_PRODUTO      INTEGER PRIMARY KEY,
  CODIGO_PRODUTO          VARCHAR2(20) NOT NULL,
  DESCRICAO               VARCHAR2(120) NOT NULL,
  ID_CLASSIFICACAO_FISCAL INTEGER,  -- MERVA_FIS.CLASSIFICACAO_FISCAL
  CODIGO_MATERIAL         INTEGER   -- MERVA_MAT.MATERIAL
);

-- Bar codes of products per company, by the digits of the product code. PADRAO: the bar-code
-- standard ("UI" internal); NATUREZA: P the company's own code, M the manufacturer's.
CREATE TABLE MERVA_VEN.PRODUTO_EAN (
  CODIGO_EMPRESA INTEGER NOT NULL,
  CODIGO_PRODUTO INTEGER NOT NULL,
  CODIGO_EAN     VARCHAR2(14) NOT NULL,
  PADRAO         VARCHAR2(5),
  NATUREZA       VARCHAR2(1)
);

-- Load lists of outgoing notes, with the vehicle and the driver (employee code) that carry them.
CREATE TABLE MERVA_VEN.ROMANEIO (
  SEQUENCIAL_ROMANEIO INTEGER PRIMARY KEY,
  DATA                DATE,
  PLACA_VEICULO       VARCHAR2(8),
  CODIGO_VEICULO      INTEGER,  -- MERVA_FRO.EQUIPAMENTO
  CODIGO_MOTORISTA    INTEGER,  -- MERVA_RH.FUNCIONARIO
  NUMERO_LACRE        VARCHAR2(60)
);
