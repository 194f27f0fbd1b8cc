-- MERVA_FIS: fiscal data.

-- The companies of the installation. CGC holds the CNPJ, formatted.
CREATE TABLE MERVA_FIS.EMPRESA (
  CODIGO_EMPRESA     INTEGER PRIMARY KEY,
  RAZAO_SOCIAL       VARCHAR2(100) NOT NULL,
  NOME_FANTASIA      VARCHAR2(60),
  TIPO_PESSOA        VARCHAR2(1),   -- J company, F natural person
  CGC                VARCHAR2(18),
  INSCRICAO_ESTADUAL VARCHAR2(20),
  ENDERECO           VARCHAR2(100),
  NUMERO             VARCHAR2(10),
  BAIRRO             VARCHAR2(60),
  CEP                VARCHAR2(9),
  CIDADE             VARCHAR2(60),
  UF                 VARCHAR2(2),
  RAMO_ATIVIDADE     VARCHAR2(10),  -- business branch code
  LOGOTIPO           BLOB           -- picture for reports
);
