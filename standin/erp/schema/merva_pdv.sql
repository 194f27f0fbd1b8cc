-- MERVA_PDV: the point-of-sale schema, as far as the document managers read it: the companies, the
-- fiscal-document server settings per company, the points of sale, coupons, their categories and
-- their document models.

CREATE TABLE MERVA_PDV.EMPRESA (
  CODIGO_EMPRESA INTEGER PRIMARY KEY,
  RAZAO_SOCIAL   VARCHAR2(100) NOT NULL,
  CGC            VARCHAR2(18),  -- formatted
  UF             VARCHAR2(2)
);

-- EDOC_SENHA is a secret, never shown or logged.
CREATE TABLE MERVA_PDV.PARAMETROS (
  CODIGO_EMPRESA            INTEGER PRIMARY KEY,
  EDOC_HOST                 VARCHAR2(100),
  EDOC_PORTA                INTEGER,
  EDOC_GRUPO                VARCHAR2(60),
  EDOC_USUARIO              VARCHAR2(60),
  EDOC_SENHA                VARCHAR2(100),
  EDOC_DELIMITADOR          VARCHAR2(5),
  EDOC_SERIE_SCAN           INTEGER,
  EDOC_MOTIVOS_CONTINGENCIA VARCHAR2(2000),
  VERSAO_XML_NFCE           VARCHAR2(10),
  VERSAO_XML                VARCHAR2(10),
  IMPRESSORAS_EDOC          VARCHAR2(500)
);

-- FORMA_IMPRESSAO: E by the server's printer, P by the print manager, L local PDF.
-- TIPO_EMISSAO: 1 normal, 9 offline contingency.
CREATE TABLE MERVA_PDV.PDV (
  SEQUENCIAL_PDV            INTEGER PRIMARY KEY,
  CODIGO_EMPRESA            INTEGER NOT NULL,
  DESCRICAO                 VARCHAR2(60),
  ATIVO                     INTEGER,
  NFCE_IMPRESSORA           VARCHAR2(100),
  FORMA_IMPRESSAO           VARCHAR2(1),
  SERIE_NOTA                INTEGER,
  CONTINGENCIA_FORMA        VARCHAR2(1),
  TIPO_EMISSAO_CONTINGENCIA INTEGER,
  CONTINGENCIA_MOTIVO       VARCHAR2(255),
  TIPO_EMISSAO              INTEGER,
  CONTINGENCIA_DATA         DATE
);

CREATE TABLE MERVA_PDV.PARAMETROS_VENDA (
  CODIGO_EMPRESA INTEGER PRIMARY KEY,
  SERIE          INTEGER
);

CREATE TABLE MERVA_PDV.CATEGORIA_PEDIDO (
  SEQUENCIAL_CATEGORIA_PEDIDO INTEGER PRIMARY KEY,
  DESCRICAO                   VARCHAR2(60) NOT NULL,
  CNPJ_INTERMEDIADOR          VARCHAR2(14),
  IDENTIFICACAO_PERFIL        VARCHAR2(60)
);

-- The document models of the coupons (the model code of a coupon's TX2).
CREATE TABLE MERVA_PDV.MODELO_DOCUMENTO_EFD (
  ID_MODELO_DOCUMENTO_EFD INTEGER PRIMARY KEY,
  CODIGO                  VARCHAR2(2),
  DESCRICAO               VARCHAR2(100)
);

CREATE TABLE MERVA_PDV.CUPOM (
  ID_CUPOM                    INTEGER PRIMARY KEY,
  CODIGO_EMPRESA              INTEGER,
  SEQUENCIAL_PDV              INTEGER,
  SEQUENCIAL_CATEGORIA_PEDIDO INTEGER,
  ID_MODELO_DOCUMENTO_EFD     INTEGER,
  CHAVE_ACESSO                VARCHAR2(44),
  SITUACAO                    VARCHAR2(1)
);
