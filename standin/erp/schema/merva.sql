-- MERVA: session, installation and configuration tables shared by every module.
-- MERVA.CLAUSULA_IN (key lists) is not here: each connection creates its own as a temporary
-- table (see routines/clausula_in.cpp).

-- Oracle's one-row table.
CREATE TABLE DUAL (
  DUMMY VARCHAR2(1)
);
INSERT INTO DUAL (DUMMY) VALUES ('X');

-- Values that one program leaves for the next in the same session; the host's start-up
-- parameters are the rows whose NAME begins with '*BDE*', ordered by N_VALUE. SESSION_KEY is the
-- desktop session the rows belong to (the host's machine and process, see docs/decisions.md), so
-- that two desktops starting at once never read each other's parameters.
CREATE TABLE MERVA.MERVA_SESSION (
  NAME        VARCHAR2(100) NOT NULL,
  C_VALUE     VARCHAR2(4000),
  N_VALUE     REAL,
  D_VALUE     DATE,
  SESSION_KEY VARCHAR2(200)
);

-- The installation; its name is the smallest NAME.
CREATE TABLE MERVA.PARAMETERS (
  NAME VARCHAR2(100) NOT NULL
);

-- One row, one column per configuration item.
CREATE TABLE MERVA.CONFIG_MERVA (
  CODIGO_PAIS_EMPRESA INTEGER,       -- country of the companies (1058 Brasil, 5860 Paraguai)
  MASCARA_CNPJ        VARCHAR2(30),  -- edit mask of CNPJ fields
  MASCARA_CPF         VARCHAR2(30),  -- edit mask of CPF fields
  CODIGO_FUNCAO_MOTORISTA INTEGER    -- MERVA_RH.FUNCIONARIO.CODIGO_FUNCAO of drivers
);
