-- MERVA_RH: people.

-- Employees; USERNAME is the employee's database user.
CREATE TABLE MERVA_RH.FUNCIONARIO (
  CODIGO_FUNCIONARIO   INTEGER PRIMARY KEY,
  ID_ENTIDADE          INTEGER,
  NOME                 VARCHAR2(100) NOT NULL,
  CODIGO_FUNCAO        INTEGER,
  USERNAME             VARCHAR2(30),
  CTE_PERMITIR_FATURAR INTEGER,       -- 1 (or null) may issue CT-e, 0 may not
  DATA_DEMISSAO        DATE            -- set when the employee has left
);
