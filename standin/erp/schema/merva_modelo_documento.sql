-- MERVA: document templates. TIPO "R" a report layout, any other value a text document (DOCX or
-- ODT in MODELO, written as NOME_ARQUIVO). Each template has named queries (a master query has no
-- ID_QUERY_MASTER; PESQUISA 1 marks a parameter's search query) and parameters.
CREATE TABLE MERVA.MODELO_DOCUMENTO (
  ID_MODELO_DOCUMENTO      INTEGER PRIMARY KEY,
  DESCRICAO                VARCHAR2(100) NOT NULL,
  TIPO                     VARCHAR2(1),
  NOME_ARQUIVO             VARCHAR2(200),
  MODELO                   BLOB,
  ID_GRUPO_DOCUMENTO_PASTA INTEGER
);

CREATE TABLE MERVA.MODELO_DOCUMENTO_QUERY (
  ID_MODELO_DOCUMENTO_QUERY INTEGER PRIMARY KEY,
  ID_MODELO_DOCUMENTO       INTEGER NOT NULL,
  NOME                      VARCHAR2(30) NOT NULL,
  COMANDO_SQL               VARCHAR2(4000),
  ID_QUERY_MASTER           INTEGER,
  PESQUISA                  INTEGER
);

-- TIPO: "Caracter", "Numérico", "Data" or "Lista de Valores"; ORDEM orders the controls and is a
-- list's key in MERVA.CLAUSULA_IN.
CREATE TABLE MERVA.MODELO_DOCUMENTO_PARAMETRO (
  ID_MODELO_DOCUMENTO       INTEGER NOT NULL,
  NOME                      VARCHAR2(30) NOT NULL,
  LABEL                     VARCHAR2(60),
  TIPO                      VARCHAR2(30),
  VALOR_DEFAULT             VARCHAR2(200),
  TAMANHO                   INTEGER,
  ORDEM                     INTEGER,
  PESQUISA_DESCRICAO        INTEGER,
  PARAMETRO_INTERNO         INTEGER,
  ID_MODELO_DOCUMENTO_QUERY INTEGER
);

-- Who may use a template: its folder is placed in document groups, which list database users.
CREATE TABLE MERVA.GRUPO_DOCUMENTO (
  ID_GRUPO_DOCUMENTO INTEGER PRIMARY KEY,
  DESCRICAO          VARCHAR2(60)
);

CREATE TABLE MERVA.GRUPO_DOCUMENTO_PASTA (
  ID_GRUPO_DOCUMENTO_PASTA INTEGER NOT NULL,
  ID_GRUPO_DOCUMENTO       INTEGER NOT NULL
);

CREATE TABLE MERVA.GRUPO_DOCUMENTO_USUARIO (
  ID_GRUPO_DOCUMENTO INTEGER NOT NULL,
  USUARIO            VARCHAR2(30) NOT NULL
);
