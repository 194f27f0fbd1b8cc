-- MERVA_FIN: customers and their delivery places, as the trip monitoring sends them. A customer's
-- code is its entity's code (MERVA_VEN.ENTIDADE.CODIGO_ENTIDADE), which orders carry.
CREATE TABLE MERVA_FIN.CLIENTE (
  CODIGO_CLIENTE INTEGER PRIMARY KEY,
  ID_ENTIDADE    INTEGER,
  NOME_FANTASIA  VARCHAR2(100),
  CGC            VARCHAR2(20),
  ENDERECO       VARCHAR2(100),
  NUMERO         VARCHAR2(20),
  BAIRRO         VARCHAR2(60),
  CEP            VARCHAR2(10),
  ID_CIDADE      INTEGER,  -- MERVA_FIN.CIDADE
  UF             VARCHAR2(2),
  LATITUDE       VARCHAR2(20),
  LONGITUDE      VARCHAR2(20)
);

CREATE TABLE MERVA_FIN.LOCAL_ENTREGA (
  SEQUENCIAL_LOCAL_ENTREGA INTEGER PRIMARY KEY,
  CODIGO_CLIENTE           INTEGER NOT NULL,
  ENDERECO                 VARCHAR2(100),
  NUMERO                   VARCHAR2(20),
  BAIRRO                   VARCHAR2(60),
  CEP                      VARCHAR2(10),
  ID_CIDADE                INTEGER,
  UF                       VARCHAR2(2),
  LATITUDE                 VARCHAR2(20),
  LONGITUDE                VARCHAR2(20)
);
