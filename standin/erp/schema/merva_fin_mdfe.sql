-- MERVA_FIN: the registers of cities, postal codes and banks that the manifest screens read.

-- Cities with their IBGE code.
CREATE TABLE MERVA_FIN.CIDADE (
  ID_CIDADE             INTEGER PRIMARY KEY,
  DESCRICAO             VARCHAR2(60) NOT NULL,
  CODIGO_MUNICIPIO_IBGE INTEGER,
  UF                    VARCHAR2(2)
);

-- Postal codes, written as "99999-999".
CREATE TABLE MERVA_FIN.CEP (
  CEP           VARCHAR2(9) PRIMARY KEY,
  LOGRADOURO    VARCHAR2(100),
  CODIGO_CIDADE INTEGER  -- MERVA_FIN.CIDADE
);

CREATE TABLE MERVA_FIN.BANCO (
  CODIGO_BANCO INTEGER PRIMARY KEY,
  NOME         VARCHAR2(60) NOT NULL
);
