-- MERVA_VEN: sales and the register of entities (customers, carriers, people).

CREATE TABLE MERVA_VEN.ENTIDADE (
  ID_ENTIDADE        INTEGER PRIMARY KEY,
  CODIGO_ENTIDADE    INTEGER,
  NOME               VARCHAR2(100) NOT NULL,
  FANTASIA           VARCHAR2(60),
  TIPO_ENTIDADE      VARCHAR2(1),   -- J company, F natural person, E foreign
  CPF_CNPJ           VARCHAR2(18),  -- formatted
  INSCRICAO_ESTADUAL VARCHAR2(20),
  ATIVA              INTEGER,       -- 1 active, 0 inactive
  ENDERECO           VARCHAR2(100),
  NUMERO             VARCHAR2(10),
  COMPLEMENTO        VARCHAR2(60),
  BAIRRO             VARCHAR2(60),
  ID_CIDADE          INTEGER,       -- MERVA_FIN.CIDADE
  CIDADE             VARCHAR2(60),
  UF                 VARCHAR2(2),
  CEP                VARCHAR2(9),   -- "99999-999"
  ID_PAIS            INTEGER,       -- MERVA_FIS.PAIS
  FONE               VARCHAR2(20)
);
