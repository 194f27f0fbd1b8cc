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

-- One row per company: the fiscal-document settings. MENSAGEIRO "M" hands the company's documents
-- to the fiscal-document server; anything else to the kit. The two passwords are secrets.
CREATE TABLE MERVA_NFE.PARAMETROS (
  CODIGO_EMPRESA              INTEGER PRIMARY KEY,
  IDENTIFICACAO_AMBIENTE_MDFE INTEGER,  -- 1 production, 2 homologation
  IDENTIFICACAO_AMBIENTE_NFE  INTEGER,  -- 1 production, 2 homologation
  MENSAGEIRO                  VARCHAR2(1),
  ARQUIVO_SERVIDORES_HOM      VARCHAR2(255),
  ARQUIVO_SERVIDORES_PROD     VARCHAR2(255),
  DIRETORIO_ESQUEMAS          VARCHAR2(255),
  DIRETORIO_TEMPLATES         VARCHAR2(255),
  DIRETORIO_LOG               VARCHAR2(255),
  DIRETORIO_XML_DEST          VARCHAR2(255),
  TIPO_CERTIFICADO            VARCHAR2(20),
  CAMINHO_CERTIFICADO         VARCHAR2(255),  -- PKCS#12 file
  SENHA_CERTIFICADO           VARCHAR2(100),
  ARQUIVO_LOGO                VARCHAR2(255),
  SERVIDOR_SMTP               VARCHAR2(100),
  PORTA_SMTP                  INTEGER,
  EMAIL_REMETENTE             VARCHAR2(100),
  USUARIO_AUT_SMTP            VARCHAR2(100),
  SENHA_EMAIL                 VARCHAR2(100)
);
